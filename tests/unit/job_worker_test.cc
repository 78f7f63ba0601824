// The job queue and its worker against a real host window on another thread: the WM_COPYDATA a
// host program receives, the replacement of waiting records, the barcode interlock, the log lines,
// and stopping an idle or a waiting worker.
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
std::atomic<bool> g_hold{false};  // the host is busy while set
nfc::CJobWorker* g_worker = nullptr;

std::vector<Delivery> Deliveries() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_deliveries;
}

LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_COPYDATA) {
    g_entered.fetch_add(1);
    while (g_hold.load()) std::this_thread::sleep_for(1ms);
    auto* cds = reinterpret_cast<COPYDATASTRUCT*>(lparam);
    std::lock_guard<std::mutex> lock(g_mu);
    g_deliveries.push_back({cds->dwData, cds->cbData,
                            std::string(static_cast<const char*>(cds->lpData), cds->cbData),
                            g_worker->bNfcSendBarcode.load()});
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
  EXPECT_TRUE(LogHas("[TRACE] [StopJobThread] Thread Stop.\r\n"));
  EXPECT_TRUE(LogHas("[DEBUG] [StopJobThread] Queue remove#2\r\n"));
  EXPECT_TRUE(LogHas("[TRACE] [StopJobThread] Thread Stop#2\r\n"));
  EXPECT_TRUE(LogHas("[TRACE] [StJobThreadProc] Start !!!\r\n"));
  EXPECT_TRUE(LogHas("[TRACE] [CNFCDLLApp::StJobThreadProc] Thread Start.\r\n"));
  EXPECT_TRUE(LogHas("[TRACE] [CNFCDLLApp::StJobThreadProc] JobQueue Count [1]  !!!\r\n"));
  EXPECT_TRUE(LogHas(
      "[INFO ] [CNFCDLLApp::OnSendCopyData] Send CopyData Event [35002][2][ResEventData] !!\r\n"));
  EXPECT_TRUE(LogHas("[INFO ] [CNFCDLLApp::OnSendCopyData] Send CopyData Event End !!   ====== "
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
      {"", 35000},    {"5000", 5000}, {"  +12", 12},  {"\t-3", -3},       {"12abc", 12},
      {"abc", 0},     {" ", 0},       {"-", 0},       {"0010", 10},       {"1 2", 1},
      {"99999999999", 2147483647},    {"-99999999999", -2147483647 - 1},
  };
  for (const Case& c : cases) EXPECT_EQ(nfc::EventBaseOf(c.id), c.base) << "[" << c.id << "]";
}

TEST_F(JobWorkerTest, NewerRecordsFollowABusyDeliveryInOrder) {
  g_hold = true;
  ASSERT_TRUE(worker_->JobAdd(host_->hwnd(), 1, "1000", "first"));
  ASSERT_TRUE(msg_test::WaitFor([] { return g_entered.load() == 1; }));
  // The host is still busy with the first: neither call waits for it.
  ASSERT_TRUE(worker_->JobAdd(host_->hwnd(), 2, "1000", "second"));
  ASSERT_TRUE(worker_->JobAdd(host_->hwnd(), 3, "1000", "third"));
  EXPECT_FALSE(worker_->bNfcSendBarcode.load());
  g_hold = false;
  ASSERT_TRUE(msg_test::WaitFor([] {
    auto d = Deliveries();
    return !d.empty() && d.back().dwData == 1003;
  }));
  auto d = Deliveries();
  ASSERT_GE(d.size(), 2u);
  EXPECT_EQ(d.front().dwData, 1001u);
  for (std::size_t i = 1; i < d.size(); ++i) EXPECT_LT(d[i - 1].dwData, d[i].dwData) << "order";
  for (const Delivery& one : d) EXPECT_FALSE(one.barcode_allowed_meanwhile);
  // Only the newest record's delivery releases the interlock.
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
  uint32_t tid = worker_->WorkerThreadId();
  worker_->Shutdown();
  EXPECT_FALSE(fs::exists("/proc/self/task/" + std::to_string(tid)));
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
