// Every payment event reaches the host program, in the order the agent gave them, against the
// simulated agent over real TLS: an agent that answers every reconnect at once, a host window that
// is slow with each message, and a host window that stops answering altogether.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/msg/message_layer.h"
#include "tests/support/cp949.h"
#include "tests/support/shop.h"

using velka_test::Shop;

namespace {

using namespace std::chrono_literals;
using Received = std::vector<std::pair<uintptr_t, std::string>>;

struct Kind {
  const char* name;
  int number;
};
const Kind kKinds[] = {{"CardDetect", 1}, {"Select", 2}, {"SignData", 3},      {"PinData", 4},
                       {"EncPinData", 5}, {"ETC", 6},    {"SignPadTimeOut", 7}};

constexpr int kEvents = 50;

std::string EventData(int i) {
  char buf[8];
  snprintf(buf, sizeof buf, "e%02d", i);
  return buf;
}

// A payment of 50 events of every kind, each answered as soon as its reconnect arrives; before
// the answers of events 10 and 30 the agent sends the session window a message of its own.
Json::Value FiftyEventPayment() {
  Json::Value run;
  for (int i = 0; i < kEvents; ++i) {
    Json::Value e;
    e["ResEvent"] = kKinds[i % 7].name;
    e["ResEventData"] = EventData(i);
    if (i == 10 || i == 30) {
      Json::Value cd;
      cd["dwData"] = 35006;
      cd["text"] = "relay" + std::to_string(i);
      e["copydata"].append(cd);
    }
    run["events"].append(e);
  }
  Json::Value end;
  end["ResEvent"] = "End";
  run["events"].append(end);
  run["result"]["ResCd"] = "0";
  run["result"]["ResMsg"] = "ok";
  Json::Value scenario;
  scenario["status"] = "Ready";
  scenario["runs"].append(run);
  return scenario;
}

// What the host must receive from that payment, in this order.
Received ExpectedNotifications() {
  Received out;
  for (int i = 0; i < kEvents; ++i) {
    if (i == 10 || i == 30) out.emplace_back(35006, "relay" + std::to_string(i));
    out.emplace_back(35000 + kKinds[i % 7].number, EventData(i));
  }
  out.emplace_back(35000, "PAY");  // the end, with the trade method, last
  return out;
}

void Request(const Shop& shop) {
  shop.Bind<void (*)()>("NfcInit")();
  shop.Set("SetTotalAmount", "1000");
  shop.Set("SetMethodType", "PAY");
  shop.Set("SetErrEndPopYN", "N");
}

// Host windows of these tests record what they receive here.
std::mutex g_mu;
Received g_received;
std::atomic<int> g_sleep_ms{0};  // how long a host window takes over each message

Received Got() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_received;
}

bool GotEnd() {
  for (const auto& [dw, text] : Got())
    if (dw == 35000) return true;
  return false;
}

constexpr UINT kQuit = WM_USER + 1;

LRESULT RecordingHostProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_COPYDATA) {
    if (g_sleep_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(g_sleep_ms.load()));
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    std::string text;
    if (cds->lpData != nullptr && cds->cbData > 0)
      text.assign(static_cast<const char*>(cds->lpData), cds->cbData - 1);
    std::lock_guard<std::mutex> lock(g_mu);
    g_received.emplace_back(cds->dwData, text);
    return 1;
  }
  if (msg == kQuit) {
    platform::PostQuitMessage(0);
    return 0;
  }
  return platform::DefWindowProc(hwnd, msg, wparam, lparam);
}

class PaymentOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      std::lock_guard<std::mutex> lock(g_mu);
      g_received.clear();
    }
    g_sleep_ms = 0;
    ASSERT_TRUE(platform::RegisterWindowClass("OrderPosHost", RecordingHostProc));
  }
};

TEST_F(PaymentOrder, AnAgentThatAnswersAtOnceLosesNoEvent) {
  Shop shop(FiftyEventPayment());
  ASSERT_TRUE(shop.loaded());
  Request(shop);
  shop.Bind<void (*)(uint64_t)>("NfcASyncRun")(shop.host_window());
  ASSERT_TRUE(shop.WaitForEnd(35000, 60000)) << shop.Log();
  Shop::Pump([] { return false; }, 300);  // nothing more may arrive after the end
  Received got;
  for (const velka_test::Notification& n : shop.notifications()) got.emplace_back(n.dwData, n.text);
  EXPECT_EQ(got, ExpectedNotifications());
  EXPECT_STREQ(shop.Get("GetResCd"), "0");
  EXPECT_EQ(shop.JournalOf("VelkaReConnect").size(), static_cast<std::size_t>(kEvents));
  EXPECT_EQ(shop.Log().find("Queue is Full"), std::string::npos);
}

