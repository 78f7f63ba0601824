// Automatic mode at the console: with a fixed amount it asks once, pays again by itself after each
// approval and stops when the customer cancels, with the console open; the switch writes the
// settings in their order and fetches the result sounds from the simulated servers.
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
using console_test::ConsoleShop;
using console_test::FindWindow;
using console_test::K;
using console_test::RunConsole;
using console_test::Scenario;
using console_test::TypeAmount;

namespace {

constexpr int kRunTimeoutMs = 60000;

TEST(ConsoleAuto, AsksOncePaysAgainAndStopsWhenTheCustomerCancels) {
  ConsoleShop shop;
  ASSERT_TRUE(
      shop.Open(Scenario({console_test::Approved("60000001"), console_test::Approved("60000002"),
                          console_test::Declined("C0500", "사용자 취소")}),
                {.pos_settings = {"AUTO_MODE_YN=Y", "FIXED_AMOUNT_USE=Y", "FIXED_AMOUNT=5000"}}))
      << shop.error();
  pos::StartDialog console;
  bool split_shown = true, last_shown = true, popup_seen = false, still_open = false;
  int keypads = 0;
  bool keypad_open = false;
  // Counts the keypads that open while the payments go on.
  auto watch = [&] {
    const bool open = FindWindow("AmountDialog") != nullptr;
    if (open && !keypad_open) ++keypads;
    keypad_open = open;
    popup_seen = popup_seen || FindWindow("PopupDialog") != nullptr;
  };
  guitest::Script script;
  script.WaitFor("console shown", [&] { return FindWindow("StartDialog") != nullptr; })
      .Do("look at the buttons",
          [&] {
            split_shown = console.GetDlgItem(pos::StartDialog::IDC_SPLIT)->IsWindowVisible();
            last_shown = console.GetDlgItem(pos::StartDialog::IDC_LAST_CANCEL)->IsWindowVisible();
            ClickControl(console, pos::StartDialog::IDC_PAY);
          })
      .WaitFor("keypad",
               [&] {
                 watch();
                 return keypad_open;
               })
      .Do("6,000",
          [&] {
            TypeAmount({"6", "000", "ok"});
          })
      .WaitFor("three payments, the last cancelled",
               [&] {
                 watch();
                 return shop.MessagesOf("VelkaRun").size() == 3 && !console.busy();
               })
      .Do("nothing more starts", [&] {
        guitest::PumpFor(1500);
        watch();
        still_open = console.IsOpen();
        ClickControl(console, pos::StartDialog::IDC_CLOSE);
      });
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
  EXPECT_EQ(platform::IniRead(shop.Path("VELKA_ENV.ini"), "VELKA_POS", "FIXED_AMOUNT", ""), "6000");
  EXPECT_EQ(console_test::Count(shop.ConsoleLog(), K("[VELKA POS] 저장된 금액 : [6000]")), 2u);
  // Sounds are looked for in automatic mode; without files nothing plays.
  EXPECT_NE(shop.ConsoleLog().find("sound Succ.wav not found"), std::string::npos);
  EXPECT_EQ(shop.ConsoleLog().find("sound fail.wav not found"), std::string::npos)
      << "a customer's cancel is no failure";
}

TEST(ConsoleAuto, TheSwitchWritesTheSettingsInOrderAndFetchesTheSounds) {
  sim::testing::TempDir files, work;
  fs::create_directories(files.path() + "/wav");
  {
    std::ofstream(files.path() + "/wav/Succ.wav") << "RIFF-success";
    std::ofstream(files.path() + "/wav/fail.wav") << "RIFF-failure";
  }
  sim::testing::ServersProcess servers;
  ASSERT_TRUE(servers.Start(work.path(), files.path(), Json::Value())) << servers.error();
  ConsoleShop shop;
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
  EXPECT_NE(after_on.find(on_order), std::string::npos) << after_on;
  EXPECT_NE(after_on.find("PAY_COMPLETE_AUTO=X"), std::string::npos);
  EXPECT_FALSE(split_on);
  const std::string off_values =
      "[VELKA_POS]\r\nAUTO_MODE_YN=N\r\nFIXED_AMOUNT_USE=N\r\nFIXED_AMOUNT=0\r\n"
      "PARTITION_YN= Y\r\nPRE_TRADECANCEL_YN=Y\r\n";
  EXPECT_NE(after_off.find(off_values), std::string::npos) << after_off;
  EXPECT_NE(after_off.find("PAY_COMPLETE_AUTO=N"), std::string::npos);
  EXPECT_TRUE(split_off);
  EXPECT_TRUE(fs::exists(shop.Path("pos_wav/Succ.wav")));
  EXPECT_TRUE(fs::exists(shop.Path("pos_wav/fail.wav")));
  EXPECT_EQ(servers.Records().size(), 2u);
}

}  // namespace
