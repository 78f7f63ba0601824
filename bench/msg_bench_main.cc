// msg_bench's entry: Google Benchmark's own, with a usage text that says what runs and for how
// long, and an exit status of 1 when a benchmark stopped with an error (an event that never
// arrived, a peer that did not start), so a failed run never passes for a measurement.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr char kAbout[] =
    "usage: msg_bench [Google Benchmark options, e.g. --benchmark_filter=REGEX]\n"
    "\n"
    "The message layer and the job worker:\n"
    "  BM_CrossProcessCopyDataRoundTrip  WM_COPYDATA to a window of another process and back\n"
    "  BM_IdleWorkerWakeups/10           wake-ups of an idle job worker over 10 s\n"
    "  BM_JobAddToHostProc/10000         JobAdd to the host's window procedure, 10000 events\n"
    "  BM_SendMessageToOtherThread       a plain cross-thread SendMessage\n"
    "A benchmark that stops with an error prints ERROR OCCURRED instead of its figures, and the\n"
    "exit status is 1.\n"
    "\n"
    "Takes about 20 s on a 2-core machine (10 s of it the idle measurement).\n"
    "\n"
    "Google Benchmark's options:\n";

void Help() {
  std::fputs(kAbout, stdout);
  benchmark::PrintDefaultHelp();
}

// The report the options ask for (console, JSON or CSV), counting the runs that ended with an
// error on the way.
class CountingReporter : public benchmark::BenchmarkReporter {
 public:
  CountingReporter() : shown_(benchmark::CreateDefaultDisplayReporter()) {}
  bool ReportContext(const Context& context) override { return shown_->ReportContext(context); }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.error_occurred) ++errors_;
    shown_->ReportRuns(runs);
  }
  void Finalize() override { shown_->Finalize(); }
  int errors() const { return errors_; }

 private:
  benchmark::BenchmarkReporter* shown_;  // the library's own, kept for the process's life
  int errors_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      Help();
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv, Help);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  CountingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (reporter.errors() > 0) {
    std::printf("msg_bench: %d benchmark(s) FAILED; their figures are not shown\n",
                reporter.errors());
    return 1;
  }
  return 0;
}
