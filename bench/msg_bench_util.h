// Helpers of the message layer's benchmarks: a host window on its own thread that wakes a waiter
// on every WM_COPYDATA, percentiles, and the context switches of this process's threads.
#ifndef VELKA_BENCH_MSG_BENCH_UTIL_H_
#define VELKA_BENCH_MSG_BENCH_UTIL_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/msg/message_layer.h"

namespace msg_bench {

using Clock = std::chrono::steady_clock;

// A window of class "BenchHost" owned by a thread of its own that runs the message loop. Each
// WM_COPYDATA records the moment it reached the procedure. One host at a time: its count starts
// at zero.
class HostThread {
 public:
  HostThread();
  ~HostThread();
  HWND hwnd() const { return hwnd_; }
  // Waits until `count` notifications have arrived in all and sets `*last` (when not null) to the
  // arrival time of the last one. False when they did not arrive within `timeout_ms`: an event
  // that never comes is a failed run, never a hang.
  bool WaitFor(uint64_t count, Clock::time_point* last, int timeout_ms = 10000);

 private:
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  std::thread thread_;
  HWND hwnd_ = 0;
  HWND quit_hwnd_ = 0;
};

double Percentile(std::vector<double> values, double p);

// Voluntary context switches of every thread of this process, by thread id.
std::map<uint32_t, long> ThreadSwitches();

// Points XDG_RUNTIME_DIR at a fresh folder (before the layer first looks).
void UseFreshRuntimeDir();

}  // namespace msg_bench

#endif  // VELKA_BENCH_MSG_BENCH_UTIL_H_
