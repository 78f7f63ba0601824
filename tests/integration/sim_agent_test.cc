// The simulated agent driven by a real TLS client that verifies it against the generated root
// and frames each message exactly as the bridge does: status, a scripted payment, the other
// commands, the journal, resumption, its version records and its lifetime.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/codepage.h"
#include "platform/ini_file.h"
#include "platform/version_record.h"
#include "sim/common/net.h"
#include "sim/common/records.h"
#include "sim/common/test_certs.h"
#include "sim/testing/sim_testing.h"

namespace {

// The agent under its build name: product tests running at the same time stop every process
// named Velka.exe.
const std::string kAgent = sim::testing::AgentBuildPath();

using sim::testing::AgentProcess;
using sim::testing::AgentRequestBytes;
using sim::testing::ReplyBody;
using sim::testing::TempDir;
using sim::testing::TlsClient;

std::string RootCa() { return sim::testing::CertFolder() + "/" + sim::kRootCaCert; }

// The bridge's indented layout: three blanks, members in name order.
std::string Message(const Json::Value& fields) {
  // Three blanks of indentation, UTF-8 text written as is rather than escaped, and a trailing
  // newline. The journal's json_text must equal this output byte for byte.
  Json::StreamWriterBuilder b;
  b["indentation"] = "   ";
  b["emitUTF8"] = true;
  return Json::writeString(b, fields) + "\n";
}

// Builds a flat object of string members. A repeated key overwrites the earlier value.
Json::Value Fields(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  Json::Value v(Json::objectValue);
  for (const auto& [k, val] : pairs) v[k] = val;
  return v;
}

// A failed parse records a non-fatal failure with the whole reply and still returns, so the test
// goes on to its field checks.
Json::Value ParseBody(const std::string& reply) {
  Json::Value v;
  std::string body = ReplyBody(reply);
  EXPECT_TRUE(sim::ParseJson(body, &v, nullptr)) << "reply: " << reply;
  return v;
}

// Each test gets its own folder and a client that verifies against the generated root. The agent
// runs only once StartAgent is called.
class AgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    ASSERT_FALSE(sim::testing::CertFolder().empty()) << "the certificate tool failed";
    ASSERT_TRUE(client_.ok());
  }
  // An ASSERT inside this void helper returns only from the helper, so the calling test keeps
  // running after a failed start.
  void StartAgent(const Json::Value& scenario, std::vector<std::string> extra = {}) {
    ASSERT_TRUE(agent_.Start(dir_.path(), scenario, extra, kAgent))
        << "agent did not start: " << agent_.error();
  }
  // Frames the fields the way the bridge lays them out and waits up to 10000 ms by default.
  sim::testing::Exchange Send(const Json::Value& fields, int timeout_ms = 10000) {
    return client_.Send(agent_.port(), "127.0.0.1", AgentRequestBytes(Message(fields)), timeout_ms);
  }

  // dir_ is declared first, so it is built before agent_ and destroyed after it; agent_ runs
  // inside that folder.
  TempDir dir_;
  AgentProcess agent_;
  TlsClient client_{RootCa()};
};

// The journal entry must keep the command, the parsed fields, the exact JSON text and the raw
// framed bytes. The raw bytes are base64-encoded and are decoded here for the comparison.
TEST_F(AgentTest, StatusIsAnsweredAndJournalledByteForByte) {
  StartAgent(Json::Value());
  Json::Value status = Fields(
      {{"Cmd", "Status"}, {"VelkaMode", "1.0.0.1"}, {"VelkaTRID", "20240131093015123_04560078"}});
  std::string request = AgentRequestBytes(Message(status));
  auto ex = client_.Send(agent_.port(), "127.0.0.1", request);
  ASSERT_TRUE(ex.connected) << ex.error;
  EXPECT_TRUE(ex.closed);
  EXPECT_NE(ex.reply.find("\r\nConnection: close\r\n"), std::string::npos) << ex.reply;
  Json::Value body = ParseBody(ex.reply);
  EXPECT_EQ(body["Status"].asString(), "Ready");
  EXPECT_EQ(body["VelkaTRID"].asString(), "20240131093015123_04560078");

  auto messages = agent_.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["cmd"].asString(), "Status");
  EXPECT_EQ(messages[0]["json"], status);
  EXPECT_EQ(messages[0]["json_text"].asString(), Message(status));
  EXPECT_EQ(sim::Base64Decode(messages[0]["raw_b64"].asString()), request);
  EXPECT_EQ(messages[0]["reply"].asString(), "answer");
}

