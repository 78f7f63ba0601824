// Automatic mode at the console: with a fixed amount it asks once, pays again by itself after each
// approval and stops when the customer cancels, with the console open; the switch writes the
// settings in their order and fetches the result sounds from the simulated servers. The switch
// and its label are on the console, the clerk can switch the mode off while a payment runs, and a
// failure shows its notice in automatic mode too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/ini_file.h"
#include "pos/console/start_dialog.h"
#include "tests/pos/console_fixture.h"
#include "tests/support/temp_dir.h"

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

// The limit in milliseconds for one whole scripted console run, passed to every RunConsole call in
// this file.
constexpr int kRunTimeoutMs = 60000;

// The agent answers three runs in order, two approvals and then a customer cancel (C0500); the
// settings switch on automatic mode with a fixed amount of 5000.
TEST(ConsoleAuto, AsksOncePaysAgainAndStopsWhenTheCustomerCancels) {
  ConsoleShop shop;
  ASSERT_TRUE(
      shop.Open(Scenario({console_test::Approved("60000001"), console_test::Approved("60000002"),
                          console_test::Declined("C0500", "사용자 취소")}),
                {.pos_settings = {"AUTO_MODE_YN=Y", "FIXED_AMOUNT_USE=Y", "FIXED_AMOUNT=5000"}}))
      << shop.error();
  pos::StartDialog console;
  // The visibility flags start true so the test passes only if the console really hid those
  // buttons; popup_seen and still_open start false.
  bool split_shown = true, last_shown = true, popup_seen = false, still_open = false;
  // keypads counts rising edges: keypad_open keeps the last polled state, so a keypad that stays
  // open across many polls is counted once.
  int keypads = 0;
  bool keypad_open = false;
  // Counts the keypads that open while the payments go on.
  auto watch = [&] {
    const bool open = FindWindow("AmountDialog") != nullptr;
    if (open && !keypad_open) ++keypads;
    keypad_open = open;
    // Sticky: one poll that sees a popup is enough to fail the test.
    popup_seen = popup_seen || FindWindow("PopupDialog") != nullptr;
  };
  guitest::Script script;
  script.WaitFor("console shown", [&] { return FindWindow("StartDialog") != nullptr; })
      .Do("look at the buttons",
          [&] {
            // The buttons are read before paying, while the console shows its idle layout in
            // automatic mode.
            split_shown = console.GetDlgItem(pos::StartDialog::IDC_SPLIT)->IsWindowVisible();
            last_shown = console.GetDlgItem(pos::StartDialog::IDC_LAST_CANCEL)->IsWindowVisible();
            ClickControl(console, pos::StartDialog::IDC_PAY);
          })
      .WaitFor("keypad",
               [&] {
                 // watch runs on every poll, so keypads and popups are noticed while the script
                 // waits.
                 watch();
                 return keypad_open;
               })
      .Do("6,000",
          [&] {
            // The keys "6", "000" and "ok" enter 6,000, which replaces the stored 5000; the later
            // automatic runs reuse 6000 without asking.
            TypeAmount({"6", "000", "ok"});
          })
      .WaitFor("three payments, the last cancelled",
               [&] {
                 watch();
                 // Three VelkaRun messages and an idle console mean the third, cancelled run has
                 // ended.
                 return shop.MessagesOf("VelkaRun").size() == 3 && !console.busy();
               })
      .Do("nothing more starts", [&] {
        // Pumping for 1.5 s gives a wrongly started fourth payment time to open its keypad or a
        // popup, and watch then catches it.
        guitest::PumpFor(1500);
        watch();
        still_open = console.IsOpen();
        ClickControl(console, pos::StartDialog::IDC_CLOSE);
      });
  // kEndClosed is the end code the run must reach; the Close click is what produces it.
  ASSERT_TRUE(RunConsole(console, script, kRunTimeoutMs, pos::StartDialog::kEndClosed));
  EXPECT_FALSE(split_shown);
  EXPECT_FALSE(last_shown);
  EXPECT_TRUE(still_open);
  EXPECT_EQ(keypads, 1) << "a fixed amount is asked once after the console opened";
  EXPECT_FALSE(popup_seen) << "a customer's cancel in automatic mode shows nothing";
  const std::vector<Json::Value> runs = shop.MessagesOf("VelkaRun");
  ASSERT_EQ(runs.size(), 3u);
  for (const Json::Value& run : runs) {
    EXPECT_EQ(run["json"]["TotalAmount"].asString(), "6000");
    EXPECT_EQ(run["json"]["mTrnPosAutoMode"].asString(), "Y");
  }
  // The amount typed at the keypad is written back over the configured 5000.
  EXPECT_EQ(platform::IniRead(shop.Path("VELKA_ENV.ini"), "VELKA_POS", "FIXED_AMOUNT", ""), "6000");
  EXPECT_EQ(console_test::Count(shop.ConsoleLog(), K("[VELKA POS] 저장된 금액 : [6000]")), 2u);
  // Sounds are looked for in automatic mode; without files nothing plays.
  EXPECT_NE(shop.ConsoleLog().find("sound Succ.wav not found"), std::string::npos);
  // No fail sound is looked for, because the customer's cancel does not count as a failure.
  EXPECT_EQ(shop.ConsoleLog().find("sound fail.wav not found"), std::string::npos)
      << "a customer's cancel is no failure";
}

