// Closing the console while a payment is under way: the wait dialog counts 10 down to 01 and
// closes by itself; a second close shows the failure notice with C9010 and ends the console as
// interrupted, leaving the record of the trade for the shell's report. Buttons that start trades
// do nothing meanwhile.
#include <gtest/gtest.h>

#include <filesystem>

#include "pos/console/start_dialog.h"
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
