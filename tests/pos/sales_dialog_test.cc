// The sales summary window under Xvfb against the simulated sales servers: the twelve figures and
// both dates of a real query (and what the server received), the server that ENV_MODE selects,
// every failure's popup closing the window with 0 (and no request without a registration), the
// merchant-page button (seen by a launcher of the test, never a browser), and 확인.
#include "pos/sales/sales_dialog.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "common/log/simple_log.h"
#include "pos/sales/merchant_page.h"
#include "tests/pos/dialogs_fixture.h"
#include "tests/pos/sales_fixture.h"
#include "ui/gtk_env.h"

using dialogs_test::Click;
using dialogs_test::IsShown;
using dialogs_test::PopupText;
using dialogs_test::Text;
using guitest::Script;
using pos::SalesDialog;
using sales_test::RunSales;
using sales_test::SalesShop;

namespace {

// URIs handed to the launcher instead of a browser; cleared in SetUp so each test sees only its
// own launches.
std::vector<std::string> g_launched;

// Records the URI and always reports success, leaving error untouched.
bool RecordLaunch(const std::string& uri, std::string* error) {
  g_launched.push_back(uri);
  return true;
}

class SalesDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    g_launched.clear();
    // The launcher that was set before is kept so TearDown can put it back for later tests.
    previous_ = pos::SetUriLauncher(RecordLaunch);
  }
  void TearDown() override {
    pos::SetUriLauncher(previous_);
    // Releases mouse button 1 through xdo, so a press left by a failed step does not carry into
    // the next test.
    guitest::Xdo({"mouseup", "1"});
  }

  pos::UriLauncher previous_ = nullptr;
};

// The figures of the simulated service's own summary: today's entry, and yesterday's with every
// figure doubled.
const char* const kTodayFigures[6] = {"12", "1,234,567", "1", "34,567", "11", "1,200,000"};
// Each figure is twice today's. For example, 1,234,567 × 2 = 2,469,134 and 34,567 × 2 = 69,134.
const char* const kYesterdayFigures[6] = {"24", "2,469,134", "2", "69,134", "22", "2,400,000"};

// Yesterday's date as the window works it out from the current time, in the same form the request
// carries as startYmd.
std::string Yesterday() { return pos::SalesDatesAt(std::time(nullptr)).yesterday; }

