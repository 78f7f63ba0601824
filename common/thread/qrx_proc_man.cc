// The process list of our own programs, read through the platform's process functions; see
// qrx_proc_man.h.
#include "common/thread/qrx_proc_man.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "common/file/file_swap.h"
#include "common/log/simple_log.h"

std::string CQRXProcMan::ExecutableOf(uint32_t pid) { return platform::ExecutableOf(pid); }

std::string CQRXProcMan::GetProcessName(uint32_t pid) { return platform::ProcessName(pid); }

int CQRXProcMan::RefreshProcessList() {
  // Cleared first, so a failed read leaves an empty list and returns 0.
  m_processes.clear();
  std::vector<platform::OurProcess> ours;
  std::string err;
  if (!platform::ListOurProcesses(m_strBaseFolder, &ours, &err)) {
    // A message box would wait for somebody at the counter; the log says it instead.
    g_Log.WriteLog(LOG_WARN, "Failed in creating snapshot");
    return 0;
  }
  // Checked after the read, so a missing base folder still returns 1, but with an empty list and a
  // warning.
  if (m_strBaseFolder.empty()) {
    g_Log.WriteLog(LOG_WARN, "[CQRXProcMan] no base folder: no process is taken for ours");
    return 1;
  }
  for (const platform::OurProcess& p : ours) {
    ProcessEntry entry{};
    entry.pid = static_cast<uint32_t>(p.pid);
    snprintf(entry.name, sizeof entry.name, "%s", p.name.c_str());  // cut to 259 characters
    m_processes.push_back(entry);
  }
  return 1;
}

// Searches only the list from the last refresh without refreshing it; a null name logs the size
// and returns -1.
int CQRXProcMan::FindProcessId(const char* name) {
  g_Log.WriteLog(LOG_INFO, "DLLCALL - IsProcessAlive processSize(%d)",
                 static_cast<int>(m_processes.size()));
  if (name == nullptr) return -1;
  for (const ProcessEntry& entry : m_processes) {
    if (platform::SameProgramName(entry.name, name)) return static_cast<int>(entry.pid);
  }
  return -1;
}

bool CQRXProcMan::IsProcessAlive(const char* name) {
  // Refreshed first, so the answer reflects processes running now, not an earlier list.
  RefreshProcessList();
  g_Log.WriteLog(LOG_INFO, "DLLCALL - IsProcessAlive processName(%s)", name ? name : "");
  int pid = FindProcessId(name);
  g_Log.WriteLog(LOG_INFO, "DLLCALL - IsProcessAlive processID(%d)", pid);
  return pid >= 0;
}

bool CQRXProcMan::IsOurProcess(platform::ProcessId pid) const {
  // Zero and negative ids are refused before the platform is asked.
  return pid > 0 && platform::IsOurProcess(pid, m_strBaseFolder, "");
}

bool CQRXProcMan::KillProcessByName(const char* name) {
  RefreshProcessList();
  // Only the first match is ended; other processes with the same name keep running.
  int pid = FindProcessId(name);
  if (pid < 0) return false;
  // Windows let the terminator choose the exit code (1750); a signal cannot carry one.
  if (!platform::EndProcess(pid, m_strBaseFolder, name)) return false;
  // Refreshed again so the ended id no longer appears in processes().
  RefreshProcessList();
  return true;
}

platform::ProcessId CQRXProcMan::StartProgram(const std::string& name,
                                              const std::vector<std::string>& args,
                                              const std::string& argument) {
  const std::string path = m_strBaseFolder + "/" + name;
  g_Log.WriteLog(LOG_INFO, "ExcuteProcess() 요청 !! [%s][%s]", path.c_str(), argument.c_str());
  platform::ProcessId pid = platform::kNoProcess;
  std::string err;  // the log keeps its one failure line
  // A name with a folder part is refused before anything starts, yet the request and failure lines
  // are still logged with the full path. `argument` is only logged; `args` is what the program
  // receives.
  if (!velka::IsPlainFileName(name) ||
      !platform::StartProgram(path, args, m_strBaseFolder, &pid, &err)) {
    g_Log.WriteLog(LOG_WARN, "ExcuteProcess() 실패 !! [%s][%s]", path.c_str(), argument.c_str());
    return platform::kNoProcess;
  }
  g_Log.WriteLog(LOG_INFO, "ExcuteProcess() 성공 !! [%s][%s]", path.c_str(), argument.c_str());
  return pid;
}

bool CQRXProcMan::EndProgram(const char* name, int pause_ms) {
  if (!KillProcessByName(name)) return false;
  g_Log.WriteLog(LOG_INFO, "KillProcess() !! Name[%s] Sleep[%d]", name, pause_ms);
  // The pause follows only a successful end; zero or negative skips it.
  if (pause_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
  return true;
}

int CQRXProcMan::KillProcessTreeByName(const char* name) {
  RefreshProcessList();
  int ended = 0;
  // A null name ends nothing but still refreshes the list twice and returns 0.
  if (name != nullptr) {
    for (const ProcessEntry& entry : m_processes) {
      if (!platform::SameProgramName(entry.name, name)) continue;
      // Counts only the named roots that ended, not their descendants.
      if (platform::EndProcessTree(entry.pid, m_strBaseFolder, name)) ++ended;
    }
  }
  RefreshProcessList();
  return ended;
}
