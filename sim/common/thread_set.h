// ThreadSet: the connection threads of a simulator. Each connection runs on a thread of its own;
// finished threads are joined as new ones start, and JoinAll waits for the rest, so no thread
// outlives its server (a thread still running at exit would leave its per-thread TLS state
// behind).
//
// Thread safety: safe for concurrent use.
#ifndef VELKA_SIM_COMMON_THREAD_SET_H_
#define VELKA_SIM_COMMON_THREAD_SET_H_

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace sim {

class ThreadSet {
 public:
  ThreadSet() = default;
  ThreadSet(const ThreadSet&) = delete;
  ThreadSet& operator=(const ThreadSet&) = delete;
  ~ThreadSet() { JoinAll(); }

  // Starts `fn` on a new thread, after joining the threads that have finished.
  void Spawn(std::function<void()> fn);
  // Joins every thread (they must be on their way to finishing).
  void JoinAll();
  size_t running() const;

 private:
  struct Entry {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void ReapLocked();

  mutable std::mutex mu_;
  std::list<Entry> threads_;
};

}  // namespace sim

#endif  // VELKA_SIM_COMMON_THREAD_SET_H_
