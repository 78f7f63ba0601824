// No PIN data and no application key in any log: a payment whose request carries PIN data, whose
// agent sends PinData and EncPinData events (as answers and as a window message), followed by a
// PIN sent to the agent and by an alarm to the log service. Through the library as a host loads
// it, against the simulated agent and servers, in the production environment and in the test one.
// Every file the shop folder holds afterwards is searched, the scrambled answer lines unscrambled
// first; what the agent, the host window and the log service got is the real value.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "nfc/agent/log_mask.h"
#include "nfc/agent/message_text.h"
#include "sim/testing/sim_testing.h"
#include "tests/support/shop.h"

using velka_test::Shop;

namespace {

// Distinct values, so that no time stamp, identifier or port can stand for one of them by chance.
constexpr char kRequestPin[] = "PIN-REQ-4321";
constexpr char kRequestEncPin[] = "ENC-REQ-9F3C2E1D";
constexpr char kEventPin[] = "PIN-EVT-7391";
constexpr char kEventEncPin[] = "ENC-EVT-K2Q8Z5";
constexpr char kCopyDataPin[] = "PIN-CPD-5517";
constexpr char kSentPin[] = "PIN-SND-0468";
constexpr char kAppKey[] = "QX7K2M9P4R8T1V6W";
constexpr char kWebhookToken[] = "HOOKTOKEN-83QZ";
const char* const kSecrets[] = {kRequestPin,  kRequestEncPin, kEventPin, kEventEncPin,
                                kCopyDataPin, kSentPin,       kAppKey,   kWebhookToken};

std::string Stars(const char* secret) {
  return std::string(std::char_traits<char>::length(secret), '*');
}

Json::Value Scenario() {
  Json::Value run;
  Json::Value e;
  e["ResEvent"] = "CardDetect";
  e["ResEventData"] = "CARD";
  run["events"].append(e);
  e["ResEvent"] = "PinData";
  e["ResEventData"] = kEventPin;
  run["events"].append(e);
  e = Json::Value();
  e["ResEvent"] = "EncPinData";
  e["ResEventData"] = kEventEncPin;
  Json::Value copydata;  // the agent's own window message with PIN data, before this answer
  copydata["dwData"] = 35004;
  copydata["text"] = kCopyDataPin;
  e["copydata"].append(copydata);
  run["events"].append(e);
  e = Json::Value();
  e["ResEvent"] = "End";
  run["events"].append(e);
  run["result"]["ResCd"] = "0";
  run["result"]["ResMsg"] = "ok";
  run["result"]["ApprovalNo"] = "12345678";
  run["result"]["TradeRequestNo"] = "TR-SECRETS-1";
  Json::Value scenario;
  scenario["status"] = "Ready";
  scenario["runs"].append(run);
  return scenario;
}

// Files of the shop folder that are not logs: the test's own script for the agent, the agent's
// record of what reached it (it must hold the real values), and the settings holding the key.
bool IsInputOrAgentRecord(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  return name == "scenario.json" || name == "journal.jsonl" || name == "VELKA_SERVICE.ini";
}

// The answers as the log holds them: the text of every RECV_DATA line, unscrambled where the
// environment scrambles it.
std::vector<std::string> ReceivedAnswers(const std::string& log, bool scrambled) {
  static const std::string kHead = "StartVelkaModel::SetModel RECV_DATA : [";
  std::vector<std::string> out;
  for (std::size_t at = log.find(kHead); at != std::string::npos; at = log.find(kHead, at + 1)) {
    const std::size_t begin = at + kHead.size();
    const std::size_t end = log.find("]\r\n", begin);
    if (end == std::string::npos) break;
    const std::string text = log.substr(begin, end - begin);
    out.push_back(scrambled ? nfc::UnscrambleLogText(text) : text);
  }
  return out;
}

// The one place every log line takes its masking from: the JSON texts it is given in any layout,
// the event data and the key values.
TEST(LogMask, HidesPinDataInEveryLayoutAndKeepsTheRest) {
  const struct {
    const char* in;
    const char* out;
  } kCases[] = {
      // A request as the library writes it: both keys, the neighbours untouched.
      {"{\n   \"EncPinData\" : \"ABCD\",\n   \"PinData\" : \"1234\",\n   \"PinLen\" : \"4\"\n}\n",
       "{\n   \"EncPinData\" : \"****\",\n   \"PinData\" : \"****\",\n   \"PinLen\" : \"4\"\n}\n"},
      // Answers: the event's data, whichever member comes first.
      {R"({"ResEventData":"9876","ResEvent":"PinData"})",
       R"({"ResEventData":"****","ResEvent":"PinData"})"},
      {R"({"ResEvent" : "EncPinData", "ResEventData" : "A1B2C3"})",
       R"({"ResEvent" : "EncPinData", "ResEventData" : "******"})"},
      {R"({"ResEvent":"CardDetect","ResEventData":"9876"})",
       R"({"ResEvent":"CardDetect","ResEventData":"9876"})"},
      // A whole reply, headers first.
      {"HTTP/1.0 200 OK\r\nConnection: close\r\n\r\n{\"PinData\":\"77\"}",
       "HTTP/1.0 200 OK\r\nConnection: close\r\n\r\n{\"PinData\":\"**\"}"},
      // Values that are no string, inside lists, escaped, CP949, cut short.
      {R"({"PinData":1234,"X":1})", R"({"PinData":****,"X":1})"},
      {R"({"PinData":{"a":"1"},"B":"2"})", R"({"PinData":{*******},"B":"2"})"},
      {R"({"List":[{"PinData":"12"},{"Name":"PinData"}]})",
       R"({"List":[{"PinData":"**"},{"Name":"PinData"}]})"},
      {R"({"PinData":"1\"2","A":"b"})", R"({"PinData":"****","A":"b"})"},
      {"{\"PinData\":\"\xB0\xA1\"}", "{\"PinData\":\"**\"}"},
      {R"({"A":"x","PinData":"12345)", R"({"A":"x","PinData":"*****)"},
      {R"({"PinData":)", R"({"PinData":)"},
      {"", ""},
      // A name inside a string value is no member.
      {R"({"Note":"\"PinData\":\"5\"","B":"2"})", R"({"Note":"\"PinData\":\"5\"","B":"2"})"},
  };
  for (const auto& c : kCases) EXPECT_EQ(nfc::MaskPinDataForLog(c.in), c.out) << c.in;

