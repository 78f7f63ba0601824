// The simulated servers driven by real clients that frame their requests as the product does:
// downloads and the file list from the download and fallback servers, the switchable faults,
// the recorded POSTs (webhook, deploy status, sales summary over HTTPS; log service over plain
// HTTP), and survival of malformed requests.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <filesystem>
#include <thread>

#include "sim/common/net.h"
#include "sim/common/records.h"
#include "sim/common/test_certs.h"
#include "sim/testing/sim_testing.h"

namespace {

using sim::testing::ServersProcess;
using sim::testing::TempDir;
using sim::testing::TlsClient;

// The root CA that TLS clients in these tests trust. The servers' certificates must chain to it
// unless --untrusted is passed.
std::string RootCa() { return sim::testing::CertFolder() + "/" + sim::kRootCaCert; }

// HTTP/1.1 with "Connection:Keep-Alive" written without a space after the colon, and
// Content-Length 0 even on a GET. The download test checks that the server records the header
// value as "Keep-Alive".
std::string FileGet(const std::string& path) {
  return "GET " + path +
         " HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\nHost: localhost\r\n"
         "Content-Length: 0\r\nConnection:Keep-Alive\r\n\r\n";
}

// HTTP/1.0 with no Connection header, used for the file list.
std::string TextGet(const std::string& path) {
  return "GET " + path +
         " HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\nHost: localhost\r\n"
         "Content-Length: 0\r\n\r\n";
}

// Content-Length counts bytes rather than characters, so UTF-8 Hangul in the body counts three
// bytes per syllable. `host` lets the log-service requests name 127.0.0.1.
std::string JsonPost(const std::string& path, const std::string& body,
                     const std::string& host = "localhost") {
  return "POST " + path + " HTTP/1.0\r\nContent-Type: application/json\r\nHost: " + host +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

struct Answer {
  std::string status_line;
  std::string head;
  std::string body;
  bool has_content_length = false;
  size_t content_length = 0;
};

// With no blank line in the reply, `end` is npos, so the whole reply becomes the head and the body
// stays empty. The header must be spelled exactly "Content-Length: " (16 characters). stoul stops
// at the following "\r", so "Content-Length: 70000\r\n" gives 70000.
Answer Split(const std::string& reply) {
  Answer a;
  size_t end = reply.find("\r\n\r\n");
  a.head = reply.substr(0, end);
  a.status_line = reply.substr(0, reply.find("\r\n"));
  if (end != std::string::npos) a.body = reply.substr(end + 4);
  size_t cl = a.head.find("Content-Length: ");
  if (cl != std::string::npos) {
    a.has_content_length = true;
    a.content_length = std::stoul(a.head.substr(cl + 16));
  }
  return a;
}

class ServersTest : public ::testing::Test {
 protected:
  // The payload is 70000 bytes of i % 251, so the pattern does not repeat on any power-of-two
  // boundary. A dropped or shifted chunk therefore changes the comparison. The folders give the
  // download, fallback and nested paths something to serve.
  void SetUp() override {
    ASSERT_FALSE(sim::testing::CertFolder().empty());
    files_ = dir_.File("files");
    std::filesystem::create_directories(files_ + "/real/base");
    std::filesystem::create_directories(files_ + "/stdev/Velka_EXE/REAL");
    payload_.clear();
    for (int i = 0; i < 70000; ++i) payload_.push_back(static_cast<char>(i % 251));
    ASSERT_TRUE(sim::WriteFileAtomically(files_ + "/Velka.exe", payload_));
    ASSERT_TRUE(sim::WriteFileAtomically(files_ + "/real/base/VelkaUpdate.exe", "nested"));
    ASSERT_TRUE(sim::WriteFileAtomically(files_ + "/stdev/Velka_EXE/REAL/certadm.dll", "fb"));
  }
  // An ASSERT failing inside this helper returns only from the helper. The test body goes on, but
  // the test is still marked failed.
  void Start(const Json::Value& config, std::vector<std::string> extra = {}) {
    ASSERT_TRUE(servers_.Start(dir_.path(), files_, config, extra)) << servers_.error();
  }
  // Port 0 selects the main HTTPS port. The host name "localhost" is what the server certificate
  // names. The raw exchange is kept in last_ so tests can check the unsplit reply and whether the
  // peer closed.
  Answer Https(const std::string& request, uint16_t port = 0, int timeout_ms = 10000) {
    auto ex = client_.Send(port ? port : servers_.https_port(), "localhost", request, timeout_ms);
    EXPECT_TRUE(ex.connected) << ex.error;
    last_ = ex;
    return Split(ex.reply);
  }

  TempDir dir_;
  std::string files_;
  std::string payload_;
  ServersProcess servers_;
  TlsClient client_{RootCa()};
  sim::testing::Exchange last_;
};

TEST_F(ServersTest, DownloadsFilesUnchangedFromBothServers) {
  Start(Json::Value());
  struct Case {
    const char* name;
    std::string path;
    bool fallback;
    std::string expected;
  };
  // The expected contents show the mapping. The long /velka/offline/pos/real/base/ prefix serves
  // the top-level Velka.exe, /real/base/ serves the nested folder, and the fallback server takes a
  // doubled slash after REAL or TEST.
  std::vector<Case> cases = {
      {"flat", "/velka/offline/pos/real/base/Velka.exe", false, payload_},
      {"nested", "/real/base/VelkaUpdate.exe", false, "nested"},
      {"fallback double slash", "/stdev/Velka_EXE/REAL//certadm.dll", true, "fb"},
      {"fallback flat", "/stdev/Velka_EXE/TEST//Velka.exe", true, payload_},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer a = Https(FileGet(c.path), c.fallback ? servers_.fallback_port() : 0);
    EXPECT_NE(a.status_line.find("200 OK"), std::string::npos) << a.status_line;
    ASSERT_TRUE(a.has_content_length);
    EXPECT_EQ(a.content_length, c.expected.size());
    // EXPECT_TRUE on == keeps a 70000-byte mismatch out of the failure message.
    EXPECT_TRUE(a.body == c.expected);
  }
  // The servers write one record per request, in request order. The third case's target is
  // recorded as sent, with the double slash intact.
  auto records = servers_.Records();
  ASSERT_EQ(records.size(), cases.size());
  EXPECT_EQ(records[2]["server"].asString(), "fallback");
  EXPECT_EQ(records[2]["target"].asString(), "/stdev/Velka_EXE/REAL//certadm.dll");
  EXPECT_EQ(records[0]["headers"]["Connection"].asString(), "Keep-Alive");
}

TEST_F(ServersTest, MissingFilesAndEscapingPathsGive404) {
  Start(Json::Value());
  // Paths climbing out with ".." must not reach files outside the folder. "/" names no file.
  for (const char* path : {"/velka/offline/pos/real/base/Nothing.dll", "/../files/Velka.exe",
                           "/real/base/../../Velka.exe", "/"}) {
    SCOPED_TRACE(path);
    Answer a = Https(FileGet(path));
    EXPECT_NE(a.status_line.find(" 404 "), std::string::npos) << a.status_line;
  }
}

TEST_F(ServersTest, FileListComesAfterJunkFromItsCommonLine) {
  Start(Json::Value());
  // Without a list on disk the folder's files are listed in name order.
  Answer generated = Https(TextGet("/velka/offline/pos/real/base/EXE_FILE_LIST.ini"));
  // Junk precedes the list (common > 0). Without a list on disk, the generated one names only
  // Velka.exe, with CRLF line ends.
  size_t common = generated.body.find("[COMMON]");
  ASSERT_NE(common, std::string::npos) << generated.body;
  EXPECT_GT(common, 0u);
  std::string list = generated.body.substr(common);
  EXPECT_EQ(list, "[COMMON]\r\nPROCESS_COUNT=1\r\n[VELKA_PROCESS]\r\nPROCESS_LIST_1=Velka.exe\r\n");

  std::string own =
      "[COMMON]\r\nPROCESS_COUNT=2\r\n[VELKA_PROCESS]\r\nPROCESS_LIST_1=a.exe\r\n"
      "PROCESS_LIST_2=b.dll\r\n";
  // Once this file exists, it is served for the same URL in place of the generated list, after the
  // same junk.
  ASSERT_TRUE(sim::WriteFileAtomically(files_ + "/real/base/EXE_FILE_LIST.ini", own));
  Answer served = Https(TextGet("/velka/offline/pos/real/base/EXE_FILE_LIST.ini"));
  common = served.body.find("[COMMON]");
  ASSERT_NE(common, std::string::npos);
  EXPECT_GT(common, 0u);
  EXPECT_EQ(served.body.substr(common), own);
}

// Each fault applies to requests whose path contains `match`. The kinds are a 404, a reply without
// Content-Length, a body cut at `bytes` bytes, an oversized header, a delay of `ms` milliseconds,
// and a close with no reply. `times` limits how many requests a fault hits.
TEST_F(ServersTest, FaultsChangeTheAnswerAsConfigured) {
  auto fault = [](const char* match, const char* kind) {
    Json::Value f(Json::objectValue);
    f["match"] = match;
    f["kind"] = kind;
    return f;
  };
  Json::Value config(Json::objectValue);
  config["faults"].append(fault("/nf/", "404"));
  config["faults"].append(fault("/nolen/", "no_content_length"));
  Json::Value cut = fault("/cut/", "cut");
  cut["bytes"] = 1000;
  config["faults"].append(cut);
  config["faults"].append(fault("/big/", "big_header"));
  Json::Value slow = fault("/slow/", "slow");
  slow["ms"] = 5000;
  config["faults"].append(slow);
  config["faults"].append(fault("/close/", "close"));
  Json::Value once = fault("/once/", "404");
  once["times"] = 1;
  config["faults"].append(once);
  Start(config);

  Answer nf = Https(FileGet("/nf/Velka.exe"));
  EXPECT_NE(nf.status_line.find(" 404 "), std::string::npos);

  Answer nolen = Https(FileGet("/nolen/Velka.exe"));
  EXPECT_NE(nolen.status_line.find("200 OK"), std::string::npos);
  EXPECT_FALSE(nolen.has_content_length);
  EXPECT_TRUE(nolen.body == payload_);

  // The header still announces the full 70000 bytes. Only 1000 arrive before the server closes.
  Answer short_body = Https(FileGet("/cut/Velka.exe"));
  EXPECT_EQ(short_body.content_length, payload_.size());
  EXPECT_EQ(short_body.body.size(), 1000u);
  EXPECT_TRUE(last_.closed);

  Answer big = Https(FileGet("/big/Velka.exe"));
  EXPECT_GT(last_.reply.find("\r\n\r\n"), 30000u);
  EXPECT_TRUE(big.body == payload_);

  // The 300 ms client timeout ends well before the 5000 ms delay, so nothing has arrived and the
  // connection is still open.
  Https(FileGet("/slow/Velka.exe"), 0, 300);
  EXPECT_EQ(last_.reply, "");
  EXPECT_FALSE(last_.closed);  // still coming

  Https(FileGet("/close/Velka.exe"));
  EXPECT_EQ(last_.reply, "");
  EXPECT_TRUE(last_.closed);

  // With times = 1, only the first matching request gets the 404. The second one is served
  // normally.
  EXPECT_NE(Https(FileGet("/once/Velka.exe")).status_line.find(" 404 "), std::string::npos);
  EXPECT_NE(Https(FileGet("/once/Velka.exe")).status_line.find("200 OK"), std::string::npos);

  auto records = servers_.Records();
  // Records 0 and 2 belong to the /nf/ and /cut/ requests, the first and third sent.
  ASSERT_GE(records.size(), 7u);
  EXPECT_EQ(records[0]["fault"].asString(), "404");
  EXPECT_EQ(records[2]["fault"].asString(), "cut");
}

TEST_F(ServersTest, PostsAreRecordedAndAnswered) {
  Json::Value config(Json::objectValue);
  config["sales_summary"]["message"] = "OK";
  config["sales_summary"]["resultCode"] = "0";
  // "${endYmd}" is replaced by the request's endYmd, so the reply carries "20240131".
  config["sales_summary"]["result"]["summaryInfo"][0]["basisYmd"] = "${endYmd}";
  Start(config);

  // The UTF-8 Hangul in the body must come back byte for byte, with body_is_utf8 set.
  std::string webhook = "{\"botName\":\"상점 / MK\",\"text\":\"Get함수 미호출 - Timeout\"}";
  Answer hook = Https(JsonPost("/webhook/abc/TOKEN", webhook));
  EXPECT_NE(hook.status_line.find("200 OK"), std::string::npos);

  Answer deploy =
      Https(JsonPost("/qapos/posdeploy/solutionStatusV1", "{\"solutionStatus\":\"END\"}"));
  Json::Value deploy_body;
  ASSERT_TRUE(sim::ParseJson(deploy.body, &deploy_body, nullptr));
  EXPECT_EQ(deploy_body["resultCode"].asString(), "0");

  Answer sales = Https(JsonPost("/pos/v1/getApprovalSummaryInfo",
                                "{\"startYmd\":\"20240130\",\"endYmd\":\"20240131\"}"));
  Json::Value sales_body;
  ASSERT_TRUE(sim::ParseJson(sales.body, &sales_body, nullptr)) << sales.body;
  EXPECT_EQ(sales_body["result"]["summaryInfo"][0]["basisYmd"].asString(), "20240131");

  auto records = servers_.Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0]["method"].asString(), "POST");
  EXPECT_EQ(records[0]["path"].asString(), "/webhook/abc/TOKEN");
  EXPECT_EQ(records[0]["body"].asString(), webhook);
  EXPECT_TRUE(records[0]["body_is_utf8"].asBool());
  EXPECT_EQ(records[0]["headers"]["Content-Length"].asString(), std::to_string(webhook.size()));
  EXPECT_EQ(records[0]["headers"]["Content-Type"].asString(), "application/json");
  EXPECT_EQ(records[0]["server"].asString(), "https");
  EXPECT_EQ(records[1]["path"].asString(), "/qapos/posdeploy/solutionStatusV1");
}

