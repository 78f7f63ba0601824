// Interrupted payments, with the running program: a payment is under way at the agent (its answer
// stalls) when VelkaPos.exe is killed (SIGKILL of the process this test started), or when the
// clerk closes the console. The next start (or the close) reports it once: one webhook message
// that says what happened, a popup with the amount, the kind and the request time, and a record
// in the history of interrupted payments (Velka_Approval/INTERRUPTED) that later starts keep. The
// clerk can settle a killed payment with the network cancel, which the simulated agent must
// really receive (its journal), and whose answer is written beside the record; it is not offered
// once another run has reached the agent since.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/codepage.h"
#include "platform/ini_file.h"
#include "tests/pos/pos_program.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// The popup alone (확인 in the middle) and with 망취소 on offer (망취소 left, 확인 right).
constexpr int kPopupOkX = 260, kPopupOkY = 308;
constexpr int kCancelX = 110, kCancelY = 308, kOfferedOkX = 345;
constexpr char kPopup[] = "InterruptedTradeDialog";

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A payment whose first event the agent holds back for minutes (it stays under way), then
// payments approved at once.
posprog::ShopOptions StallingShop() {
  posprog::ShopOptions options;
  Json::Value event;
  event["ResEvent"] = "CardDetect";
  event["delay_ms"] = 300000;
  options.scenario["runs"][0]["events"].append(event);
  options.scenario["runs"][0]["result"]["ResCd"] = "0";
  Json::Value& approved = options.scenario["runs"][1]["result"];
  approved["ResCd"] = "0";
  approved["ResMsg"] = "정상승인";
  approved["TradeMethod"] = "${req:TradeMethod}";
  approved["ServiceType"] = "CARD";
  approved["ApprovalNo"] = "23456789";
  approved["ApprovalDatetime"] = "${now}";
  approved["ApprovalAmount"] = "${req:TotalAmount}";
  approved["CouponAmt"] = "0";
  approved["PointAmt"] = "0";
  return options;
}

// [section] key of a file of the shop, UTF-8.
std::string Ini(const posprog::PosProgram& pos, const std::string& file, const char* section,
                const char* key) {
  return platform::Cp949ToUtf8(platform::IniRead(pos.Path(file), section, key, "<none>"));
}

// The history's files, by name.
std::vector<std::string> History(const posprog::PosProgram& pos) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(pos.Path("Velka_Approval/INTERRUPTED"), ec))
    out.push_back("Velka_Approval/INTERRUPTED/" + e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// "2024-01-31 09:30:15" of "20240131093015".
std::string Shown(const std::string& t) {
  return t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2) + " " + t.substr(8, 2) + ":" +
         t.substr(10, 2) + ":" + t.substr(12, 2);
}

class Interrupted : public ::testing::Test {
 protected:
  void Open(const posprog::ShopOptions& options = StallingShop()) {
    pos_ = std::make_unique<posprog::PosProgram>(options);
    ASSERT_TRUE(pos_->ok()) << pos_->error();
    ASSERT_TRUE(pos_->Start()) << pos_->error();
    ASSERT_NE(pos_->WaitWindow("IconDialog"), 0u) << pos_->LogUtf8();
  }

  // Icon, console, payment button, the keys on the keypad, confirm: the agent gets VelkaRun
  // number `runs`.
  void Pay(const std::vector<std::pair<int, int>>& keys, size_t runs) {
    ASSERT_TRUE(pos_->Click("IconDialog", 20, 20));
    ASSERT_NE(pos_->WaitWindow("StartDialog"), 0u) << pos_->LogUtf8();
    ASSERT_TRUE(pos_->Click("StartDialog", 212, 377));  // 일반결제 (2033)
    ASSERT_NE(pos_->WaitWindow("AmountDialog"), 0u) << pos_->LogUtf8();
    for (const auto& k : keys) ASSERT_TRUE(pos_->Click("AmountDialog", k.first, k.second));
    ASSERT_TRUE(pos_->Click("AmountDialog", 539, 494));  // 확인
    ASSERT_TRUE(posprog::PosProgram::WaitFor(
        [&] { return pos_->AgentMessagesOf("VelkaRun").size() == runs; }, 20000))
        << pos_->LogUtf8();
  }
  // 12,000: 1 2 000. The pending record is there while the agent holds the payment.
  void PayTwelveThousand() {
    ASSERT_NO_FATAL_FAILURE(Pay({{489, 181}, {589, 181}, {689, 415}}, 1));
    ASSERT_TRUE(posprog::PosProgram::WaitFor(
        [&] { return fs::exists(pos_->Path("Velka_Approval/PENDING_TRADE.ini")); }, 5000));
    requested_at_ = Ini(*pos_, "Velka_Approval/PENDING_TRADE.ini", "PENDING", "RequestedAt");
    ASSERT_EQ(requested_at_.size(), 14u) << requested_at_;
  }
  void KillAndStartAgain() {
    EXPECT_EQ(pos_->Kill(SIGKILL), 128 + SIGKILL);
    ASSERT_TRUE(pos_->Start()) << pos_->error();
  }

