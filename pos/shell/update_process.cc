// Stopping and starting the agent for the self-update; see update_process.h.
#include "pos/shell/update_process.h"

#include <chrono>
#include <thread>
#include <vector>

#include "common/log/simple_log.h"
#include "platform/process.h"

namespace pos {
namespace {

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

bool KillProcess(CQRXProcMan& processes, const std::string& name, int pause_ms) {
  return processes.EndProgram(name.c_str(), pause_ms);
}

bool ExcuteProcess(CQRXProcMan& processes, const std::string& name, const std::string& argument) {
  // The result of the kill is not needed: a start follows whether or not an old process ran.
  KillProcess(processes, name, 500);
  std::vector<std::string> args;
  if (!argument.empty()) args.push_back(argument);
  // A failed start returns at once, without the 1,000 ms wait.
  if (processes.StartProgram(name, args, argument) == platform::kNoProcess) return false;
  Pause(1000);
  return true;
}

bool StartAgentIfStopped(CQRXProcMan& processes, const std::string& name,
                         const std::string& argument) {
  // The alive check comes first so a running agent is never ended and started again by this call.
  if (processes.IsProcessAlive(name.c_str())) {
    g_Log.WriteLog(LOG_INFO, "ExcuteProcess() [%s] runs : not started again", name.c_str());
    return true;
  }
  return ExcuteProcess(processes, name, argument);
}

}  // namespace pos