// "status" may be a single value or an array. The array is stepped through and its last value then
// repeats, which the update-then-ready case shows with Update, Ready, Ready.
TEST_F(AgentTest, StatusScriptFollowsTheScenario) {
  struct Case {
    const char* name;
    Json::Value status;
    const char* trid_mode;
    std::vector<std::string> expected_status;
    std::string expected_trid;  // "=" for an echo, "" for none
  };
  Json::Value update_then_ready(Json::arrayValue);
  update_then_ready.append("Update");
  update_then_ready.append("Ready");
  std::vector<Case> cases = {
      {"echo", "Ready", "echo", {"Ready", "Ready"}, "="},
      {"update then ready", update_then_ready, "echo", {"Update", "Ready", "Ready"}, "="},
      {"busy", "Busy", "echo", {"Busy"}, "="},
      {"foreign TRID", "Ready", "foreign", {"Ready"}, "19990101000000000_99999999"},
      {"no TRID", "Ready", "none", {"Ready"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    AgentProcess agent;
    Json::Value scenario(Json::objectValue);
    scenario["status"] = c.status;
    scenario["trid"] = c.trid_mode;
    ASSERT_TRUE(agent.Start(dir.path(), scenario, {}, kAgent)) << agent.error();
    for (size_t i = 0; i < c.expected_status.size(); ++i) {
      // The TRID ends in the loop index, for example "20240101000000000_00000002" when i is 2, so
      // each echo can be told apart.
      std::string trid = "20240101000000000_0000000" + std::to_string(i);
      auto ex = client_.Send(
          agent.port(), "127.0.0.1",
          AgentRequestBytes(Message(
              Fields({{"Cmd", "Status"}, {"VelkaMode", ""}, {"VelkaTRID", trid.c_str()}}))));
      Json::Value body = ParseBody(ex.reply);
      EXPECT_EQ(body["Status"].asString(), c.expected_status[i]);
      // "=" expects the request's own TRID back, an empty string expects no member at all, and any
      // other text is the exact TRID expected.
      if (c.expected_trid == "=") {
        EXPECT_EQ(body["VelkaTRID"].asString(), trid);
      } else if (c.expected_trid.empty()) {
        EXPECT_FALSE(body.isMember("VelkaTRID"));
      } else {
        EXPECT_EQ(body["VelkaTRID"].asString(), c.expected_trid);
      }
    }
  }
}

// The first VelkaRun gets the first scripted event, and each reconnect gets the next one, then the
// result marked "End". In the result, "${req:TotalAmount}" takes the request's TotalAmount, here
// "1004", and "TR${trid}" becomes "TR" followed by the TRID.
TEST_F(AgentTest, PaymentAnswersEachReconnectWithTheNextScriptedEvent) {
  Json::Value scenario(Json::objectValue);
  Json::Value run(Json::objectValue);
  run["events"].append(Fields({{"ResEvent", "CardDetect"}}));
  run["events"].append(Fields({{"ResEvent", "Select"}, {"ResEventData", "1"}}));
  Json::Value result(Json::objectValue);
  result["ResCd"] = "0";
  result["ResMsg"] = "정상승인";
  result["ApprovalNo"] = "87654321";
  result["ApprovalDatetime"] = "20240131093015";
  result["ApprovalAmount"] = "${req:TotalAmount}";
  result["TradeRequestNo"] = "TR${trid}";
  // The nested list mixes a number and an array, so values that are not strings must come back
  // with their type, and Amt reads back as the integer 100.
  result["List"][0]["Name"] = "A";
  result["List"][0]["Amt"] = 100;
  result["List"][1]["Name"] = "B";
  result["List"][1]["Sub"].append("x");
  result["List"][1]["Sub"].append("y");
  run["result"] = result;
  scenario["runs"].append(run);
  StartAgent(scenario);

  const char* trid = "20240131093015123_04560001";
  Json::Value velka_run = Fields({{"Cmd", "VelkaRun"},
                                  {"VelkaTRID", trid},
                                  {"VelkaMode", "1.0.0.1"},
                                  {"AsyncRunYN", "Y"},
                                  {"ReqWinHandle", "1F40000000001"},
                                  {"PosProgName", "VelkaPos"},
                                  {"PosProgVer", "1.0.0.1"},
                                  {"TotalAmount", "1004"},
                                  {"TradeMethod", "APPROVAL"}});
  Json::Value reconnect = Fields({{"Cmd", "VelkaReConnect"}, {"VelkaTRID", trid}});

  // The first event sets no ResEventData, so that member reads as an empty string.
  Json::Value first = ParseBody(Send(velka_run).reply);
  EXPECT_EQ(first["ResEvent"].asString(), "CardDetect");
  EXPECT_EQ(first["ResEventData"].asString(), "");
  Json::Value second = ParseBody(Send(reconnect).reply);
  EXPECT_EQ(second["ResEvent"].asString(), "Select");
  EXPECT_EQ(second["ResEventData"].asString(), "1");
  Json::Value end = ParseBody(Send(reconnect).reply);
  EXPECT_EQ(end["ResEvent"].asString(), "End");
  EXPECT_EQ(end["ResCd"].asString(), "0");
  EXPECT_EQ(end["ResMsg"].asString(), "정상승인");
  EXPECT_EQ(end["ApprovalNo"].asString(), "87654321");
  EXPECT_EQ(end["ApprovalAmount"].asString(), "1004");
  EXPECT_EQ(end["TradeRequestNo"].asString(), std::string("TR") + trid);
  EXPECT_EQ(end["List"][1]["Sub"][1].asString(), "y");
  EXPECT_EQ(end["List"][0]["Amt"].asInt(), 100);
  // A reconnect after the end gets the end again rather than nothing.
  EXPECT_EQ(ParseBody(Send(reconnect).reply)["ResEvent"].asString(), "End");

  // Four entries: the run and three reconnects. Each reconnect is journalled with the TRID it
  // named.
  auto messages = agent_.Messages();
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[0]["json"]["ReqWinHandle"].asString(), "1F40000000001");
  EXPECT_EQ(messages[1]["cmd"].asString(), "VelkaReConnect");
  EXPECT_EQ(messages[1]["trid"].asString(), trid);
}

// Each VelkaRun takes the next scripted run; once the list is used up, the last run repeats. A
// reconnect naming an unknown TRID gets no event and ResCd "9999".
TEST_F(AgentTest, EachVelkaRunTakesTheNextRunAndUnknownReconnectsAreRefused) {
  Json::Value scenario(Json::objectValue);
  for (const char* code : {"0", "1234"}) {
    Json::Value run(Json::objectValue);
    run["result"]["ResCd"] = code;
    scenario["runs"].append(run);
  }
  StartAgent(scenario);
  auto run_with = [&](const char* trid) {
    return ParseBody(Send(Fields({{"Cmd", "VelkaRun"}, {"VelkaTRID", trid}})).reply);
  };
  // Runs without events go straight to "End".
  EXPECT_EQ(run_with("T1")["ResCd"].asString(), "0");
  EXPECT_EQ(run_with("T2")["ResCd"].asString(), "1234");
  EXPECT_EQ(run_with("T3")["ResCd"].asString(), "1234");  // the last run repeats
  Json::Value unknown =
      ParseBody(Send(Fields({{"Cmd", "VelkaReConnect"}, {"VelkaTRID", "nobody"}})).reply);
  EXPECT_EQ(unknown["ResEvent"].asString(), "");
  EXPECT_EQ(unknown["ResCd"].asString(), "9999");
}

// A null scenario uses the built-in one: CardDetect, then an End with a Korean merchant name, a
// two-item list and a 14-character approval time.
TEST_F(AgentTest, BuiltInScenarioPaysWithKoreanTextAndLists) {
  StartAgent(Json::Value());
  Json::Value run = Fields({{"Cmd", "VelkaRun"}, {"VelkaTRID", "T9"}, {"TradeMethod", "APPROVAL"}});
  EXPECT_EQ(ParseBody(Send(run).reply)["ResEvent"].asString(), "CardDetect");
  Json::Value end = ParseBody(Send(Fields({{"Cmd", "VelkaReConnect"}, {"VelkaTRID", "T9"}})).reply);
  EXPECT_EQ(end["ResEvent"].asString(), "End");
  EXPECT_EQ(end["ResCd"].asString(), "0");
  EXPECT_EQ(end["TradeMethod"].asString(), "APPROVAL");
  EXPECT_EQ(end["MerchantName"].asString(), "벨카 테스트 상점");
  EXPECT_EQ(end["List"].size(), 2u);
  EXPECT_EQ(end["List"][1]["Sub"].size(), 2u);
  EXPECT_EQ(end["ApprovalDatetime"].asString().size(), 14u);
}

// SendBarcode expects no answer: the agent closes without sending anything, and the Korean text is
// kept in the journal as UTF-8.
TEST_F(AgentTest, KoreanRequestTextReachesTheJournalAsUtf8) {
  StartAgent(Json::Value());
  Json::Value barcode = Fields({{"Cmd", "SendBarcode"}, {"Barcode", "가나다 123"}});
  // A short timeout, since no reply will come.
  auto ex = Send(barcode, 3000);
  ASSERT_TRUE(ex.connected) << ex.error;
  EXPECT_EQ(ex.reply, "");  // a send-only message gets nothing back
  EXPECT_TRUE(ex.closed);
  auto messages = agent_.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["json"]["Barcode"].asString(), "가나다 123");
  EXPECT_EQ(messages[0]["reply"].asString(), "send_only");
}