  EXPECT_EQ(
      nfc::MaskJsonMemberForLog(R"({"projectName" : "KEY123", "logType" : "mTRN"})", "projectName"),
      R"({"projectName" : "******", "logType" : "mTRN"})");
  EXPECT_EQ(nfc::LoggedValue("PinData", "4321"), "****");
  EXPECT_EQ(nfc::LoggedValue("EncPinData", "AB"), "**");
  EXPECT_EQ(nfc::LoggedValue("TotalAmount", "4321"), "4321");
  EXPECT_EQ(nfc::LoggedEventData("PinData", "4321"), "****");
  EXPECT_EQ(nfc::LoggedEventData("Select", "4321"), "4321");
  EXPECT_EQ(nfc::LoggedEventData(4, "4321"), "****");
  EXPECT_EQ(nfc::LoggedEventData(5, "4321"), "****");
  EXPECT_EQ(nfc::LoggedEventData(0, "PAY"), "PAY");
  EXPECT_EQ(nfc::LoggedEventData(6, "4321"), "4321");
}

struct Mode {
  const char* env_mode;
  const char* webhook_key;  // the webhook setting the alarm uses in that environment
};

void PrintTo(const Mode& mode, std::ostream* os) { *os << "ENV_MODE " << mode.env_mode; }

class LogSecrets : public ::testing::TestWithParam<Mode> {};

