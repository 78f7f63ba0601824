// The console's 매출확인 button (1002) in the console itself, with the real library and the
// simulated agent and sales servers on a private Xvfb: the summary opens over the console with
// the shop's query, 확인 closes it; without a sales server its popup says so, and after either the
// console goes on and closes normally.
#include <gtest/gtest.h>

#include <string>

#include "pos/console/start_dialog.h"
#include "sim/testing/sim_testing.h"
#include "tests/pos/console_fixture.h"

using console_test::ClickControl;
using console_test::ClickIn;
using console_test::ConsoleShop;
using console_test::FindWindow;
using console_test::K;
using console_test::RunConsole;
using console_test::Scenario;

namespace {

TEST(SalesConsole, TheSalesButtonOpensTheSummaryOverTheConsole) {
  // One server process serves both cases, so its request records pile up across the loop and each
  // case checks only how many it added.
  sim::testing::TempDir work, files;
  sim::testing::ServersProcess servers;
  ASSERT_TRUE(servers.Start(work.path(), files.path(), Json::Value())) << servers.error();
  // The https listener's address goes into SALES_SERVER_TEST in the first case only; the second
  // case sets no service lines, so the console has no sales server to ask.
  const std::string server = "https://localhost:" + std::to_string(servers.https_port());
  const struct {
    const char* what;
    std::vector<std::string> service;
    bool shown;
  } cases[] = {
      {"with its server", {"SALES_SERVER_TEST=" + server}, true},
      {"without a server", {}, false},
  };
  // Records seen before the current case. For example, the first case expects 0 + 1 and leaves
  // this at 1, so the second expects 1 + 0.
  std::size_t requests = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleShop shop;
    ASSERT_TRUE(shop.Open(Scenario({console_test::Approved("1")}),
                          {.start_agent = false, .service_settings = c.service}))
        << shop.error();
    pos::StartDialog console;
    // The starting values differ (-1 against -2), so if the position step never runs the equality
    // checks below fail instead of matching by chance.
    int console_x = -1, console_y = -1, sales_x = -2, sales_y = -2;
    guitest::Script script;
    script.WaitFor("console shown", [&] { return FindWindow("StartDialog") != nullptr; })
        .Do("sales", [&] { ClickControl(console, pos::StartDialog::IDC_SALES); });
    if (c.shown) {
      script.WaitFor("summary", [&] { return FindWindow("SalesDialog") != nullptr; })
          .Do("where",
              [&] {
                // Both positions are read in the same step, so they are compared at one moment and
                // not across a later move.
                gtk_window_get_position(GTK_WINDOW(FindWindow("SalesDialog")), &sales_x, &sales_y);
                gtk_window_get_position(GTK_WINDOW(FindWindow("StartDialog")), &console_x,
                                        &console_y);
              })
          .Do("확인", [&] { ClickIn("SalesDialog", 400, 546); });
    } else {
      // Without a sales server there is no summary window; the popup's OK is clicked at its fixed
      // spot inside PopupDialog.
      script.WaitFor("popup", [&] { return FindWindow("PopupDialog") != nullptr; }).Do("OK", [&] {
        ClickIn("PopupDialog", 260, 308);
      });
    }
    // Close is clicked only after both the summary and the popup are gone, so it never lands while
    // one of them is still open over the console.
    script
        .WaitFor("gone",
                 [&] {
                   return FindWindow("SalesDialog") == nullptr &&
                          FindWindow("PopupDialog") == nullptr;
                 })
        .Do("close", [&] { ClickControl(console, pos::StartDialog::IDC_CLOSE); });
    // Allows 30 seconds for the whole script and requires the console's closed ending, not a
    // timeout.
    ASSERT_TRUE(RunConsole(console, script, 30000, pos::StartDialog::kEndClosed));
    const std::vector<Json::Value> records = servers.Records();
    EXPECT_EQ(records.size(), requests + (c.shown ? 1 : 0));
    if (c.shown) {
      ASSERT_FALSE(records.empty());
      // The body must carry the console shop's vanPosTid, which shows the query was built from
      // that shop's settings.
      EXPECT_EQ(records.back()["path"].asString(), "/pos/v1/getApprovalSummaryInfo");
      EXPECT_NE(records.back()["body"].asString().find("\"vanPosTid\" : \"1000000001\""),
                std::string::npos);
      // Equal positions mean the summary was placed exactly over the console.
      EXPECT_EQ(sales_x, console_x);
      EXPECT_EQ(sales_y, console_y);
    }
    requests = records.size();
    const std::string log = shop.ConsoleLog();
    // Both log lines are expected in both cases: the button press is logged, and so is the summary
    // dialog, even when it only ends in the popup.
    EXPECT_NE(log.find(K("[VELKA POS] 매출확인 BUTTON 입력")), std::string::npos);
    EXPECT_NE(log.find(K("[VELKA POS] 매출 현황 Dialog")), std::string::npos);
  }
}

}  // namespace
