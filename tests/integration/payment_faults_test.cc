// Payments that go wrong, against the simulated agent misbehaving on purpose: every failure ends
// with its result code, no event is delivered twice or after the end, and the host never hangs.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "platform/ini_file.h"
#include "tests/support/cp949.h"
#include "tests/support/shop.h"

using velka_test::Notification;
using velka_test::Shop;

namespace {

// Two events, then the approved end; `faults` is spliced in.
Json::Value Scenario(const std::string& faults = "[]", const std::string& status = "\"Ready\"") {
  return velka_test::ParseJson(R"({"status": )" + status + R"(, "faults": )" + faults + R"(,
    "runs": [{"events": [{"ResEvent": "CardDetect", "ResEventData": "C"},
                         {"ResEvent": "Select", "ResEventData": "1"},
                         {"ResEvent": "End"}],
              "result": {"ResCd": "0", "ResMsg": "ok", "ApprovalNo": "A1"}}]})");
}

void Request(const Shop& shop) {
  shop.Bind<void (*)()>("NfcInit")();
  shop.Set("SetTotalAmount", "1000");
  shop.Set("SetMethodType", "PAY");
  shop.Set("SetErrEndPopYN", "N");
}

void AsyncRun(const Shop& shop) {
  shop.Bind<void (*)(uint64_t)>("NfcASyncRun")(shop.host_window());
}

int CountEnds(const Shop& shop) {
  return static_cast<int>(std::count_if(shop.notifications().begin(), shop.notifications().end(),
                                        [](const Notification& n) { return n.dwData == 35000; }));
}

// Results of a failed session: the code, the end notification once, the agent stopped or not.
struct Case {
  const char* name;
  std::string faults;
  const char* res_cd;
  bool agent_stopped;
};

class SessionFailure : public ::testing::TestWithParam<Case> {};

