// Split payments at the console against the real library and the simulated agent: the turns, the
// summary at the end, a declined turn asked again, and stopping before the first turn.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ini_file.h"
#include "pos/console/start_dialog.h"
#include "tests/pos/console_fixture.h"

namespace fs = std::filesystem;
using console_test::ClickControl;
using console_test::ClickIn;
using console_test::ConsoleShop;
using console_test::FindWindow;
using console_test::K;
using console_test::RunConsole;
using console_test::Scenario;
using console_test::TypeAmount;

namespace {

// Bound in milliseconds handed to RunConsole by each test here; every run waits on real dialogs
// and the simulated agent, so it is set wide.
constexpr int kRunTimeoutMs = 90000;

// Waits for the keypad of the next turn: a new AmountDialog after `runs` payments reached the
// agent.
std::function<bool()> KeypadAfter(const ConsoleShop& shop, size_t runs) {
  // shop is captured by reference, so the ConsoleShop must outlive the script; runs is copied when
  // the waiter is built.
  return [&shop, runs] {
    // The count must match exactly and a keypad must be up. With runs 2, a keypad still open while
    // only one run has been sent does not count, so the next amount is not typed into the wrong
    // turn.
    return shop.MessagesOf("VelkaRun").size() == runs && FindWindow("AmountDialog") != nullptr;
  };
}

// The keypad of the first turn: the total's keypad has gone once the first turn is logged.
std::function<bool()> FirstTurnKeypad(const ConsoleShop& shop) {
  // Needed because the total's keypad and turn 1's keypad both appear with zero runs sent, so
  // KeypadAfter(shop, 0) cannot tell them apart; the turn 1 banner in the console log can.
  return [&shop] {
    return shop.ConsoleLog().find(K("================== [1회] ==================")) !=
               std::string::npos &&
           FindWindow("AmountDialog") != nullptr;
  };
}

// The scenario queues one approval per turn. 30,000 paid as 10,000 three times leaves 0 after the
// third run, which brings up the summary instead of another keypad.
TEST(ConsoleSplit, ThreeTurnsEndWithTheSummary) {
  ConsoleShop shop;
  // Open reports failure by returning false, and error() is streamed into the assertion message.
  ASSERT_TRUE(
      shop.Open(Scenario({console_test::Approved("40000001"), console_test::Approved("40000002"),
                          console_test::Approved("40000003")})))
      << shop.error();
  pos::StartDialog console;
  // Filled inside the last script step while the summary is still open, and checked only after
  // RunConsole returns.
  std::string total, turns, list;
  guitest::Script script;
  // Each WaitFor gates the next Do, so no key is pressed before the dialog it is meant for exists.
  script.WaitFor("console shown", [&] { return FindWindow("StartDialog") != nullptr; })
      .Do("press split", [&] { ClickControl(console, pos::StartDialog::IDC_SPLIT); })
      .WaitFor("keypad for the total", KeypadAfter(shop, 0))
      .Do("total 30,000",
          [&] {
            // The keys "3", "0" and "000" build 30000, and "ok" confirms it.
            TypeAmount({"3", "0", "000", "ok"});
          })
      .WaitFor("keypad of turn 1", FirstTurnKeypad(shop))
      .Do("10,000",
          [&] {
            TypeAmount({"1", "0", "000", "ok"});
          })
      .WaitFor("keypad of turn 2", KeypadAfter(shop, 1))
      .Do("10,000",
          [&] {
            TypeAmount({"1", "0", "000", "ok"});
          })
      .WaitFor("keypad of turn 3", KeypadAfter(shop, 2))
      .Do("10,000",
          [&] {
            TypeAmount({"1", "0", "000", "ok"});
          })
      .WaitFor("summary", [&] { return FindWindow("PopupConfirmDialog") != nullptr; })
      .Do("read and confirm it", [&] {
        // The summary is owned by the console and is read through split_summary while it is on
        // screen.
        const PopupConfirmDialog& summary = console.split_summary();
        total = console_test::ControlText(summary, PopupConfirmDialog::IDC_A);
        turns = console_test::ControlText(summary, PopupConfirmDialog::IDC_C);
        list = console_test::ControlText(summary, PopupConfirmDialog::IDC_LIST);
        // A click at a fixed position inside the summary; the console must then end with
        // kEndClosed for RunConsole to pass.
        ClickIn("PopupConfirmDialog", 305, 368);
      });
  ASSERT_TRUE(RunConsole(console, script, kRunTimeoutMs, pos::StartDialog::kEndClosed));
  EXPECT_EQ(total, "30,000");
  EXPECT_EQ(turns, "3");
  EXPECT_EQ(list, "10,000 / 10,000 / 10,000");
  // Each VelkaRun message holds the request sent to the agent; the amount goes without separators,
  // as "10000".
  const std::vector<Json::Value> runs = shop.MessagesOf("VelkaRun");
  ASSERT_EQ(runs.size(), 3u);
  for (const Json::Value& run : runs) EXPECT_EQ(run["json"]["TotalAmount"].asString(), "10000");
  // Every approved turn leaves its own record under today's folder, named by its approval number.
  for (const char* no : {"40000001", "40000002", "40000003"}) {
    EXPECT_TRUE(
        fs::exists(shop.Path("Velka_Approval/" + console_test::Today() + "/" + no + ".ini")))
        << no;
  }
  // The result file keeps only the latest approval, so after three turns it holds the third
  // number.
  EXPECT_EQ(
      platform::IniRead(shop.Path("Velka_Approval/VELKA_RESULT.ini"), "COMMON", "ApprovalNo", ""),
      "40000003");
  // With every turn ended, no pending trade is left behind.
  EXPECT_FALSE(fs::exists(shop.Path("Velka_Approval/PENDING_TRADE.ini")));
}

// Scenario order matters: the second run is declined, so turn 2 needs a third run, which takes the
// second approval.
TEST(ConsoleSplit, ADeclinedTurnIsAskedAgainWithTheSameRemainder) {
  ConsoleShop shop;
  ASSERT_TRUE(shop.Open(
      Scenario({console_test::Approved("50000001"), console_test::Declined("C7777", "잔액 부족"),
                console_test::Approved("50000002")})))
      << shop.error();
  pos::StartDialog console;
  std::string turns, list;
  guitest::Script script;
  script.WaitFor("console shown", [&] { return FindWindow("StartDialog") != nullptr; })
      .Do("press split", [&] { ClickControl(console, pos::StartDialog::IDC_SPLIT); })
      .WaitFor("keypad for the total", KeypadAfter(shop, 0))
      .Do("total 30,000",
          [&] {
            TypeAmount({"3", "0", "000", "ok"});
          })
      .WaitFor("keypad of turn 1", FirstTurnKeypad(shop))
      .Do("20,000",
          [&] {
            TypeAmount({"2", "0", "000", "ok"});
          })
      .WaitFor("keypad of turn 2", KeypadAfter(shop, 1))
      .Do("10,000",
          [&] {
            // After this amount the declined run brings up a popup. Clicking it makes the console
            // ask turn 2 again, by which time two runs have been sent.
            TypeAmount({"1", "0", "000", "ok"});
          })
      .WaitFor("declined", [&] { return FindWindow("PopupDialog") != nullptr; })
      .Do("answer", [&] { ClickIn("PopupDialog", 260, 308); })
      .WaitFor("keypad of turn 2 again", KeypadAfter(shop, 2))
      .Do("10,000",
          [&] {
            TypeAmount({"1", "0", "000", "ok"});
          })
      .WaitFor("summary", [&] { return FindWindow("PopupConfirmDialog") != nullptr; })
      .Do("read and confirm it", [&] {
        // Only approved turns count: the summary shows 2 turns, and the declined 10,000 is not
        // listed.
        turns = console_test::ControlText(console.split_summary(), PopupConfirmDialog::IDC_C);
        list = console_test::ControlText(console.split_summary(), PopupConfirmDialog::IDC_LIST);
        ClickIn("PopupConfirmDialog", 305, 368);
      });
  ASSERT_TRUE(RunConsole(console, script, kRunTimeoutMs, pos::StartDialog::kEndClosed));
  EXPECT_EQ(turns, "2");
  EXPECT_EQ(list, "20,000 / 10,000");
  // The turn after the decline is turn 2 again, with 10,000 left and 20,000 before it.
  const std::string log = shop.ConsoleLog();
  EXPECT_EQ(console_test::Count(log, K("================== [2회]msg ==================")), 2u);
  EXPECT_EQ(console_test::Count(log, K("남음금액 : [10000]")), 2u);
  EXPECT_EQ(console_test::Count(log, K("이전금액 : [20000]")), 2u);
  // Three runs reached the agent, though only two were approved.
  EXPECT_EQ(shop.MessagesOf("VelkaRun").size(), 3u);
}

// The stop-split question is answered before any turn amount is confirmed, so the queued approval
// is never used.
TEST(ConsoleSplit, StoppingBeforeTheFirstTurnSendsNothing) {
  ConsoleShop shop;
  ASSERT_TRUE(shop.Open(Scenario({console_test::Approved("1")}))) << shop.error();
  pos::StartDialog console;
  guitest::Script script;
  script.WaitFor("console shown", [&] { return FindWindow("StartDialog") != nullptr; })
      .Do("press split", [&] { ClickControl(console, pos::StartDialog::IDC_SPLIT); })
      .WaitFor("keypad for the total", KeypadAfter(shop, 0))
      .Do("total 30,000",
          [&] {
            // The keypad of turn 1 is then closed by a click at a fixed position. In split mode
            // this asks whether to stop rather than closing at once.
            TypeAmount({"3", "0", "000", "ok"});
          })
      .WaitFor("keypad of turn 1", FirstTurnKeypad(shop))
      .Do("close the keypad", [&] { ClickIn("AmountDialog", 762, 38); })
      .WaitFor("stop-split question", [&] { return FindWindow("PopupConfirmDialog") != nullptr; })
      .Do("stop", [&] { ClickIn("PopupConfirmDialog", 386, 368); });
  // RunConsole must still end with kEndClosed.
  ASSERT_TRUE(RunConsole(console, script, kRunTimeoutMs, pos::StartDialog::kEndClosed));
  // Nothing reached the agent, and no pending trade record was written.
  EXPECT_TRUE(shop.MessagesOf("VelkaRun").empty());
  EXPECT_FALSE(fs::exists(shop.Path("Velka_Approval/PENDING_TRADE.ini")));
}

}  // namespace