  // The start-up report: the popup with the trade (amount, kind, time), one webhook message that
  // says the program ended during a payment, the record moved into the history.
  void ExpectReport(const std::string& reason, const char* network_cancel) {
    ASSERT_NE(pos_->WaitWindow(kPopup), 0u) << pos_->LogUtf8();
    ASSERT_TRUE(posprog::PosProgram::WaitFor([&] { return !pos_->WebhookPosts().empty(); }, 10000));
    const std::vector<Json::Value> posts = pos_->WebhookPosts();
    ASSERT_EQ(posts.size(), 1u);
    const std::string body = posts[0]["body"].asString();
    EXPECT_THAT(body, HasSubstr("(T)" + reason + "\\r\\n"));
    EXPECT_THAT(body, HasSubstr("거래구분 [APPROVAL]"));
    EXPECT_THAT(body, HasSubstr("주문금액[12000원]"));
    EXPECT_THAT(body, HasSubstr("\"botName\" : \"mTRN-notifier\""));
    const std::string log = pos_->LogUtf8();
    EXPECT_THAT(log, HasSubstr("[InterruptedTradeDialog] 결제 도중 오류가 발생했습니다. 결제내역 "
                               "확인 후에 다음 결제를 진행해 주세요. /  / 결제 12,000원 / 요청 "
                               "시각 " +
                               Shown(requested_at_)));
    EXPECT_THAT(log, HasSubstr("[결제 진행 중 종료 ] Result GO_RUNNING_END"));
    EXPECT_THAT(log, Not(HasSubstr("MSG 전송 오류")));
    EXPECT_FALSE(fs::exists(pos_->Path("Velka_Approval/PENDING_TRADE.ini")));
    const std::vector<std::string> history = History(*pos_);
    ASSERT_EQ(history.size(), 1u);
    record_ = history[0];
    EXPECT_EQ(record_, "Velka_Approval/INTERRUPTED/" + requested_at_ + ".ini");
    EXPECT_EQ(Ini(*pos_, record_, "PENDING", "TradeMethod"), "APPROVAL");
    EXPECT_EQ(Ini(*pos_, record_, "PENDING", "Amount"), "12000");
    EXPECT_EQ(Ini(*pos_, record_, "PENDING", "RequestedAt"), requested_at_);
    EXPECT_EQ(Ini(*pos_, record_, "INTERRUPTED", "NetworkCancel"), network_cancel);
    EXPECT_EQ(Ini(*pos_, record_, "INTERRUPTED", "Outcome"), "UNSETTLED");
    EXPECT_EQ(Ini(*pos_, record_, "INTERRUPTED", "ReportedAt").size(), 14u);
  }

  // Ends and starts the program again: nothing is reported any more, the history keeps the
  // record as it was.
  void ExpectNoReportAfterRestart() {
    const std::string kept = pos_->ReadFile(record_);
    EXPECT_EQ(pos_->Stop(), 0);
    ASSERT_TRUE(pos_->Start()) << pos_->error();
    ASSERT_NE(pos_->WaitWindow("IconDialog"), 0u) << pos_->LogUtf8();
    EXPECT_FALSE(
        posprog::PosProgram::WaitFor([&] { return !pos_->Windows(kPopup).empty(); }, 1500));
    EXPECT_EQ(pos_->WebhookPosts().size(), 1u);
    EXPECT_EQ(Count(pos_->LogUtf8(), "[Check Result Start !!!]"), 1);
    EXPECT_EQ(History(*pos_).size(), 1u);
    EXPECT_EQ(pos_->ReadFile(record_), kept);
  }