TEST(ConsoleAuto, TheSwitchWritesTheSettingsInOrderAndFetchesTheSounds) {
  sim::testing::TempDir files, work;
  // The servers serve this folder, so both sounds are found under wav; their content only needs to
  // be non-empty.
  fs::create_directories(files.path() + "/wav");
  {
    std::ofstream(files.path() + "/wav/Succ.wav") << "RIFF-success";
    std::ofstream(files.path() + "/wav/fail.wav") << "RIFF-failure";
  }
  sim::testing::ServersProcess servers;
  ASSERT_TRUE(servers.Start(work.path(), files.path(), Json::Value())) << servers.error();
  ConsoleShop shop;
  // Only the sound server is set; no payment is made, and the single scenario run is never used.
  ASSERT_TRUE(shop.Open(Scenario({console_test::Approved("1")}),
                        {.service_settings = {"SOUND_SERVER=https://localhost:" +
                                              std::to_string(servers.https_port()) +
                                              "/velka/offline/pos_limited/wav"}}))
      << shop.error();
  pos::StartDialog console;
  std::string after_on, after_off;
  bool split_on = true, split_off = false;
  guitest::Script script;
  script.WaitFor("console shown", [&] { return FindWindow("StartDialog") != nullptr; })
      .Do("switch on",
          [&] {
            // The env file is read right after SendCommand, so the switch must have written its
            // settings by the time the command returns.
            console.SendCommand(pos::StartDialog::IDC_AUTO_MODE);
            after_on = velka_test::ReadFile(shop.Path("VELKA_ENV.ini"));
            split_on = console.GetDlgItem(pos::StartDialog::IDC_SPLIT)->IsWindowVisible();
          })
      .Do("switch off", [&] {
        console.SendCommand(pos::StartDialog::IDC_AUTO_MODE);
        after_off = velka_test::ReadFile(shop.Path("VELKA_ENV.ini"));
        split_off = console.GetDlgItem(pos::StartDialog::IDC_SPLIT)->IsWindowVisible();
        ClickControl(console, pos::StartDialog::IDC_CLOSE);
      });
  ASSERT_TRUE(RunConsole(console, script, kRunTimeoutMs, pos::StartDialog::kEndClosed));
  // New keys are added in the order they were written.
  const std::string on_order =
      "[VELKA_POS]\r\nAUTO_MODE_YN=Y\r\nFIXED_AMOUNT_USE=Y\r\nFIXED_AMOUNT=0\r\n"
      "PARTITION_YN= N\r\nPRE_TRADECANCEL_YN=N\r\n";
  // A single find over the whole block requires the keys to be contiguous and in exactly this
  // order.
  EXPECT_NE(after_on.find(on_order), std::string::npos) << after_on;
  // Switching on writes X here, and switching off writes N.
  EXPECT_NE(after_on.find("PAY_COMPLETE_AUTO=X"), std::string::npos);
  EXPECT_FALSE(split_on);
  const std::string off_values =
      "[VELKA_POS]\r\nAUTO_MODE_YN=N\r\nFIXED_AMOUNT_USE=N\r\nFIXED_AMOUNT=0\r\n"
      "PARTITION_YN= Y\r\nPRE_TRADECANCEL_YN=Y\r\n";
  EXPECT_NE(after_off.find(off_values), std::string::npos) << after_off;
  EXPECT_NE(after_off.find("PAY_COMPLETE_AUTO=N"), std::string::npos);
  EXPECT_TRUE(split_off);
  // Switching on downloaded both sounds into pos_wav.
  EXPECT_TRUE(fs::exists(shop.Path("pos_wav/Succ.wav")));
  EXPECT_TRUE(fs::exists(shop.Path("pos_wav/fail.wav")));
  // Two records, one per sound file: switching off fetched nothing.
  EXPECT_EQ(servers.Records().size(), 2u);
}

