// A result nobody picks up raises one alarm to each service, sent to the addresses exactly as they
// are configured; a result picked up in time raises none. Against the simulated agent and servers,
// through the library as a host loads it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "sim/testing/sim_testing.h"
#include "tests/support/shop.h"

namespace {

class AlarmDelivery : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(servers_.Start(work_.path(), files_.path(), Json::Value()));
    Json::Value scenario;
    scenario["runs"][0]["result"]["ResCd"] = "0";
    scenario["runs"][0]["result"]["TradeRequestNo"] = "TR-ALARM-1";
    shop_ = std::make_unique<velka_test::Shop>(scenario);
    velka_test::WriteFile(
        shop_->dir() + "/VELKA_SERVICE.ini",
        "[SERVICE]\r\nWEBHOOK_TEST=https://localhost:" + std::to_string(servers_.https_port()) +
            "/hook/T0%2FB1?token=SECRET%2Bcd%3D\r\nLOG_SERVICE=http://localhost:" +
            std::to_string(servers_.http_port()) +
            "/v2/log?app=a%2Fb%20c%FF\r\nBOT_ICON=https://icon/bot.png\r\n"
            "LOG_APP_KEY=ABCDEFGH12345678\r\n");
    shop_->Bind<void (*)()>("NfcInit")();
    shop_->Set("SetMethodType", "PAY");
    shop_->Bind<void (*)(uint64_t)>("NfcASyncRun")(shop_->host_window());
    ASSERT_TRUE(shop_->WaitForEnd()) << shop_->Log();
  }

  velka_test::TempDir work_, files_;
  sim::testing::ServersProcess servers_;
  std::unique_ptr<velka_test::Shop> shop_;
};

TEST_F(AlarmDelivery, AnUnreadResultRaisesExactlyOneAlarmPerService) {
  ASSERT_TRUE(velka_test::Shop::Pump([&] { return servers_.Records().size() >= 2; }, 20000));
  velka_test::Shop::Pump([] { return false; }, 1000);  // nothing more follows
  const auto records = servers_.Records();
  ASSERT_EQ(records.size(), 2u);
  const Json::Value& hook = records[0];
  EXPECT_EQ(hook["server"].asString(), "https");
  // The addresses go out as configured: escapes kept, the token intact.
  EXPECT_EQ(hook["target"].asString(), "/hook/T0%2FB1?token=SECRET%2Bcd%3D");
  Json::Value pinto, rvx;
  Json::Reader().parse(hook["body"].asString(), pinto);
  EXPECT_NE(pinto["text"].asString().find("Get함수 미호출 - Timeout\n 거래요청정보 : TR-ALARM-1"),
            std::string::npos);
  EXPECT_EQ(pinto["attachments"][0]["title"].asString(), "단말정보");
  const Json::Value& log = records[1];
  EXPECT_EQ(log["server"].asString(), "http");
  EXPECT_EQ(log["target"].asString(), "/v2/log?app=a%2Fb%20c%FF");
  Json::Reader().parse(log["body"].asString(), rvx);
  EXPECT_EQ(rvx["logLevel"].asString(), "ERROR");
  EXPECT_EQ(rvx["logData"].asString(), "[ERROR]Get함수 미호출 - Timeout !!");
  EXPECT_EQ(rvx["envMode"].asString(), "ALPHA");
  EXPECT_EQ(rvx["tradeRequestNo"].asString(), "TR-ALARM-1");
  EXPECT_EQ(shop_->Log().find("SECRET"), std::string::npos)
      << "a webhook address never reaches the log";
}

TEST_F(AlarmDelivery, AGetterInTimeRaisesNone) {
  velka_test::Shop::Pump([] { return false; }, 2000);
  shop_->Get("GetResCd");
  velka_test::Shop::Pump([] { return false; }, 5000);  // past the five seconds from the end
  EXPECT_TRUE(servers_.Records().empty());
}

}  // namespace
