// Lifetime of a simulator process: it ends on SIGTERM, SIGINT or SIGHUP, when the process that
// started it ends (the test that owns it), when an optional parent pid named on the command line
// ends, after a time limit, or when its own code asks it to stop. A simulator left behind by a
// crashed test therefore never lingers.
//
// Usage: call BlockStopSignals() first in main (before any thread starts), then Start(), run the
// servers on other threads, and Wait().
//
// Thread safety: RequestStop, stopping and Wait are safe for concurrent use.
#ifndef VELKA_SIM_COMMON_LIFETIME_H_
#define VELKA_SIM_COMMON_LIFETIME_H_

#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace sim {

class Lifetime {
 public:
  struct Options {
    pid_t parent_pid = 0;      // also end when this process ends (0: none)
    bool watch_parent = true;  // end when the process that started us ends
    int time_limit_s = 600;    // end after this long (0: no limit)
  };

  Lifetime() = default;
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;
  // Stops the watcher thread.
  ~Lifetime();

  // Blocks the stop signals in the calling thread; threads started later inherit the mask, so the
  // watcher thread is the only one that takes them.
  static void BlockStopSignals();

  // Starts the watcher. `on_stop` runs once, on the thread that caused the stop, before Wait
  // returns (it should only wake the simulator's loops).
  void Start(const Options& options, std::function<void(const std::string& reason)> on_stop);
  void RequestStop(const std::string& reason);
  bool stopping() const;
  // Blocks until a stop was requested; returns the reason.
  std::string Wait();

 private:
  void Watch(Options options, pid_t first_parent);

  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool stopped_ = false;
  std::string reason_;
  std::function<void(const std::string&)> on_stop_;
  std::thread watcher_;
};

}  // namespace sim

#endif  // VELKA_SIM_COMMON_LIFETIME_H_
