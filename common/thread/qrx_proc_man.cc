// The process list from /proc; see qrx_proc_man.h.
#include "common/thread/qrx_proc_man.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "common/log/simple_log.h"
#include "platform/unique_fd.h"

namespace {

using platform::UniqueFd;

std::string BaseName(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirName(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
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

// The real user of a process from /proc/<pid>/status; false when it cannot be read.
bool RealUidOf(pid_t pid, uid_t* uid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/status", pid);
  FILE* f = fopen(path, "re");
  if (f == nullptr) return false;
  char line[256];
  bool found = false;
  while (fgets(line, sizeof line, f) != nullptr) {
    unsigned long real = 0;
    if (sscanf(line, "Uid: %lu", &real) == 1) {
      *uid = static_cast<uid_t>(real);
      found = true;
      break;
    }
  }
  fclose(f);
  return found;
}

bool RunsAsUs(pid_t pid) {
  uid_t uid = 0;
  return RealUidOf(pid, &uid) && uid == getuid();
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

// Every descendant of `root` now running as our user (children, their children, ...). A child
// of another user (a program that changed its user) and what lies below it are left alone.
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
      if (!RunsAsUs(it->second)) continue;
      if (out.insert(it->second).second) todo.push_back(it->second);
    }
  }
  return out;
}

// A handle on one process that stays with it: a number reused by a new process after the old one
// ended is never signalled through it. False when the process has ended; true with no handle on a
// kernel without pidfds (then the checks just before the signal have to do).
bool OpenPid(pid_t pid, UniqueFd* handle) {
#ifdef SYS_pidfd_open
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd >= 0) {
    handle->Reset(fd);
    return true;
  }
  return errno != ESRCH;
#else
  (void)pid;
  (void)handle;
  return true;
#endif
}

// Sends `sig` through the handle (or by number when there is none); 0 on success.
int SignalPid(const UniqueFd& handle, pid_t pid, int sig) {
#ifdef SYS_pidfd_send_signal
  if (handle.valid())
    return static_cast<int>(syscall(SYS_pidfd_send_signal, handle.get(), sig, nullptr, 0));
#endif
  (void)handle;
  return kill(pid, sig);
}

// Signals a process that runs as our user, checked once its handle is open.
bool SignalOwnUser(pid_t pid, int sig) {
  UniqueFd handle;
  if (!OpenPid(pid, &handle) || !RunsAsUs(pid)) return false;
  return SignalPid(handle, pid, sig) == 0;
}

}  // namespace

std::string CQRXProcMan::ExecutableOf(uint32_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%u/exe", pid);
  char target[PATH_MAX + 16];
  ssize_t n = readlink(path, target, sizeof target - 1);
  if (n <= 0) return "";
  std::string exe(target, static_cast<std::size_t>(n));
  // A program whose file was replaced while it runs (an update) is still that program.
  static const char kDeleted[] = " (deleted)";
  if (exe.size() > sizeof kDeleted - 1 &&
      exe.compare(exe.size() - (sizeof kDeleted - 1), std::string::npos, kDeleted) == 0) {
    exe.resize(exe.size() - (sizeof kDeleted - 1));
  }
  return exe;
}

std::string CQRXProcMan::GetProcessName(uint32_t pid) {
  const std::string exe = ExecutableOf(pid);
  if (!exe.empty()) return BaseName(exe);
  // Another user's process, or one whose link is gone: its argv[0].
  char path[64];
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

std::string CQRXProcMan::OurFolder() const {
  std::string folder = m_strBaseFolder;
  if (folder.empty()) return "";
  // /proc shows a program's file with every link resolved; a folder that is gone (its programs
  // still run) is compared as written.
  if (char* real = realpath(folder.c_str(), nullptr)) {
    folder = real;
    free(real);
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

bool CQRXProcMan::IsOurs(pid_t pid, const std::string& folder, const char* name) {
  if (folder.empty() || pid == getpid()) return false;
  const std::string exe = ExecutableOf(static_cast<uint32_t>(pid));
  if (exe.empty() || DirName(exe) != folder) return false;
  if (name != nullptr && strcasecmp(BaseName(exe).c_str(), name) != 0) return false;
  return RunsAsUs(pid);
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
  const std::string folder = OurFolder();
  if (folder.empty()) {
    g_Log.WriteLog(LOG_WARN, "[CQRXProcMan] no base folder: no process is taken for ours");
    return 1;
  }
  for (pid_t pid : ListPids()) {
    if (!IsOurs(pid, folder, nullptr)) continue;
    ProcessEntry entry{};
    entry.pid = static_cast<uint32_t>(pid);
    const std::string name = BaseName(ExecutableOf(entry.pid));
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

bool CQRXProcMan::IsOurProcess(pid_t pid) const {
  return pid > 0 && IsOurs(pid, OurFolder(), nullptr);
}

bool CQRXProcMan::SignalIfOurs(pid_t pid, const char* name, int sig) const {
  UniqueFd handle;
  if (!OpenPid(pid, &handle)) return false;  // it has ended meanwhile
  // Checked again with the handle open: the process checked is the one the handle holds.
  if (!IsOurs(pid, OurFolder(), name)) return false;
  return SignalPid(handle, pid, sig) == 0;
}

bool CQRXProcMan::KillProcessByName(const char* name) {
  RefreshProcessList();
  int pid = FindProcessId(name);
  if (pid < 0) return false;
  // Windows let the terminator choose the exit code (1750); a signal cannot carry one.
  if (!SignalIfOurs(static_cast<pid_t>(pid), name, SIGKILL)) return false;
  RefreshProcessList();
  return true;
}

bool CQRXProcMan::KillProcessTree(pid_t pid, const char* name) const {
  UniqueFd root;
  if (!OpenPid(pid, &root)) return false;
  if (!IsOurs(pid, OurFolder(), name)) return false;
  // Freeze the tree first so nothing in it can start new children while it is collected.
  if (SignalPid(root, pid, SIGSTOP) != 0) return false;
  std::set<pid_t> tree = DescendantsOf(pid);
  for (pid_t p : tree) SignalOwnUser(p, SIGSTOP);
  for (pid_t p : DescendantsOf(pid)) tree.insert(p);  // children forked before the freeze took
  bool ended = SignalPid(root, pid, SIGKILL) == 0;
  for (pid_t p : tree) SignalOwnUser(p, SIGKILL);
  return ended;
}

int CQRXProcMan::KillProcessTreeByName(const char* name) {
  RefreshProcessList();
  int ended = 0;
  if (name != nullptr) {
    for (const ProcessEntry& entry : m_processes) {
      if (strcasecmp(entry.name, name) != 0) continue;
      if (KillProcessTree(static_cast<pid_t>(entry.pid), name)) ++ended;
    }
  }
  RefreshProcessList();
  return ended;
}
