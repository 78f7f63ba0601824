// The failure report (button 1007) against the real library and simulated agents built at other
// versions: a too old or unknown agent is refused with a popup, a recent one gets the marker as a
// barcode, started first when its window is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pos/console/start_dialog.h"
#include "tests/pos/console_fixture.h"
#include "ui/popup_contact_help_dialog.h"

namespace fs = std::filesystem;
using console_test::ClickControl;
using console_test::ClickIn;
using console_test::ConsoleShop;
using console_test::FindWindow;
using console_test::K;
using console_test::RunConsole;
using console_test::Scenario;

namespace {

// Drives the real StartDialog by scripted clicks against a shop whose simulated agent is built at
// a chosen version, and checks what the failure report button does. Each case opens a fresh
// ConsoleShop and builds a guitest::Script of waits and actions. RunConsole runs that script and
// must end with kEndClosed within its time limit. Afterwards the captured popup text, the agent's
// messages and the library log are checked. A refused agent must leave neither a barcode send nor
// an agent start in the log. A recent agent must get exactly one marker barcode, and is started
// only when it was not running. The last test covers the help, sales and contact buttons and where
// the contact card opens.
TEST(ConsoleReport, OldOrUnknownAgentsAreRefused) {
  sim::testing::TempDir scratch;
  // A file with arbitrary text in place of a program, so no version can be read from it and the
  // unknown-version message is expected.
  const std::string no_version = scratch.File("Velka.exe");
  std::ofstream(no_version) << "not a program of ours";
  const struct {
    const char* what;
    std::string agent;
    std::string message;
  } cases[] = {
      {"2.1.9.9", VELKA_AGENT_2_1_9_9,
       "Velka.exe 버전이 2.2.1.0 보다 낮은 경우 장애신고를 할 수 없습니다.\n"
       "재설치 또는 업데이트가 필요합니다."},
      {"no version", no_version,
       "Velka.exe 버전을 알 수 없습니다.\n지금은 장애신고를 할 수 없습니다."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleShop shop;
    // start_agent false keeps the shop from launching the agent, so the refusal is reached without
    // one running.
    ASSERT_TRUE(shop.Open(Scenario({console_test::Approved("1")}),
                          {.agent_program = c.agent, .start_agent = false}))
        << shop.error();
    pos::StartDialog console;
    std::string shown;
    guitest::Script script;
    script.WaitFor("console shown", [&] { return FindWindow("StartDialog") != nullptr; })
        .Do("press report", [&] { ClickControl(console, pos::StartDialog::IDC_LOGSEND); })
        .WaitFor("refusal", [&] { return FindWindow("PopupDialog") != nullptr; })
        .Do("answer",
            [&] {
              // Read while the popup is still open, because the click below closes it.
              shown = console.message_popup().DisplayText();
              // A fixed point inside the popup; the next wait relies on this click closing it.
              ClickIn("PopupDialog", 260, 308);
            })
        .WaitFor("popup gone", [&] { return !console.message_popup().IsOpen(); })
        .Do("close", [&] { ClickControl(console, pos::StartDialog::IDC_CLOSE); });
    // The run must end by the Close button (kEndClosed) within 30 s; a timeout or any other end
    // code fails the case.
    ASSERT_TRUE(RunConsole(console, script, 30000, pos::StartDialog::kEndClosed));
    EXPECT_EQ(shown, K(c.message));
    // Neither library call may appear, so the refusal has to come before both the barcode send and
    // the agent start.
    EXPECT_EQ(shop.LibraryLog().find("NfcSendBarcode"), std::string::npos);
    EXPECT_EQ(shop.LibraryLog().find("ExcuteVelka"), std::string::npos);
  }
}

TEST(ConsoleReport, ARecentAgentGetsTheMarkerAndIsStartedWhenMissing) {
  // Same agent version both times; only whether the shop launches it differs, which decides
  // whether the console must start it.
  for (const bool running : {true, false}) {
    SCOPED_TRACE(running ? "agent running" : "agent not running");
    ConsoleShop shop;
    ASSERT_TRUE(shop.Open(Scenario({console_test::Approved("1")}),
                          {.agent_program = VELKA_AGENT_2_3_0_0, .start_agent = running}))
        << shop.error();
    pos::StartDialog console;
    guitest::Script script;
    script.WaitFor("console shown", [&] { return FindWindow("StartDialog") != nullptr; })
        .Do("press report", [&] { ClickControl(console, pos::StartDialog::IDC_LOGSEND); })
        .WaitFor("the agent has the marker",
                 [&] { return !shop.MessagesOf("SendBarcode").empty(); })
        .Do("close", [&] { ClickControl(console, pos::StartDialog::IDC_CLOSE); });
    ASSERT_TRUE(RunConsole(console, script, 40000, pos::StartDialog::kEndClosed));
    const std::vector<Json::Value> barcodes = shop.MessagesOf("SendBarcode");
    // Exactly one barcode; a second one would mean the report was sent twice.
    ASSERT_EQ(barcodes.size(), 1u);
    EXPECT_EQ(barcodes[0]["json"]["Barcode"].asString(), "VelkaPos->Logsend");
    const std::string log = shop.LibraryLog();
    // The same marker is also stored under the key VelkaRun_Option in the library.
    EXPECT_NE(log.find("SetVelkaData(Key[VelkaRun_Option] value[VelkaPos->Logsend])"),
              std::string::npos);
    // The start call is logged exactly when the agent was not running: with running true the find
    // must fail, with false it must succeed.
    EXPECT_EQ(log.find("DLLCALL(S) - ExcuteVelka()") != std::string::npos, !running);
    EXPECT_EQ(FindWindow("PopupDialog"), nullptr);
  }
}

// Without service settings, the help line reports the missing key and the card shows an empty
// number. With them, the help address is tried and CS_PHONE appears on the card.
TEST(ConsoleButtons, HelpSalesAndContactCard) {
  const struct {
    const char* what;
    std::vector<std::string> service;
    const char* help_line;
    const char* number;
  } cases[] = {
      {"without settings", {}, "HELP_PAGE not set in VELKA_SERVICE.ini", ""},
      // An address no program handles: the launch is tried and its failure logged (and no
      // browser is started by a test).
      {"with settings",
       {"HELP_PAGE=velka-test-none://manual", "CS_PHONE=1588-0000"},
       "help page [velka-test-none://manual] not opened",
       "1588-0000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleShop shop;
    ASSERT_TRUE(shop.Open(Scenario({console_test::Approved("1")}),
                          {.start_agent = false, .service_settings = c.service}))
        << shop.error();
    pos::StartDialog console;
    std::string number;
    // Start at -1, so a step that never ran gives 34 against -1 in the position checks instead of
    // a chance match.
    int card_x = -1, card_y = -1, console_x = -1, console_y = -1;
    guitest::Script script;
    script.WaitFor("console shown", [&] { return FindWindow("StartDialog") != nullptr; })
        .Do("help and sales",
            [&] {
              ClickControl(console, pos::StartDialog::IDC_HELP);
              // Help leaves only a log line, while sales opens the popup the next wait depends on.
              ClickControl(console, pos::StartDialog::IDC_SALES);
            })
        // No sales server is set: the summary says so in its popup and closes.
        .WaitFor("sales popup", [&] { return FindWindow("PopupDialog") != nullptr; })
        .Do("its OK", [&] { ClickIn("PopupDialog", 260, 308); })
        .WaitFor("sales closed", [&] { return FindWindow("PopupDialog") == nullptr; })
        .Do("contact", [&] { ClickControl(console, pos::StartDialog::IDC_CONTACT); })
        .WaitFor("card", [&] { return FindWindow("PopupContactHelpDialog") != nullptr; })
        .Do("read it and click it away",
            [&] {
              number = console_test::ControlText(console.contact_card(),
                                                 PopupContactHelpDialog::IDC_NUMBER);
              // w and h are shared scratch outputs; only the two positions are compared.
              int w, h;
              console.contact_card().GetWindowRect(&card_x, &card_y, &w, &h);
              console.GetWindowRect(&console_x, &console_y, &w, &h);
              ClickIn("PopupContactHelpDialog", 150, 120);
            })
        .WaitFor("card gone", [&] { return !console.contact_card().IsOpen(); })
        .Do("close", [&] { ClickControl(console, pos::StartDialog::IDC_CLOSE); });
    ASSERT_TRUE(RunConsole(console, script, 30000, pos::StartDialog::kEndClosed));
    EXPECT_EQ(number, c.number);
    // The card opens at a fixed offset from the console's top-left corner: 35 to the right and 382
    // down.
    EXPECT_EQ(card_x, console_x + 35);
    EXPECT_EQ(card_y, console_y + 382);
    const std::string log = shop.ConsoleLog();
    EXPECT_NE(log.find(c.help_line), std::string::npos);
    EXPECT_NE(log.find(K("[VELKA POS] 매출확인 BUTTON 입력")), std::string::npos);
    // The sales popup must be gone by the end, so nothing stays open over the closed console.
    EXPECT_EQ(FindWindow("PopupDialog"), nullptr);
  }
}

}  // namespace
