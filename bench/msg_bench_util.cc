// Helpers of the message layer's benchmarks; see msg_bench_util.h.
#include "bench/msg_bench_util.h"

#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

namespace msg_bench {

namespace {

// A private message that tells the host thread to leave its message loop.
constexpr UINT kQuit = WM_USER + 1;
// g_mu guards g_count and g_last, which Proc writes on the host thread and WaitFor reads on the
// waiting thread. Because this state is global, only one host can count at a time.
std::mutex g_mu;
std::condition_variable g_cv;
uint64_t g_count = 0;
Clock::time_point g_last;

std::string g_runtime_dir;
// Runs at exit. The error_code overload reports failures instead of throwing, so a folder that
// cannot be removed does not abort the process.
void RemoveRuntimeDir() {
  std::error_code ec;
  if (!g_runtime_dir.empty()) std::filesystem::remove_all(g_runtime_dir, ec);
}

}  // namespace

LRESULT HostThread::Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_COPYDATA) {
    // The time is taken before the lock, so any wait for the lock is not counted as delivery time.
    Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(g_mu);
    ++g_count;
    g_last = now;
    g_cv.notify_all();
    // Each WM_COPYDATA returns 1 to its sender.
    return 1;
  }
  if (msg == kQuit) {
    // PostQuitMessage is called here because it must run on the thread that owns the loop.
    platform::PostQuitMessage(0);
    return 0;
  }
  return platform::DefWindowProc(hwnd, msg, wparam, lparam);
}

HostThread::HostThread() {
  {
    // Counts start afresh with each host: a benchmark waits for its own notifications, not for
    // those an earlier benchmark's host received.
    std::lock_guard<std::mutex> lock(g_mu);
    g_count = 0;
  }
  platform::RegisterWindowClass("BenchHost", Proc);
  std::promise<HWND> made;
  auto future = made.get_future();
  // The window is created on the same thread that runs its message loop. Capturing `made` by
  // reference holds because the constructor does not return until future.get() has seen set_value.
  thread_ = std::thread([&made] {
    made.set_value(platform::CreateWindow("BenchHost"));
    platform::RunMessageLoop();
  });
  // Blocks until the window exists, so hwnd() is valid as soon as the constructor returns.
  hwnd_ = future.get();
}

HostThread::~HostThread() {
  // The quit goes through the window's own queue, so RunMessageLoop returns and join can finish.
  platform::PostMessage(hwnd_, kQuit, 0, 0);
  thread_.join();
}

bool HostThread::WaitFor(uint64_t count, Clock::time_point* last, int timeout_ms) {
  std::unique_lock<std::mutex> lock(g_mu);
  // The predicate tests the running total, so notifications that arrived before the call still
  // count, and spurious wake-ups are ignored.
  if (!g_cv.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                     [count] { return g_count >= count; }))
    return false;
  if (last != nullptr) *last = g_last;
  return true;
}

// Nearest rank with rounding, on a sorted copy. With 5 values, p=0.5 gives 0.5*4+0.5=2.5, so index
// 2; p=0.99 gives 4.46, so index 4, the largest. An empty input gives 0.
double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  std::size_t index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

std::map<uint32_t, long> ThreadSwitches() {
  std::map<uint32_t, long> out;
  DIR* d = opendir("/proc/self/task");
  if (d == nullptr) return out;
  while (struct dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(std::string("/proc/self/task/") + e->d_name + "/status");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
        out[static_cast<uint32_t>(std::stoul(e->d_name))] = std::stol(line.substr(24));
      }
    }
  }
  closedir(d);
  return out;
}

void UseFreshRuntimeDir() {
  char tmpl[] = "/tmp/vmsgbenchXXXXXX";
  // mkdtemp fills in the XXXXXX. If it fails, the environment is left as it was and nothing is
  // queued for removal.
  if (mkdtemp(tmpl) == nullptr) return;
  g_runtime_dir = tmpl;
  setenv("XDG_RUNTIME_DIR", tmpl, 1);
  atexit(RemoveRuntimeDir);
}

}  // namespace msg_bench

namespace msg_bench {
namespace {
// Every benchmark of this program talks through a runtime folder of its own.
const bool kFreshRuntimeDir = (UseFreshRuntimeDir(), true);
}  // namespace
}  // namespace msg_bench