TEST_F(PaymentOrder, AHostWindowThatSleepsInEachMessageStillGetsThemAll) {
  // The host's window is on the thread that runs the payment, as in a POS program: while it
  // sleeps the session waits too.
  g_sleep_ms = 20;
  HWND host = platform::CreateWindow("OrderPosHost");
  ASSERT_NE(host, 0u);
  Shop shop(FiftyEventPayment());
  Request(shop);
  shop.Bind<void (*)(uint64_t)>("NfcASyncRun")(host);
  ASSERT_TRUE(Shop::Pump(GotEnd, 120000)) << shop.Log();
  Shop::Pump([] { return false; }, 300);
  EXPECT_EQ(Got(), ExpectedNotifications());
  EXPECT_STREQ(shop.Get("GetResCd"), "0");
  platform::DestroyWindow(host);
}

// A host window whose thread does not run its loop until Answer().
class HungHost {
 public:
  HungHost() {
    thread_ = std::thread([this] {
      HWND hwnd = platform::CreateWindow("OrderPosHost");
      hwnd_ = hwnd;
      while (!answer_) std::this_thread::sleep_for(1ms);
      platform::RunMessageLoop();
      platform::DestroyWindow(hwnd);
    });
    Shop::Pump([this] { return hwnd_.load() != 0; }, 10000);
  }
  ~HungHost() {
    Answer();
    platform::PostMessage(hwnd_, kQuit, 0, 0);
    thread_.join();
  }
  HWND hwnd() const { return hwnd_; }
  void Answer() { answer_ = true; }

 private:
  std::thread thread_;
  std::atomic<HWND> hwnd_{0};
  std::atomic<bool> answer_{false};
};

TEST_F(PaymentOrder, AHungHostGetsTheFullQueueRuleNotAHungLibrary) {
  Shop shop(FiftyEventPayment());
  HungHost hung;
  ASSERT_NE(hung.hwnd(), 0u);
  Request(shop);
  const auto start = std::chrono::steady_clock::now();
  shop.Bind<void (*)(uint64_t)>("NfcASyncRun")(hung.hwnd());
  // The session goes on at the agent's pace while every notification waits for the host.
  const std::string ended = velka_test::K("[StartVelkaDialog::End] ========== 결제 진행 종료 !!");
  ASSERT_TRUE(Shop::Pump([&] { return shop.Log().find(ended) != std::string::npos; }, 60000))
      << shop.Log();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
  EXPECT_STREQ(shop.Get("GetResCd"), "0");
  const std::string log = shop.Log();
  EXPECT_NE(log.find("[CNFCDLLApp::JobAdd] Queue is Full! All Data remove. Re Put!!"),
            std::string::npos);
  EXPECT_EQ(log.find("Re Put Error"), std::string::npos);
  EXPECT_TRUE(Got().empty());
  // Notifications are pending, so a barcode is refused.
  shop.Bind<void (*)(const char*)>("NfcSendBarcode")("8801234567890");
  EXPECT_NE(shop.Log().find(velka_test::K("처리 할 수 없음   NfcSendBarcode : false")),
            std::string::npos);

  // The host answers again: what it gets is in order and ends with the end of the session.
  hung.Answer();
  ASSERT_TRUE(Shop::Pump(GotEnd, 60000)) << shop.Log();
  Shop::Pump([] { return false; }, 300);
  const Received got = Got();
  const Received all = ExpectedNotifications();
  ASSERT_FALSE(got.empty());
  EXPECT_LT(got.size(), all.size()) << "the full queue gave way";
  EXPECT_EQ(got.back(), all.back());
  std::size_t at = 0;  // each one found after the one before it
  for (const auto& one : got) {
    while (at < all.size() && all[at] != one) ++at;
    ASSERT_LT(at, all.size()) << "out of order or unknown: " << one.first << " " << one.second;
    ++at;
  }
  // Once the last delivery has ended nothing is pending: a barcode goes through.
  ASSERT_TRUE(Shop::Pump(
      [&] {
        return shop.Log().find("Send CopyData Event End !!   ====== bNfcSendBarcode : True") !=
               std::string::npos;
      },
      10000));
  shop.Bind<void (*)(const char*)>("NfcSendBarcode")("8801234567890");
  EXPECT_TRUE(Shop::Pump([&] { return shop.JournalOf("SendBarcode").size() == 1; }, 10000))
      << shop.Log();
}

TEST_F(PaymentOrder, AHungHostNeverHoldsTheUnload) {
  Shop shop(FiftyEventPayment());
  HungHost hung;
  ASSERT_NE(hung.hwnd(), 0u);
  Request(shop);
  shop.Bind<void (*)(uint64_t)>("NfcASyncRun")(hung.hwnd());
  const std::string ended = velka_test::K("[StartVelkaDialog::End] ========== 결제 진행 종료 !!");
  ASSERT_TRUE(Shop::Pump([&] { return shop.Log().find(ended) != std::string::npos; }, 60000))
      << shop.Log();
  // The worker is still waiting for the host; the unload gives that delivery up.
  const auto start = std::chrono::steady_clock::now();
  shop.Unload();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
  const std::string log = shop.Log();
  EXPECT_NE(log.find("notification(s) not delivered, removed"), std::string::npos) << log;
  EXPECT_NE(log.find("not taken by hwnd["), std::string::npos);
}

}  // namespace
