// The amount cap with the running program: VelkaPos.exe pays through the simulated agent, and
// whatever way the clerk changes the amount (keys, "+10,000원", "+1,000원", a fixed amount from
// the settings), the TotalAmount the agent receives stays within the keypad's eight digits
// (100,019,999 was once sent after "+10,000원" at the cap, and approved).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/ini_file.h"
#include "tests/pos/pos_program.h"

namespace {

struct Point {
  int x, y;
};
// The keypad (centres of the keys), the add buttons and 확인.
constexpr Point k0{489, 415}, k1{489, 181}, k2{589, 181}, k3{689, 181}, k4{489, 259}, k5{589, 259},
    k6{689, 259}, k7{489, 337}, k9{689, 337}, k000{689, 415}, kAdd1000{200, 342},
    kAdd10000{340, 342}, kConfirm{539, 494};

TEST(AmountCap, EveryWayOfChangingTheAmountSendsAtMostEightDigits) {
  const std::vector<Point> nines(8, k9);
  auto keys = [](std::vector<Point> first, std::initializer_list<Point> then) {
    first.insert(first.end(), then);
    return first;
  };
  struct Case {
    const char* way;
    std::vector<std::pair<std::string, std::string>> velka_pos;
    std::vector<Point> keys;
    const char* sent;
  } cases[] = {
      {"+10,000원 twice at the cap", {}, keys(nines, {kAdd10000, kAdd10000}), "99999999"},
      {"+10,000원 where it no longer fits, +1,000원 where it does",
       {},
       {k9, k9, k9, k9, k0, k0, k0, k0, kAdd10000, kAdd1000},
       "99991000"},
      {"000 after seven digits", {}, {k1, k2, k3, k4, k5, k6, k7, k000}, "1234567"},
      {"a digit after eight", {}, keys(nines, {k1}), "99999999"},
      // A fixed amount past the cap is never sent as it is: the keypad asks instead.
      {"FIXED_AMOUNT past the cap",
       {{"FIXED_AMOUNT_USE", "Y"}, {"FIXED_AMOUNT", "100019999"}},
       {k5, k000},
       "5000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    posprog::ShopOptions options;
    options.velka_pos = c.velka_pos;
    posprog::PosProgram pos(options);
    ASSERT_TRUE(pos.ok()) << pos.error();
    ASSERT_TRUE(pos.Start()) << pos.error();
    ASSERT_NE(pos.WaitWindow("IconDialog"), 0u) << pos.LogUtf8();
    ASSERT_TRUE(pos.Click("IconDialog", 20, 20));
    ASSERT_NE(pos.WaitWindow("StartDialog"), 0u) << pos.LogUtf8();
    ASSERT_TRUE(pos.Click("StartDialog", 212, 377));  // 일반결제
    ASSERT_NE(pos.WaitWindow("AmountDialog"), 0u) << pos.LogUtf8();
    for (const Point& k : c.keys) ASSERT_TRUE(pos.Click("AmountDialog", k.x, k.y));
    ASSERT_TRUE(pos.Click("AmountDialog", kConfirm.x, kConfirm.y));
    ASSERT_TRUE(posprog::PosProgram::WaitFor(
        [&] { return pos.AgentMessagesOf("VelkaRun").size() == 1; }, 20000))
        << pos.LogUtf8();
    const std::string sent = pos.AgentMessagesOf("VelkaRun")[0]["json"]["TotalAmount"].asString();
    EXPECT_EQ(sent, c.sent);
    EXPECT_LE(sent.size(), 8u);
    // Approved: the console closes by itself.
    ASSERT_TRUE(pos.WaitWindowGone("StartDialog")) << pos.LogUtf8();
    if (!c.velka_pos.empty()) {
      EXPECT_THAT(pos.LogUtf8(), ::testing::HasSubstr("FIXED_AMOUNT [100019999] is no amount"));
      EXPECT_EQ(platform::IniRead(pos.Path("VELKA_ENV.ini"), "VELKA_POS", "FIXED_AMOUNT", ""),
                "5000");
    }
  }
}

}  // namespace
