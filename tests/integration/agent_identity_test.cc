// The library takes only the agent of its own folder for its agent. Another shop's Velka.exe
// running beside it on the same machine, for the same user and in the same runtime folder, is
// neither asked for its state nor closed nor ended, also when the library stops its own agent
// after a failed run.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/msg/message_layer.h"
#include "sim/testing/sim_testing.h"
#include "tests/support/cp949.h"
#include "tests/support/shop.h"

using velka_test::Shop;

namespace {

Json::Value Scenario() {
  return velka_test::ParseJson(R"({"status": "Ready",
    "runs": [{"events": [{"ResEvent": "CardDetect", "ResEventData": "C"}, {"ResEvent": "End"}],
              "result": {"ResCd": "0", "ResMsg": "ok"}}]})");
}

void Request(const Shop& shop) {
  shop.Bind<void (*)()>("NfcInit")();
  shop.Set("SetTotalAmount", "1000");
  shop.Set("SetMethodType", "PAY");
  shop.Set("SetErrEndPopYN", "N");
}

class AgentIdentity : public ::testing::Test {
 protected:
  // Another shop's agent: a copy of the simulated agent in a folder of its own, its window
  // announced where the shop's agent will announce its own.
  void SetUp() override {
    const std::string program = foreign_dir_ / "Velka.exe";
    std::filesystem::copy_file(VELKA_OUT_DIR "/Velka.exe", program);
    ASSERT_TRUE(foreign_.Start(foreign_dir_.path(), Json::Value(), {}, program))
        << foreign_.error();
    ASSERT_TRUE(
        sim::testing::WaitUntil([] { return platform::FindWindow("VelkaNFC") != 0; }, 15000))
        << "the foreign agent's window";
  }
  void TearDown() override {
    EXPECT_TRUE(foreign_.process().running()) << "another shop's agent was ended";
    EXPECT_TRUE(foreign_.Messages().empty()) << "another shop's agent was asked";
  }

  velka_test::TempDir foreign_dir_;
  sim::testing::AgentProcess foreign_;
};

TEST_F(AgentIdentity, AnAgentOfAnotherFolderIsNotTakenForOurs) {
  {
    Shop shop(Scenario());
    Request(shop);
    shop.Bind<void (*)()>("NfcRun")();
    EXPECT_STREQ(shop.Get("GetResCd"), "0") << shop.Log();
    EXPECT_NE(shop.Log().find(velka_test::K("ExcuteProcess() 성공 !!")), std::string::npos)
        << "the library started its own agent";
    EXPECT_EQ(shop.JournalOf("Status").size(), 1u);
    EXPECT_TRUE(shop.AgentRunning());
  }  // the shop ends its own agent only
  EXPECT_TRUE(foreign_.process().running());
}

TEST_F(AgentIdentity, StoppingOurAgentAfterAFailedRunLeavesTheOtherOne) {
  // Our agent answers with a foreign TRID twice: the run fails with C0005 and the library closes
  // its agent's window, then ends its process. The other agent's window is announced too (older
  // than ours, so it is the one found once ours is gone).
  Json::Value scenario = Scenario();
  scenario["trid"] = "foreign";
  Shop shop(scenario);
  Request(shop);
  shop.Bind<void (*)()>("NfcRun")();
  EXPECT_STREQ(shop.Get("GetResCd"), "C0005");
  const std::string log = shop.Log();
  EXPECT_NE(log.find("KillProcess() PostMessage!! Name[VelkaNFC] nCnt[0]"), std::string::npos)
      << log;
  EXPECT_NE(log.find("KillProcess() Kill Succ !! Name[VelkaNFC]"), std::string::npos)
      << "ours is gone; the other window does not count";
  EXPECT_EQ(log.find("nCnt[9]"), std::string::npos) << "the other window was asked to close";
  EXPECT_FALSE(shop.AgentRunning());
}

}  // namespace