TEST_F(SalesDialogTest, ShowsTheTwelveFiguresAndBothDatesOfTheQuery) {
  SalesShop shop;
  ASSERT_TRUE(shop.Open(Json::Value())) << shop.error();
  SalesDialog d(shop.folder());
  // Slots 0–5 hold today's figures and 6–11 yesterday's, in the order of kTodayFigures.
  std::string figures[12], query_time, yesterday;
  Script s;
  s.WaitFor("shown", [&] { return IsShown(d); })
      .Do("read",
          [&] {
            for (int i = 0; i < 6; ++i) {
              // The six figure controls of each day have consecutive IDs starting from that day's
              // first one.
              figures[i] = Text(d, SalesDialog::IDC_TODAY_FIRST + i);
              figures[6 + i] = Text(d, SalesDialog::IDC_YESTERDAY_FIRST + i);
            }
            query_time = Text(d, SalesDialog::IDC_QUERY_TIME);
            yesterday = Text(d, SalesDialog::IDC_YESTERDAY);
            EXPECT_TRUE(dialogs_test::SaveShot(d, "sales_dialog"));
          })
      .Do("확인", [&] { Click(d, IDCANCEL); });
  // 확인 ends the window with IDCANCEL.
  EXPECT_EQ(RunSales(d, s), IDCANCEL);
  EXPECT_TRUE(s.completed()) << s.stuck_at();
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(figures[i], kTodayFigures[i]) << "today " << i;
    EXPECT_EQ(figures[6 + i], kYesterdayFigures[i]) << "yesterday " << i;
  }
  // The query time is shown as yyyy.mm.dd hh:mm, so only its shape is checked, not the moment.
  EXPECT_TRUE(std::regex_match(query_time, std::regex(R"(\d{4}\.\d\d\.\d\d \d\d:\d\d)")))
      << query_time;
  EXPECT_EQ(yesterday, pos::DateLabel(Yesterday()));
  EXPECT_EQ(shop.SalesRequests().size(), 1u);

  // What the server got: one JSON post with the registration and the two days.
  const std::vector<Json::Value> requests = shop.SalesRequests();
  ASSERT_EQ(requests.size(), 1u);
  const Json::Value& r = requests[0];
  // "test" because Open sets ENV_MODE to "T".
  EXPECT_EQ(r["which"].asString(), "test");
  EXPECT_EQ(r["method"].asString(), "POST");
  EXPECT_EQ(r["headers"]["Content-Type"].asString(), "application/json");
  Json::Value body;
  // The record keeps the body as text, so it is parsed here before its members are checked.
  ASSERT_TRUE(Json::Reader().parse(r["body"].asString(), body));
  EXPECT_EQ(body["registrationNumber"].asString(), "1234567890");
  EXPECT_EQ(body["posTid"].asString(), "P0000001");
  EXPECT_EQ(body["vanPosTid"].asString(), "V0000001");
  EXPECT_EQ(body["startYmd"].asString(), Yesterday());
  EXPECT_EQ(body["endYmd"].asString(), pos::SalesDatesAt(std::time(nullptr)).today);
  const std::string log = shop.Log();
  EXPECT_NE(log.find(ui::Cp949("----------[매출 현황]----------")), std::string::npos);
  EXPECT_NE(log.find("[GETAPPROVAL] Send Data : {"), std::string::npos);
  // The log must name the shop file inside the folder given to the window, which shows the
  // settings were read from there.
  EXPECT_NE(log.find("GetVelkaShopInfo : Config Path[" + shop.folder() + "/VELKA_SHOPINFO.ini]"),
            std::string::npos);
}

// Each mode gets a fresh window after SetEnvMode. "T" and "TEST" pick the test server, "B" picks
// staging, and "R", an empty value and any other value fall to the real server.
TEST_F(SalesDialogTest, EnvModeChoosesTheServer) {
  SalesShop shop;
  ASSERT_TRUE(shop.Open(Json::Value())) << shop.error();
  const struct {
    const char* mode;
    const char* server;
  } cases[] = {{"T", "test"}, {"TEST", "test"}, {"B", "staging"},
               {"R", "real"}, {"", "real"},     {"x", "real"}};
  // Requests from both server processes add up over the cases, so each case expects exactly one
  // more than the last.
  std::size_t seen = 0;
  for (const auto& c : cases) {
    shop.SetEnvMode(c.mode);
    SalesDialog d(shop.folder());
    std::string figure;
    Script s;
    s.WaitFor("shown", [&] { return IsShown(d); }).Do("read and close", [&] {
      figure = Text(d, SalesDialog::IDC_TODAY_FIRST + 1);
      // Ends the window by command instead of a click.
      d.SendCommand(IDCANCEL);
    });
    EXPECT_EQ(RunSales(d, s), IDCANCEL) << c.mode;
    // The same summary comes back whichever server answered, because Open gave both processes the
    // same configuration.
    EXPECT_EQ(figure, "1,234,567") << c.mode;
    const std::vector<Json::Value> requests = shop.SalesRequests();
    ASSERT_EQ(requests.size(), seen + 1) << c.mode;
    EXPECT_EQ(requests.back()["which"].asString(), c.server) << "ENV_MODE [" << c.mode << "]";
    seen = requests.size();
  }
}