// The clerk meets a console that pays by itself: the switch says automatic mode is on, and a
// press during the payment switches it off, so no next payment starts after this one.
TEST(ConsoleAuto, TheSwitchIsShownAndStopsTheModeDuringAPayment) {
  ConsoleShop shop;
  Json::Value scenario =
      Scenario({console_test::Approved("60000011"), console_test::Approved("60000012")});
  // The first event of the first run is delayed by 1500 ms, so the payment is still running when
  // the switch is clicked.
  scenario["runs"][0]["events"][0]["delay_ms"] = 1500;
  ASSERT_TRUE(shop.Open(
      scenario, {.pos_settings = {"AUTO_MODE_YN=Y", "FIXED_AMOUNT_USE=Y", "FIXED_AMOUNT=5000"}}))
      << shop.error();
  pos::StartDialog console;
  bool switch_shown = false, label_shown = false, switched_off = false;
  std::string label;
  guitest::Script script;
  script.WaitFor("console shown", [&] { return FindWindow("StartDialog") != nullptr; })
      .Do("look at the switch",
          [&] {
            // The switch and its label are checked before any payment, on the idle console.
            switch_shown = console.GetDlgItem(pos::StartDialog::IDC_AUTO_MODE)->IsWindowVisible();
            label_shown =
                console.GetDlgItem(pos::StartDialog::IDC_AUTO_MODE_LABEL)->IsWindowVisible();
            label = ControlText(console, pos::StartDialog::IDC_AUTO_MODE_LABEL);
            ClickControl(console, pos::StartDialog::IDC_PAY);
          })
      .WaitFor("keypad", [&] { return FindWindow("AmountDialog") != nullptr; })
      .Do("5,000",
          [&] {
            TypeAmount({"5", "000", "ok"});
          })
      .WaitFor("the agent has the payment", [&] { return !shop.MessagesOf("VelkaRun").empty(); })
      .Do("switch off", [&] {
        ClickControl(console, pos::StartDialog::IDC_AUTO_MODE);
        // 200 ms lets the click's handler run; switched_off requires the payment to be still busy
        // and the env file to already read N.
        guitest::PumpFor(200);
        switched_off = console.busy() && platform::IniRead(shop.Path("VELKA_ENV.ini"), "VELKA_POS",
                                                           "AUTO_MODE_YN", "") == "N";
      });
  // Outside automatic mode an approval ends the console.
  ASSERT_TRUE(RunConsole(console, script, kRunTimeoutMs, pos::StartDialog::kEndClosed));
  EXPECT_TRUE(switch_shown);
  EXPECT_TRUE(label_shown);
  EXPECT_EQ(label, K("자동모드"));
  EXPECT_TRUE(switched_off) << "the switch works while the payment runs";
  // The second approval in the scenario is never used.
  EXPECT_EQ(shop.MessagesOf("VelkaRun").size(), 1u) << "no next payment after it";
  // The approval record is saved under today's folder and named by its approval number.
  EXPECT_TRUE(fs::exists(shop.Path("Velka_Approval/" + console_test::Today() + "/60000011.ini")));
  EXPECT_NE(shop.ConsoleLog().find("[VELKA POS] Auto Mode Off"), std::string::npos);
}