  std::unique_ptr<posprog::PosProgram> pos_;
  std::string requested_at_;
  std::string record_;
};

TEST_F(Interrupted, KilledDuringAPaymentShowsAmountAndTimeAndStaysInTheHistory) {
  Open();
  ASSERT_NO_FATAL_FAILURE(PayTwelveThousand());
  EXPECT_TRUE(pos_->WebhookPosts().empty());
  ASSERT_NO_FATAL_FAILURE(KillAndStartAgain());
  ASSERT_NO_FATAL_FAILURE(ExpectReport("결제 중 프로그램 종료", "OFFERED"));
  EXPECT_THAT(pos_->LogUtf8(), HasSubstr("trade under way when the program last ended : APPROVAL"));
  EXPECT_THAT(pos_->LogUtf8(), HasSubstr("[망취소]로 이 결제를 취소할 수 있습니다."));
  EXPECT_EQ(Ini(*pos_, record_, "INTERRUPTED", "Cause"), "PROGRAM_ENDED");
  // 확인 without a network cancel: the record stays unsettled, and nothing reached the agent.
  ASSERT_TRUE(pos_->Click(kPopup, kOfferedOkX, kPopupOkY));
  ASSERT_NE(pos_->WaitWindow("IconDialog"), 0u) << pos_->LogUtf8();
  EXPECT_TRUE(pos_->AgentMessagesOf("VelkaNetworkCancel").empty());
  EXPECT_EQ(Ini(*pos_, record_, "INTERRUPTED", "Outcome"), "UNSETTLED");
  ExpectNoReportAfterRestart();
}

// The network cancel against the simulated agent: what the agent answers is written beside the
// record and shown; the agent got VelkaEnd (an open payment ends first), then the network cancel,
// and the day's opening run came only after the clerk had answered.
TEST_F(Interrupted, NetworkCancelSettlesTheKilledPaymentAtTheAgent) {
  const struct {
    const char* res_cd;
    const char* res_msg;
    const char* outcome;
    const char* shown;
  } cases[] = {
      {"0", "망취소 완료", "NETWORK_CANCELLED", "망취소 완료 : 이 결제는 취소되었습니다."},
      {"8001", "취소 대상 거래 없음", "NETWORK_CANCEL_FAILED",
       "망취소 실패 [8001] 취소 대상 거래 없음"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.res_cd);
    posprog::ShopOptions options = StallingShop();
    options.daily_run = true;
    options.scenario["answers"]["VelkaNetworkCancel"]["ResCd"] = c.res_cd;
    options.scenario["answers"]["VelkaNetworkCancel"]["ResMsg"] = c.res_msg;
    ASSERT_NO_FATAL_FAILURE(Open(options));
    ASSERT_NO_FATAL_FAILURE(PayTwelveThousand());
    const size_t daily_runs = pos_->AgentMessagesOf("DailyRun").size();
    ASSERT_NO_FATAL_FAILURE(KillAndStartAgain());
    ASSERT_NO_FATAL_FAILURE(ExpectReport("결제 중 프로그램 종료", "OFFERED"));
    EXPECT_EQ(pos_->AgentMessagesOf("DailyRun").size(), daily_runs) << "the report comes first";

    ASSERT_TRUE(pos_->Click(kPopup, kCancelX, kCancelY));  // 망취소
    ASSERT_TRUE(posprog::PosProgram::WaitFor(
        [&] { return Ini(*pos_, record_, "INTERRUPTED", "Outcome") != "UNSETTLED"; }, 40000))
        << pos_->LogUtf8();
    EXPECT_EQ(Ini(*pos_, record_, "INTERRUPTED", "Outcome"), c.outcome);
    EXPECT_EQ(Ini(*pos_, record_, "INTERRUPTED", "ResCd"), c.res_cd);
    EXPECT_EQ(Ini(*pos_, record_, "INTERRUPTED", "ResMsg"), c.res_msg);
    EXPECT_EQ(Ini(*pos_, record_, "INTERRUPTED", "SettledAt").size(), 14u);
    EXPECT_EQ(Ini(*pos_, record_, "PENDING", "Amount"), "12000") << "the trade stays beside it";
    ASSERT_TRUE(posprog::PosProgram::WaitFor(
        [&] { return pos_->LogUtf8().find(c.shown) != std::string::npos; }, 5000))
        << pos_->LogUtf8();

    // The agent really got it: one network cancel, after a VelkaEnd, before any new run.
    const std::vector<Json::Value> cancels = pos_->AgentMessagesOf("VelkaNetworkCancel");
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(cancels[0]["reply"].asString(), "answer");
    EXPECT_EQ(cancels[0]["json"]["Cmd"].asString(), "VelkaNetworkCancel");
    const std::vector<Json::Value> ends = pos_->AgentMessagesOf("VelkaEnd");
    ASSERT_FALSE(ends.empty());
    EXPECT_LT(ends.back()["seq"].asInt(), cancels[0]["seq"].asInt());
    EXPECT_EQ(pos_->AgentMessagesOf("VelkaRun").size(), 1u);

    // Answered: not offered again (a second one could reverse another trade); 확인 goes on.
    EXPECT_TRUE(pos_->Click(kPopup, kCancelX, kCancelY));
    ASSERT_TRUE(pos_->Click(kPopup, kPopupOkX, kPopupOkY));
    ASSERT_NE(pos_->WaitWindow("IconDialog"), 0u) << pos_->LogUtf8();
    EXPECT_EQ(pos_->AgentMessagesOf("VelkaNetworkCancel").size(), 1u);
    ASSERT_TRUE(posprog::PosProgram::WaitFor(
        [&] { return pos_->AgentMessagesOf("DailyRun").size() == daily_runs + 1; }, 20000));
    EXPECT_GT(pos_->AgentMessagesOf("DailyRun").back()["seq"].asInt(), cancels[0]["seq"].asInt());
    ASSERT_NO_FATAL_FAILURE(ExpectNoReportAfterRestart());
    EXPECT_EQ(Ini(*pos_, record_, "INTERRUPTED", "Outcome"), c.outcome);
    pos_.reset();
  }
}

