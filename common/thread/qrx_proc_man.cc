// The process list from /proc; see qrx_proc_man.h.
#include "common/thread/qrx_proc_man.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "common/log/simple_log.h"

namespace {

std::string BaseName(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ParsePid(const char* text, pid_t* pid) {
  if (text[0] < '1' || text[0] > '9') return false;
  char* end = nullptr;
  long v = strtol(text, &end, 10);
  if (*end != '\0' || v <= 0 || v > 0x7FFFFFFF) return false;
  *pid = static_cast<pid_t>(v);
  return true;
}

std::vector<pid_t> ListPids() {
  std::vector<pid_t> pids;
  DIR* d = opendir("/proc");
  if (d == nullptr) return pids;
  while (struct dirent* e = readdir(d)) {
    pid_t pid = 0;
    if (ParsePid(e->d_name, &pid)) pids.push_back(pid);
  }
  closedir(d);
  return pids;
}

// The parent of a process from /proc/<pid>/stat (the field after the command, which may itself
// hold blanks and parentheses); -1 when it cannot be read.
pid_t ParentOf(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/stat", pid);
  FILE* f = fopen(path, "re");
  if (f == nullptr) return -1;
  char buf[1024];
  size_t n = fread(buf, 1, sizeof buf - 1, f);
  fclose(f);
  buf[n] = '\0';
  const char* close_paren = strrchr(buf, ')');
  if (close_paren == nullptr) return -1;
  char state = 0;
  int ppid = -1;
  if (sscanf(close_paren + 1, " %c %d", &state, &ppid) != 2) return -1;
  return ppid;
}

// Every descendant of `root` now running (children, their children, ...).
std::set<pid_t> DescendantsOf(pid_t root) {
  std::multimap<pid_t, pid_t> children;
  for (pid_t pid : ListPids()) {
    pid_t parent = ParentOf(pid);
    if (parent > 0) children.emplace(parent, pid);
  }
  std::set<pid_t> out;
  std::vector<pid_t> todo{root};
  while (!todo.empty()) {
    pid_t p = todo.back();
    todo.pop_back();
    auto range = children.equal_range(p);
    for (auto it = range.first; it != range.second; ++it) {
      if (out.insert(it->second).second) todo.push_back(it->second);
    }
  }
  return out;
}

}  // namespace

std::string CQRXProcMan::GetProcessName(uint32_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%u/exe", pid);
  char target[4096];
  ssize_t n = readlink(path, target, sizeof target - 1);
  if (n > 0) {
    std::string exe(target, static_cast<std::size_t>(n));
    // A program whose file was replaced while it runs (an update) still has its name.
    static const char kDeleted[] = " (deleted)";
    if (exe.size() > sizeof kDeleted - 1 &&
        exe.compare(exe.size() - (sizeof kDeleted - 1), std::string::npos, kDeleted) == 0) {
      exe.resize(exe.size() - (sizeof kDeleted - 1));
    }
    return BaseName(exe);
  }
  // Another user's process, or one whose link is gone: its argv[0].
  snprintf(path, sizeof path, "/proc/%u/cmdline", pid);
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  char cmd[4096];
  ssize_t m = read(fd, cmd, sizeof cmd - 1);
  close(fd);
  if (m <= 0) return "";
  cmd[m] = '\0';
  return BaseName(cmd);  // up to the first NUL: argv[0]
}

int CQRXProcMan::RefreshProcessList() {
  m_processes.clear();
  DIR* d = opendir("/proc");
  if (d == nullptr) {
    // A message box would wait for somebody at the counter; the log says it instead.
    g_Log.WriteLog(LOG_WARN, "Failed in creating snapshot");
    return 0;
  }
  closedir(d);
  for (pid_t pid : ListPids()) {
    ProcessEntry entry{};
    entry.pid = static_cast<uint32_t>(pid);
    std::string name = GetProcessName(entry.pid);
    snprintf(entry.name, sizeof entry.name, "%s", name.c_str());  // cut to 259 characters
    m_processes.push_back(entry);
  }
  return 1;
}

int CQRXProcMan::FindProcessId(const char* name) {
  g_Log.WriteLog(LOG_INFO, "DLLCALL - IsProcessAlive processSize(%d)",
                 static_cast<int>(m_processes.size()));
  if (name == nullptr) return -1;
  for (const ProcessEntry& entry : m_processes) {
    if (strcasecmp(entry.name, name) == 0) return static_cast<int>(entry.pid);
  }
  return -1;
}

bool CQRXProcMan::IsProcessAlive(const char* name) {
  RefreshProcessList();
  g_Log.WriteLog(LOG_INFO, "DLLCALL - IsProcessAlive processName(%s)", name ? name : "");
  int pid = FindProcessId(name);
  g_Log.WriteLog(LOG_INFO, "DLLCALL - IsProcessAlive processID(%d)", pid);
  return pid >= 0;
}

bool CQRXProcMan::KillProcessByName(const char* name) {
  RefreshProcessList();
  int pid = FindProcessId(name);
  if (pid < 0) return false;
  // Windows let the terminator choose the exit code (1750); a signal cannot carry one.
  if (kill(static_cast<pid_t>(pid), SIGKILL) != 0) return false;
  RefreshProcessList();
  return true;
}

bool CQRXProcMan::KillProcessTree(pid_t pid) {
  if (pid <= 0) return false;
  // Freeze the tree first so nothing in it can start new children while it is collected.
  if (kill(pid, SIGSTOP) != 0) return false;
  std::set<pid_t> tree = DescendantsOf(pid);
  for (pid_t p : tree) kill(p, SIGSTOP);
  for (pid_t p : DescendantsOf(pid)) tree.insert(p);  // children forked before the freeze took
  bool ended = kill(pid, SIGKILL) == 0;
  for (pid_t p : tree) kill(p, SIGKILL);
  return ended;
}

int CQRXProcMan::KillProcessTreeByName(const char* name) {
  RefreshProcessList();
  int ended = 0;
  for (const ProcessEntry& entry : m_processes) {
    if (name == nullptr || strcasecmp(entry.name, name) != 0) continue;
    if (static_cast<pid_t>(entry.pid) == getpid()) continue;  // never ourselves
    if (KillProcessTree(static_cast<pid_t>(entry.pid))) ++ended;
  }
  RefreshProcessList();
  return ended;
}
