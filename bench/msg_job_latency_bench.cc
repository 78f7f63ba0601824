// How long one payment event takes from JobAdd to the host program's window procedure (the host
// window on another thread of the same process), and a plain cross-thread SendMessage beside it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/msg_bench_util.h"
#include "nfc/app/job_worker.h"

namespace {

using msg_bench::Clock;

// Converts a Clock duration to fractional microseconds.
double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void BM_JobAddToHostProc(benchmark::State& state) {
  msg_bench::HostThread host;
  nfc::CJobWorker worker;
  worker.bNfcSendBarcode = true;
  worker.StartJobThread();
  const int events = static_cast<int>(state.range(0));
  std::vector<double> latency, job_add;
  latency.reserve(events);
  job_add.reserve(events);
  // A running total across all events. The host's count starts at zero, so the n-th event waits
  // for a total of n.
  uint64_t delivered = 0;
  for (auto _ : state) {
    for (int i = 0; i < events; ++i) {
      Clock::time_point start = Clock::now();
      worker.JobAdd(host.hwnd(), 1, "", "CardDetect");
      // job_add measures only the time until JobAdd returns. latency uses the arrival time stamped
      // in the host's procedure.
      Clock::time_point returned = Clock::now();
      Clock::time_point arrived;
      // Each event is awaited before the next one is queued, so no two latencies overlap.
      // WaitFor's default gives each event up to 10 s.
      if (!host.WaitFor(++delivered, &arrived)) {
        state.SkipWithError(("event " + std::to_string(delivered) + " of " +
                             std::to_string(events) + " never reached the host window")
                                .c_str());
        return;
      }
      latency.push_back(Micros(arrived - start));
      job_add.push_back(Micros(returned - start));
    }
  }
  // The number of events actually measured, which is state.range(0) when every event arrived.
  state.counters["events"] = static_cast<double>(latency.size());
  state.counters["median_us"] = msg_bench::Percentile(latency, 0.50);
  state.counters["p99_us"] = msg_bench::Percentile(latency, 0.99);
  state.counters["JobAdd_median_us"] = msg_bench::Percentile(job_add, 0.50);
  state.counters["JobAdd_p99_us"] = msg_bench::Percentile(job_add, 0.99);
}
// A single iteration of 10000 events; the loop over events is inside it.
BENCHMARK(BM_JobAddToHostProc)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SendMessageToOtherThread(benchmark::State& state) {
  msg_bench::HostThread host;
  char text[] = "CardDetect";
  // "CardDetect" is 10 characters, so cbData is 11 with the NUL.
  COPYDATASTRUCT cds{35001, sizeof text, text};
  for (auto _ : state) {
    // DoNotOptimize keeps the call and its result from being optimised away.
    benchmark::DoNotOptimize(
        platform::SendMessage(host.hwnd(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)));
  }
}
BENCHMARK(BM_SendMessageToOtherThread)->Unit(benchmark::kMicrosecond);

}  // namespace