// Another run reached the agent after the killed one: a later payment, approved and recorded,
// whose own pending record could not replace the killed one's (as when it cannot be written).
// The agent's network cancel would reverse that later payment, so it is not offered.
TEST_F(Interrupted, NetworkCancelIsNotOfferedOnceAnotherRunReachedTheAgent) {
  Open();
  ASSERT_NO_FATAL_FAILURE(PayTwelveThousand());
  EXPECT_EQ(pos_->Kill(SIGKILL), 128 + SIGKILL);
  // The killed payment's record, with its time, set aside while the next run goes on.
  const std::string pending = pos_->Path("Velka_Approval/PENDING_TRADE.ini");
  struct stat written;
  ASSERT_EQ(stat(pending.c_str(), &written), 0);
  const std::string kept = pos_->ReadFile("Velka_Approval/PENDING_TRADE.ini");
  fs::remove(pending);

  // A second payment of 5,000 through the console: approved at once and recorded.
  ASSERT_TRUE(pos_->Start()) << pos_->error();
  ASSERT_NE(pos_->WaitWindow("IconDialog"), 0u) << pos_->LogUtf8();
  ASSERT_NO_FATAL_FAILURE(Pay({{589, 259}, {689, 415}}, 2));  // 5 000
  ASSERT_TRUE(posprog::PosProgram::WaitFor(
      [&] {
        return fs::exists(pos_->Path("Velka_Approval/" + posprog::Today() + "/23456789.ini"));
      },
      20000))
      << pos_->LogUtf8();
  ASSERT_NE(pos_->WaitWindow("IconDialog"), 0u) << pos_->LogUtf8();
  EXPECT_EQ(pos_->Stop(), 0);

  pos_->WriteFile("Velka_Approval/PENDING_TRADE.ini", kept);
  const struct timespec times[2] = {written.st_mtim, written.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, pending.c_str(), times, 0), 0);

  ASSERT_TRUE(pos_->Start()) << pos_->error();
  ASSERT_NO_FATAL_FAILURE(ExpectReport("결제 중 프로그램 종료", "NOT_OFFERED_LATER_RECORD"));
  EXPECT_THAT(pos_->LogUtf8(), HasSubstr("이후 다른 거래가 있어 망취소할 수 없습니다."));
  EXPECT_THAT(pos_->LogUtf8(), Not(HasSubstr("[망취소]로 이 결제를 취소할 수 있습니다.")));
  // Where 망취소 would stand there is nothing to press.
  ASSERT_TRUE(pos_->Click(kPopup, kCancelX, kCancelY));
  ASSERT_TRUE(pos_->Click(kPopup, kPopupOkX, kPopupOkY));
  ASSERT_NE(pos_->WaitWindow("IconDialog"), 0u) << pos_->LogUtf8();
  EXPECT_TRUE(pos_->AgentMessagesOf("VelkaNetworkCancel").empty());
  EXPECT_EQ(Ini(*pos_, record_, "INTERRUPTED", "Outcome"), "UNSETTLED");
}

