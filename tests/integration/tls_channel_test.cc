// The TLS channel to the agent over real TLS: verification against the trust folder, the exact
// framing, session resumption, and the end report to the deploy-status service at unload.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "common/log/simple_log.h"
#include "nfc/agent/tls_client.h"
#include "platform/module_path.h"
#include "sim/testing/sim_testing.h"
#include "tests/support/shop.h"

namespace {

// The Status request exactly as the client sends it, pretty-printed JSON with its newlines; the
// framing test splices it between "JSON_DATA=[" and "]JSON_END" to build the request line it
// expects byte for byte.
const char kStatus[] = "{\n   \"Cmd\" : \"Status\",\n   \"VelkaTRID\" : \"T-1\"\n}\n";

// Each test gets a temporary folder with a trust folder that holds only the test root certificate,
// a log started in that folder, a child agent process and a client that verifies against that
// trust folder.
class TlsChannelTest : public ::testing::Test {
 protected:
  // The certificate and log folder must exist before StartLog and set_trust_folder, so that the
  // client's refusals and connect errors land in a file that LogText can read.
  void SetUp() override {
    // The agents here are children of this test (AgentProcess), ended by their process ids.
    certs_ = sim::testing::CertFolder();
    // An empty CertFolder would only show up later as a failed copy; asserting here stops the test
    // at the cause.
    ASSERT_FALSE(certs_.empty());
    std::filesystem::create_directory(dir_ / "trust");
    std::filesystem::copy_file(certs_ + "/VelkaNfc-rootca.crt", dir_ / "trust/VelkaNfc-rootca.crt");
    platform::MakeDirectory(dir_ / "log");
    g_Log.StartLog((dir_ / "log").c_str(), "TLS_");
    client_.set_trust_folder(dir_ / "trust");
  }
  // g_Log is global, so it is stopped here and the next test's StartLog opens a fresh file in that
  // test's own folder.
  void TearDown() override { g_Log.Stop(); }
  // Built from the agent's port, so this is meaningful only after agent_.Start has succeeded.
  std::string Target() const { return "https://127.0.0.1:" + std::to_string(agent_.port()); }
  std::string LogText() { return velka_test::ReadFile(g_Log.CurrentFilePath()); }

