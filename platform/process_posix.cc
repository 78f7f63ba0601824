// Processes on Linux: a double fork for a detached start, /proc for the list of ours, pidfds so
// that a signal never reaches a process that took over a number; see process.h.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "platform/process.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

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

// A process id as the kernel takes it; false for one that no process can have.
bool ToPid(ProcessId id, pid_t* pid) {
  if (id <= 0 || id > 0x7FFFFFFF) return false;
  *pid = static_cast<pid_t>(id);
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

// The base folder as /proc shows paths (links resolved); "" when none is given.
std::string ResolvedFolder(const std::string& base_folder) {
  std::string folder = base_folder;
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

// Whether `pid` runs as our user a file of the resolved `folder` named `name` (any letter case;
// empty: any name). This process itself is never one of them.
bool IsOurs(pid_t pid, const std::string& folder, const std::string& name) {
  if (folder.empty() || pid == getpid()) return false;
  const std::string exe = ExecutableOf(pid);
  if (exe.empty() || DirName(exe) != folder) return false;
  if (!name.empty() && strcasecmp(BaseName(exe).c_str(), name.c_str()) != 0) return false;
  return RunsAsUs(pid);
}

}  // namespace

bool StartProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::string& folder, ProcessId* pid_out, std::string* err) {
  // Everything the child needs is prepared before fork: after it only async-signal-safe calls.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // The grandchild's pid, then the errno of a failed start (nothing more after a good exec).
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    *err = std::string("pipe: ") + strerror(errno);
    return false;
  }
  pid_t child = fork();
  if (child < 0) {
    const int e = errno;
    close(report[0]);
    close(report[1]);
    *err = std::string("fork: ") + strerror(e);
    return false;
  }
  if (child == 0) {
    setsid();
    pid_t grandchild = fork();
    if (grandchild == 0) {
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      if (chdir(folder.c_str()) == 0) execv(program.c_str(), argv.data());
      int failed = errno != 0 ? errno : ENOEXEC;
      ssize_t w = write(report[1], &failed, sizeof failed);
      (void)w;
      _exit(127);
    }
    ssize_t w = write(report[1], &grandchild, sizeof grandchild);
    (void)w;
    _exit(0);
  }
  close(report[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  pid_t pid = -1;
  int failed = 0;
  ssize_t n = read(report[0], &pid, sizeof pid);
  // After the pid, a second word arrives only when the start failed; the pipe closes on a good
  // exec.
  ssize_t m = read(report[0], &failed, sizeof failed);
  close(report[0]);
  if (n != sizeof pid || pid <= 0) {
    *err = "the starter process could not start it";
    return false;
  }
  if (m == sizeof failed) {
    *err = strerror(failed);
    return false;
  }
  *pid_out = pid;
  return true;
}

bool ProcessRunning(ProcessId id) {
  pid_t pid = 0;
  if (!ToPid(id, &pid) || kill(pid, 0) != 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  std::size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
}

bool WaitForProcessReady(ProcessId pid, int timeout_ms,
                         const std::function<bool(ProcessId)>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline && ProcessRunning(pid) && !ready(pid))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return ProcessRunning(pid) || ready(pid);
}

bool ListOurProcesses(const std::string& base_folder, std::vector<OurProcess>* out,
                      std::string* err) {
  out->clear();
  DIR* d = opendir("/proc");
  if (d == nullptr) {
    *err = std::string("/proc: ") + strerror(errno);
    return false;
  }
  closedir(d);
  const std::string folder = ResolvedFolder(base_folder);
  if (folder.empty()) return true;
  for (pid_t pid : ListPids()) {
    if (!IsOurs(pid, folder, "")) continue;
    out->push_back(OurProcess{pid, BaseName(ExecutableOf(pid))});
  }
  return true;
}

bool IsOurProcess(ProcessId id, const std::string& base_folder, const std::string& name) {
  pid_t pid = 0;
  return ToPid(id, &pid) && IsOurs(pid, ResolvedFolder(base_folder), name);
}

bool EndProcess(ProcessId id, const std::string& base_folder, const std::string& name) {
  pid_t pid = 0;
  if (!ToPid(id, &pid)) return false;
  UniqueFd handle;
  if (!OpenPid(pid, &handle)) return false;  // it has ended meanwhile
  // Checked again with the handle open: the process checked is the one the handle holds.
  if (!IsOurs(pid, ResolvedFolder(base_folder), name)) return false;
  return SignalPid(handle, pid, SIGKILL) == 0;
}

bool EndProcessTree(ProcessId id, const std::string& base_folder, const std::string& name) {
  pid_t pid = 0;
  if (!ToPid(id, &pid)) return false;
  UniqueFd root;
  if (!OpenPid(pid, &root)) return false;
  if (!IsOurs(pid, ResolvedFolder(base_folder), name)) return false;
  // Freeze the tree first so nothing in it can start new children while it is collected.
  if (SignalPid(root, pid, SIGSTOP) != 0) return false;
  std::set<pid_t> tree = DescendantsOf(pid);
  for (pid_t p : tree) SignalOwnUser(p, SIGSTOP);
  for (pid_t p : DescendantsOf(pid)) tree.insert(p);  // children forked before the freeze took
  bool ended = SignalPid(root, pid, SIGKILL) == 0;
  for (pid_t p : tree) SignalOwnUser(p, SIGKILL);
  return ended;
}

std::string ExecutableOf(ProcessId pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%lld/exe", static_cast<long long>(pid));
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

std::string ProcessName(ProcessId pid) {
  const std::string exe = ExecutableOf(pid);
  if (!exe.empty()) return BaseName(exe);
  // Another user's process, or one whose link is gone: its argv[0].
  char path[64];
  snprintf(path, sizeof path, "/proc/%lld/cmdline", static_cast<long long>(pid));
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  char cmd[4096];
  ssize_t m = read(fd, cmd, sizeof cmd - 1);
  close(fd);
  if (m <= 0) return "";
  cmd[m] = '\0';
  return BaseName(cmd);  // up to the first NUL: argv[0]
}

bool SameProgramName(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

ProcessId CurrentProcessId() { return getpid(); }

}  // namespace platform
