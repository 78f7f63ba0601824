// Cancels at the console against the real library and the simulated agent: by approval date and
// number, of the last trade, of a TMONEY trade, and numbers that name no record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/ini_file.h"
#include "pos/console/approval_records.h"
#include "pos/console/start_dialog.h"
#include "tests/pos/console_fixture.h"

namespace fs = std::filesystem;
using console_test::ClickControl;
using console_test::ClickIn;
using console_test::ConsoleShop;
using console_test::FindWindow;
using console_test::K;
using console_test::RunWithScript;
using console_test::Scenario;
using console_test::Today;
using console_test::TypeAmount;

namespace {

constexpr int kRunTimeoutMs = 60000;
const std::string kCancelled = "_\xEC\xB7\xA8\xEC\x86\x8C";  // "_취소" as the file name has it

// The agent's answer to a cancel: approved, with what it was sent.
Json::Value CancelApproved() {
  // The "${req:...}" placeholders are filled by the simulated agent from the request, so the
  // answer carries the same approval number, service type and amount that the console sent.
  Json::Value r = console_test::Approved("${req:ApprovalNo}");
  r["ServiceType"] = "${req:ServiceType}";
  r["ApprovalAmount"] = "${req:ApprovalAmount}";
  return r;
}

// Clicks the cancel dialog's keypad: digits, "00", "ok".
bool TypeCancel(const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    // Most keys are 92 by 71; ok is the larger exception below.
    int x = 0, y = 0, w = 92, h = 71;
    if (key == "ok") {
      x = 543, y = 462, w = 192, h = 61;
    } else if (key == "00") {
      x = 543, y = 383;
    } else if (key == "0") {
      x = 443, y = 383;
    } else if (key.size() == 1 && key[0] >= '1' && key[0] <= '9') {
      const int i = key[0] - '1';
      x = 443 + 100 * (i % 3);
      y = 146 + 79 * (i / 3);
    } else {
      // An unknown key returns false before clicking; any keys before it have already been
      // clicked.
      return false;
    }
    // Clicks the centre of the key's rectangle, and stops at the first click that fails.
    if (!ClickIn("CancelPopupDialog", x + w / 2, y + h / 2)) return false;
  }
  return true;
}

// A card approval of today with coupon and point parts, as the console saves it.
pos::ApprovalRecord SavedCard(const ConsoleShop& shop, const std::string& no) {
  // Amount 10000 plus the parts 200 and 300 gives the 10500 total that a cancel of this record
  // must send.
  pos::ApprovalRecord r{Today() + "093015", "CARD", no, "10000", "200", "300"};
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(pos::SaveApprovalRecord(shop.dir(), Today(), r));
  return r;
}

std::string Result(const ConsoleShop& shop, const char* key) {
  return platform::IniRead(shop.Path("Velka_Approval/VELKA_RESULT.ini"), "COMMON", key, "<none>");
}

// Runs the console with `steps`, then waits until it is idle and closes it.
int RunConsole(pos::StartDialog& console, guitest::Script& script) {
  // Every script ends the same way: the script waits until the console is idle, then clicks Close,
  // so DoModal returns and its code can be checked.
  script.WaitFor("idle", [&] { return !console.busy(); }).Do("close", [&] {
    ClickControl(console, pos::StartDialog::IDC_CLOSE);
  });
  bool timed_out = false;
  const int code = RunWithScript(
      script, [&] { return console.DoModal(); }, kRunTimeoutMs, &timed_out);
  // On a time-out, the message names the step the script was waiting at.
  EXPECT_FALSE(timed_out) << "stuck at: " << script.stuck_at();
  return code;
}