// Only a ResCd of exactly "0" writes the shop settings file; "0000" is echoed back but writes
// nothing.
TEST_F(AgentTest, RegisterQueryWritesShopInfoOnlyWhenItSucceeds) {
  for (const char* code : {"0", "0000"}) {
    SCOPED_TRACE(code);
    TempDir dir;
    AgentProcess agent;
    Json::Value scenario(Json::objectValue);
    scenario["answers"]["VelkaRegisterQuery"]["ResCd"] = code;
    scenario["answers"]["VelkaRegisterQuery"]["ResMsg"] = "등록";
    scenario["shopinfo"]["registernumber"] = "2208112345";
    scenario["shopinfo"]["merchantName"] = "한글 상점";
    ASSERT_TRUE(agent.Start(dir.path(), scenario, {}, kAgent)) << agent.error();
    auto ex = client_.Send(
        agent.port(), "127.0.0.1",
        AgentRequestBytes(Message(Fields({{"Cmd", "VelkaRegisterQuery"}, {"VelkaTRID", "R1"}}))));
    Json::Value body = ParseBody(ex.reply);
    EXPECT_EQ(body["ResCd"].asString(), code);
    EXPECT_EQ(body["VelkaTRID"].asString(), "R1");
    // The settings file goes to the folder the agent was started in.
    std::string ini = dir.File("VELKA_SHOPINFO.ini");
    if (std::string(code) == "0") {
      ASSERT_TRUE(std::filesystem::exists(ini));
      std::string text;
      ASSERT_TRUE(sim::ReadFile(ini, &text));
      // The file uses CRLF line ends.
      EXPECT_NE(text.find("\r\n"), std::string::npos);
      EXPECT_EQ(platform::IniRead(ini, "COMMON", "registernumber", ""), "2208112345");
      // Settings files hold CP949.
      EXPECT_EQ(platform::IniRead(ini, "COMMON", "merchantName", ""),
                platform::Utf8ToCp949("한글 상점"));
    } else {
      EXPECT_FALSE(std::filesystem::exists(ini));
    }
  }
}

