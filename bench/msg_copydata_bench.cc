// The round trip of WM_COPYDATA to a window of another process: connect, send the bytes, the
// peer's procedure, its result back.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "bench/msg_bench_util.h"

// Passed to posix_spawn so the peer inherits this process's environment, including the
// XDG_RUNTIME_DIR that UseFreshRuntimeDir set.
extern char** environ;

namespace {

using msg_bench::Clock;

void BM_CrossProcessCopyDataRoundTrip(benchmark::State& state) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The peer's stdout goes to /dev/null so its output does not mix with the benchmark report.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(MSG_PEER_PATH), const_cast<char*>("BenchPeer"),
                  const_cast<char*>("serve"), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, MSG_PEER_PATH, &actions, nullptr, argv, environ) != 0) {
    state.SkipWithError("cannot start the peer");
    return;
  }
  posix_spawn_file_actions_destroy(&actions);
  HWND peer = 0;
  // Polls every 5 ms for up to 2000 tries, about 10 s in all.
  for (int i = 0; i < 2000 && (peer = platform::FindWindow("BenchPeer")) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (peer == 0) {
    // The peer is killed and then reaped so no zombie process is left behind.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    state.SkipWithError("the peer's window did not appear");
    return;
  }
  char text[] = "{\"ResEventData\":\"0123456789\"}";
  // cbData includes the terminating NUL. The 29 visible characters plus the NUL give 30.
  COPYDATASTRUCT cds{35002, sizeof text, text};
  std::vector<double> trips;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    LRESULT r = platform::SendMessage(peer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    trips.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    // The peer must answer dwData plus cbData, here 35002 + 30 = 35032. The trip time is recorded
    // before this check.
    if (r != static_cast<LRESULT>(35002 + sizeof text)) {
      state.SkipWithError("wrong answer");
      break;
    }
  }
  state.counters["median_us"] = msg_bench::Percentile(trips, 0.50);
  state.counters["p99_us"] = msg_bench::Percentile(trips, 0.99);
  // Asks the peer to close, then waits for it to exit.
  platform::PostMessage(peer, WM_CLOSE, 0, 0);
  waitpid(pid, nullptr, 0);
}
// A fixed count of 5000 round trips gives the percentiles a stable sample.
BENCHMARK(BM_CrossProcessCopyDataRoundTrip)->Iterations(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