TEST(ConsoleCancel, ByDateAndNumberMarksTheRecordAndClearsTheLastTrade) {
  ConsoleShop shop;
  ASSERT_TRUE(shop.Open(Scenario({CancelApproved()}))) << shop.error();
  const pos::ApprovalRecord saved = SavedCard(shop, "12345678");
  pos::StartDialog console;
  std::string no_last_trade;
  guitest::Script script;
  script.WaitFor("console shown", [&] { return FindWindow("StartDialog") != nullptr; })
      .Do("press cancel", [&] { ClickControl(console, pos::StartDialog::IDC_CANCEL); })
      .WaitFor("cancel keypad", [&] { return FindWindow("CancelPopupDialog") != nullptr; })
      .Do("type the number",
          [&] {
            // Eight digits of the saved record's number, then ok.
            TypeCancel({"1", "2", "3", "4", "5", "6", "7", "8", "ok"});
          })
      .WaitFor("cancelled",
               [&] { return shop.MessagesOf("VelkaRun").size() == 1 && !console.busy(); })
      // The last trade was this one: nothing is left to cancel with 2036.
      .Do("press last-trade cancel",
          [&] { ClickControl(console, pos::StartDialog::IDC_LAST_CANCEL); })
      .WaitFor("message", [&] { return FindWindow("PopupDialog") != nullptr; })
      .Do("answer", [&] {
        // The message text is read before the click closes the popup.
        no_last_trade = console.message_popup().DisplayText();
        ClickIn("PopupDialog", 260, 308);
      });
  EXPECT_EQ(RunConsole(console, script), pos::StartDialog::kEndClosed);

  const std::vector<Json::Value> runs = shop.MessagesOf("VelkaRun");
  ASSERT_EQ(runs.size(), 1u);
  const Json::Value& request = runs[0]["json"];
  EXPECT_EQ(request["TradeMethod"].asString(), "CANCEL");
  EXPECT_EQ(request["TotalAmount"].asString(), "10500") << "approval + coupon + point";
  const auto fields = shop.RequestOfRun(0);
  // The request's fields in the order they were sent; comparing a vector of pairs checks the order
  // of the last five as well as their values.
  ASSERT_EQ(fields.size(), 15u);
  const std::vector<std::pair<std::string, std::string>> tail(fields.begin() + 10, fields.end());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"ServiceType", "CARD"},     {"ApprovalDatetime", saved.trade_date},
      {"ApprovalAmount", "10000"}, {"ApprovalNo", "12345678"},
      {"mTrnPosAutoMode", "N"},
  };
  EXPECT_EQ(tail, expected);
  // The record is renamed with the cancelled suffix, not deleted.
  EXPECT_FALSE(fs::exists(shop.Path("Velka_Approval/" + Today() + "/12345678.ini")));
  EXPECT_TRUE(
      fs::exists(shop.Path("Velka_Approval/" + Today() + "/12345678" + kCancelled + ".ini")));
  // Cancelling the last trade clears it from the result file.
  EXPECT_EQ(Result(shop, "TradeDate"), "<none>");
  EXPECT_EQ(no_last_trade, K("직전 거래 내역이 없습니다."));
  EXPECT_FALSE(fs::exists(shop.Path("Velka_Approval/PENDING_TRADE.ini")));
  EXPECT_NE(shop.ConsoleLog().find("cancel receipt not printed"), std::string::npos);
}

TEST(ConsoleCancel, TheLastTradeIsCancelledWithTheAmountStoredWithIt) {
  ConsoleShop shop;
  ASSERT_TRUE(shop.Open(Scenario({CancelApproved()}))) << shop.error();
  // This record is the shop's only, and so also its last, trade.
  const pos::ApprovalRecord saved = SavedCard(shop, "77778888");
  // The cancel sends the total stored with that trade, whatever the console was last paid.
  pos::StartDialog console;
  guitest::Script script;
  script.WaitFor("console shown", [&] { return FindWindow("StartDialog") != nullptr; })
      .Do("press last-trade cancel",
          [&] { ClickControl(console, pos::StartDialog::IDC_LAST_CANCEL); })
      .WaitFor("cancelled", [&] { return shop.MessagesOf("VelkaRun").size() == 1; });
  EXPECT_EQ(RunConsole(console, script), pos::StartDialog::kEndClosed);
  const std::vector<Json::Value> runs = shop.MessagesOf("VelkaRun");
  ASSERT_EQ(runs.size(), 1u);
  const Json::Value& request = runs[0]["json"];
  // The total comes from the stored record, 10000 + 200 + 300.
  EXPECT_EQ(request["TotalAmount"].asString(), "10500");
  EXPECT_EQ(request["ApprovalAmount"].asString(), "10000");
  EXPECT_EQ(request["ApprovalNo"].asString(), "77778888");
  EXPECT_EQ(request["ApprovalDatetime"].asString(), saved.trade_date);
  // The last trade is cleared after its cancel.
  EXPECT_EQ(Result(shop, "ApprovalNo"), "<none>");
  EXPECT_TRUE(
      fs::exists(shop.Path("Velka_Approval/" + Today() + "/77778888" + kCancelled + ".ini")));
}