// A scenario answer overrides the default for its command. DailyRun and DongleUpdateRun fall back
// to "0", and an unknown command gets "9999".
TEST_F(AgentTest, OtherCommandsGetTheirAnswers) {
  Json::Value scenario(Json::objectValue);
  scenario["answers"]["VelkaNetworkCancel"]["ResCd"] = "0";
  scenario["answers"]["VelkaNetworkCancel"]["ResMsg"] = "취소됨";
  StartAgent(scenario);
  struct Case {
    const char* cmd;
    const char* res_cd;
  };
  for (const Case& c : {Case{"VelkaNetworkCancel", "0"}, Case{"DailyRun", "0"},
                        Case{"DongleUpdateRun", "0"}, Case{"NoSuchCommand", "9999"}}) {
    SCOPED_TRACE(c.cmd);
    Json::Value body = ParseBody(Send(Fields({{"Cmd", c.cmd}, {"VelkaTRID", "X"}})).reply);
    EXPECT_EQ(body["ResCd"].asString(), c.res_cd);
  }
}

// The same client resumes its earlier session on the second connection, and the journal marks that
// message as resumed.
TEST_F(AgentTest, ResumesTlsSessions) {
  StartAgent(Json::Value());
  Json::Value status = Fields({{"Cmd", "Status"}, {"VelkaTRID", "A"}});
  auto first = Send(status);
  ASSERT_TRUE(first.connected) << first.error;
  EXPECT_FALSE(first.resumed);
  auto second = Send(status);
  ASSERT_TRUE(second.connected) << second.error;
  EXPECT_TRUE(second.resumed);
  auto messages = agent_.Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(messages[1]["resumed"].asBool());
}

