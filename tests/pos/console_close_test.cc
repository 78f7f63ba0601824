// Closing the console while a payment is under way: the wait dialog counts 10 down to 01 and
// closes by itself; a second close shows the failure notice with C9010 and ends the console as
// interrupted, leaving the record of the trade for the shell's report. Buttons that start trades
// do nothing meanwhile. The payment's end still has a receiver: when the agent approves after
// all, the failure notice goes, or the next console takes the trade over, and the approval is
// recorded and shown.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ini_file.h"
#include "pos/console/start_dialog.h"
#include "pos/console/trade_receiver.h"
#include "tests/pos/console_fixture.h"
#include "ui/popup_wait_dialog.h"

namespace fs = std::filesystem;
using console_test::ClickControl;
using console_test::ClickIn;
using console_test::ConsoleShop;
using console_test::ControlText;
using console_test::FindWindow;
using console_test::K;
using console_test::RunConsole;
using console_test::Scenario;
using console_test::TypeAmount;

namespace {

constexpr int kPopupOkX = 260, kPopupOkY = 308;

// Pay 1,000, then close twice while the agent works: the wait dialog runs out, the failure notice
// opens. With `confirm` its button is pressed (the console then ends as interrupted).
void PayThenCloseTwice(pos::StartDialog& console, ConsoleShop& shop, guitest::Script& script,
                       bool confirm) {
  script.WaitFor("console shown", [&] { return FindWindow("StartDialog") != nullptr; })
      .Do("press pay", [&] { ClickControl(console, pos::StartDialog::IDC_PAY); })
      .WaitFor("keypad", [&] { return FindWindow("AmountDialog") != nullptr; })
      .Do("1,000",
          [&] {
            TypeAmount({"1", "000", "ok"});
          })
      .WaitFor("the agent has the payment", [&] { return !shop.MessagesOf("VelkaRun").empty(); })
      .Do("press close", [&] { ClickControl(console, pos::StartDialog::IDC_CLOSE); })
      .WaitFor("wait dialog", [&] { return console.wait_dialog() != nullptr; })
      .WaitFor("wait over", [&] { return console.wait_dialog() == nullptr; })
      .Do("press close again", [&] { ClickControl(console, pos::StartDialog::IDC_CLOSE); })
      .WaitFor("failure notice", [&] { return FindWindow("CPopupWaitDialog") != nullptr; });
  if (confirm) script.Do("confirm it", [] { ClickIn("CPopupWaitDialog", kPopupOkX, kPopupOkY); });
}

// The approval of a trade that ended late: recorded as any other, the pending record gone, the
// agent told once, the clerk shown its number and amount.
void ExpectLateApproval(const ConsoleShop& shop, const std::string& number,
                        const std::string& outcome) {
  EXPECT_NE(outcome.find(K("VELKA 결제가 승인되었습니다!")), std::string::npos) << outcome;
  EXPECT_NE(outcome.find(K("승인번호 [") + number + "]"), std::string::npos) << outcome;
  EXPECT_NE(outcome.find(K("금액 [1,000원]")), std::string::npos) << outcome;
  const std::string dated = "Velka_Approval/" + console_test::Today() + "/" + number + ".ini";
  EXPECT_EQ(platform::IniRead(shop.Path(dated), "COMMON", "ApprovalAmount", ""), "1000");
  EXPECT_EQ(
      platform::IniRead(shop.Path("Velka_Approval/VELKA_RESULT.ini"), "COMMON", "ApprovalNo", ""),
      number);
  EXPECT_FALSE(fs::exists(shop.Path("Velka_Approval/PENDING_TRADE.ini")));
  EXPECT_EQ(shop.MessagesOf("VelkaRun").size(), 1u);
  EXPECT_EQ(shop.MessagesOf("VelkaEnd").size(), 1u);
}

TEST(ConsoleClose, WaitDialogThenFailureNoticeThenInterrupted) {
  Json::Value scenario = Scenario({console_test::Approved("70000001")});
  // The agent keeps the payment going well past the count-down.
  scenario["runs"][0]["events"][0]["delay_ms"] = 25000;
  ConsoleShop shop;
  ASSERT_TRUE(shop.Open(scenario, {.service_settings = {"CS_PHONE=1588-0000"}})) << shop.error();
  pos::StartDialog console;
  std::vector<std::string> counts;
  std::string phone_line, code_line, first_line;
  guitest::Script script;
  script.WaitFor("console shown", [&] { return FindWindow("StartDialog") != nullptr; })
      .Do("press pay", [&] { ClickControl(console, pos::StartDialog::IDC_PAY); })
      .WaitFor("keypad", [&] { return FindWindow("AmountDialog") != nullptr; })
      .Do("1,000",
          [&] {
            TypeAmount({"1", "000", "ok"});
          })
      .WaitFor("the agent has the payment", [&] { return !shop.MessagesOf("VelkaRun").empty(); })
      .Do("trade buttons do nothing now",
          [&] {
            ClickControl(console, pos::StartDialog::IDC_PAY);
            ClickControl(console, pos::StartDialog::IDC_LOGSEND);
            ClickControl(console, pos::StartDialog::IDC_SPLIT);
            guitest::PumpFor(300);
          })
      .Do("press close", [&] { ClickControl(console, pos::StartDialog::IDC_CLOSE); })
      .WaitFor("wait dialog", [&] { return console.wait_dialog() != nullptr; })
      .Do("read it",
          [&] {
            phone_line = ControlText(*console.wait_dialog(), CPopupWaitDialog::IDC_LINE3);
            // A press while it counts changes nothing.
            ClickControl(console, pos::StartDialog::IDC_CLOSE);
          })
      .WaitFor("count down to the end",
               [&] {
                 if (const CPopupWaitDialog* wait = console.wait_dialog()) {
                   const std::string text = ControlText(*wait, CPopupWaitDialog::IDC_COUNT);
                   if (counts.empty() || counts.back() != text) counts.push_back(text);
                   return false;
                 }
                 return true;
               })
      .Do("press close again", [&] { ClickControl(console, pos::StartDialog::IDC_CLOSE); })
      .WaitFor("failure notice", [&] { return console.failure_notice().IsOpen(); })
      .Do("read and confirm it", [&] {
        first_line = ControlText(console.failure_notice(), CPopupWaitDialog::IDC_LINE1);
        code_line = ControlText(console.failure_notice(), CPopupWaitDialog::IDC_LINE3);
        ClickIn("CPopupWaitDialog", 260, 308);
      });
  ASSERT_TRUE(RunConsole(console, script, 60000, pos::StartDialog::kEndInterrupted));

  std::vector<std::string> expected;
  for (int n = 10; n >= 1; --n) expected.push_back(CPopupWaitDialog::CountDownText(n));
  EXPECT_EQ(counts, expected);
  EXPECT_EQ(phone_line, K("고객센터 : 1588-0000"));
  EXPECT_EQ(first_line, K("VELKA 결제가 실패 되었습니다!"));
  EXPECT_EQ(code_line, "C9010");
  EXPECT_EQ(shop.MessagesOf("VelkaRun").size(), 1u) << "no second payment while one runs";
  EXPECT_TRUE(shop.MessagesOf("SendBarcode").empty()) << "no failure report while busy";
  // The shell reports the interrupted trade from its record.
  EXPECT_TRUE(fs::exists(shop.Path("Velka_Approval/PENDING_TRADE.ini")));
  const std::string log = shop.ConsoleLog();
  EXPECT_NE(log.find("[VELKA POS]  close Wait Dialog"), std::string::npos);
  EXPECT_NE(log.find("console closed while a APPROVAL was under way"), std::string::npos);
}

// The agent approves while the failure notice is on screen: the notice goes at once (it must never
// stand over an approved payment), and the approval is recorded and shown.
TEST(ConsoleClose, AnApprovalWhileTheFailureNoticeIsOpenReplacesIt) {
  Json::Value scenario = Scenario({console_test::Approved("70000002")});
  // Well past the count-down, so the end comes while the notice is open.
  scenario["runs"][0]["events"][0]["delay_ms"] = 20000;
  ConsoleShop shop;
  ASSERT_TRUE(shop.Open(scenario)) << shop.error();
  pos::StartDialog console;
  bool notice_before = false, notice_shown_with_outcome = true;
  std::string outcome;
  guitest::Script script;
  PayThenCloseTwice(console, shop, script, false);
  script
      .Do("the end has not come yet", [&] { notice_before = shop.MessagesOf("VelkaEnd").empty(); })
      .WaitFor("outcome popup", [&] { return console.outcome_popup().IsOpen(); })
      .Do("read and confirm it", [&] {
        guitest::PumpFor(200);
        notice_shown_with_outcome = FindWindow("CPopupWaitDialog") != nullptr;
        outcome = ControlText(console.outcome_popup(), PopupDialog::IDC_TEXT);
        ClickIn("PopupDialog", kPopupOkX, kPopupOkY);
      });
  ASSERT_TRUE(RunConsole(console, script, 90000, pos::StartDialog::kEndClosed));
  EXPECT_TRUE(notice_before) << "the notice opened before the end (or the test proves nothing)";
  EXPECT_FALSE(notice_shown_with_outcome) << "the failure notice stood over the approval";
  ExpectLateApproval(shop, "70000002", outcome);
  EXPECT_NE(shop.ConsoleLog().find("failure notice closed"), std::string::npos);
}

// The console is closed during the payment (failure notice confirmed); the approval comes later.
// The next console takes the trade over, whether it opens before the end or the end waits for it.
TEST(ConsoleClose, ALateApprovalIsTakenByTheNextConsole) {
  const struct {
    const char* when;
    bool open_before_end;
  } cases[] = {{"the next console opens before the end", true},
               {"the end waits for the next console", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    Json::Value scenario = Scenario({console_test::Approved("70000003")});
    scenario["runs"][0]["events"][0]["delay_ms"] = 18000;
    ConsoleShop shop;
    ASSERT_TRUE(shop.Open(scenario)) << shop.error();
    {
      pos::StartDialog first;
      guitest::Script script;
      PayThenCloseTwice(first, shop, script, true);
      ASSERT_TRUE(RunConsole(first, script, 60000, pos::StartDialog::kEndInterrupted));
    }
    EXPECT_TRUE(pos::TheTradeReceiver().trade_under_way());
    if (!c.open_before_end) {
      ASSERT_TRUE(guitest::PumpUntil([] { return pos::TheTradeReceiver().end_waiting(); }, 40000));
      EXPECT_NE(shop.ConsoleLog().find("arrived after the console closed: kept for the console"),
                std::string::npos);
    }
    pos::StartDialog next;
    bool busy_at_start = false, keypad = true;
    std::string outcome;
    guitest::Script script;
    script.WaitFor("console shown", [&] { return FindWindow("StartDialog") != nullptr; });
    if (c.open_before_end) {
      script.Do("a new payment cannot start", [&] {
        busy_at_start = next.busy() && next.trade_under_way();
        ClickControl(next, pos::StartDialog::IDC_PAY);
        guitest::PumpFor(500);
        keypad = FindWindow("AmountDialog") != nullptr;
      });
    }
    script.WaitFor("outcome popup", [&] { return next.outcome_popup().IsOpen(); })
        .Do("read and confirm it", [&] {
          outcome = ControlText(next.outcome_popup(), PopupDialog::IDC_TEXT);
          ClickIn("PopupDialog", kPopupOkX, kPopupOkY);
        });
    ASSERT_TRUE(RunConsole(next, script, 60000, pos::StartDialog::kEndClosed));
    if (c.open_before_end) {
      EXPECT_TRUE(busy_at_start);
      EXPECT_FALSE(keypad);
    }
    ExpectLateApproval(shop, "70000003", outcome);
    EXPECT_FALSE(pos::TheTradeReceiver().trade_under_way());
  }
}

// A console that took the trade over is closed during it too: it ends as closed (the trade was
// reported when the first console closed), and the approval still reaches the console after it.
TEST(ConsoleClose, AConsoleThatTookTheTradeOverIsNotReportedAgain) {
  Json::Value scenario = Scenario({console_test::Approved("70000005")});
  scenario["runs"][0]["events"][0]["delay_ms"] = 32000;
  ConsoleShop shop;
  ASSERT_TRUE(shop.Open(scenario)) << shop.error();
  {
    pos::StartDialog first;
    guitest::Script script;
    PayThenCloseTwice(first, shop, script, true);
    ASSERT_TRUE(RunConsole(first, script, 60000, pos::StartDialog::kEndInterrupted));
  }
  {
    pos::StartDialog second;
    guitest::Script script;
    script.WaitFor("console shown", [&] { return FindWindow("StartDialog") != nullptr; })
        .Do("press close", [&] { ClickControl(second, pos::StartDialog::IDC_CLOSE); })
        .WaitFor("wait dialog", [&] { return second.wait_dialog() != nullptr; })
        .WaitFor("wait over", [&] { return second.wait_dialog() == nullptr; })
        .Do("press close again", [&] { ClickControl(second, pos::StartDialog::IDC_CLOSE); })
        .WaitFor("failure notice", [&] { return FindWindow("CPopupWaitDialog") != nullptr; })
        .Do("confirm it", [] { ClickIn("CPopupWaitDialog", kPopupOkX, kPopupOkY); });
    ASSERT_TRUE(RunConsole(second, script, 60000, pos::StartDialog::kEndClosed));
  }
  ASSERT_TRUE(pos::TheTradeReceiver().trade_under_way()) << "the end had not come yet";
  pos::StartDialog third;
  std::string outcome;
  guitest::Script script;
  script.WaitFor("outcome popup", [&] { return third.outcome_popup().IsOpen(); })
      .Do("read and confirm it", [&] {
        outcome = ControlText(third.outcome_popup(), PopupDialog::IDC_TEXT);
        ClickIn("PopupDialog", kPopupOkX, kPopupOkY);
      });
  ASSERT_TRUE(RunConsole(third, script, 60000, pos::StartDialog::kEndClosed));
  ExpectLateApproval(shop, "70000005", outcome);
}

TEST(ConsoleClose, ClosingWhenIdleEndsNormally) {
  ConsoleShop shop;
  ASSERT_TRUE(shop.Open(Scenario({console_test::Approved("1")}))) << shop.error();
  const struct {
    const char* how;
    std::function<void(pos::StartDialog&)> close;
  } cases[] = {
      {"close button", [](pos::StartDialog& c) { ClickControl(c, pos::StartDialog::IDC_CLOSE); }},
      {"Escape",
       [](pos::StartDialog& c) {
         guitest::FocusDialog(c);
         guitest::Key("Escape");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    pos::StartDialog console;
    bool enter_kept_open = false;
    guitest::Script script;
    script.WaitFor("console shown", [&] { return FindWindow("StartDialog") != nullptr; })
        .Do("Enter does nothing",
            [&] {
              guitest::FocusDialog(console);
              guitest::Key("Return");
              guitest::PumpFor(200);
              enter_kept_open = console.IsOpen();
            })
        .Do("close", [&] { c.close(console); });
    ASSERT_TRUE(RunConsole(console, script, 30000, pos::StartDialog::kEndClosed));
    EXPECT_TRUE(enter_kept_open);
  }
  EXPECT_FALSE(fs::exists(shop.Path("Velka_Approval/PENDING_TRADE.ini")));
}

}  // namespace