TEST_F(ServersTest, DefaultSalesSummaryCoversTheAskedDays) {
  Start(Json::Value());
  // With no configured summary, there is one entry per day from startYmd to endYmd, newest first.
  // Here 20240130 to 20240131 gives 20240131 then 20240130.
  Answer a = Https(JsonPost("/pos/v1/getApprovalSummaryInfo",
                            "{\"registrationNumber\":\"1\",\"startYmd\":\"20240130\","
                            "\"endYmd\":\"20240131\"}"));
  Json::Value body;
  ASSERT_TRUE(sim::ParseJson(a.body, &body, nullptr)) << a.body;
  EXPECT_EQ(body["message"].asString(), "OK");
  EXPECT_EQ(body["resultCode"].asString(), "0");
  EXPECT_EQ(body["result"]["queryDateTime"].asString().size(), 14u);
  const Json::Value& days = body["result"]["summaryInfo"];
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days[0]["basisYmd"].asString(), "20240131");
  EXPECT_EQ(days[1]["basisYmd"].asString(), "20240130");
  EXPECT_TRUE(days[0]["totalPaymentAmount"].isIntegral());
}

TEST_F(ServersTest, LogServicePostOverPlainHttpIsRecorded) {
  Start(Json::Value());
  std::string body = "{\"logLevel\":\"ERROR\",\"logData\":\"[ERROR]Get함수 미호출 - Timeout !!\"}";
  std::string reply =
      sim::testing::PlainSend(servers_.http_port(), JsonPost("/v2/log", body, "127.0.0.1"));
  EXPECT_NE(reply.find("200 OK"), std::string::npos);

  // The product's log client resets the connection 20 ms after writing; the request still counts.
  {
    // After SetLingerReset, closing the descriptor at the end of this block resets the connection
    // 20 ms after the write.
    sim::UniqueFd fd = sim::ConnectLoopback(servers_.http_port(), 2000, nullptr);
    ASSERT_TRUE(fd.valid());
    sim::SetLingerReset(fd.get());
    ASSERT_TRUE(sim::WriteAll(fd.get(), JsonPost("/v2/log", body, "127.0.0.1")));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The reset connection's record may land after PlainSend returns, so the test waits for both
  // records.
  ASSERT_TRUE(sim::testing::WaitUntil([&] { return servers_.Records().size() == 2; }, 10000));
  for (const auto& r : servers_.Records()) {
    EXPECT_EQ(r["server"].asString(), "http");
    EXPECT_EQ(r["path"].asString(), "/v2/log");
    EXPECT_EQ(r["body"].asString(), body);
  }
}

TEST_F(ServersTest, MalformedRequestsAreRecordedAndServingGoesOn) {
  Start(Json::Value());
  struct Case {
    const char* name;
    std::string bytes;
    const char* status;  // "" when the client leaves before any answer
  };
  // Each case is a request the parser must refuse with 400, from a missing version to a header
  // section of over 70000 bytes.
  std::vector<Case> cases = {
      {"garbage line", "HELLO\r\n\r\n", " 400 "},
      {"no version", "GET /x\r\n\r\n", " 400 "},
      {"bad header", "GET / HTTP/1.0\r\nNoColonHere\r\n\r\n", " 400 "},
      {"bad length", "POST /v2/log HTTP/1.0\r\nContent-Length: -4\r\n\r\n", " 400 "},
      {"huge length", "POST /v2/log HTTP/1.0\r\nContent-Length: 99999999999\r\n\r\n", " 400 "},
      {"header too large", "GET / HTTP/1.0\r\nX: " + std::string(70000, 'a') + "\r\n\r\n", " 400 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string reply = sim::testing::PlainSend(servers_.http_port(), c.bytes, 5000);
    EXPECT_NE(reply.find(c.status), std::string::npos) << reply.substr(0, 200);
  }
  // A body cut short by the client, TLS garbage, plain text on the TLS port.
  {
    sim::UniqueFd fd = sim::ConnectLoopback(servers_.http_port(), 2000, nullptr);
    // The request declares 50 body bytes but sends 5. Shutting the write side gives the server
    // end-of-file, and WaitReadable holds the socket open until the server answers or closes.
    sim::WriteAll(fd.get(), "POST /v2/log HTTP/1.0\r\nContent-Length: 50\r\n\r\nshort");
    ::shutdown(fd.get(), SHUT_WR);
    sim::WaitReadable(fd.get(), 5000);
  }
  // Neither the TLS garbage nor the plain text on the TLS port adds a record. The expected count
  // is the six cases plus the short body.
  sim::testing::PlainSend(servers_.https_port(), "\x16\x03\x01\x00\x05garbage", 2000);
  sim::testing::PlainSend(servers_.https_port(), "GET / HTTP/1.0\r\n\r\n", 2000);

  ASSERT_TRUE(sim::testing::WaitUntil([&] { return servers_.Records().size() == cases.size() + 1; },
                                      10000));
  auto records = servers_.Records();
  // Each record made from a malformed request carries a non-empty error. The last one, from the
  // short body, says "shorter" and keeps the 5 bytes received.
  for (const auto& r : records) EXPECT_FALSE(r["error"].asString().empty()) << r["error"];
  EXPECT_NE(records.back()["error"].asString().find("shorter"), std::string::npos);
  EXPECT_EQ(records.back()["body"].asString(), "short");

  // A normal download still succeeds, and the process is still running after all of the above.
  EXPECT_NE(Https(FileGet("/Velka.exe")).status_line.find("200 OK"), std::string::npos);
  EXPECT_TRUE(servers_.process().running());
}

TEST_F(ServersTest, UntrustedCertificateIsRefusedByAVerifyingClient) {
  // With --untrusted, the servers present a certificate that does not chain to RootCa(), so the
  // handshake fails and no request is recorded.
  Start(Json::Value(), {"--untrusted"});
  auto ex = client_.Send(servers_.https_port(), "localhost", FileGet("/Velka.exe"));
  EXPECT_FALSE(ex.connected);
  EXPECT_TRUE(servers_.Records().empty());
}

TEST_F(ServersTest, EndsWhenTheParentEnds) {
  sim::testing::ChildProcess parent;
  ASSERT_TRUE(parent.Start({"/bin/sleep", "60"}, dir_.path()));
  // The servers watch the given pid and exit with code 0 once that process has been stopped.
  Start(Json::Value(), {"--parent-pid", std::to_string(parent.pid())});
  parent.Stop();
  EXPECT_EQ(servers_.process().WaitExit(10000), 0);
}

}  // namespace
