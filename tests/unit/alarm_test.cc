// The result-pickup alarm: the wait with a wrapping tick, and the two message bodies.
#include <gtest/gtest.h>
#include <json/reader.h>

#include "nfc/alarm/alarm_thread.h"
#include "nfc/alarm/send_alarm.h"
#include "nfc/exports/field_stores.h"
#include "tests/support/cp949.h"

namespace {

TEST(AlarmWait, FiveSecondsAcrossTheTickWrap) {
  struct {
    uint32_t armed, now, left;
  } cases[] = {
      {1000, 1000, 5000},               // just armed
      {1000, 3999, 2001},               // getter window still open
      {1000, 6000, 0},                  // due
      {0xFFFFF000u, 0xFFFFFFFFu, 905},  // before the wrap
      {0xFFFFF000u, 0x00000387u, 1},    // after the wrap, one millisecond early
      {0xFFFFF000u, 0x00000388u, 0},    // after the wrap, exactly due
      {0xFFFFF000u, 0x00010000u, 0},    // long overdue
  };
  for (const auto& c : cases)
    EXPECT_EQ(nfc::AlarmWaitLeft(c.armed, c.now), c.left) << c.armed << " " << c.now;
}

Json::Value Parse(const std::string& cp949_text) {
  Json::Value v;
  Json::Reader().parse(platform::Cp949ToUtf8(cp949_text), v);
  return v;
}

nfc::AlarmContext Context() {
  nfc::AlarmContext c;
  c.env_mode = "R";
  c.register_number = "1234567890";
  c.van_pos_tid = "T0001";
  c.merchant_name = "Shop";
  c.merchant_key = "MK1";
  c.ver_nfc_dll = "1.0.0.1";
  c.ver_velka = "1.0.0.5";
  c.ver_update = "2.0.0.0";
  c.ver_log_mgr = "3.0.0.0";
  c.os_name = "Debian";
  c.host_address = "10.1.2.3";
  c.bot_icon = "https://icons.example/bot.png";
  c.app_key = "ABCDEFGH12345678";
  return c;
}

// The trade request number is read from the process-wide send store, not from the context, so it
// is set before the bodies are built; the next test replaces the store again.
TEST(AlarmBodies, WebhookAndLogServiceMessages) {
  nfc::SendData().Replace({{"TradeRequestNo", "TR77"}});
  nfc::CSendAlarm alarm(Context());
  // K gives the CP949 form of the literal, the encoding the bodies take in and give out; the
  // expectations below are in UTF-8 because Parse converts back.
  const std::string text = velka_test::K("Get함수 미호출 - Timeout");
  const Json::Value pinto = Parse(alarm.PintoBody(text));
  EXPECT_EQ(pinto["botName"].asString(), "Shop / MK1");
  EXPECT_EQ(pinto["botIconImage"].asString(), "https://icons.example/bot.png");
  // The message, the trade request line and the shop lines are joined with a mix of "\n" and
  // "\r\n" and leading spaces, all compared byte for byte.
  EXPECT_EQ(pinto["text"].asString(),
            "Get함수 미호출 - Timeout\n 거래요청정보 : TR77\r\n 매장정보 :\n -사업자번호 "
            "1234567890\n -VanPosTid T0001");
  ASSERT_EQ(pinto["attachments"].size(), 1u);
  EXPECT_EQ(pinto["attachments"][0]["title"].asString(), "단말정보");
  EXPECT_EQ(pinto["attachments"][0]["color"].asString(), "blue");
  // The space after each version and the two at the very end are part of the expected text; no
  // host-program line follows because the context leaves pos_prog_name empty.
  EXPECT_EQ(
      pinto["attachments"][0]["text"].asString(),
      "- Debian\n- VelkaNfc.dll (1.0.0.1) \n- Velka.exe (1.0.0.5) \n- VelkaUpdate.exe (2.0.0.0) "
      "\n- VelkaLogMgr.exe (3.0.0.0)  ");

  // A level of 0 comes out as "ERROR", and the third argument is placed in logData unchanged.
  const Json::Value rvx = Parse(alarm.RvxBody(0, text, "[ERROR]" + text + " !!"));
  EXPECT_EQ(rvx["logLevel"].asString(), "ERROR");
  EXPECT_EQ(rvx["logData"].asString(), "[ERROR]Get함수 미호출 - Timeout !!");
  EXPECT_EQ(rvx["envMode"].asString(), "REAL");
  EXPECT_EQ(rvx["projectName"].asString(), "ABCDEFGH12345678");
  EXPECT_EQ(rvx["tradeRequestNo"].asString(), "TR77");
  EXPECT_EQ(rvx["host"].asString(), "10.1.2.3");
  for (const char* key : {"projectVersion", "logVersion", "logSource", "logType", "body",
                          "registerNumber", "vanPosTid", "merchantName"})
    EXPECT_TRUE(rvx.isMember(key)) << key;
  // Six fields checked by value and eight by presence make fourteen, so this count rules out any
  // extra field.
  EXPECT_EQ(rvx.size(), 14u);
}

TEST(AlarmBodies, NoTradeRequestAndAKnownHostProgram) {
  // An empty store gives no trade request number, which drops the trade-request line from the
  // webhook text and leaves tradeRequestNo empty.
  nfc::SendData().Replace({});
  nfc::AlarmContext c = Context();
  // "T" maps to "ALPHA" where "R" mapped to "REAL".
  c.env_mode = "T";
  c.pos_prog_name = "pos.exe";
  c.pos_prog_ver = "4.1.0.0";
  nfc::CSendAlarm alarm(c);
  const Json::Value pinto = Parse(alarm.PintoBody("x"));
  EXPECT_EQ(pinto["text"].asString().find("거래요청정보"), std::string::npos);
  // With a host program set, its name and version follow the log manager line as one more entry
  // with the same two-space tail.
  EXPECT_TRUE(
      pinto["attachments"][0]["text"].asString().ends_with("(3.0.0.0)  \n- pos.exe (4.1.0.0)  "))
      << pinto["attachments"][0]["text"].asString();
  // A level of 7 has no name of its own and comes out as "UNKNOWN".
  const Json::Value rvx = Parse(alarm.RvxBody(7, "x", "[UNKNOWN]x"));
  EXPECT_EQ(rvx["envMode"].asString(), "ALPHA");
  EXPECT_EQ(rvx["logLevel"].asString(), "UNKNOWN");
  EXPECT_EQ(rvx["tradeRequestNo"].asString(), "");
}

}  // namespace
