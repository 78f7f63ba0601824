// Interrupted payments, with the running program: a payment is under way at the agent (its answer
// stalls) when VelkaPos.exe is killed, or when the clerk closes the console. The interrupted
// payment is reported once (one webhook message at the simulated server, the popup), and never
// again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/pos/pos_program.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kPopupOkX = 260, kPopupOkY = 308;

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A payment whose first event the agent holds back for minutes: it stays under way.
posprog::ShopOptions StallingShop() {
  posprog::ShopOptions options;
  Json::Value event;
  event["ResEvent"] = "CardDetect";
  event["delay_ms"] = 300000;
  options.scenario["runs"][0]["events"].append(event);
  options.scenario["runs"][0]["result"]["ResCd"] = "0";
  return options;
}

class Interrupted : public ::testing::Test {
 protected:
  void SetUp() override {
    pos_ = std::make_unique<posprog::PosProgram>(StallingShop());
    ASSERT_TRUE(pos_->ok()) << pos_->error();
    ASSERT_TRUE(pos_->Start()) << pos_->error();
    ASSERT_NE(pos_->WaitWindow("IconDialog"), 0u) << pos_->LogUtf8();
  }

  // Icon, console, payment button, 1 2 000 on the keypad, confirm: the agent gets the VelkaRun.
  void PayTwelveThousand() {
    ASSERT_TRUE(pos_->Click("IconDialog", 20, 20));
    ASSERT_NE(pos_->WaitWindow("StartDialog"), 0u) << pos_->LogUtf8();
    ASSERT_TRUE(pos_->Click("StartDialog", 212, 377));  // 일반결제 (2033)
    ASSERT_NE(pos_->WaitWindow("AmountDialog"), 0u) << pos_->LogUtf8();
    const struct {
      int x, y;
    } keys[] = {{489, 181}, {589, 181}, {689, 415}, {539, 494}};  // 1, 2, 000, confirm
    for (const auto& k : keys) ASSERT_TRUE(pos_->Click("AmountDialog", k.x, k.y));
    ASSERT_TRUE(posprog::PosProgram::WaitFor(
        [&] { return pos_->AgentMessagesOf("VelkaRun").size() == 1; }, 20000))
        << pos_->LogUtf8();
    ASSERT_TRUE(fs::exists(pos_->Path("Velka_Approval/PENDING_TRADE.ini")));
  }

  // The report: one message at the webhook with the trade, the popup; OK brings the icon back.
  void ExpectOneReport(const std::string& amount) {
    ASSERT_NE(pos_->WaitWindow("PopupDialog"), 0u) << pos_->LogUtf8();
    ASSERT_TRUE(posprog::PosProgram::WaitFor([&] { return !pos_->WebhookPosts().empty(); }, 10000));
    const std::vector<Json::Value> posts = pos_->WebhookPosts();
    ASSERT_EQ(posts.size(), 1u);
    const std::string body = posts[0]["body"].asString();
    EXPECT_THAT(body, HasSubstr("거래구분 [APPROVAL]"));
    EXPECT_THAT(body, HasSubstr("주문금액[" + amount + "원]"));
    EXPECT_THAT(body, HasSubstr("\"botName\" : \"mTRN-notifier\""));
    ASSERT_TRUE(pos_->Click("PopupDialog", kPopupOkX, kPopupOkY));
    ASSERT_NE(pos_->WaitWindow("IconDialog"), 0u) << pos_->LogUtf8();
    EXPECT_FALSE(fs::exists(pos_->Path("Velka_Approval/PENDING_TRADE.ini")));
    EXPECT_THAT(pos_->LogUtf8(), HasSubstr("[결제 진행 중 종료 ] Result GO_RUNNING_END"));
    EXPECT_THAT(pos_->LogUtf8(), Not(HasSubstr("MSG 전송 오류")));
  }

  // Ends and starts the program again: nothing is reported any more.
  void ExpectNoReportAfterRestart() {
    EXPECT_EQ(pos_->Stop(), 0);
    ASSERT_TRUE(pos_->Start()) << pos_->error();
    ASSERT_NE(pos_->WaitWindow("IconDialog"), 0u) << pos_->LogUtf8();
    EXPECT_FALSE(
        posprog::PosProgram::WaitFor([&] { return !pos_->Windows("PopupDialog").empty(); }, 1500));
    EXPECT_EQ(pos_->WebhookPosts().size(), 1u);
    EXPECT_EQ(Count(pos_->LogUtf8(), "[Check Result Start !!!]"), 1);
  }

  std::unique_ptr<posprog::PosProgram> pos_;
};

TEST_F(Interrupted, KilledDuringAPaymentIsReportedAtTheNextStartOnce) {
  PayTwelveThousand();
  EXPECT_TRUE(pos_->WebhookPosts().empty());
  EXPECT_EQ(pos_->Kill(SIGKILL), 128 + SIGKILL);
  ASSERT_TRUE(pos_->Start()) << pos_->error();
  ExpectOneReport("12000");
  EXPECT_THAT(pos_->LogUtf8(), HasSubstr("trade under way when the program last ended : APPROVAL"));
  ExpectNoReportAfterRestart();
}

TEST_F(Interrupted, ConsoleClosedDuringAPaymentIsReportedOnce) {
  PayTwelveThousand();
  // Close while busy: the count-down runs out; the next close shows the failure notice, and its
  // button ends the console with the trade still under way.
  ASSERT_TRUE(pos_->Click("StartDialog", 750, 60));
  ASSERT_NE(pos_->WaitWindow("CPopupWaitDialog"), 0u) << pos_->LogUtf8();
  ASSERT_TRUE(pos_->WaitWindowGone("CPopupWaitDialog", 30000)) << pos_->LogUtf8();
  EXPECT_FALSE(pos_->Windows("StartDialog").empty());
  ASSERT_TRUE(pos_->Click("StartDialog", 750, 60));
  ASSERT_NE(pos_->WaitWindow("CPopupWaitDialog"), 0u) << pos_->LogUtf8();
  ASSERT_TRUE(pos_->Click("CPopupWaitDialog", kPopupOkX, kPopupOkY));  // failure notice (1028)
  ASSERT_TRUE(pos_->WaitWindowGone("StartDialog")) << pos_->LogUtf8();
  ExpectOneReport("12000");
  ExpectNoReportAfterRestart();
}

}  // namespace
