// LocalAgentProcess: starting, finding and stopping the real agent program of the base folder;
// see agent_process.h.
#include "nfc/orchestration/agent_process.h"

#include <chrono>
#include <thread>

#include "common/log/simple_log.h"
#include "common/settings/nfc_config.h"
#include "common/thread/qrx_proc_man.h"
#include "nfc/app/nfc_app.h"
#include "platform/msg/message_layer.h"
#include "platform/process.h"

namespace nfc {
namespace {

constexpr char kAgentExe[] = "Velka.exe";
constexpr char kAgentWindowClass[] = "VelkaNFC";
// How long a started program may take to open its window.
constexpr int kStartWaitMs = 10000;

}  // namespace

// The process list of the library: only programs of the base folder, run by our user, are taken
// for our agent. Another installation or shop on this machine runs its own Velka.exe, which is
// neither asked for its state nor ended. The folder is the one the settings hold now.
CQRXProcMan& LocalAgentProcess::Processes() {
  CQRXProcMan& pm = App().proc_man();
  pm.SetBaseFolder(TheConfig().base_folder());
  return pm;
}

bool LocalAgentProcess::IsAlive() { return Processes().IsProcessAlive(kAgentExe); }

bool LocalAgentProcess::Start() { return StartProgram(kAgentExe, TheConfig().tls_port()); }

void LocalAgentProcess::SwitchPort() {
  const std::string next = TheConfig().tls_port() != "32411" ? "32411" : "32421";
  TheConfig().SaveTlsPort(next);
}

void LocalAgentProcess::CloseWindow() { CloseWindow(kAgentWindowClass); }

void LocalAgentProcess::End(int pause_ms) { EndProgram(kAgentExe, pause_ms); }

void LocalAgentProcess::ForceStop() {
  // Our agent and whatever it started are ended in code, twice, as a forced stop of the tree; an
  // agent of another folder or user is never touched.
  CQRXProcMan& pm = Processes();
  for (int i = 0; i < 2; ++i) {
    const int ended = pm.KillProcessTreeByName(kAgentExe);
    g_Log.WriteLog(LOG_INFO, "[StartProcess::ForceStopAgent] ended [%d] of [%s/%s]", ended,
                   pm.base_folder().c_str(), kAgentExe);
    g_Log.WriteLog(LOG_INFO, "[RunCmd] Cmd run.. Success!");
  }
}

void LocalAgentProcess::Pause(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool LocalAgentProcess::StartProgram(const std::string& program, const std::string& argument) {
  const platform::ProcessId pid = Processes().StartProgram(program, {argument}, argument);
  if (pid == platform::kNoProcess) return false;
  // Ready for input: the program has opened its window (or it has already ended).
  const bool ready = platform::WaitForProcessReady(
      pid, kStartWaitMs, [](platform::ProcessId p) { return platform::ProcessHasWindow(p); });
  g_Log.WriteLog(LOG_INFO, "WaitForInputIdle !!");
  if (!ready) {
    // It ended before it was ready (its port taken, its files broken): it did not start.
    g_Log.WriteLog(LOG_WARN, "ExcuteProcess() 실패 !! [%s][%s] ended at start",
                   TheConfig().BasePath(program).c_str(), argument.c_str());
    return false;
  }
  return true;
}

void LocalAgentProcess::CloseWindow(const std::string& window_class) {
  // Only a window of our own agent is asked to close; one of another installation's agent (same
  // user, same runtime folder) counts as none.
  CQRXProcMan& pm = Processes();
  auto our_window = [&] {
    HWND found = platform::FindWindow(window_class.c_str());
    if (found != 0 && !pm.IsOurProcess(platform::WindowProcessId(found))) {
      g_Log.WriteLog(LOG_INFO,
                     "KillProcess() Name[%s] window [%02llX] of process [%d] is not our agent's",
                     window_class.c_str(), static_cast<unsigned long long>(found),
                     static_cast<int>(platform::WindowProcessId(found)));
      return HWND{0};
    }
    return found;
  };
  HWND hwnd = our_window();
  if (hwnd == 0) {
    g_Log.WriteLog(LOG_INFO, "KillProcess() Velka.exe Not Alive!! Name[%s]", window_class.c_str());
    return;
  }
  for (int n = 0;; ++n) {
    platform::PostMessage(hwnd, WM_CLOSE, 0, 0);
    g_Log.WriteLog(LOG_INFO, "KillProcess() PostMessage!! Name[%s] nCnt[%d]", window_class.c_str(),
                   n);
    Pause(500);
    if (n == 9) {
      g_Log.WriteLog(LOG_INFO, "KillProcess() Can not verify that the process is kill. Name[%s]",
                     window_class.c_str());
      return;
    }
    hwnd = our_window();
    if (hwnd == 0) {
      g_Log.WriteLog(LOG_INFO, "KillProcess() Kill Succ !! Name[%s]", window_class.c_str());
      return;
    }
  }
}

void LocalAgentProcess::EndProgram(const std::string& executable, int pause_ms) {
  CQRXProcMan& pm = Processes();
  if (!pm.IsProcessAlive(executable.c_str())) return;
  pm.EndProgram(executable.c_str(), pause_ms);
}

}  // namespace nfc