// Close while busy: the count-down runs out; the next close shows the failure notice, and its
// button ends the console with the trade still under way. The popup says so and offers nothing:
// the run still belongs to the library. The pending record stays; the history has a copy.
void CloseConsoleTwice(posprog::PosProgram& pos, const std::string& requested_at,
                       std::string* record) {
  ASSERT_TRUE(pos.Click("StartDialog", 750, 60));
  ASSERT_NE(pos.WaitWindow("CPopupWaitDialog"), 0u) << pos.LogUtf8();
  ASSERT_TRUE(pos.WaitWindowGone("CPopupWaitDialog", 30000)) << pos.LogUtf8();
  EXPECT_FALSE(pos.Windows("StartDialog").empty());
  ASSERT_TRUE(pos.Click("StartDialog", 750, 60));
  ASSERT_NE(pos.WaitWindow("CPopupWaitDialog"), 0u) << pos.LogUtf8();
  ASSERT_TRUE(pos.Click("CPopupWaitDialog", kPopupOkX, kPopupOkY));  // failure notice (1028)
  ASSERT_TRUE(pos.WaitWindowGone("StartDialog")) << pos.LogUtf8();
  ASSERT_NE(pos.WaitWindow(kPopup), 0u) << pos.LogUtf8();
  ASSERT_TRUE(posprog::PosProgram::WaitFor([&] { return !pos.WebhookPosts().empty(); }, 10000));
  EXPECT_THAT(pos.WebhookPosts()[0]["body"].asString(),
              HasSubstr("(T)결제 중 종료 버튼 수행\\r\\n"));
  EXPECT_TRUE(fs::exists(pos.Path("Velka_Approval/PENDING_TRADE.ini")));
  const std::vector<std::string> history = History(pos);
  ASSERT_EQ(history.size(), 1u);
  *record = history[0];
  EXPECT_EQ(*record, "Velka_Approval/INTERRUPTED/" + requested_at + ".ini");
  EXPECT_EQ(Ini(pos, *record, "INTERRUPTED", "Cause"), "CONSOLE_CLOSED");
  EXPECT_EQ(Ini(pos, *record, "INTERRUPTED", "NetworkCancel"), "NOT_OFFERED_CONSOLE_CLOSED");
  EXPECT_EQ(Ini(pos, *record, "INTERRUPTED", "Outcome"), "UNSETTLED");
}