TEST_F(SalesDialogTest, EveryFailureShowsItsPopupAndClosesTheWindow) {
  const std::string network =
      ui::Cp949("네트워크 오류가 발생 하였습니다. 잠시후 다시 시도하거나 대리점에 문의하세요.");
  // An answer with only a message and a result code: no result at all.
  auto answer = [](const char* message, const char* code) {
    Json::Value c;
    c["sales_summary"]["message"] = message;
    c["sales_summary"]["resultCode"] = code;
    return c;
  };
  // A successful answer with `days` entries. Every figure is 5 except cancelAmount, which takes
  // `figure`, so a string such as "12x" puts one bad value in an otherwise good answer. The third
  // entry has a fixed date.
  auto summary = [](int days, const Json::Value& figure) {
    Json::Value c;
    Json::Value& a = c["sales_summary"];
    a["message"] = "OK";
    a["resultCode"] = "0";
    a["result"]["queryDateTime"] = "${now}";
    const char* ymd[3] = {"${endYmd}", "${startYmd}", "20000101"};
    for (int i = 0; i < days; ++i) {
      Json::Value d;
      d["basisYmd"] = ymd[i];
      for (const char* f : pos::kSalesFigureFields) d[f] = 5;
      d["cancelAmount"] = figure;
      a["result"]["summaryInfo"].append(d);
    }
    return c;
  };
  // The fault lists target only the summary path: one makes it answer status 500 with a text body,
  // the other closes the connection without answering.
  Json::Value fault_status, fault_close, huge, no_list;
  fault_status["faults"][0]["match"] = "getApprovalSummaryInfo";
  fault_status["faults"][0]["kind"] = "status";
  fault_status["faults"][0]["status"] = 500;
  fault_status["faults"][0]["reason"] = "Internal Server Error";
  fault_close["faults"][0]["match"] = "getApprovalSummaryInfo";
  fault_close["faults"][0]["kind"] = "close";
  huge = summary(2, 5);
  // A well-formed two-day summary padded by 300,000 characters, which must still end in the
  // network popup.
  huge["sales_summary"]["padding"] = std::string(300000, 'x');
  // Success code and query time but no summaryInfo list.
  no_list = answer("OK", "0");
  no_list["sales_summary"]["result"]["queryDateTime"] = "${now}";

  // shop_info is written only when not empty. no_server leaves VELKA_SERVICE.ini with only
  // MERCHANT_PAGE. requested is false where the window must fail before asking a server. A
  // rejection's popup is the message, three CR LF pairs and "[S" + resultCode + "]", for example
  // "OK\r\n\r\n\r\n[S9999]".
  const struct Case {
    const char* what;
    Json::Value config;
    std::vector<std::string> shop_info;  // empty: registered
    bool no_server = false;
    std::string popup;
    bool requested = true;
  } cases[] = {
      {"rejected message", answer("FAIL", "0"), {}, false, "FAIL\r\n\r\n\r\n[S0]"},
      {"rejected code", answer("OK", "9999"), {}, false, "OK\r\n\r\n\r\n[S9999]"},
      {"korean message",
       answer("조회 불가", "E12"),
       {},
       false,
       ui::Cp949("조회 불가") + "\r\n\r\n\r\n[SE12]"},
      {"not JSON (500 text)", fault_status, {}, false, network},
      {"closed without answer", fault_close, {}, false, network},
      {"huge body", huge, {}, false, network},
      {"no summaryInfo", no_list, {}, false, network},
      {"figure not a number", summary(2, "12x"), {}, false, network},
      {"one day", summary(1, 5), {}, false, network},
      {"three days", summary(3, 5), {}, false, network},
      {"no sales server set", Json::Value(), {}, true, network, false},
      {"not registered",
       Json::Value(),
       {"[COMMON]", "registernumber=1234567890", "posTid=", "vanPosTid=V1"},
       false,
       ui::Cp949("상점등록 후에 가능합니다."),
       false},
  };
  // One shop and its servers serve every case; each case's changes are undone at the end of the
  // loop.
  SalesShop shop;
  ASSERT_TRUE(shop.Open(Json::Value())) << shop.error();
  std::size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shop.SetConfig(c.config);
    // The not-registered case keeps registernumber and vanPosTid but empties posTid, and must fail
    // without any request.
    if (!c.shop_info.empty()) shop.WriteSetting("VELKA_SHOPINFO.ini", c.shop_info);
    if (c.no_server) shop.WriteSetting("VELKA_SERVICE.ini", {"[SERVICE]", "MERCHANT_PAGE=x"});
    SalesDialog d(shop.folder());
    // The popup belongs to the window and is shown over it on failure; the script waits on the
    // popup, not on the window.
    const PopupDialog& popup = d.message_popup();
    // "unread" makes the empty-figure check fail if the read step never runs.
    std::string text, figure = "unread";
    Script s;
    s.WaitFor("popup", [&] { return IsShown(popup); })
        .Do("read",
            [&] {
              text = PopupText(popup);
              figure = Text(d, SalesDialog::IDC_TODAY_FIRST);
              // Only the first case saves a screenshot of the screen.
              if (&c == &cases[0]) {
                EXPECT_TRUE(dialogs_test::SaveScreen("sales_rejected"));
              }
            })
        .Do("OK", [&] { Click(popup, IDOK); });
    // Every failure, rejection or network error alike, ends the window with kEndFailed once the
    // popup is dismissed.
    EXPECT_EQ(RunSales(d, s), SalesDialog::kEndFailed);
    EXPECT_TRUE(s.completed()) << s.stuck_at();
    EXPECT_EQ(text, c.popup);
    EXPECT_EQ(figure, "") << "nothing shown from a failed query";
    EXPECT_FALSE(d.IsOpen());
    const std::size_t now = shop.SalesRequests().size();
    // A case that never reaches a server must leave the count unchanged.
    EXPECT_EQ(now, seen + (c.requested ? 1 : 0));
    seen = now;
    // Back to a registered shop with its servers for the next case.
    shop.WriteSetting("VELKA_SHOPINFO.ini", {"[COMMON]", "registernumber=1234567890",
                                             "posTid=P0000001", "vanPosTid=V0000001"});
    shop.SetService({});
  }
  const std::string log = shop.Log();
  // A rejection, a one-day answer and a missing test server each leave their own reason in the
  // log.
  EXPECT_NE(log.find("Valid error : [message [FAIL] resultCode [0]]"), std::string::npos);
  EXPECT_NE(log.find("[SalesDialog] answer not usable: summaryInfo of 1 days"), std::string::npos);
  EXPECT_NE(log.find("SALES_SERVER_TEST not set in VELKA_SERVICE.ini"), std::string::npos);
}

