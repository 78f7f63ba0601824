// Detached program start; see process_spawn.h.
#include "platform/process_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

namespace platform {

pid_t SpawnDetached(const std::string& path, const std::vector<std::string>& args,
                    const std::string& folder) {
  // Everything the child needs is prepared before fork: after it only async-signal-safe calls.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int report[2];  // the grandchild's pid, or -1 when exec failed
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return -1;
  }
  if (child == 0) {
    setsid();
    pid_t grandchild = fork();
    if (grandchild == 0) {
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      if (chdir(folder.c_str()) == 0) execv(path.c_str(), argv.data());
      pid_t failed = -1;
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
  pid_t pid = -1, failed = 0;
  ssize_t n = read(report[0], &pid, sizeof pid);
  // After the pid, a second word arrives only when exec failed; the pipe closes on a good exec.
  ssize_t m = read(report[0], &failed, sizeof failed);
  close(report[0]);
  if (n != sizeof pid || pid <= 0) return -1;
  if (m == sizeof failed && failed == -1) return -1;
  return pid;
}

bool ProcessRunning(pid_t pid) {
  if (pid <= 0 || kill(pid, 0) != 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  std::size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
}

}  // namespace platform
