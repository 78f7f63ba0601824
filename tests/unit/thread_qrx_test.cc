// CQRXThread: start, stop and restart, a stop request honoured by the thread function, a
// function that throws or ends by itself, and the critical section.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "common/thread/qrx_critical_section.h"
#include "common/thread/qrx_thread.h"

namespace {

using namespace std::chrono_literals;

struct Probe {
  std::atomic<int> runs{0};
  std::atomic<bool> release{false};
  std::atomic<bool> returned{false};
  std::atomic<void*> seen_user{nullptr};
};

bool Eventually(const std::function<bool()>& cond) {
  for (int i = 0; i < 5000 && !cond(); ++i) std::this_thread::sleep_for(2ms);
  return cond();
}

// Runs until stopped, sleeping on its stop signal.
int UntilStopped(void* user) {
  auto* probe = static_cast<Probe*>(user);
  probe->seen_user = user;
  probe->runs.fetch_add(1);
  while (!CQRXThread::WaitForStop(60000)) {
  }
  return 0;
}

// Returns by itself once released.
int UntilReleased(void* user) {
  auto* probe = static_cast<Probe*>(user);
  probe->runs.fetch_add(1);
  CQRXThread::WaitUntil([probe] { return probe->release.load(); }, -1);
  return 0;
}

int Throws(void* user) {
  static_cast<Probe*>(user)->runs.fetch_add(1);
  throw std::runtime_error("boom");
}

int ReturnsMinusOne(void* user) {
  static_cast<Probe*>(user)->runs.fetch_add(1);
  return -1;
}

// Ignores the stop request until released (a delivery to a slow window).
int IgnoresStop(void* user) {
  auto* probe = static_cast<Probe*>(user);
  probe->runs.fetch_add(1);
  while (!probe->release) std::this_thread::sleep_for(1ms);
  probe->returned = true;
  return 0;
}

TEST(CQRXThreadTest, StartStopAndRestart) {
  Probe probe;
  CQRXThread thread(UntilStopped);
  EXPECT_EQ(thread.GetThreadStatus(), CQRXThread::kCreated);
  ASSERT_EQ(thread.Start(&probe), 1);
  EXPECT_TRUE(Eventually([&] { return thread.GetThreadStatus() == CQRXThread::kRunning; }));
  ASSERT_TRUE(Eventually([&] { return probe.runs.load() == 1; }));
  EXPECT_NE(thread.GetThreadId(), 0u);

  // Not started twice, and the user data is kept.
  Probe other;
  EXPECT_EQ(thread.Start(&other), 0);
  EXPECT_EQ(probe.seen_user.load(), &probe);

  auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(thread.Stop(), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - before, 900ms) << "honoured at once, not waited out";
  EXPECT_EQ(thread.GetThreadStatus(), CQRXThread::kStopped);
  EXPECT_TRUE(thread.WaitForExit(0));
  EXPECT_EQ(thread.Stop(), 0) << "no handle any more";

  ASSERT_EQ(thread.Start(&probe), 1) << "a stopped thread starts again";
  EXPECT_TRUE(Eventually([&] { return probe.runs.load() == 2; }));
  EXPECT_EQ(thread.Stop(), 1);
}

TEST(CQRXThreadTest, FunctionThatReturnsByItselfRunsAgainOnStart) {
  Probe probe;
  CQRXThread thread(UntilReleased);
  ASSERT_EQ(thread.Start(&probe), 1);
  probe.release = true;
  thread.Notify();
  EXPECT_TRUE(Eventually([&] { return thread.GetThreadStatus() == CQRXThread::kStopped; }));
  ASSERT_EQ(thread.Start(&probe), 1);
  EXPECT_TRUE(Eventually([&] { return probe.runs.load() == 2; }));
  EXPECT_TRUE(Eventually([&] { return thread.GetThreadStatus() == CQRXThread::kStopped; }));
  EXPECT_EQ(thread.Stop(), 0) << "already stopped";
}

TEST(CQRXThreadTest, ThrowingFunctionEndsNormally) {
  Probe probe;
  CQRXThread thread(Throws);
  ASSERT_EQ(thread.Start(&probe), 1);
  EXPECT_TRUE(Eventually([&] { return thread.GetThreadStatus() == CQRXThread::kStopped; }));
  EXPECT_EQ(probe.runs.load(), 1);
}

TEST(CQRXThreadTest, ResultMinusOneLeavesStatusRunning) {
  Probe probe;
  CQRXThread thread(ReturnsMinusOne);
  ASSERT_EQ(thread.Start(&probe), 1);
  ASSERT_TRUE(Eventually([&] { return probe.runs.load() == 1; }));
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(thread.GetThreadStatus(), CQRXThread::kRunning);
  EXPECT_EQ(thread.Stop(), 1);
  EXPECT_EQ(thread.GetThreadStatus(), CQRXThread::kStopped);
}

TEST(CQRXThreadTest, WithoutFunctionNothingStarts) {
  CQRXThread thread(nullptr);
  EXPECT_EQ(thread.GetThreadStatus(), CQRXThread::kNoThread);
  EXPECT_EQ(thread.Start(nullptr), 0);
  EXPECT_EQ(thread.Stop(), 0);
  EXPECT_EQ(thread.GetThreadStatus(), CQRXThread::kNoThread);
}

TEST(CQRXThreadTest, StopOfACreatedThreadNeverRunsIt) {
  Probe probe;
  {
    CQRXThread thread(UntilStopped);
    EXPECT_EQ(thread.Stop(), 1);
    EXPECT_EQ(thread.GetThreadStatus(), CQRXThread::kStopped);
  }
  EXPECT_EQ(probe.runs.load(), 0);
}

TEST(CQRXThreadTest, BusyFunctionIsLeftToFinishAndTheObjectRestarts) {
  Probe busy;
  CQRXThread thread(IgnoresStop);
  ASSERT_EQ(thread.Start(&busy), 1);
  ASSERT_TRUE(Eventually([&] { return busy.runs.load() == 1; }));
  EXPECT_EQ(thread.Stop(0), 1);
  EXPECT_EQ(thread.GetThreadStatus(), CQRXThread::kStopped);
  EXPECT_FALSE(thread.WaitForExit(10)) << "still inside its function";
  // A fresh run while the old one is still busy.
  Probe fresh;
  fresh.release = true;
  ASSERT_EQ(thread.Start(&fresh), 1);
  EXPECT_TRUE(Eventually([&] { return fresh.runs.load() == 1; }));
  busy.release = true;
  EXPECT_TRUE(thread.WaitForExit(5000));
  EXPECT_EQ(busy.runs.load(), 1) << "the old run never ran again";
}

// A function busy past every bounded wait is still joined before its object goes, whether it is
// the current run or one that a bounded stop left to finish: nothing of it runs once the
// destructor has returned (its user data may be gone by then, or the library unloaded).
TEST(CQRXThreadTest, DestructorJoinsFunctionsBusyPastTheStopWait) {
  Probe left, current;
  auto thread = std::make_unique<CQRXThread>(IgnoresStop);
  ASSERT_EQ(thread->Start(&left), 1);
  ASSERT_TRUE(Eventually([&] { return left.runs.load() == 1; }));
  EXPECT_EQ(thread->Stop(0), 1);
  ASSERT_EQ(thread->Start(&current), 1);
  ASSERT_TRUE(Eventually([&] { return current.runs.load() == 1; }));
  // Both are released well after the stop wait and any wait of the destructor's own ran out.
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(4 * CQRXThread::kStopWaitMs));
    left.release = true;
    current.release = true;
  });
  thread.reset();
  EXPECT_TRUE(left.returned) << "the run a bounded stop left behind was let go";
  EXPECT_TRUE(current.returned) << "the current run was let go";
  releaser.join();
}

TEST(CQRXThreadTest, DestructorStopsARunningThread) {
  Probe probe;
  auto thread = std::make_unique<CQRXThread>(UntilStopped);
  ASSERT_EQ(thread->Start(&probe), 1);
  ASSERT_TRUE(Eventually([&] { return probe.runs.load() == 1; }));
  thread.reset();  // must not hang
  SUCCEED();
}

TEST(CQRXThreadTest, StopHelpersOutsideAWorkerDoNothing) {
  EXPECT_FALSE(CQRXThread::StopRequested());
  EXPECT_FALSE(CQRXThread::WaitForStop(1));
  EXPECT_TRUE(CQRXThread::WaitUntil([] { return true; }, 0));
}

TEST(CQRXCriticalSectionTest, ExcludesAndMayBeTakenAgainByItsHolder) {
  CQRXCriticalSection cs;
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        std::lock_guard<CQRXCriticalSection> outer(cs);
        cs.Lock();
        ++counter;
        cs.Unlock();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 40000);
}

}  // namespace