// With --untrusted, the agent presents a certificate from the other root, and the verifying
// client's error must mention "certificate".
TEST_F(AgentTest, CertificateOfAnotherRootIsRefusedByAVerifyingClient) {
  StartAgent(Json::Value(), {"--untrusted"});
  auto ex = Send(Fields({{"Cmd", "Status"}, {"VelkaTRID", "A"}}));
  EXPECT_FALSE(ex.connected);
  EXPECT_NE(ex.error.find("certificate"), std::string::npos) << ex.error;
  // A client that trusts the other root gets through: the agent itself is fine.
  TlsClient other(sim::testing::CertFolder() + "/" + sim::kUntrustedRootCert);
  auto ok = other.Send(agent_.port(), "127.0.0.1",
                       AgentRequestBytes(Message(Fields({{"Cmd", "Status"}, {"VelkaTRID", "B"}}))));
  EXPECT_TRUE(ok.connected) << ok.error;
  // Only the message from the trusting client is journalled; the refused handshake adds nothing.
  EXPECT_TRUE(agent_.Messages().size() == 1u);
}

// The payment's single event is delayed 1500 ms. The VelkaRun is sent on its own thread with its
// own client while the fixture's client sends a barcode during that delay.
TEST_F(AgentTest, ServesConcurrentMessagesWhileAPaymentEventIsPending) {
  Json::Value scenario(Json::objectValue);
  Json::Value run(Json::objectValue);
  Json::Value slow = Fields({{"ResEvent", "CardDetect"}});
  slow["delay_ms"] = 1500;
  run["events"].append(slow);
  scenario["runs"].append(run);
  StartAgent(scenario);
  // Written only by the payment thread and read only after join.
  sim::testing::Exchange pending;
  std::thread payment([&] {
    TlsClient own(RootCa());
    pending =
        own.Send(agent_.port(), "127.0.0.1",
                 AgentRequestBytes(Message(Fields({{"Cmd", "VelkaRun"}, {"VelkaTRID", "P"}}))));
  });
  // Waits for the VelkaRun to be journalled so that the barcode is known to arrive while the event
  // is still pending.
  ASSERT_TRUE(sim::testing::WaitUntil([&] { return agent_.Messages().size() == 1; }, 10000));
  auto barcode = Send(Fields({{"Cmd", "SendBarcode"}, {"Barcode", "123"}}), 3000);
  EXPECT_TRUE(barcode.connected);
  payment.join();
  EXPECT_EQ(ParseBody(pending.reply)["ResEvent"].asString(), "CardDetect");
  auto messages = agent_.Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1]["cmd"].asString(), "SendBarcode");
}

// The scenario file is rewritten atomically, and the very next Status already uses the new status.
TEST_F(AgentTest, ScenarioFileChangesTakeEffectWithoutARestart) {
  Json::Value scenario(Json::objectValue);
  scenario["status"] = "Update";
  StartAgent(scenario);
  Json::Value status = Fields({{"Cmd", "Status"}, {"VelkaTRID", "A"}});
  EXPECT_EQ(ParseBody(Send(status).reply)["Status"].asString(), "Update");
  std::string path = dir_.File("velka_scenario.json");
  ASSERT_TRUE(sim::WriteFileAtomically(path, "{\"status\": \"Ready\"}"));
  EXPECT_EQ(ParseBody(Send(status).reply)["Status"].asString(), "Ready");
}

