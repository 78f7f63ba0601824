// What an idle library costs: the voluntary context switches, over ten seconds, of the job
// worker's thread and of every other thread the message layer and the host window keep.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <thread>

#include "bench/msg_bench_util.h"
#include "nfc/app/job_worker.h"

namespace {

void BM_IdleWorkerWakeups(benchmark::State& state) {
  msg_bench::HostThread host;
  nfc::CJobWorker worker;
  worker.bNfcSendBarcode = true;
  worker.StartJobThread();
  worker.JobAdd(host.hwnd(), 0, "", "warm-up");  // one delivery, then a fresh idle worker
  if (!host.WaitFor(1, nullptr)) {
    state.SkipWithError("the warm-up event never reached the host window");
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  uint32_t worker_tid = worker.WorkerThreadId();
  const uint32_t main_tid = static_cast<uint32_t>(getpid());
  long worker_switches = 0, other_switches = 0;
  int other_threads = 0;
  for (auto _ : state) {
    auto before = msg_bench::ThreadSwitches();
    std::this_thread::sleep_for(std::chrono::seconds(state.range(0)));
    auto after = msg_bench::ThreadSwitches();
    for (auto& [tid, count] : after) {
      if (tid == main_tid || before.count(tid) == 0) continue;
      long delta = count - before[tid];
      if (tid == worker_tid) {
        worker_switches = delta;
      } else {
        other_switches += delta;
        ++other_threads;
      }
    }
  }
  state.counters["seconds"] = static_cast<double>(state.range(0));
  state.counters["worker_switches"] = static_cast<double>(worker_switches);
  state.counters["other_threads"] = other_threads;
  state.counters["other_switches"] = static_cast<double>(other_switches);
}
BENCHMARK(BM_IdleWorkerWakeups)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