// Switching automatic mode on waits until the console is idle: it would start payments by itself.
TEST(ConsoleAuto, TheModeIsNotSwitchedOnDuringAPayment) {
  ConsoleShop shop;
  Json::Value scenario = Scenario({console_test::Approved("60000021")});
  // The delay keeps the payment busy while the switch is pressed.
  scenario["runs"][0]["events"][0]["delay_ms"] = 1500;
  // No pos_settings, so automatic mode is not set when the console opens.
  ASSERT_TRUE(shop.Open(scenario)) << shop.error();
  pos::StartDialog console;
  guitest::Script script;
  script.WaitFor("console shown", [&] { return FindWindow("StartDialog") != nullptr; })
      .Do("pay", [&] { ClickControl(console, pos::StartDialog::IDC_PAY); })
      .WaitFor("keypad", [&] { return FindWindow("AmountDialog") != nullptr; })
      .Do("5,000",
          [&] {
            TypeAmount({"5", "000", "ok"});
          })
      .WaitFor("the agent has the payment", [&] { return !shop.MessagesOf("VelkaRun").empty(); })
      .Do("switch on", [&] { ClickControl(console, pos::StartDialog::IDC_AUTO_MODE); });
  ASSERT_TRUE(RunConsole(console, script, kRunTimeoutMs, pos::StartDialog::kEndClosed));
  // The default "none" comes back only if the key was never written: the refused switch leaves no
  // AUTO_MODE_YN at all.
  EXPECT_EQ(platform::IniRead(shop.Path("VELKA_ENV.ini"), "VELKA_POS", "AUTO_MODE_YN", "none"),
            "none");
  // The log shows the busy check that refused the switch.
  EXPECT_NE(shop.ConsoleLog().find("[VELKA POS]mTRN check"), std::string::npos);
  EXPECT_EQ(shop.MessagesOf("VelkaRun").size(), 1u);
}

// A declined payment in automatic mode: its notice shows (the sound alone may be missing), and the
// next payment starts once the clerk has seen it.
TEST(ConsoleAuto, AFailureShowsItsNotice) {
  ConsoleShop shop;
  // A card decline (C7777) is followed by a customer cancel (C0500), which ends the automatic
  // payments quietly.
  ASSERT_TRUE(
      shop.Open(Scenario({console_test::Declined("C7777", "카드 승인 거절"),
                          console_test::Declined("C0500", "사용자 취소")}),
                {.pos_settings = {"AUTO_MODE_YN=Y", "FIXED_AMOUNT_USE=Y", "FIXED_AMOUNT=5000"}}))
      << shop.error();
  pos::StartDialog console;
  std::string notice;
  // The number of runs when the notice opened; it would be 2 if the next payment had not waited
  // for the clerk.
  size_t runs_at_notice = 0;
  bool still_open = false;
  guitest::Script script;
  script.WaitFor("console shown", [&] { return FindWindow("StartDialog") != nullptr; })
      .Do("pay", [&] { ClickControl(console, pos::StartDialog::IDC_PAY); })
      .WaitFor("keypad", [&] { return FindWindow("AmountDialog") != nullptr; })
      .Do("5,000",
          [&] {
            TypeAmount({"5", "000", "ok"});
          })
      .WaitFor("notice", [&] { return console.message_popup().IsOpen(); })
      .Do("read and confirm it",
          [&] {
            notice = console.message_popup().DisplayText();
            runs_at_notice = shop.MessagesOf("VelkaRun").size();
            // A click at this point inside PopupDialog confirms the notice, which lets the next
            // automatic payment start.
            ClickIn("PopupDialog", 260, 308);
          })
      .WaitFor("the next payment, cancelled by the customer",
               [&] { return shop.MessagesOf("VelkaRun").size() == 2 && !console.busy(); })
      .Do("close", [&] {
        guitest::PumpFor(500);
        // still_open also requires that the customer's cancel left no popup of its own.
        still_open = console.IsOpen() && !console.message_popup().IsOpen();
        ClickControl(console, pos::StartDialog::IDC_CLOSE);
      });
  ASSERT_TRUE(RunConsole(console, script, kRunTimeoutMs, pos::StartDialog::kEndClosed));
  EXPECT_EQ(notice, K("카드 승인 거절"));
  EXPECT_EQ(runs_at_notice, 1u) << "the next payment waits for the notice";
  EXPECT_TRUE(still_open) << "the customer's cancel stops it quietly";
  EXPECT_NE(shop.ConsoleLog().find("sound fail.wav not found"), std::string::npos);
}

}  // namespace
