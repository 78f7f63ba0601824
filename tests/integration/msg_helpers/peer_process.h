// Test support of the message layer's cross-process tests: one run of a helper program (msg_peer
// by default) with a pipe on its stdout, ended by its pid when the test is done with it.
#ifndef VELKA_TESTS_INTEGRATION_MSG_HELPERS_PEER_PROCESS_H_
#define VELKA_TESTS_INTEGRATION_MSG_HELPERS_PEER_PROCESS_H_

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/msg/msg_types.h"

extern char** environ;

namespace msg_test {

class Peer {
 public:
  // `env`: the whole environment of the program; empty for ours.
  explicit Peer(std::vector<std::string> args, const char* program = MSG_PEER_PATH,
                std::vector<std::string> env = {}) {
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    std::vector<char*> argv;
    args.insert(args.begin(), program);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, program, &actions, nullptr, argv.data(),
                          env.empty() ? environ : envp.data()),
              0);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out_ = fds[0];
  }
  ~Peer() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  pid_t pid() const { return pid_; }

  // The next line the peer printed ("" after `limit_ms` or at its end).
  std::string ReadLine(int limit_ms = 10000) {
    for (;;) {
      std::size_t nl = buf_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        return line;
      }
      struct pollfd pfd = {out_, POLLIN, 0};
      if (poll(&pfd, 1, limit_ms) <= 0) return "";
      char chunk[256];
      ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) return "";
      buf_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  HWND WaitReady(int limit_ms = 10000) {
    std::string line = ReadLine(limit_ms);
    if (line.rfind("READY ", 0) != 0) return 0;
    return static_cast<HWND>(strtoull(line.c_str() + 6, nullptr, 16));
  }

  // The exit status, or -1 when the peer has not ended within 10 s.
  int WaitExit() {
    for (int i = 0; i < 1000; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return status;
      }
      usleep(10000);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buf_;
};

}  // namespace msg_test

#endif  // VELKA_TESTS_INTEGRATION_MSG_HELPERS_PEER_PROCESS_H_
