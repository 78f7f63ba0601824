// StartProcess: starting, finding and stopping the agent program, its port, its files, and the
// host program's identity.
#include <chrono>
#include <thread>

#include "common/file/file_swap.h"
#include "common/log/simple_log.h"
#include "common/settings/nfc_config.h"
#include "common/settings/service_settings.h"
#include "common/thread/qrx_proc_man.h"
#include "nfc/app/nfc_app.h"
#include "nfc/exports/export_util.h"
#include "nfc/orchestration/start_process.h"
#include "platform/module_path.h"
#include "platform/msg/message_layer.h"
#include "platform/process_spawn.h"

namespace nfc {
namespace {

constexpr char kAgentExe[] = "Velka.exe";
// How long a started program may take to open its window.
constexpr int kStartWaitMs = 10000;

// The process list of the library: only programs of the base folder, run by our user, are taken
// for our agent. Another installation or shop on this machine runs its own Velka.exe, which is
// neither asked for its state nor ended. The folder is the one the settings hold now.
CQRXProcMan& OurProcesses() {
  CQRXProcMan& pm = App().proc_man();
  pm.SetBaseFolder(TheConfig().base_folder());
  return pm;
}

}  // namespace

bool StartProcess::IsAgentAlive() { return OurProcesses().IsProcessAlive(kAgentExe); }

bool StartProcess::ExcuteProcess(const std::string& program, const std::string& argument) {
  CConfig& cfg = TheConfig();
  const std::string path = cfg.BasePath(program);
  g_Log.WriteLog(LOG_INFO, "ExcuteProcess() 요청 !! [%s][%s]", path.c_str(), argument.c_str());
  pid_t pid = velka::IsPlainFileName(program)
                  ? platform::SpawnDetached(path, {argument}, cfg.base_folder())
                  : -1;
  if (pid < 0) {
    g_Log.WriteLog(LOG_WARN, "ExcuteProcess() 실패 !! [%s][%s]", path.c_str(), argument.c_str());
    return false;
  }
  g_Log.WriteLog(LOG_INFO, "ExcuteProcess() 성공 !! [%s][%s]", path.c_str(), argument.c_str());
  // Ready for input: the program has opened its window (or it has already ended).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartWaitMs);
  while (std::chrono::steady_clock::now() < deadline && platform::ProcessRunning(pid) &&
         !platform::ProcessHasWindow(pid))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  g_Log.WriteLog(LOG_INFO, "WaitForInputIdle !!");
  if (!platform::ProcessRunning(pid) && !platform::ProcessHasWindow(pid)) {
    // It ended before it was ready (its port taken, its files broken): it did not start.
    g_Log.WriteLog(LOG_WARN, "ExcuteProcess() 실패 !! [%s][%s] ended at start", path.c_str(),
                   argument.c_str());
    return false;
  }
  return true;
}

void StartProcess::KillProcess(const std::string& window_class) {
  // Only a window of our own agent is asked to close; one of another installation's agent (same
  // user, same runtime folder) counts as none.
  CQRXProcMan& pm = OurProcesses();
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
    g_Log.WriteLog(LOG_INFO, "KillProcess() PostMessage!! Name[%s] nCnt[%d]", window_class.c_str(), n);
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

void StartProcess::KillProcess(const std::string& executable, int pause_ms) {
  CQRXProcMan& pm = OurProcesses();
  if (!pm.IsProcessAlive(executable.c_str())) return;
  if (!pm.KillProcessByName(executable.c_str())) return;
  g_Log.WriteLog(LOG_INFO, "KillProcess() !! Name[%s] Sleep[%d]", executable.c_str(), pause_ms);
  if (pause_ms > 0) Pause(pause_ms);
}

void StartProcess::ForceStopAgent() {
  // Our agent and whatever it started are ended in code, twice, as a forced stop of the tree; an
  // agent of another folder or user is never touched.
  CQRXProcMan& pm = OurProcesses();
  for (int i = 0; i < 2; ++i) {
    const int ended = pm.KillProcessTreeByName(kAgentExe);
    g_Log.WriteLog(LOG_INFO, "[StartProcess::ForceStopAgent] ended [%d] of [%s/%s]", ended,
                   pm.base_folder().c_str(), kAgentExe);
    g_Log.WriteLog(LOG_INFO, "[RunCmd] Cmd run.. Success!");
  }
}

void StartProcess::SwitchTlsPort() {
  const std::string next = TheConfig().tls_port() != "32411" ? "32411" : "32421";
  TheConfig().SaveTlsPort(next);
}

std::string StartProcess::DeployStatusAddress() {
  const char* key = IsTestEnvironment() ? "DEPLOY_STATUS_DEV" : "DEPLOY_STATUS_REAL";
  std::string base = velka::ServiceSetting(TheConfig().base_folder(), key);
  if (base.empty()) return {};
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/qapos/posdeploy/solutionStatusV1";
}

void StartProcess::CheckAgentFiles() {
  CConfig& cfg = TheConfig();
  // The package installer repairs a missing installation; it comes with the download component.
  if (!platform::FileExists(cfg.BasePath("Velka.exe"))) {
    g_Log.WriteLog(LOG_INFO, "Velka.exe Not Found !! Try Download...");
    App().RunPackageInstaller(0);
  } else if (!platform::FileExists(cfg.BasePath("VelkaUpdate.exe")) ||
             !platform::FileExists(cfg.BasePath("VelkaNfcLib.dll"))) {
    g_Log.WriteLog(LOG_INFO, "VelkaUpdate.exe or VelkaNfcLib.dll Not Found !! Try Download...");
    App().RunPackageInstaller(1);
  }
}

void StartProcess::IdentifyHostProgram() {
  // The host program is the process that loaded us; its windows live in its own copy of the
  // message layer, so the program is named from the process itself.
  const std::string file = platform::ProgramFile();
  std::string name = file.substr(file.rfind('/') + 1);
  if (name.empty()) name = "Unknown";
  std::string version;
  const bool has_version = TheConfig().GetFileVersionText(name, &version, true);
  std::lock_guard<std::mutex> lock(host_mu_);
  m_strPosProgName = name;
  if (has_version) m_strPosProgVer = version;
}

std::string StartProcess::pos_prog_name() const {
  std::lock_guard<std::mutex> lock(host_mu_);
  return m_strPosProgName;
}

std::string StartProcess::pos_prog_ver() const {
  std::lock_guard<std::mutex> lock(host_mu_);
  return m_strPosProgVer;
}

void StartProcess::ForegroundVelka() {
  HWND hwnd = platform::FindWindow("VelkaNFC");
  if (hwnd == 0) return;
  // Raising another program's window is the desktop's decision here; the agent is asked by the
  // message it understands for its own window (none is defined), so only the attempt is logged.
  g_Log.WriteLog(LOG_INFO, "[ForegroundVelka] agent window [%02llX]", static_cast<unsigned long long>(hwnd));
}

void StartProcess::SetForegroundWindowForce(HWND window) {
  if (!platform::IsWindow(window))
    g_Log.WriteLog(LOG_TRACE, "[SetForegroundWindowForce] AttachThreadInput(1) Error !!");
}

}  // namespace nfc