TEST_P(LogSecrets, NoPinDataAndNoApplicationKeyInAnyLogFile) {
  const Mode mode = GetParam();
  const bool production = std::string(mode.env_mode) == "R";
  velka_test::TempDir work, files;
  sim::testing::ServersProcess servers;
  ASSERT_TRUE(servers.Start(work.path(), files.path(), Json::Value())) << servers.error();
  Shop::Options options;
  options.env_mode = mode.env_mode;
  Shop shop(Scenario(), options);
  ASSERT_TRUE(shop.loaded());
  velka_test::WriteFile(shop.dir() + "/VELKA_SERVICE.ini",
                        std::string("[SERVICE]\r\n") + mode.webhook_key +
                            "=https://localhost:" + std::to_string(servers.https_port()) +
                            "/hook/T0?token=" + kWebhookToken + "\r\n" +
                            "LOG_SERVICE=http://localhost:" + std::to_string(servers.http_port()) +
                            "/v2/log\r\nLOG_APP_KEY=" + kAppKey + "\r\n");

  using SetData = void (*)(const char*, const char*);
  shop.Bind<void (*)()>("NfcInit")();
  shop.Set("SetTotalAmount", "12000");
  shop.Set("SetMethodType", "PAY");
  shop.Bind<SetData>("SetVelkaData")("PinData", kRequestPin);
  shop.Bind<SetData>("SetVelkaData")("EncPinData", kRequestEncPin);
  shop.Bind<void (*)(uint64_t)>("NfcASyncRun")(shop.host_window());
  ASSERT_TRUE(shop.WaitForEnd()) << shop.Log();
  shop.Bind<void (*)(const char*, const char*, const char*, const char*)>("NfcSendPinData")(
      "0", "12", kSentPin, "");
  // Nobody picks the result up: the alarm goes to both services after five seconds.
  ASSERT_TRUE(Shop::Pump([&] { return servers.Records().size() >= 2; }, 30000)) << shop.Log();
  EXPECT_STREQ(shop.Get("GetResCd"), "0") << "the payment succeeded";
  EXPECT_STREQ(
      shop.Bind<const char* (*)(const char*, const char*)>("GetVelkaDataEx")("SET", "PinData"),
      kRequestPin);
  EXPECT_STREQ(shop.Get("GetApprovalNo"), "12345678");

  // The agent, the host window and the log service got every value as it is.
  const auto runs = shop.JournalOf("VelkaRun");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0]["json"]["PinData"].asString(), kRequestPin);
  EXPECT_EQ(runs[0]["json"]["EncPinData"].asString(), kRequestEncPin);
  ASSERT_TRUE(Shop::Pump([&] { return !shop.JournalOf("SendPinData").empty(); }, 10000));
  EXPECT_EQ(shop.JournalOf("SendPinData")[0]["json"]["PinData"].asString(), kSentPin);
  std::vector<std::pair<uintptr_t, std::string>> got;
  for (const auto& n : shop.notifications()) got.emplace_back(n.dwData, n.text);
  const std::vector<std::pair<uintptr_t, std::string>> expected = {{35001, "CARD"},
                                                                   {35004, kEventPin},
                                                                   {35004, kCopyDataPin},
                                                                   {35005, kEventEncPin},
                                                                   {35000, "PAY"}};
  EXPECT_EQ(got, expected);
  Json::Value rvx;
  for (const Json::Value& r : servers.Records()) {
    if (r["server"].asString() == "http") rvx = velka_test::ParseJson(r["body"].asString());
  }
  EXPECT_EQ(rvx["projectName"].asString(), kAppKey);

  // The log keeps every line, with the secrets hidden (asterisks of the same length).
  const std::string log = shop.Log();
  for (const std::string& line :
       {"DLLCALL - SetVelkaData(Key[PinData] value[" + Stars(kRequestPin) + "])",
        "DLLCALL - SetVelkaData(Key[EncPinData] value[" + Stars(kRequestEncPin) + "])",
        "\"PinData\" : \"" + Stars(kRequestPin) + "\"",
        "\"EncPinData\" : \"" + Stars(kRequestEncPin) + "\"",
        "ResEvent[PinData] ResEventData[" + Stars(kEventPin) + "]",
        "ResEvent[EncPinData] ResEventData[" + Stars(kEventEncPin) + "]",
        "nEvent[4] EventID[] data[" + Stars(kEventPin) + "]",
        "nEvent[4] EventID[] data[" + Stars(kCopyDataPin) + "]",
        "nEvent[5] EventID[] data[" + Stars(kEventEncPin) + "]",
        "Send CopyData Event [35004][4][" + Stars(kEventPin) + "]",
        "Send CopyData Event [35005][5][" + Stars(kEventEncPin) + "]",
        "DLLCALL - NfcSendPinData(0,12," + Stars(kSentPin) + ",)",
        "\"projectName\" : \"" + Stars(kAppKey) + "\""}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
  // Approval numbers stay as they are: masked in the middle in production only.
  EXPECT_NE(log.find(production ? "GetApprovalNo(12****78)" : "GetApprovalNo(12345678)"),
            std::string::npos);

  // The answers: scrambled in production, and with the PIN events' data hidden before that.
  const std::vector<std::string> answers = ReceivedAnswers(log, production);
  ASSERT_GE(answers.size(), 4u) << "one per event";
  int pin_events = 0;
  for (const std::string& answer : answers) {
    for (const char* secret : kSecrets) {
      EXPECT_EQ(answer.find(secret), std::string::npos) << secret << " in the answer " << answer;
    }
    // Still the agent's answer, with only the PIN event's data hidden.
    const Json::Value parsed = velka_test::ParseJson(answer);
    const std::string event = parsed["ResEvent"].asString();
    if (event == "PinData" || event == "EncPinData") {
      EXPECT_EQ(parsed["ResEventData"].asString(),
                Stars(event == "PinData" ? kEventPin : kEventEncPin));
      ++pin_events;
    }
  }
  EXPECT_EQ(pin_events, 2);
  if (production) {
    EXPECT_EQ(log.find("\"ResEvent\""), std::string::npos) << "production answers are scrambled";
  }

  // Every file of the shop folder but the inputs and the agent's record: no secret in any.
  shop.Unload();
  int searched = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(shop.dir())) {
    if (!entry.is_regular_file() || IsInputOrAgentRecord(entry.path())) continue;
    const std::string content = velka_test::ReadFile(entry.path().string());
    for (const char* secret : kSecrets) {
      EXPECT_EQ(content.find(secret), std::string::npos) << secret << " in " << entry.path();
    }
    ++searched;
  }
  EXPECT_GT(searched, 0);
}

INSTANTIATE_TEST_SUITE_P(Environments, LogSecrets,
                         ::testing::Values(Mode{"R", "WEBHOOK_REAL"}, Mode{"T", "WEBHOOK_TEST"}),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                           return std::string(info.param.env_mode[0] == 'R' ? "Production"
                                                                            : "Test");
                         });

}  // namespace