// Each malformed request gets ResCd "9998", and its journal error must contain the case's part. An
// empty part matches any error, because find("") returns 0.
TEST_F(AgentTest, MalformedRequestsAreJournalledAndTheAgentKeepsServing) {
  StartAgent(Json::Value());
  struct Case {
    const char* name;
    std::string bytes;
    const char* error_part;
  };
  std::vector<Case> cases = {
      {"no framing", "GET / HTTP/1.0\r\nHost: x\r\n\r\n", "framing"},
      {"not JSON", AgentRequestBytes("{ this is not json"), ""},
      {"not an object", AgentRequestBytes("[1,2]"), "object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto ex = client_.Send(agent_.port(), "127.0.0.1", c.bytes);
    ASSERT_TRUE(ex.connected) << ex.error;
    EXPECT_EQ(ParseBody(ex.reply)["ResCd"].asString(), "9998");
  }
  // Plain text on the TLS port, and a connection that leaves at once.
  EXPECT_TRUE(sim::testing::PlainSend(agent_.port(), "hello\r\n\r\n", 2000).size() < 100);
  { sim::UniqueFd fd = sim::ConnectLoopback(agent_.port(), 2000, nullptr); }

  auto messages = agent_.Messages();
  ASSERT_EQ(messages.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(messages[i]["reply"].asString(), "bad_request");
    EXPECT_NE(messages[i]["error"].asString().find(cases[i].error_part), std::string::npos);
  }
  EXPECT_EQ(
      ParseBody(Send(Fields({{"Cmd", "Status"}, {"VelkaTRID", "A"}})).reply)["Status"].asString(),
      "Ready");
}

// Both builds carry the file name Velka.exe and differ only in their version records.
TEST_F(AgentTest, CarriesItsVersionRecord) {
  std::string v1, v2;
  ASSERT_TRUE(platform::FileVersionText(sim::testing::AgentPath(), &v1));
  ASSERT_TRUE(platform::FileVersionText(sim::testing::AgentV2Path(), &v2));
  EXPECT_EQ(v1, "2.2.1.0");
  EXPECT_EQ(v2, "2.2.2.0");
  EXPECT_EQ(std::filesystem::path(sim::testing::AgentPath()).filename(), "Velka.exe");
  EXPECT_EQ(std::filesystem::path(sim::testing::AgentV2Path()).filename(), "Velka.exe");
}

TEST_F(AgentTest, StartedWithThePortAloneUsesItsFolderAndTheEnvironment) {
  // The way the bridge starts it: "Velka.exe <port>" in the base folder, nothing else.
  ASSERT_TRUE(sim::WriteFileAtomically(dir_.File("velka_scenario.json"), "{\"status\":\"Busy\"}"));
  // Up to five ports are tried, because a port from PickFreePort can be taken before the agent
  // binds it; the agent then exits and running() turns false.
  sim::testing::ChildProcess process;
  for (int attempt = 0; attempt < 5; ++attempt) {
    uint16_t port = sim::PickFreePort();
    ASSERT_TRUE(process.Start({kAgent, std::to_string(port)}, dir_.path(),
                              {"VELKA_SIM_CERT_DIR=" + sim::testing::CertFolder()}));
    sim::testing::Exchange ex;
    // The result of WaitUntil is not used; whether the process still runs decides between trying
    // again and checking the reply.
    sim::testing::WaitUntil(
        [&] {
          ex = client_.Send(
              port, "127.0.0.1",
              AgentRequestBytes(Message(Fields({{"Cmd", "Status"}, {"VelkaTRID", "E"}}))));
          return ex.connected || !process.running();
        },
        10000);
    if (!process.running()) continue;  // the port was taken meanwhile; try another
    EXPECT_EQ(ParseBody(ex.reply)["Status"].asString(), "Busy");
    EXPECT_TRUE(std::filesystem::exists(dir_.File("velka_agent_journal.jsonl")));
    // Stopping it must give exit code 0.
    EXPECT_EQ(process.Stop(), 0);
    return;
  }
  FAIL() << "no free port could be used";
}

// A sleeping process stands in for the parent through --parent-pid; once it is stopped, the agent
// must exit with code 0 within 10 s.
TEST_F(AgentTest, EndsWhenItsParentEnds) {
  sim::testing::ChildProcess parent;
  ASSERT_TRUE(parent.Start({"/bin/sleep", "60"}, dir_.path()));
  StartAgent(Json::Value(), {"--parent-pid", std::to_string(parent.pid())});
  ASSERT_TRUE(agent_.process().running());
  parent.Stop();
  EXPECT_EQ(agent_.process().WaitExit(10000), 0);
}

// A program that starts the agent detached forks twice; the middle process, the leader of the
// agent's new session, ends by design, and on a loaded machine only after the agent has started.
TEST_F(AgentTest, StartedDetachedOutlivesTheMiddleProcess) {
  ASSERT_TRUE(sim::WriteFileAtomically(dir_.File("velka_scenario.json"), "{\"status\":\"Busy\"}"));
  const std::string port = std::to_string(sim::PickFreePort());
  const std::string cert_env = "VELKA_SIM_CERT_DIR=" + sim::testing::CertFolder();
  const std::string folder = dir_.path();
  const std::string program = kAgent;
  // argv and envp are fully built before fork, so the children only close, fork, chdir, execve and
  // _exit, with no allocation after fork.
  char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(port.c_str()),
                        nullptr};
  std::vector<char*> envp;  // this program's environment and the certificate folder
  for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
  envp.push_back(const_cast<char*>(cert_env.c_str()));
  envp.push_back(nullptr);
  // One pipe carries the agent's pid up to the test; the other keeps the middle process waiting
  // until the test closes its write end.
  int agent_pid_pipe[2], release_pipe[2];
  ASSERT_EQ(pipe(agent_pid_pipe), 0);
  ASSERT_EQ(pipe(release_pipe), 0);
  const pid_t middle = fork();
  ASSERT_GE(middle, 0);
  if (middle == 0) {
    close(agent_pid_pipe[0]);
    close(release_pipe[1]);
    // The middle process becomes leader of a new session, and the agent forked next belongs to
    // that session.
    setsid();
    const pid_t agent = fork();
    if (agent == 0) {
      close(agent_pid_pipe[1]);
      close(release_pipe[0]);
      // If chdir or execve fails, _exit(127) ends the child without running the test process's
      // exit handlers.
      if (chdir(folder.c_str()) == 0) execve(argv[0], argv, envp.data());
      _exit(127);
    }
    (void)!write(agent_pid_pipe[1], &agent, sizeof agent);
    char c;
    (void)!read(release_pipe[0], &c, 1);  // stays until the agent is up
    _exit(0);
  }
  // Each side closes the pipe ends it does not use. The test keeps release_pipe[1] open, so the
  // middle process stays blocked in its read.
  close(agent_pid_pipe[1]);
  close(release_pipe[0]);
  pid_t agent = 0;
  // The pid must arrive whole, as exactly sizeof(pid_t) bytes.
  ASSERT_EQ(read(agent_pid_pipe[0], &agent, sizeof agent), static_cast<ssize_t>(sizeof agent));
  close(agent_pid_pipe[0]);
  ASSERT_GT(agent, 0);
  auto answers = [&] {
    sim::testing::Exchange ex =
        client_.Send(static_cast<uint16_t>(std::stoi(port)), "127.0.0.1",
                     AgentRequestBytes(Message(Fields({{"Cmd", "Status"}, {"VelkaTRID", "E"}}))));
    return ex.connected && ParseBody(ex.reply)["Status"].asString() == "Busy";
  };
  EXPECT_TRUE(sim::testing::WaitUntil(answers, 10000));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // its watch has begun
  // Closing the only write end gives the middle process end of file, so it exits with code 0.
  close(release_pipe[1]);
  int status = 0;
  // Reaps the middle process; the agent is not the test's child.
  ASSERT_EQ(waitpid(middle, &status, 0), middle);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // several rounds of its watch
  EXPECT_TRUE(answers()) << "the agent ended with the middle process";
  kill(agent, SIGTERM);  // ours, started above; not our child, so it is reaped by its new parent
}

// With a one-second limit, the agent must exit with code 0 well within 15 s.
TEST_F(AgentTest, EndsAfterItsTimeLimit) {
  StartAgent(Json::Value(), {"--time-limit-s", "1"});
  EXPECT_EQ(agent_.process().WaitExit(15000), 0);
}

// "refuse_start" makes the agent exit with code 3 before it writes agent.port, so Start reports
// failure.
TEST_F(AgentTest, RefusesToStartWhenTheScenarioSaysSo) {
  Json::Value scenario(Json::objectValue);
  scenario["refuse_start"] = true;
  EXPECT_FALSE(agent_.Start(dir_.path(), scenario, {}, kAgent));
  EXPECT_EQ(agent_.process().WaitExit(10000), 3);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("agent.port")));
}

}  // namespace