TEST_P(SessionFailure, EndsWithItsCode) {
  const Case& c = GetParam();
  Shop shop(Scenario(c.faults));
  Request(shop);
  AsyncRun(shop);
  ASSERT_TRUE(shop.WaitForEnd()) << shop.Log();
  Shop::Pump([] { return false; }, 300);  // nothing more may arrive
  EXPECT_EQ(CountEnds(shop), 1);
  EXPECT_STREQ(shop.Get("GetResCd"), c.res_cd);
  if (c.agent_stopped)
    EXPECT_FALSE(shop.AgentRunning()) << "the agent is stopped after a broken session";
  if (std::string(c.name) == "AllEmpty") {
    EXPECT_EQ(shop.JournalOf("VelkaReConnect").size(), 4u) << "four reconnects, then the end";
    EXPECT_NE(shop.Log().find(velka_test::K("재연결 오류횟수 초과[4]")), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SessionFailure,
    ::testing::Values(
        // Every answer empty: four reconnects, the fifth empty answer ends the session.
        Case{"AllEmpty",
             R"([{"cmd": "VelkaRun", "kind": "empty_reply"},
                 {"cmd": "VelkaReConnect", "kind": "empty_reply"}])",
             "C0006", true},
        Case{"NonJson", R"([{"cmd": "VelkaReConnect", "nth": 1, "kind": "non_json"}])", "C0007",
             true},
        Case{"NoConnectionClose", R"([{"cmd": "VelkaRun", "kind": "no_connection_close"}])",
             "C0007", true},
        // A reply in many small TLS records: the read thread takes three and the body is cut.
        Case{"SplitReply", R"([{"cmd": "VelkaRun", "kind": "split", "bytes": 8}])", "C0007", true},
        // The agent dies in the middle: no answer, and the reconnect finds nobody.
        Case{"AgentDies", R"([{"cmd": "VelkaReConnect", "nth": 1, "kind": "crash"}])", "C0006",
             true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(PaymentFaults, FourEmptyAnswersAreToleratedInAll) {
  // Two empty answers early and two later leave the session alive; the events still arrive.
  Shop shop(Scenario(R"([{"cmd": "VelkaReConnect", "nth": [1, 2, 4, 5], "kind": "empty_reply"}])"));
  Request(shop);
  AsyncRun(shop);
  ASSERT_TRUE(shop.WaitForEnd()) << shop.Log();
  EXPECT_STREQ(shop.Get("GetResCd"), "0");
  const std::string log = shop.Log();
  for (int n = 1; n <= 4; ++n)
    EXPECT_NE(log.find(velka_test::K("==========벨카 재연결 성공 (" + std::to_string(n) +
                                     ") !!===========")),
              std::string::npos)
        << n;
  ASSERT_EQ(shop.notifications().size(), 3u) << "each event exactly once";
  EXPECT_EQ(shop.notifications()[0].dwData, 35001u);
  EXPECT_EQ(shop.notifications()[1].dwData, 35002u);
}

TEST(PaymentFaults, UnknownEventEndsTheSessionWithoutACodeOfItsOwn) {
  Json::Value scenario = Scenario();
  scenario["runs"][0]["events"][1]["ResEvent"] = "FOO";
  Shop shop(scenario);
  Request(shop);
  AsyncRun(shop);
  ASSERT_TRUE(shop.WaitForEnd());
  EXPECT_NE(shop.Log().find("strResEvent == FOO, SelectButton(GO_END)"), std::string::npos);
  EXPECT_STREQ(shop.Get("GetResCd"), "") << "the answer holds no ResCd and the library sets none";
  EXPECT_EQ(shop.notifications().size(), 2u);
}

TEST(PaymentFaults, StatusUpdateFailsWithC0009AndNoPopup) {
  Shop shop(Scenario("[]", "\"Update\""));
  Request(shop);
  shop.Bind<void (*)()>("NfcRun")();
  EXPECT_STREQ(shop.Get("GetResCd"), "C0009");
  EXPECT_NE(shop.Log().find("[VelkaErrMsg][NON][C0009]"), std::string::npos);
  EXPECT_TRUE(shop.JournalOf("VelkaRun").empty());
}

TEST(PaymentFaults, ForeignTridTwiceEndsTheAgent) {
  Json::Value scenario = Scenario();
  scenario["trid"] = "foreign";
  Shop shop(scenario);
  Request(shop);
  shop.Bind<void (*)()>("NfcRun")();
  EXPECT_STREQ(shop.Get("GetResCd"), "C0005");
  EXPECT_EQ(shop.JournalOf("VelkaEnd").size(), 1u);
  EXPECT_EQ(shop.JournalOf("Status").size(), 2u);
  EXPECT_NE(shop.Log().find("KillProcess() PostMessage!! Name[VelkaNFC] nCnt[0]"),
            std::string::npos);
  EXPECT_FALSE(shop.AgentRunning());
}

TEST(PaymentFaults, AsyncFailureBeforeTheSessionSendsOneEndNotification) {
  Json::Value scenario = Scenario();
  scenario["trid"] = "foreign";
  scenario["send_only"] = Json::Value(Json::arrayValue);  // "VelkaEnd" gets an answer: not accepted
  Shop shop(scenario);
  Request(shop);
  AsyncRun(shop);
  ASSERT_TRUE(shop.WaitForEnd());
  EXPECT_EQ(shop.notifications().size(), 1u);
  EXPECT_EQ(shop.notifications()[0].text, "PAY");
  EXPECT_STREQ(shop.Get("GetResCd"), "C0005");
}

TEST(PaymentFaults, FirstStartFailsSecondOnTheOtherPortWorks) {
  // The agent cannot listen on 32411 (taken), so it ends at start; the library switches to 32421.
  int blocker = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(blocker, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(32411);
  ASSERT_EQ(bind(blocker, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  listen(blocker, 1);
  Shop::Options options;
  options.port = 32411;
  Shop shop(Scenario(), options);
  Request(shop);
  shop.Bind<void (*)()>("NfcRun")();
  close(blocker);
  EXPECT_STREQ(shop.Get("GetResCd"), "0") << shop.Log();
  EXPECT_EQ(platform::IniRead(shop.dir() + "/VELKA_ENV.ini", "COMMON", "TLS_PORT", ""), "32421");
  EXPECT_NE(shop.Log().find(velka_test::K("1차 실행 실패. 2차시도...")), std::string::npos);
}

TEST(PaymentFaults, AStalledAgentNeverBlocksAFreshSession) {
  // The first payment's agent never answers; the host starts again and gets a whole new session.
  Shop shop(Scenario(R"([{"cmd": "VelkaRun", "nth": 1, "kind": "stall", "ms": 60000}])"));
  Request(shop);
  AsyncRun(shop);
  Shop::Pump([] { return false; }, 500);
  EXPECT_TRUE(shop.notifications().empty());
  AsyncRun(shop);  // ends the stalled session with the agent first
  ASSERT_TRUE(shop.WaitForEnd()) << shop.Log();
  Shop::Pump([] { return false; }, 300);
  EXPECT_EQ(CountEnds(shop), 1) << "the abandoned session reports nothing";
  EXPECT_EQ(shop.notifications().size(), 3u);
  EXPECT_GE(shop.JournalOf("VelkaEnd").size(), 1u);
  EXPECT_STREQ(shop.Get("GetResCd"), "0");
}

TEST(PaymentFaults, AgentWindowMessagesReachTheHost) {
  Json::Value scenario = Scenario();
  Json::Value copy(Json::arrayValue);
  Json::Value c1;
  c1["dwData"] = 35003;
  c1["text"] = "abc";
  copy.append(c1);
  scenario["runs"][0]["events"][0]["copydata"] = copy;
  Shop shop(scenario);
  Request(shop);
  AsyncRun(shop);
  ASSERT_TRUE(shop.WaitForEnd()) << shop.Log();
  bool relayed = false;
  for (const Notification& n : shop.notifications())
    relayed = relayed || (n.dwData == 35003 && n.text == "abc");
  EXPECT_TRUE(relayed);
}

}  // namespace
