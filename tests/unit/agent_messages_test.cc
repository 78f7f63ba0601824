// The agent messages: the request text, the flattening of answers, identifiers and log forms.
#include <gtest/gtest.h>
#include <json/reader.h>
#include <unistd.h>

#include <regex>

#include "common/log/simple_log.h"
#include "common/settings/nfc_config.h"
#include "nfc/agent/json_text.h"
#include "nfc/agent/message_text.h"
#include "nfc/agent/start_process_model.h"
#include "nfc/agent/start_velka_model.h"
#include "nfc/exports/field_stores.h"
#include "platform/module_path.h"
#include "tests/support/temp_dir.h"

using nfc::FieldMap;

namespace {

// A text that does not parse fails the expectation, but the test goes on with whatever value was
// read.
Json::Value Parse(const std::string& text) {
  Json::Value v;
  Json::Reader reader;
  EXPECT_TRUE(reader.parse(text, v)) << text;
  return v;
}

// Members come out sorted by name, indented by three spaces and ending with a newline. Because the
// second GetJsonData gives "{}\n", reading the request also clears it.
TEST(RequestText, StatusRequestLayout) {
  nfc::StartProcessModel model(nullptr, nullptr);
  model.SetJsonData("Cmd", "", "Status", 0, 0, 1);
  model.SetJsonData("VelkaTRID", "", "20240131093015123_04560078", 0, 0, 1);
  model.SetJsonData("VelkaMode", "", "1.0.0.1", 0, 0, 1);
  EXPECT_EQ(model.GetJsonData(),
            "{\n"
            "   \"Cmd\" : \"Status\",\n"
            "   \"VelkaMode\" : \"1.0.0.1\",\n"
            "   \"VelkaTRID\" : \"20240131093015123_04560078\"\n"
            "}\n");
  EXPECT_EQ(model.GetJsonData(), "{}\n") << "the request is emptied by writing it";
}

TEST(RequestText, EscapesControlBytesAndKeepsKorean) {
  EXPECT_EQ(nfc::QuoteJson("a\"b\\c\b\f\n\r\t\x01\x1f"),
            "\"a\\\"b\\\\c\\b\\f\\n\\r\\t\\u0001\\u001F\"");
  const std::string korean = "\xB0\xA1\xB3\xAA";  // CP949 bytes stay as they are
  EXPECT_EQ(nfc::QuoteJson(korean), "\"" + korean + "\"");
  EXPECT_EQ(nfc::QuoteJson("/"), "\"/\"");
}

// The expected text shows how SetJsonData reads its arguments. The fourth is the type: 0 text, 1
// number, 2 boolean. The last is the container: 1 a root member, 0 an element of a list, 2 an
// object. A number keeps its leading digits, so "42abc" becomes 42, and the two "L" calls fill the
// same single element.
TEST(RequestText, LaterMembersReplaceAndTypesConvert) {
  nfc::StartProcessModel model(nullptr, nullptr);
  model.SetJsonData("Cmd", "", "VelkaRun", 0, 0, 1);
  model.SetJsonData("Cmd", "", "Other", 0, 0, 1);  // a request key named Cmd wins
  model.SetJsonData("N", "", "42abc", 1, 0, 1);
  model.SetJsonData("B", "", "true", 2, 0, 1);
  model.SetJsonData("L", "A", "x", 0, 0, 0);
  model.SetJsonData("L", "B", "y", 0, 1, 0);
  model.SetJsonData("O", "K", "7", 1, 0, 2);
  EXPECT_EQ(model.GetJsonData(),
            "{\n"
            "   \"B\" : true,\n"
            "   \"Cmd\" : \"Other\",\n"
            "   \"L\" : [\n"
            "      {\n"
            "         \"A\" : \"x\",\n"
            "         \"B\" : \"y\"\n"
            "      }\n"
            "   ],\n"
            "   \"N\" : 42,\n"
            "   \"O\" : {\n"
            "      \"K\" : 7\n"
            "   }\n"
            "}\n");
}

// Numbers are cut to integers toward zero (12.9 gives "12", -0.5 gives "-0") and objects give
// empty text. A list of objects gives name+key+index, and the list's own name holds its count. A
// list inside element 1 of List is keyed List1Sub0 with its count at List1Sub. An empty list or
// null gives "0".
TEST(Flatten, KeyScheme) {
  const FieldMap got = nfc::FlattenAnswer(Parse(R"({
    "ResCd": "0", "Amt": 12.9, "Neg": -0.5, "Ok": true, "Obj": {"a": 1}, "Int": -7,
    "List": [{"Name": "A", "Amt": 100}, {"Name": "B", "Amt": 200, "Sub": ["x", "y"]}],
    "Mixed": ["x", {"A": 1}, null, 3],
    "Empty": [], "Nul": null,
    "Nest": [{"E": [], "N": null, "R": [1.5, 2, true, "s", {"o": 1}]}]
  })"));
  const FieldMap want = {
      {"ResCd", "0"},     {"Amt", "12"},       {"Neg", "-0"},       {"Ok", "true"},
      {"Obj", ""},        {"Int", "-7"},       {"ListName0", "A"},  {"ListAmt0", "100"},
      {"ListName1", "B"}, {"ListAmt1", "200"}, {"List1Sub0", "x"},  {"List1Sub1", "y"},
      {"List1Sub", "2"},  {"List", "2"},       {"MixedA0", "1"},    {"Mixed", "2"},
      {"Empty", "0"},     {"Nul", "0"},        {"Nest0E", "0"},     {"Nest0N", "0"},
      {"Nest0R0", "1.5"}, {"Nest0R1", "2"},    {"Nest0R2", "true"}, {"Nest0R3", "s"},
      {"Nest0R4", ""},    {"Nest0R", "5"},     {"Nest", "1"},
  };
  EXPECT_EQ(got, want);
}

TEST(Flatten, FirstValueWins) {
  // "L" (a list, flattened first in name order) writes LA0; the root member "LA0" comes later.
  const FieldMap got = nfc::FlattenAnswer(Parse(R"({"L": [{"A": "from list"}], "LA0": "root"})"));
  // at() would throw if nothing had written LA0, so this also checks that the list produced the
  // key.
  EXPECT_EQ(got.at("LA0"), "from list");
}

// The TRID is 17 digits, an underscore and more digits. The process id, padded to four digits
// after an underscore, must appear in it.
TEST(MessageText, TridShapeScrambleAndPinMask) {
  const std::string trid = nfc::MakeVelkaTRID();
  EXPECT_TRUE(std::regex_match(trid, std::regex(R"(\d{17}_\d{4,}\d{4})"))) << trid;
  char pid[16];
  snprintf(pid, sizeof pid, "_%04d", static_cast<int>(getpid()));
  EXPECT_NE(trid.find(pid), std::string::npos);

  // An explicit second argument gives a fixed text. With the default, the approval number no
  // longer appears, and unscrambling restores the exact input.
  EXPECT_EQ(nfc::ScrambleLogText("AB", 0x00), "QUI=");
  const std::string answer = "{\"ResCd\":\"0\",\"ApprovalNo\":\"12345678\"}";
  const std::string scrambled = nfc::ScrambleLogText(answer);
  EXPECT_EQ(scrambled.find("12345678"), std::string::npos);
  EXPECT_EQ(nfc::UnscrambleLogText(scrambled), answer);

  // Each character of the PinData value becomes '*', so the length stays; PinLen is left as it is.
  EXPECT_EQ(nfc::MaskPinDataForLog("{\n   \"PinData\" : \"123456\",\n   \"PinLen\" : \"6\"\n}\n"),
            "{\n   \"PinData\" : \"******\",\n   \"PinLen\" : \"6\"\n}\n");
}

// Forms of PIN data that a name-by-name reader misses: a name written with an escape, an event
// named with one, a quote inside a comment before the name, nested members and a text cut short.
TEST(MessageText, PinMaskReadsEveryFormOfTheName) {
  const struct {
    const char* text;
    const char* logged;
  } cases[] = {
      {R"({"Pin\u0044ata" : "4321"})", R"({"Pin\u0044ata" : "****"})"},
      {R"({"ResEvent" : "Pin\u0044ata", "ResEventData" : "4321"})",
       R"({"ResEvent" : "Pin\u0044ata", "ResEventData" : "****"})"},
      {R"({ /* " */ "PinData" : "4321" })", R"({ /* " */ "PinData" : "****" })"},
      {R"({"A" : {"EncPinData" : "ab12"}, "PinData" : "4321"})",
       R"({"A" : {"EncPinData" : "****"}, "PinData" : "****"})"},
      {R"({"ResEventData" : "4321", "ResEvent" : "EncPinData"})",
       R"({"ResEventData" : "****", "ResEvent" : "EncPinData"})"},
      {R"({"PinData" : "43)", R"({"PinData" : "**)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nfc::MaskPinDataForLog(c.text), c.logged) << c.text;
  }
}

// The body starts right after the "Connection: close" text, so it keeps the CR LF pairs before the
// JSON. The header must be present and must not stand at offset 0; an empty reply fails.
TEST(MessageText, ReplyBodyAfterConnectionClose) {
  std::string body;
  EXPECT_TRUE(nfc::CutReplyBody("HTTP/1.0 200 OK\r\nConnection: close\r\n\r\n{\"a\":1}", &body));
  EXPECT_EQ(body, "\r\n\r\n{\"a\":1}");
  EXPECT_FALSE(nfc::CutReplyBody("Connection: close\r\n\r\n{}", &body)) << "at the very start";
  EXPECT_FALSE(nfc::CutReplyBody("HTTP/1.0 200 OK\r\n\r\n{}", &body));
  EXPECT_FALSE(nfc::CutReplyBody("", &body));
}

// The models parse what the agent sends (UTF-8) into the CP949 store, and log it by environment.
class ModelTest : public ::testing::Test {
 protected:
  // Each test logs into its own temporary folder with the prefix M_; TearDown stops the log so the
  // next test can start it again.
  void SetUp() override {
    platform::MakeDirectory(dir_ / "log");
    g_Log.StartLog((dir_ / "log").c_str(), "M_");
  }
  void TearDown() override { g_Log.Stop(); }
  // Rewrites VELKA_ENV.ini and reloads the global settings from dir_, so a mode switch in the
  // middle of a test holds for the calls after it.
  void UseEnvMode(const char* mode) {
    velka_test::WriteFile(dir_ / "VELKA_ENV.ini",
                          std::string("[COMMON]\r\nENV_MODE=") + mode + "\r\n");
    nfc::TheConfig().set_base_folder(dir_.path());
    nfc::TheConfig().LoadSettings(false);
  }
  std::string LogText() { return velka_test::ReadFile(g_Log.CurrentFilePath()); }
  velka_test::TempDir dir_;
};

// Mode 1 is a session answer. It may begin with the CR LF pairs CutReplyBody leaves and may carry
// a // comment. Each answer replaces the whole store, so ApprovalNo from the first is gone after
// the second. The mode "R" log holds no approval number. Under "T" the received text is logged as
// is. An unparsable answer returns false, leaves the store untouched and logs a parse failure and
// a WARN line.
TEST_F(ModelTest, SessionAnswersAreFlattenedAndScrambledInTheLog) {
  UseEnvMode("R");
  nfc::StartVelkaModel model;
  model.SetMode(1);
  const std::string answer =
      "\r\n\r\n{ // the agent may comment\n \"ResEvent\": \"End\", \"ResMsg\": \"정상\", "
      "\"ApprovalNo\": \"12345678\"}";
  ASSERT_TRUE(model.SetModel(answer));
  EXPECT_STREQ(nfc::SendData().GetData("ResEvent"), "End");
  EXPECT_STREQ(nfc::SendData().GetData("ResMsg"), "\xC1\xA4\xBB\xF3") << "converted to CP949";
  EXPECT_EQ(LogText().find("12345678"), std::string::npos) << "production logs hold no answers";

  UseEnvMode("T");
  model.SetMode(6);
  ASSERT_TRUE(model.SetModel("{\"ResEvent\":\"Select\",\"ResEventData\":\"1\"}"));
  EXPECT_STREQ(nfc::SendData().GetData("ResEvent"), "Select");
  EXPECT_STREQ(nfc::SendData().GetData("ApprovalNo"), "") << "each answer replaces the last";
  EXPECT_NE(LogText().find("StartVelkaModel::SetModel RECV_DATA : [{\"ResEvent\":\"Select\""),
            std::string::npos);

  EXPECT_FALSE(model.SetModel("<html>not json</html>"));
  EXPECT_STREQ(nfc::SendData().GetData("ResEvent"), "Select") << "a bad answer changes nothing";
  EXPECT_NE(LogText().find("PARSING FAIL MGS : ["), std::string::npos);
  EXPECT_NE(LogText().find("[WARN ] StartVelkaModel::SetModel JsonReadData FAIL"),
            std::string::npos);
}

// Mode 0 is a status answer. Status and VelkaTRID are kept in the model and read by index, and the
// shared store is left alone. An index never filled reads as empty, and so does a Status that is
// an object.
TEST_F(ModelTest, StatusAnswerKeepsStatusAndTrid) {
  UseEnvMode("R");
  nfc::StartProcessModel model(nullptr, nullptr);
  model.SetMode(0);
  nfc::SendData().Replace({{"Keep", "me"}});
  ASSERT_TRUE(model.SetModel("{\"Status\":\"Ready\",\"VelkaTRID\":\"T1\"}"));
  EXPECT_EQ(model.GetModelData(nfc::kModelStatus), "Ready");
  EXPECT_EQ(model.GetModelData(nfc::kModelVelkaTrid), "T1");
  EXPECT_EQ(model.GetModelData(5), "");
  EXPECT_STREQ(nfc::SendData().GetData("Keep"), "me") << "a status answer is not flattened";
  ASSERT_TRUE(model.SetModel("{\"Status\":{\"x\":1}}"));
  EXPECT_EQ(model.GetModelData(nfc::kModelStatus), "") << "not a scalar: empty";
}

}  // namespace