TEST_F(SalesDialogTest, MerchantPageOpensOnlyWithItsAddress) {
  SalesShop shop;
  ASSERT_TRUE(shop.Open(Json::Value())) << shop.error();
  for (const bool configured : {true, false}) {
    SCOPED_TRACE(configured ? "configured" : "not configured");
    shop.SetService(configured ? std::vector<std::string>{"MERCHANT_PAGE=https://merchant.example/"
                                                          "shop?id=7"}
                               : std::vector<std::string>{});
    g_launched.clear();
    SalesDialog d(shop.folder());
    Script s;
    s.WaitFor("shown", [&] { return IsShown(d); })
        .Do("page", [&] { Click(d, SalesDialog::IDC_MERCHANT_PAGE); })
        .WaitFor("pressed", [&] { return !configured || !g_launched.empty(); })
        .Do("close", [&] { Click(d, IDCANCEL); });
    EXPECT_EQ(RunSales(d, s), IDCANCEL);
    EXPECT_TRUE(s.completed()) << s.stuck_at();
    if (configured) {
      // The exact address from the settings reaches the launcher once, with nothing added or
      // changed.
      EXPECT_EQ(g_launched, std::vector<std::string>{"https://merchant.example/shop?id=7"});
    } else {
      EXPECT_TRUE(g_launched.empty());
      EXPECT_NE(shop.Log().find("MERCHANT_PAGE not set in VELKA_SERVICE.ini"), std::string::npos);
    }
  }
}

}  // namespace
