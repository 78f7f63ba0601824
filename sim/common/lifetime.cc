// Lifetime of a simulator process.
#include "sim/common/lifetime.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

namespace sim {
namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

Lifetime::~Lifetime() {
  RequestStop("shut-down");
  if (watcher_.joinable()) watcher_.join();
}

void Lifetime::BlockStopSignals() {
  sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // Peers that reset or vanish must not kill a simulator.
  signal(SIGPIPE, SIG_IGN);
}

void Lifetime::Start(const Options& options,
                     std::function<void(const std::string& reason)> on_stop) {
  on_stop_ = std::move(on_stop);
  // Read before the starter can go away: a parent that ends at once is still noticed.
  const pid_t first_parent = getppid();
  Options watched = options;
  // A program that starts us detached forks twice and its middle process, the leader of our new
  // session, ends by design, sooner or later depending on the machine's load: its end is no
  // reason to stop.
  if (getsid(0) == first_parent) watched.watch_parent = false;
  watcher_ = std::thread([this, watched, first_parent] { Watch(watched, first_parent); });
}

void Lifetime::RequestStop(const std::string& reason) {
  std::function<void(const std::string&)> callback;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (stopped_) return;
    stopped_ = true;
    reason_ = reason;
    callback = on_stop_;
  }
  if (callback) callback(reason);
  cv_.notify_all();
}

bool Lifetime::stopping() const {
  std::lock_guard<std::mutex> lock(mu_);
  return stopped_;
}

std::string Lifetime::Wait() {
  std::unique_lock<std::mutex> lock(mu_);
  cv_.wait(lock, [this] { return stopped_; });
  return reason_;
}

void Lifetime::Watch(Options options, pid_t first_parent) {
  const auto start = std::chrono::steady_clock::now();
  const sigset_t set = StopSignals();
  for (;;) {
    if (stopping()) return;
    timespec wait{0, 200 * 1000 * 1000};
    int sig = sigtimedwait(&set, nullptr, &wait);
    if (sig > 0) {
      RequestStop(std::string("signal ") + strsignal(sig));
      return;
    }
    if (options.watch_parent && getppid() != first_parent) {
      RequestStop("the starting process ended");
      return;
    }
    if (options.parent_pid > 0 && kill(options.parent_pid, 0) != 0 && errno == ESRCH) {
      RequestStop("parent process " + std::to_string(options.parent_pid) + " ended");
      return;
    }
    if (options.time_limit_s > 0 &&
        std::chrono::steady_clock::now() - start >= std::chrono::seconds(options.time_limit_s)) {
      RequestStop("time limit of " + std::to_string(options.time_limit_s) + " s reached");
      return;
    }
  }
}

}  // namespace sim
