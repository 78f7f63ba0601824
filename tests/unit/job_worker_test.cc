// The job queue and its worker against real host windows on other threads: the WM_COPYDATA a
// host program receives, every record in the order it was added and one at a time, the full-queue
// rule for a host that stops answering, the barcode interlock, the log lines, and stopping an
// idle, a delivering or a waiting worker.
#include "nfc/app/job_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "common/log/simple_log.h"
#include "tests/unit/msg_test_util.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kRuntimeDir = msg_test::UseFreshRuntimeDir();

struct Delivery {
  uintptr_t dwData;
  uint32_t cbData;
  std::string bytes;
  bool barcode_allowed_meanwhile;
};

std::mutex g_mu;
std::vector<Delivery> g_deliveries;
std::atomic<int> g_entered{0};
std::atomic<int> g_inside{0};      // host procedures running a WM_COPYDATA right now
std::atomic<int> g_max_inside{0};  // the most that ever ran at once
std::atomic<bool> g_hold{false};   // the host is busy while set
nfc::CJobWorker* g_worker = nullptr;

std::vector<Delivery> Deliveries() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_deliveries;
}

LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_COPYDATA) {
    g_entered.fetch_add(1);
    const int inside = g_inside.fetch_add(1) + 1;
    for (int seen = g_max_inside.load(); inside > seen;) {
      if (g_max_inside.compare_exchange_weak(seen, inside)) break;
    }
    while (g_hold.load()) std::this_thread::sleep_for(1ms);
    auto* cds = reinterpret_cast<COPYDATASTRUCT*>(lparam);
    {
      std::lock_guard<std::mutex> lock(g_mu);
      g_deliveries.push_back({cds->dwData, cds->cbData,
                              std::string(static_cast<const char*>(cds->lpData), cds->cbData),
                              g_worker->bNfcSendBarcode.load()});
    }
    g_inside.fetch_sub(1);
    return 1;  // the console answers every notification with 1
  }
  return platform::DefWindowProc(hwnd, msg, wparam, lparam);
}

class JobWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vjobXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    log_dir_ = tmpl;
    g_Log.StartLog(log_dir_.c_str(), "POS_DLL_20");
    {
      std::lock_guard<std::mutex> lock(g_mu);
      g_deliveries.clear();
    }
    g_entered = 0;
    g_inside = 0;
    g_max_inside = 0;
    g_hold = false;
    ASSERT_TRUE(platform::RegisterWindowClass("JobHost", HostProc));
    host_ = std::make_unique<msg_test::WindowThread>("JobHost");
    worker_ = std::make_unique<nfc::CJobWorker>();
    g_worker = worker_.get();
    worker_->bNfcSendBarcode = true;  // as after the library's start-up
    worker_->StartJobThread();
  }

  void TearDown() override {
    g_hold = false;
    worker_.reset();
    host_.reset();
    g_worker = nullptr;
    g_Log.Stop();
    fs::remove_all(log_dir_);
  }

  std::string LogText() {
    std::ifstream in(g_Log.CurrentFilePath(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

  bool LogHas(const std::string& line) { return LogText().find(line) != std::string::npos; }

  std::string log_dir_;
  std::unique_ptr<msg_test::WindowThread> host_;
  std::unique_ptr<nfc::CJobWorker> worker_;
};

TEST_F(JobWorkerTest, WithoutEventIdTheBaseIs35000) {
  HWND hwnd = host_->hwnd();
  ASSERT_TRUE(worker_->JobAdd(hwnd, 2, "", "ResEventData"));
  ASSERT_TRUE(msg_test::WaitFor([] { return Deliveries().size() == 1; }));
  Delivery d = Deliveries()[0];
  EXPECT_EQ(d.dwData, 35002u);
  EXPECT_EQ(d.cbData, 13u) << "the text's length and its NUL";
  EXPECT_EQ(d.bytes, std::string("ResEventData", 13));

  char hex[32];
  snprintf(hex, sizeof hex, "%02" PRIX64, hwnd);
  ASSERT_TRUE(msg_test::WaitFor([&] { return LogHas("Send CopyData Event End"); }));
  EXPECT_TRUE(LogHas(std::string("[DEBUG] [CNFCDLLApp::JobAdd] nID[100] hwnd[") + hex +
                     "] nEvent[2] EventID[] data[ResEventData] QueueCnt[0]\r\n"));
  EXPECT_TRUE(LogHas("[INFO ] [CNFCDLLApp::JobAdd]  bNfcSendBarcode : false\n\r\n"));
  EXPECT_FALSE(LogHas("[StopJobThread]")) << "a record is queued, the worker is not replaced";
  EXPECT_TRUE(LogHas("[TRACE] [StJobThreadProc] Start !!!\r\n"));
  EXPECT_TRUE(LogHas("[TRACE] [CNFCDLLApp::StJobThreadProc] Thread Start.\r\n"));
  EXPECT_TRUE(LogHas("[TRACE] [CNFCDLLApp::StJobThreadProc] JobQueue Count [1]  !!!\r\n"));
  EXPECT_TRUE(LogHas(
      "[INFO ] [CNFCDLLApp::OnSendCopyData] Send CopyData Event [35002][2][ResEventData] !!\r\n"));
  EXPECT_TRUE(
      LogHas("[INFO ] [CNFCDLLApp::OnSendCopyData] Send CopyData Event End !!   ====== "
             "bNfcSendBarcode : True\n\r\n"));
  ASSERT_TRUE(msg_test::WaitFor([&] { return LogHas("Delete pMsg."); }));
  EXPECT_TRUE(
      LogHas("[DEBUG] [CNFCDLLApp::StJobThreadProc] pMsg data is Not Null. Delete pMsg.\r\n"));
}

TEST_F(JobWorkerTest, EventIdSetsTheBase) {
  ASSERT_TRUE(worker_->JobAdd(host_->hwnd(), 0, "7000", "PAY"));
  ASSERT_TRUE(msg_test::WaitFor([] { return Deliveries().size() == 1; }));
  EXPECT_EQ(Deliveries()[0].dwData, 7000u);
  EXPECT_EQ(Deliveries()[0].bytes, std::string("PAY", 4));
}

TEST(EventBaseTest, LeadingIntegerOfTheEventId) {
  struct Case {
    const char* id;
    int base;
  } cases[] = {
      {"", 35000},
      {"5000", 5000},
      {"  +12", 12},
      {"\t-3", -3},
      {"12abc", 12},
      {"abc", 0},
      {" ", 0},
      {"-", 0},
      {"0010", 10},
      {"1 2", 1},
      {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},
  };
  for (const Case& c : cases) EXPECT_EQ(nfc::EventBaseOf(c.id), c.base) << "[" << c.id << "]";
}

// What the host windows received, in order, as (dwData, text) pairs.
std::vector<std::pair<uintptr_t, std::string>> Received() {
  std::vector<std::pair<uintptr_t, std::string>> out;
  for (const Delivery& d : Deliveries()) out.emplace_back(d.dwData, d.bytes.c_str());
  return out;
}

TEST_F(JobWorkerTest, EveryRecordArrivesInOrderBehindABusyDelivery) {
  ASSERT_TRUE(msg_test::WaitFor([&] { return worker_->WorkerThreadId() != 0; }));
  const uint32_t tid = worker_->WorkerThreadId();
  g_hold = true;
  ASSERT_TRUE(worker_->JobAdd(host_->hwnd(), 1, "1000", "r1"));
  ASSERT_TRUE(msg_test::WaitFor([] { return g_entered.load() == 1; }));
  // The host is still busy with the first: none of these calls waits for it, and none of them
  // pushes an earlier record out.
  std::vector<std::pair<uintptr_t, std::string>> expected = {{1001, "r1"}};
  for (int n = 2; n <= 15; ++n) {
    const int event = n % 8;  // the end (0) comes along too and keeps its place
    ASSERT_TRUE(worker_->JobAdd(host_->hwnd(), event, "1000", "r" + std::to_string(n)));
    expected.emplace_back(1000 + event, "r" + std::to_string(n));
  }
  ASSERT_TRUE(worker_->JobAdd(host_->hwnd(), 0, "1000", "PAY"));
  expected.emplace_back(1000, "PAY");
  EXPECT_FALSE(worker_->bNfcSendBarcode.load());
  g_hold = false;
  ASSERT_TRUE(msg_test::WaitFor([&] { return Deliveries().size() == expected.size(); }));
  EXPECT_EQ(Received(), expected);
  for (const Delivery& one : Deliveries()) {
    EXPECT_FALSE(one.barcode_allowed_meanwhile)
        << "closed while any record waits or is in delivery";
  }
  EXPECT_TRUE(msg_test::WaitFor([&] { return worker_->bNfcSendBarcode.load(); }));
  EXPECT_EQ(worker_->WorkerThreadId(), tid) << "one worker for every record";
  EXPECT_FALSE(LogHas("Queue is Full"));
  EXPECT_TRUE(LogHas("data[PAY] QueueCnt[14]")) << "the end found fourteen waiting";
}

TEST_F(JobWorkerTest, OneDeliveryAtATimeAcrossWindows) {
  // Two host windows on two threads: the second window gets nothing while the first one is
  // still handling its message.
  msg_test::WindowThread other("JobHost");
  g_hold = true;
  ASSERT_TRUE(worker_->JobAdd(host_->hwnd(), 1, "", "a"));
  ASSERT_TRUE(worker_->JobAdd(other.hwnd(), 2, "", "b"));
  ASSERT_TRUE(worker_->JobAdd(host_->hwnd(), 3, "", "c"));
  ASSERT_TRUE(msg_test::WaitFor([] { return g_entered.load() >= 1; }));
  std::this_thread::sleep_for(100ms);  // room for a second delivery to start, if one could
  EXPECT_EQ(g_entered.load(), 1);
  g_hold = false;
  ASSERT_TRUE(msg_test::WaitFor([] { return Deliveries().size() == 3; }));
  EXPECT_EQ(Received(), (std::vector<std::pair<uintptr_t, std::string>>{
                            {35001, "a"}, {35002, "b"}, {35003, "c"}}));
  EXPECT_EQ(g_max_inside.load(), 1);
}

// A host window whose thread does not run its loop until Answer(): the host has stopped answering.
class HungHost {
 public:
  HungHost() {
    platform::RegisterWindowClass("MsgTestControl", msg_test::ClosureProc);
    thread_ = std::thread([this] {
      control_ = platform::CreateWindow("MsgTestControl");
      hwnd_ = platform::CreateWindow("JobHost");
      while (!answer_) std::this_thread::sleep_for(1ms);
      platform::RunMessageLoop();
      platform::DestroyWindow(hwnd_.load());
      platform::DestroyWindow(control_.load());
    });
    msg_test::WaitFor([this] { return hwnd_.load() != 0; });
  }
  ~HungHost() {
    Answer();
    platform::PostMessage(control_, WM_USER + 78, 0, 0);  // ends its loop
    thread_.join();
  }
  HWND hwnd() const { return hwnd_; }
  void Answer() { answer_ = true; }

 private:
  std::thread thread_;
  std::atomic<HWND> control_{0};
  std::atomic<HWND> hwnd_{0};
  std::atomic<bool> answer_{false};
};

TEST_F(JobWorkerTest, HungHostGetsTheFullQueueRuleAndThenTheNewestInOrder) {
  HungHost hung;
  ASSERT_NE(hung.hwnd(), 0u);
  ASSERT_TRUE(worker_->JobAdd(hung.hwnd(), 1, "", "e1"));
  ASSERT_TRUE(msg_test::WaitFor([&] { return LogHas("Send CopyData Event [35001][1][e1]"); }));
  // The worker waits for the host; twenty more fill the queue, the next finds it full.
  const auto start = std::chrono::steady_clock::now();
  for (int n = 2; n <= 21; ++n) {
    ASSERT_TRUE(worker_->JobAdd(hung.hwnd(), 2, "", "e" + std::to_string(n))) << n;
  }
  EXPECT_FALSE(LogHas("Queue is Full")) << "twenty records may wait";
  EXPECT_TRUE(worker_->JobAdd(hung.hwnd(), 3, "", "e22"));
  EXPECT_TRUE(LogHas("[WARN ] [CNFCDLLApp::JobAdd] Queue is Full! All Data remove. Re Put!!\r\n"));
  EXPECT_FALSE(LogHas("Re Put Error"));
  EXPECT_TRUE(worker_->JobAdd(hung.hwnd(), 0, "", "PAY"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "JobAdd never waits for the host";
  EXPECT_FALSE(worker_->bNfcSendBarcode.load());

  // The host answers again: the record it was given, then the newest ones, the end last.
  hung.Answer();
  ASSERT_TRUE(msg_test::WaitFor([] { return Deliveries().size() == 3; }));
  EXPECT_EQ(Received(), (std::vector<std::pair<uintptr_t, std::string>>{
                            {35001, "e1"}, {35003, "e22"}, {35000, "PAY"}}));
  EXPECT_TRUE(msg_test::WaitFor([&] { return worker_->bNfcSendBarcode.load(); }));
}

TEST_F(JobWorkerTest, AWorkerStartedAfterAStopWaitsForTheStoppedOnesDelivery) {
  msg_test::WindowThread other("JobHost");  // free to take a message while the first is busy
  g_hold = true;
  ASSERT_TRUE(worker_->JobAdd(host_->hwnd(), 1, "", "old"));
  ASSERT_TRUE(msg_test::WaitFor([] { return g_entered.load() == 1; }));
  const auto start = std::chrono::steady_clock::now();
  worker_->StopJobThread();  // does not wait for the host
  EXPECT_LT(std::chrono::steady_clock::now() - start, 900ms);
  worker_->StartJobThread();
  ASSERT_TRUE(worker_->JobAdd(other.hwnd(), 2, "", "new"));
  std::this_thread::sleep_for(100ms);  // room for the new worker to start a second delivery
  EXPECT_EQ(g_entered.load(), 1);
  EXPECT_FALSE(worker_->bNfcSendBarcode.load());
  g_hold = false;
  ASSERT_TRUE(msg_test::WaitFor([] { return Deliveries().size() == 2; }));
  EXPECT_EQ(Received(),
            (std::vector<std::pair<uintptr_t, std::string>>{{35001, "old"}, {35002, "new"}}));
  EXPECT_EQ(g_max_inside.load(), 1);
  EXPECT_TRUE(msg_test::WaitFor([&] { return worker_->bNfcSendBarcode.load(); }));
}

TEST_F(JobWorkerTest, BarcodeInterlockFollowsTheDelivery) {
  EXPECT_TRUE(worker_->bNfcSendBarcode.load());
  g_hold = true;
  ASSERT_TRUE(worker_->JobAdd(host_->hwnd(), 4, "", "pin"));
  EXPECT_FALSE(worker_->bNfcSendBarcode.load()) << "refused from JobAdd on";
  ASSERT_TRUE(msg_test::WaitFor([] { return g_entered.load() == 1; }));
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(worker_->bNfcSendBarcode.load()) << "still refused while the host handles it";
  g_hold = false;
  ASSERT_TRUE(msg_test::WaitFor([&] { return worker_->bNfcSendBarcode.load(); }));
  ASSERT_EQ(Deliveries().size(), 1u);
  EXPECT_FALSE(Deliveries()[0].barcode_allowed_meanwhile);
}

TEST_F(JobWorkerTest, NullWindowIsDroppedWithAWarning) {
  ASSERT_TRUE(worker_->JobAdd(0, 1, "", "card"));
  ASSERT_TRUE(msg_test::WaitFor(
      [&] { return LogHas("[WARN ] [CNFCDLLApp::OnSendCopyData] Window Handle is NULL !!\r\n"); }));
  EXPECT_TRUE(Deliveries().empty());
  EXPECT_FALSE(LogHas("Send CopyData Event ["));
  // Nothing is pending any more, so a barcode is not refused for ever.
  EXPECT_TRUE(msg_test::WaitFor([&] { return worker_->bNfcSendBarcode.load(); }));
}

TEST_F(JobWorkerTest, IdleWorkerSleepsAndStopsAtOnce) {
  ASSERT_TRUE(msg_test::WaitFor([&] { return worker_->WorkerThreadId() != 0; }));
  uint32_t tid = worker_->WorkerThreadId();
  ASSERT_TRUE(msg_test::WaitFor([&] { return LogHas("StJobThreadProc] Thread Start."); }));
  std::this_thread::sleep_for(20ms);
  long before = msg_test::VoluntarySwitches(tid);
  ASSERT_GE(before, 0);
  std::this_thread::sleep_for(500ms);
  // A worker polling every 50 ms would have woken about ten times.
  EXPECT_LE(msg_test::VoluntarySwitches(tid) - before, 1);

  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(worker_->StopJobThread(), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 900ms) << "not waited out";
  EXPECT_TRUE(LogHas("[TRACE] [StopJobThread] Thread Stop.\r\n"));
  EXPECT_TRUE(LogHas("[DEBUG] [StopJobThread] Queue remove#2\r\n"));
  EXPECT_TRUE(LogHas("[TRACE] [StopJobThread] Thread Stop#2\r\n"));
  EXPECT_FALSE(LogHas("not delivered")) << "nothing was waiting";
  EXPECT_FALSE(fs::exists("/proc/self/task/" + std::to_string(tid))) << "the thread has ended";
  EXPECT_EQ(worker_->WorkerThreadId(), 0u);
}

TEST_F(JobWorkerTest, UnloadGivesUpADeliveryThatWaits) {
  // A host window whose thread never runs its loop.
  std::atomic<HWND> stuck{0};
  std::atomic<bool> end{false};
  std::thread owner([&] {
    stuck = platform::CreateWindow("JobHost");
    while (!end) std::this_thread::sleep_for(1ms);
  });
  ASSERT_TRUE(msg_test::WaitFor([&] { return stuck.load() != 0; }));
  ASSERT_TRUE(worker_->JobAdd(stuck, 0, "", "Y"));
  ASSERT_TRUE(msg_test::WaitFor([&] { return LogHas("Send CopyData Event [35000][0][Y]"); }));
  ASSERT_TRUE(worker_->JobAdd(stuck, 1, "", "waits"));
  uint32_t tid = worker_->WorkerThreadId();
  worker_->Shutdown();
  EXPECT_FALSE(fs::exists("/proc/self/task/" + std::to_string(tid)));
  // What the host never got is in the log.
  EXPECT_TRUE(LogHas("[WARN ] [StopJobThread] 1 notification(s) not delivered, removed\r\n"));
  EXPECT_TRUE(LogHas("Send CopyData Event [35000] not taken by hwnd["));
  EXPECT_FALSE(worker_->JobAdd(host_->hwnd(), 1, "", "late")) << "nothing after the unload";
  end = true;
  owner.join();
  EXPECT_TRUE(Deliveries().empty());
}

TEST(CQueueTest, RingOfTwenty) {
  nfc::CQueue<int> queue;
  EXPECT_FALSE(queue.Put(1)) << "no ring before Init";
  queue.Init();
  for (int i = 0; i < nfc::CQueue<int>::kCapacity; ++i) EXPECT_TRUE(queue.Put(i));
  EXPECT_FALSE(queue.Put(99));
  int v = -1;
  ASSERT_TRUE(queue.Get(&v));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(queue.Put(20)) << "a taken node is free again";
  for (int i = 1; i <= 20; ++i) {
    ASSERT_TRUE(queue.Get(&v));
    EXPECT_EQ(v, i);
  }
  EXPECT_FALSE(queue.Get(&v));
  queue.Put(5);
  queue.RemoveAll();
  EXPECT_EQ(queue.GetCount(), 0);
  EXPECT_FALSE(queue.Get(&v));
}

}  // namespace