  velka_test::TempDir dir_;
  std::string certs_;
  sim::testing::AgentProcess agent_;
  nfc::CTLSClient client_;
};

TEST_F(TlsChannelTest, RequestAnswerWithExactFramingAndResumption) {
  ASSERT_TRUE(agent_.Start(dir_.path(), Json::Value()));
  std::string reply;
  // In these tests, 1 means the exchange completed and 0 means it failed; 5000 is the time limit
  // in milliseconds.
  ASSERT_EQ(client_.SSL_Request(Target(), kStatus, &reply, 5000), 1);
  EXPECT_NE(reply.find("Connection: close"), std::string::npos);
  EXPECT_NE(reply.find("\"VelkaTRID\""), std::string::npos);
  // The first connection has no cached session that it could resume.
  EXPECT_FALSE(client_.last_session_reused());
  ASSERT_EQ(client_.SSL_Request(Target(), kStatus, &reply, 5000), 1);
  EXPECT_TRUE(client_.last_session_reused()) << "a reconnect to the same agent resumes";

  const auto messages = agent_.Messages();
  ASSERT_EQ(messages.size(), 2u);
  // The whole request is compared byte for byte: the JSON travels in the query between the
  // markers, over HTTP/1.0 with Keep-Alive.
  EXPECT_EQ(messages[0]["raw"].asString(),
            std::string("GET /?JSON_DATA=[") + kStatus +
                "]JSON_END HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: Keep-Alive\r\n"
                "Content-Type: application/x-www-form-urlencoded\r\n"
                "ser-Agent: Mozilla/5.0 (Windows NT 6.1; Win64; x64; Trident/7.0; rv:11.0) like "
                "Gecko\r\nAccept-Encoding: gzip, deflate, sdch\r\nAccept-Language: ko-KR\r\n\r\n");
  // The agent's own record confirms the resumption that the client reported.
  EXPECT_TRUE(messages[1]["resumed"].asBool());
}

TEST_F(TlsChannelTest, ACertificateThatDoesNotChainToTheRootIsRefused) {
  ASSERT_TRUE(agent_.Start(dir_.path(), Json::Value(), {"--untrusted"}));
  std::string reply;
  // The refusal happens during the handshake, before anything is sent, so the agent records no
  // message.
  EXPECT_EQ(client_.SSL_Request(Target(), kStatus, &reply, 5000), 0);
  EXPECT_TRUE(agent_.Messages().empty()) << "nothing reaches an agent we do not trust";
  EXPECT_NE(LogText().find("peer certificate refused"), std::string::npos);

  // Without the package's root in the trust folder the real agent is refused too.
  sim::testing::AgentProcess trusted_agent;
  velka_test::TempDir other;
  ASSERT_TRUE(trusted_agent.Start(other.path(), Json::Value()));
  nfc::CTLSClient bare;
  // This folder is never created, so the client has no root to verify the agent's certificate
  // against.
  bare.set_trust_folder(other / "no-trust");
  EXPECT_EQ(bare.SSL_Request("https://127.0.0.1:" + std::to_string(trusted_agent.port()), kStatus,
                             &reply, 5000),
            0);
}

TEST_F(TlsChannelTest, SilentAgentEndsAtTheTimeoutAndClosedPortFails) {
  Json::Value scenario;
  Json::Value fault;
  fault["kind"] = "no_reply";
  // The agent stays silent for 20000 ms, far longer than the client's 1000 ms limit below.
  fault["ms"] = 20000;
  scenario["faults"].append(fault);
  ASSERT_TRUE(agent_.Start(dir_.path(), scenario));
  // Starting from "stale" shows that the call clears the reply rather than leaving old content in
  // it.
  std::string reply = "stale";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client_.SSL_Request(Target(), kStatus, &reply, 1000), 1) << "connected, nothing read";
  EXPECT_EQ(reply, "");
  // Ten seconds is well above the 1000 ms limit and well below the agent's 20000 ms silence, so a
  // client that waited for the agent would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "bounded";
  // Nothing normally listens on loopback port 1, so the connect itself fails and the call returns
  // 0.
  EXPECT_EQ(client_.SSL_Request("https://127.0.0.1:1", kStatus, &reply, 1000), 0);
  EXPECT_NE(LogText().find("[CTLSClient::SSL_Init] connect ERROR [1]"), std::string::npos);
}

TEST(EndReport, UnloadPostsTheSolutionStatus) {
  velka_test::TempDir files;
  velka_test::TempDir work;
  sim::testing::ServersProcess servers;
  ASSERT_TRUE(servers.Start(work.path(), files.path(), Json::Value()));
  Json::Value scenario;
  velka_test::Shop shop(scenario);
  // The library reads the deploy-status address from this file; it points at the simulated
  // servers' HTTPS port.
  velka_test::WriteFile(shop.dir() + "/VELKA_SERVICE.ini",
                        "[SERVICE]\r\nDEPLOY_STATUS_DEV=https://localhost:" +
                            std::to_string(servers.https_port()) + "\r\n");
  // These two values must reappear in the posted body as registrationNumber and posTid.
  velka_test::WriteFile(shop.dir() + "/VELKA_SHOPINFO.ini",
                        "[COMMON]\r\nregisternumber=1234567890\r\nvanPosTid=T0001\r\n");
  // The service's certificate chains to the test root, which the shop trusts.
  shop.Unload();
  bool found = false;
  // Requests to other paths are skipped, so other traffic during unload does not fail the test.
  for (const Json::Value& r : servers.Records()) {
    if (r["path"].asString() != "/qapos/posdeploy/solutionStatusV1") continue;
    found = true;
    EXPECT_EQ(r["method"].asString(), "POST");
    Json::Value body;
    // If parsing fails, body stays null and the field checks below fail.
    Json::Reader().parse(r["body"].asString(), body);
    EXPECT_EQ(body["solutionStatus"].asString(), "END");
    EXPECT_EQ(body["registrationNumber"].asString(), "1234567890");
    EXPECT_EQ(body["posTid"].asString(), "T0001");
  }
  // Without this check, a run with no matching POST would pass with an empty loop.
  EXPECT_TRUE(found);
}

}  // namespace