// The program ends before the trade's end came: the trade is still pending, so the next start
// reports it as interrupted and offers the network cancel (the history's copy of the same trade is
// no later run).
TEST_F(Interrupted, ConsoleClosedDuringAPaymentStaysPendingWhenTheProgramEndsFirst) {
  Open();
  ASSERT_NO_FATAL_FAILURE(PayTwelveThousand());
  ASSERT_NO_FATAL_FAILURE(CloseConsoleTwice(*pos_, requested_at_, &record_));
  ASSERT_TRUE(pos_->Click(kPopup, kPopupOkX, kPopupOkY));
  ASSERT_NE(pos_->WaitWindow("IconDialog"), 0u) << pos_->LogUtf8();
  EXPECT_EQ(pos_->Stop(), 0);

  ASSERT_TRUE(pos_->Start()) << pos_->error();
  ASSERT_NE(pos_->WaitWindow(kPopup), 0u) << pos_->LogUtf8();
  ASSERT_TRUE(
      posprog::PosProgram::WaitFor([&] { return pos_->WebhookPosts().size() == 2; }, 10000));
  EXPECT_THAT(pos_->WebhookPosts()[1]["body"].asString(),
              HasSubstr("(T)결제 중 프로그램 종료\\r\\n"));
  EXPECT_THAT(pos_->LogUtf8(), HasSubstr("[망취소]로 이 결제를 취소할 수 있습니다."));
  EXPECT_FALSE(fs::exists(pos_->Path("Velka_Approval/PENDING_TRADE.ini")));
  const std::vector<std::string> history = History(*pos_);
  ASSERT_EQ(history.size(), 2u);
  const std::string killed = history[0] == record_ ? history[1] : history[0];
  EXPECT_EQ(Ini(*pos_, killed, "INTERRUPTED", "Cause"), "PROGRAM_ENDED");
  EXPECT_EQ(Ini(*pos_, killed, "INTERRUPTED", "NetworkCancel"), "OFFERED");
  ASSERT_TRUE(pos_->Click(kPopup, kOfferedOkX, kPopupOkY));
  ASSERT_NE(pos_->WaitWindow("IconDialog"), 0u) << pos_->LogUtf8();
}

// The agent approves after the console was closed: the console opens again and records the
// approval, the pending record goes, and the history record of the closed console gets the end
// beside it; nothing is reported at the next start.
TEST_F(Interrupted, ATradeThatEndsAfterItsConsoleClosedIsWrittenBesideItsRecord) {
  posprog::ShopOptions options = StallingShop();
  options.scenario["runs"][0] = StallingShop().scenario["runs"][1];
  Json::Value event;
  event["ResEvent"] = "CardDetect";
  event["delay_ms"] = 25000;  // past the close button's count-down
  options.scenario["runs"][0]["events"].append(event);
  Open(options);
  ASSERT_NO_FATAL_FAILURE(PayTwelveThousand());
  ASSERT_NO_FATAL_FAILURE(CloseConsoleTwice(*pos_, requested_at_, &record_));
  // The approval arrives: the shell's popup goes, the console is back with the approval.
  ASSERT_TRUE(posprog::PosProgram::WaitFor(
      [&] { return pos_->LogUtf8().find("[VELKA POS] outcome shown") != std::string::npos; },
      60000))
      << pos_->LogUtf8();
  EXPECT_TRUE(pos_->Windows(kPopup).empty());
  ASSERT_NE(pos_->WaitWindow("PopupDialog"), 0u) << pos_->LogUtf8();
  ASSERT_TRUE(pos_->Click("PopupDialog", kPopupOkX, kPopupOkY));
  ASSERT_TRUE(posprog::PosProgram::WaitFor(
      [&] { return Ini(*pos_, record_, "INTERRUPTED", "Outcome") == "ENDED_AFTER_CLOSE"; }, 20000))
      << pos_->LogUtf8();
  EXPECT_EQ(Ini(*pos_, record_, "INTERRUPTED", "ResCd"), "0");
  EXPECT_EQ(Ini(*pos_, record_, "INTERRUPTED", "SettledAt").size(), 14u);
  EXPECT_TRUE(fs::exists(pos_->Path("Velka_Approval/" + posprog::Today() + "/23456789.ini")));
  EXPECT_FALSE(fs::exists(pos_->Path("Velka_Approval/PENDING_TRADE.ini")));

  pos_->Kill(SIGKILL);
  ASSERT_TRUE(pos_->Start()) << pos_->error();
  ASSERT_NE(pos_->WaitWindow("IconDialog"), 0u) << pos_->LogUtf8();
  EXPECT_FALSE(posprog::PosProgram::WaitFor([&] { return !pos_->Windows(kPopup).empty(); }, 1500));
  EXPECT_EQ(pos_->WebhookPosts().size(), 1u);
  EXPECT_EQ(History(*pos_).size(), 1u);
}

}  // namespace