TEST(ConsoleCancel, TmoneyNumbersCarryTheDateOnlyOnTheWire) {
  ConsoleShop shop;
  // The agent gives a TMONEY approval number with the date in front; its cancel is sent so too.
  ASSERT_TRUE(
      shop.Open(Scenario({console_test::Approved("${today}87654321", "TMONEY"), CancelApproved()})))
      << shop.error();
  {
    pos::StartDialog console;
    guitest::Script script;
    script.WaitFor("console shown", [&] { return FindWindow("StartDialog") != nullptr; })
        .Do("press pay", [&] { ClickControl(console, pos::StartDialog::IDC_PAY); })
        .WaitFor("keypad", [&] { return FindWindow("AmountDialog") != nullptr; })
        .Do("5,000", [&] {
          TypeAmount({"5", "000", "ok"});
        });
    bool timed_out = false;
    EXPECT_EQ(RunWithScript(
                  script, [&] { return console.DoModal(); }, kRunTimeoutMs, &timed_out),
              pos::StartDialog::kEndClosed);
    ASSERT_FALSE(timed_out) << "stuck at: " << script.stuck_at();
  }
  // The record's file name and its stored ApprovalNo are both the number without the date.
  const std::string dated = shop.Path("Velka_Approval/" + Today() + "/87654321.ini");
  ASSERT_TRUE(fs::exists(dated));
  EXPECT_EQ(platform::IniRead(dated, "COMMON", "ApprovalNo", ""), "87654321");
  EXPECT_EQ(Result(shop, "ApprovalNo"), "87654321");

  pos::StartDialog console;
  guitest::Script script;
  script.WaitFor("console shown", [&] { return FindWindow("StartDialog") != nullptr; })
      .Do("press cancel", [&] { ClickControl(console, pos::StartDialog::IDC_CANCEL); })
      .WaitFor("cancel keypad", [&] { return FindWindow("CancelPopupDialog") != nullptr; })
      .Do("type the number",
          [&] {
            // Only the eight digits are typed; the console puts the date back in front when it
            // sends the cancel.
            TypeCancel({"8", "7", "6", "5", "4", "3", "2", "1", "ok"});
          })
      .WaitFor("cancelled", [&] { return shop.MessagesOf("VelkaRun").size() == 2; });
  EXPECT_EQ(RunConsole(console, script), pos::StartDialog::kEndClosed);
  const std::vector<Json::Value> runs = shop.MessagesOf("VelkaRun");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1]["json"]["ServiceType"].asString(), "TMONEY");
  EXPECT_EQ(runs[1]["json"]["ApprovalNo"].asString(), Today() + "87654321");
  // The amount comes from the earlier 5,000 payment.
  EXPECT_EQ(runs[1]["json"]["TotalAmount"].asString(), "5000");
  EXPECT_FALSE(fs::exists(dated));
  EXPECT_TRUE(
      fs::exists(shop.Path("Velka_Approval/" + Today() + "/87654321" + kCancelled + ".ini")));
  EXPECT_EQ(Result(shop, "ApprovalNo"), "<none>");
}

TEST(ConsoleCancel, NumbersThatNameNoRecordAreRefused) {
  ConsoleShop shop;
  ASSERT_TRUE(shop.Open(Scenario({CancelApproved()}))) << shop.error();
  // A saved record exists, so the refusals below are not caused by an empty store.
  SavedCard(shop, "12345678");
  // A record-shaped file the typed text "../../x" would reach from today's folder.
  {
    // If the console followed the typed path, it would find this record-shaped file and send a
    // cancel for it.
    std::ofstream decoy(shop.Path("x.ini"), std::ios::binary);
    decoy << "[COMMON]\r\nTradeDate=20240105093015\r\nServiceType=CARD\r\nApprovalAmount=1\r\n";
  }
  const struct {
    const char* what;
    std::vector<std::string> keys;  // on the keypad
    const char* typed;              // on the keyboard
  } cases[] = {
      {"unknown number", {"9", "9", "9", "9", "9", "9", "9", "9"}, ""},
      {"path out of the folder", {}, "../../x"},
  };
  // Each case gets a fresh console on the same shop, so the checks after the loop cover both
  // cases.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pos::StartDialog console;
    std::string message;
    guitest::Script script;
    script.WaitFor("console shown", [&] { return FindWindow("StartDialog") != nullptr; })
        .Do("press cancel", [&] { ClickControl(console, pos::StartDialog::IDC_CANCEL); })
        .WaitFor("cancel keypad", [&] { return FindWindow("CancelPopupDialog") != nullptr; })
        .Do("enter the number",
            [&] {
              TypeCancel(c.keys);
              if (*c.typed) {
                GtkWidget* w = FindWindow("CancelPopupDialog");
                // The dialog is focused, and the script waits up to 5000 ms until it has the
                // focus, because the typed keys go to the focused window.
                gdk_window_focus(gtk_widget_get_window(w), GDK_CURRENT_TIME);
                guitest::PumpUntil([&] { return gtk_window_has_toplevel_focus(GTK_WINDOW(w)); },
                                   5000);
                // Keys are typed 40 ms apart.
                guitest::Xdo({"type", "--delay", "40", c.typed});
                guitest::PumpFor(100);
              }
              TypeCancel({"ok"});
            })
        .WaitFor("message", [&] { return FindWindow("PopupDialog") != nullptr; })
        .Do("answer", [&] {
          message = console.message_popup().DisplayText();
          ClickIn("PopupDialog", 260, 308);
        });
    EXPECT_EQ(RunConsole(console, script), pos::StartDialog::kEndClosed);
    // Both an unknown number and a path that leaves the folder get the same no-record message.
    EXPECT_EQ(message, K("거래 내역이 없습니다."));
  }
  EXPECT_TRUE(shop.MessagesOf("VelkaRun").empty());
  // The decoy is untouched and today's record is still there, so neither case marked anything as
  // cancelled.
  EXPECT_TRUE(fs::exists(shop.Path("x.ini")));
  EXPECT_TRUE(fs::exists(shop.Path("Velka_Approval/" + Today() + "/12345678.ini")));
  EXPECT_NE(shop.ConsoleLog().find("approval number [../../x] is not a plain file name"),
            std::string::npos);
}

}  // namespace
