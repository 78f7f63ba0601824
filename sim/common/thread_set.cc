// The connection threads of a simulator.
#include "sim/common/thread_set.h"

#include <atomic>

namespace sim {

void ThreadSet::Spawn(std::function<void()> fn) {
  // The flag is shared by the thread's closure and its Entry, so it stays alive for whichever
  // finishes last.
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard<std::mutex> lock(mu_);
  // Finished threads are reaped on every Spawn, so the list holds only running or just-finished
  // threads.
  ReapLocked();
  threads_.push_back({std::thread([fn = std::move(fn), done] {
                        fn();
                        // Set only after `fn` returns, so the join in ReapLocked waits just for
                        // the thread to exit.
                        done->store(true);
                      }),
                      done});
}

void ThreadSet::ReapLocked() {
  for (auto it = threads_.begin(); it != threads_.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = threads_.erase(it);
    } else {
      ++it;
    }
  }
}

void ThreadSet::JoinAll() {
  std::list<Entry> all;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The threads are swapped out and joined without the lock, so Spawn and running are not held
    // up; a thread spawned meanwhile is not joined by this call.
    all.swap(threads_);
  }
  for (auto& e : all) e.thread.join();
}

size_t ThreadSet::running() const {
  std::lock_guard<std::mutex> lock(mu_);
  size_t n = 0;
  // Counts the threads whose function has not returned yet.
  for (const auto& e : threads_) n += e.done->load() ? 0 : 1;
  return n;
}

}  // namespace sim
