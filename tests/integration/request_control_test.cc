// The HTTPS request client against the simulated servers: downloads with and without their
// headers, downloads bounded by a deadline or stopped from another thread (a dripping and a
// silent server), text answers, posts with Korean bodies, the plain-HTTP log post, refused
// certificates, and addresses whose path and query reach the server exactly as configured.
#include "common/net/request_control.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "common/log/simple_log.h"
#include "common/net/service_address.h"
#include "platform/module_path.h"
#include "sim/testing/sim_testing.h"
#include "tests/support/cp949.h"
#include "tests/support/temp_dir.h"

using velka::RequestControl;
using velka_test::ReadFile;
using velka_test::WriteFile;

namespace {

Json::Value Parse(const std::string& text) {
  Json::Value v;
  std::string error;
  std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &v, &error)) << error << text;
  return v;
}

class RequestControlTest : public ::testing::Test {
 protected:
  void Start(const Json::Value& config) {
    const std::string certs = sim::testing::CertFolder();
    ASSERT_FALSE(certs.empty());
    std::filesystem::create_directory(dir_ / "trust");
    std::filesystem::copy_file(certs + "/VelkaNfc-rootca.crt", dir_ / "trust/root.crt");
    std::filesystem::create_directory(dir_ / "files");
    WriteFile(dir_ / "files/Velka.exe", big_);
    WriteFile(dir_ / "files/EXE_FILE_LIST.ini",
              "[COMMON]\r\n[VELKA_PROCESS]\r\nPROCESS_COUNT=1\r\nPROCESS_LIST_1=Velka.exe\r\n");
    ASSERT_TRUE(servers_.Start(dir_.path(), dir_ / "files", config));
    platform::MakeDirectory(dir_ / "log");
    g_Log.StartLog((dir_ / "log").c_str(), "RC_");
    rc_.set_trust_folder(dir_ / "trust");
  }
  void TearDown() override { g_Log.Stop(); }
  std::string Https(const std::string& path) const {
    return "https://localhost:" + std::to_string(servers_.https_port()) + path;
  }
  std::string LogText() { return ReadFile(g_Log.CurrentFilePath()); }

  velka_test::TempDir dir_;
  sim::testing::ServersProcess servers_;
  RequestControl rc_;
  // Larger than one read, with every byte value.
  std::string big_ = [] {
    std::string s;
    for (int i = 0; i < 100000; ++i) s.push_back(static_cast<char>(i * 7 % 256));
    return s;
  }();
};

// How both request clients split an address: host and port taken apart, the rest kept as written.
TEST(ServiceAddress, SplitsHostAndPortAndKeepsTheRestAsWritten) {
  struct Case {
    std::string address;
    uint16_t default_port;
    const char* host;
    uint16_t port;
    std::string target;
  } cases[] = {
      {"https://localhost:8443/hook/T0%2FB1?token=ab%2Bcd%3D", 443, "localhost", 8443,
       "/hook/T0%2FB1?token=ab%2Bcd%3D"},
      {"https://127.0.0.1:32411", 443, "127.0.0.1", 32411, "/"},
      {"https://deploy.example", 443, "deploy.example", 443, "/"},
      {"http://logs.example/v2/log", 80, "logs.example", 80, "/v2/log"},
      {"https://h:1/a?b=%20#frag", 443, "h", 1, "/a?b=%20"},
      {"https://h?x=%FF", 443, "h", 443, "/?x=%FF"},
      {"https://h#frag", 443, "h", 443, "/"},
      {"https://user:pw@h:5/p", 443, "h", 5, "/p"},
      {"https://[::1]:7/p", 443, "::1", 7, "/p"},
      {"https://h/a//b/../c%2e%2E/", 443, "h", 443, "/a//b/../c%2e%2E/"},
      {"https://h/\xB0\xA1?\xC7\xD1=%EA%B0%80", 443, "h", 443, "/\xB0\xA1?\xC7\xD1=%EA%B0%80"},
  };
  for (const Case& c : cases) {
    velka::ServiceAddress a;
    std::string why;
    ASSERT_TRUE(velka::SplitServiceAddress(c.address, c.default_port, &a, &why))
        << c.address << why;
    EXPECT_EQ(a.host, c.host) << c.address;
    EXPECT_EQ(a.port, c.port) << c.address;
    EXPECT_EQ(a.target, c.target) << c.address;
  }
  const std::string unusable[] = {
      "",
      "localhost/x",
      "://h/x",
      "https://",
      "https:///x",
      "https://h:99999/",
      "https://h:x/",
      "https://h/a b",
      "https://h/a?b=1\r\nX-Extra: 1",
      std::string("https://h/a\0b", 13),
      "https://h/a\x7F",
  };
  for (const std::string& address : unusable) {
    velka::ServiceAddress a;
    std::string why;
    EXPECT_FALSE(velka::SplitServiceAddress(address, 443, &a, &why)) << address;
    EXPECT_FALSE(why.empty()) << address;
  }
}

// A download under limits: a body dripping in a byte every two seconds, or a server that never
// answers, ends when the deadline comes or the stop flag is set, writes nothing (no file, no
// temporary file) and says why in the log; a large body arrives whole all the same.
TEST_F(RequestControlTest, ABoundedDownloadEndsByItsDeadlineOrItsStopFlag) {
  Json::Value config;
  config["faults"][0]["match"] = "/drip/";
  config["faults"][0]["kind"] = "drip";
  config["faults"][1]["match"] = "/silent/";
  config["faults"][1]["kind"] = "silent";
  config["faults"][2]["match"] = "/junk/";
  config["faults"][2]["kind"] = "junk";
  config["faults"][2]["bytes"] = 20 * 1024 * 1024;
  Start(config);
  using Clock = std::chrono::steady_clock;
  struct Case {
    const char* path;
    bool by_flag;  // the stop flag (else the deadline) ends it
    const char* logged;
  } cases[] = {
      {"/drip/Velka.exe", false, "time limit reached"},
      {"/silent/Velka.exe", false, "time limit reached"},
      {"/drip/Velka.exe", true, "stopped by the caller"},
      {"/silent/Velka.exe", true, "stopped by the caller"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.by_flag ? " stopped" : " deadline"));
    std::atomic<bool> stop{false};
    velka::FetchLimits limits;
    limits.stop = &stop;
    if (!c.by_flag) limits.deadline = Clock::now() + std::chrono::milliseconds(1500);
    std::thread stopper([&] {
      if (!c.by_flag) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      stop = true;
    });
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(rc_.SSL_Request_File(Https(c.path), dir_ / "out.bin", nullptr, &limits), 0);
    const Clock::duration took = Clock::now() - start;
    stopper.join();
    // The server's silence (5 s per read) or its drip (days for the file) is not waited out.
    EXPECT_LT(took, std::chrono::milliseconds(1500 + 2000));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out.bin"));
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      EXPECT_EQ(e.path().filename().string().find("out.bin"), std::string::npos)
          << e.path() << " left behind";
    EXPECT_NE(LogText().find(std::string("[RequestControl::SSL_Request_File] ") + c.logged),
              std::string::npos);
  }
  // Limits that are not reached change nothing: 20 MiB arrive whole.
  velka::FetchLimits limits;
  limits.deadline = Clock::now() + std::chrono::seconds(60);
  bool announced = false;
  ASSERT_EQ(rc_.SSL_Request_File(Https("/junk/Velka.exe"), dir_ / "junk.bin", &announced, &limits),
            1);
  EXPECT_TRUE(announced);
  EXPECT_EQ(std::filesystem::file_size(dir_ / "junk.bin"), 20u * 1024 * 1024);
}

TEST_F(RequestControlTest, DownloadsAFileWhole) {
  Start(Json::Value());
  ASSERT_EQ(rc_.SSL_Request_File(Https("/velka/offline/pos/real/base/Velka.exe"), dir_ / "got.exe"),
            1);
  EXPECT_EQ(ReadFile(dir_ / "got.exe"), big_);
  EXPECT_NE(LogText().find("Rcv Completed Total["), std::string::npos);
  const auto records = servers_.Records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back()["head_raw"].asString(),
            "GET /velka/offline/pos/real/base/Velka.exe HTTP/1.1\r\nContent-Type: "
            "application/x-www-form-urlencoded\r\nHost: localhost\r\nContent-Length: 0\r\n"
            "Connection:Keep-Alive\r\n\r\n");
}

// Only the status line decides: an error answer with "200 OK" in a header, in its reason or in
// its body is an error all the same.
TEST_F(RequestControlTest, DownloadFailuresWriteNothing) {
  struct Case {
    const char* name;
    const char* fault;  // the fault's JSON, applied to addresses containing "/<name>/"
    const char* log;
  } cases[] = {
      {"404", R"({"kind":"404"})", "SSL_read Rcv Error!!"},
      {"404_ok_header", R"({"kind":"404","headers":["X-Upstream: HTTP/1.1 200 OK"]})",
       "SSL_read Rcv Error!!"},
      {"500_ok_reason", R"({"kind":"status","status":500,"reason":"200 OK"})",
       "SSL_read Rcv Error!!"},
      {"2000", R"({"kind":"status","status":2000,"reason":"OK"})", "SSL_read Rcv Error!!"},
      {"big_header", R"({"kind":"big_header"})", "비정상 자료 수신 (전체 길이 산정 오류 )!!"},
      {"cut", R"({"kind":"cut"})", "SSL_read Rcv Error!!"},
  };
  Json::Value config;
  for (const Case& c : cases) {
    Json::Value f = Parse(c.fault);
    f["match"] = std::string("/") + c.name + "/";
    config["faults"].append(f);
  }
  Start(config);
  for (const Case& c : cases) {
    WriteFile(dir_ / "keep.exe", "the working program");
    bool announced = true;
    EXPECT_EQ(rc_.SSL_Request_File(Https(std::string("/") + c.name + "/Velka.exe"),
                                   dir_ / "keep.exe", &announced),
              0)
        << c.name;
    EXPECT_FALSE(announced) << c.name;
    EXPECT_EQ(ReadFile(dir_ / "keep.exe"), "the working program") << c.name;
    EXPECT_NE(LogText().find(velka_test::K(c.log)), std::string::npos) << c.name;
  }
  EXPECT_NE(LogText().find("status line [HTTP/1.1 404 Not Found]"), std::string::npos);
}

// An answer that announces no length is an empty file and a success, and the caller learns that
// no length was announced: a chunked answer, one without any length, and one whose only
// "Content-Length" is part of another header. A length header is found whatever its letter case.
TEST_F(RequestControlTest, AnAnswerWithoutItsLengthGivesAnEmptyFileAndSaysSo) {
  Json::Value config = Parse(R"({"faults":[
      {"kind":"no_content_length","match":"/none/"},
      {"kind":"chunked","match":"/chunked/"},
      {"kind":"no_content_length","match":"/other/","headers":["X-Original-Content-Length: 5"]},
      {"kind":"no_content_length","match":"/lower/","headers":["content-length: 5"]}]})");
  Start(config);
  WriteFile(dir_ / "files/small.bin", "hello");
  for (const char* path : {"/none/Velka.exe", "/chunked/Velka.exe", "/other/small.bin"}) {
    WriteFile(dir_ / "out.bin", "old");
    bool announced = true;
    EXPECT_EQ(rc_.SSL_Request_File(Https(path), dir_ / "out.bin", &announced), 1) << path;
    EXPECT_EQ(ReadFile(dir_ / "out.bin"), "") << path;
    EXPECT_FALSE(announced) << path;
  }
  EXPECT_NE(LogText().find("no Content-Length announced"), std::string::npos);
  bool announced = false;
  ASSERT_EQ(rc_.SSL_Request_File(Https("/lower/small.bin"), dir_ / "out.bin", &announced), 1);
  EXPECT_EQ(ReadFile(dir_ / "out.bin"), "hello");
  EXPECT_TRUE(announced);
  announced = false;
  ASSERT_EQ(rc_.SSL_Request_File(Https("/x/Velka.exe"), dir_ / "out.bin", &announced), 1);
  EXPECT_EQ(ReadFile(dir_ / "out.bin"), big_);
  EXPECT_TRUE(announced);
}

TEST_F(RequestControlTest, TextAnswerFromItsCommonSection) {
  Start(Json::Value());
  std::string text = "unchanged";
  ASSERT_EQ(
      rc_.SSL_Request_Text(Https("/velka/offline/pos/real/base/EXE_FILE_LIST.ini"), "", &text), 1);
  EXPECT_EQ(text.rfind("[COMMON]", 0), 0u) << text;
  EXPECT_NE(text.find("PROCESS_LIST_1=Velka.exe"), std::string::npos);
  text = "unchanged";
  ASSERT_EQ(
      rc_.SSL_Request_Text(Https("/velka/offline/pos/real/base/Velka.exe.missing"), "", &text), 1);
  EXPECT_EQ(text, "unchanged");
  EXPECT_NE(LogText().find(velka_test::K("Error: File내용이 없습니다.")), std::string::npos);
}

TEST_F(RequestControlTest, PostsCountUtf8BytesAndThePlainLogPost) {
  Start(Json::Value());
  const std::string korean = "{\"text\":\"\xB0\xA1\"}";  // CP949 "가": 2 bytes here, 3 in UTF-8
  EXPECT_EQ(rc_.SSL_Post_SendOnly(Https("/hooks/abc?token=t"), korean), 1);
  EXPECT_EQ(rc_.SendRequest_No_SSL_SendOnly(
                "http://localhost:" + std::to_string(servers_.http_port()) + "/v2/log", korean),
            1);
  ASSERT_TRUE(sim::testing::WaitUntil([&] { return servers_.Records().size() >= 2; }, 5000));
  for (const Json::Value& r : servers_.Records()) {
    EXPECT_EQ(r["method"].asString(), "POST");
    EXPECT_EQ(r["body"].asString(), "{\"text\":\"가\"}");
    EXPECT_EQ(r["headers"]["content-length"].asString().empty()
                  ? r["headers"]["Content-Length"].asString()
                  : r["headers"]["content-length"].asString(),
              "14");
  }
  EXPECT_EQ(servers_.Records()[0]["target"].asString(), "/hooks/abc?token=t");
  EXPECT_EQ(servers_.Records()[1]["server"].asString(), "http");
}

// Path and query go on the request line exactly as the setting writes them: escapes are not
// decoded (an access token like "ab%2Bcd%3D" stays intact, "%20" never becomes a blank inside the
// request line, an escape that is no UTF-8 is no reason to lose the request).
TEST_F(RequestControlTest, AddressesGoOnTheWireAsWritten) {
  Start(Json::Value());
  const std::string http = "http://localhost:" + std::to_string(servers_.http_port());
  struct Case {
    const char* what;
    std::string address;
    const char* target;  // the request line's target the server must see
  } cases[] = {
      {"webhook", Https("/hook/T0%2FB1?token=ab%2Bcd%3D"), "/hook/T0%2FB1?token=ab%2Bcd%3D"},
      {"webhook, blank escaped", Https("/hook/a%20b?note=x%20y"), "/hook/a%20b?note=x%20y"},
      {"webhook, no UTF-8", Https("/hook/%FF%FE?t=%C0%AF"), "/hook/%FF%FE?t=%C0%AF"},
      {"webhook, fragment dropped", Https("/hook/f?t=%2F#part"), "/hook/f?t=%2F"},
      {"webhook, only a query", Https("?t=%3D"), "/?t=%3D"},
      {"log service", http + "/v2/log?app=a%2Fb%20c%FF", "/v2/log?app=a%2Fb%20c%FF"},
      {"download", Https("/velka/offline/pos/real%2Fx/base%20y/Velka.exe?v=%FF%2B"),
       "/velka/offline/pos/real%2Fx/base%20y/Velka.exe?v=%FF%2B"},
      {"file list", Https("/velka/offline/pos/%7Ereal/base/EXE_FILE_LIST.ini?s=a%26b"),
       "/velka/offline/pos/%7Ereal/base/EXE_FILE_LIST.ini?s=a%26b"},
  };
  for (const Case& c : cases) {
    const std::size_t before = servers_.Records().size();
    const std::string what = c.what;
    if (what == "download") {
      std::filesystem::remove(dir_ / "got.exe");
      ASSERT_EQ(rc_.SSL_Request_File(c.address, dir_ / "got.exe"), 1) << LogText();
      EXPECT_EQ(ReadFile(dir_ / "got.exe"), big_);
    } else if (what == "file list") {
      std::string text;
      ASSERT_EQ(rc_.SSL_Request_Text(c.address, "", &text), 1);
      EXPECT_NE(text.find("PROCESS_LIST_1=Velka.exe"), std::string::npos) << text;
    } else if (what == "log service") {
      ASSERT_EQ(rc_.SendRequest_No_SSL_SendOnly(c.address, "{}"), 1);
    } else {
      ASSERT_EQ(rc_.SSL_Post_SendOnly(c.address, "{}"), 1) << c.what;
    }
    ASSERT_TRUE(sim::testing::WaitUntil([&] { return servers_.Records().size() > before; }, 5000))
        << c.what;
    const Json::Value r = servers_.Records().back();
    EXPECT_EQ(r["target"].asString(), c.target) << c.what;
    const std::string head = r["head_raw"].asString();
    const std::string version = what == "download" ? "HTTP/1.1" : "HTTP/1.0";
    EXPECT_EQ(head.substr(0, head.find("\r\n")),
              r["method"].asString() + " " + c.target + " " + version)
        << c.what;
    EXPECT_NE(head.find("\r\nHost: localhost\r\n"), std::string::npos) << c.what << head;
  }
  EXPECT_EQ(LogText().find("ab%2Bcd%3D"), std::string::npos) << "a token never reaches the log";
}

// The console writes the request it posted to its log, but never the address: a webhook's path
// carries its access token. The server gets UTF-8; the log, like every log, holds CP949.
TEST_F(RequestControlTest, TheConsoleLogsItsPostWithoutTheAddress) {
  Start(Json::Value());
  RequestControl console(RequestControl::Flavor::kConsole);
  console.set_trust_folder(dir_ / "trust");
  ASSERT_EQ(console.SSL_Post_SendOnly(Https("/hooks/T/SECRET-77?key=SECRET%2B78"),
                                      velka_test::K("{\"a\":1,\"t\":\"결제\"}")),
            1);
  ASSERT_TRUE(sim::testing::WaitUntil([&] { return !servers_.Records().empty(); }, 5000));
  EXPECT_EQ(servers_.Records()[0]["target"].asString(), "/hooks/T/SECRET-77?key=SECRET%2B78");
  EXPECT_EQ(servers_.Records()[0]["body"].asString(), "{\"a\":1,\"t\":\"결제\"}");
  const std::string log = LogText();
  EXPECT_NE(log.find("[SSL_Request] SSL_write ret ["), std::string::npos) << log;
  EXPECT_NE(log.find("POST [address not logged] HTTP/1.0\r\nContent-Type: application/json\r\n"
                     "Host: localhost\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(velka_test::K("{\"a\":1,\"t\":\"결제\"}")), std::string::npos) << log;
  EXPECT_EQ(log.find("SECRET"), std::string::npos) << log;
}

// An address a request line cannot carry, or with no host, sends nothing and says why in the
// log, without the address itself (it may carry a token).
TEST_F(RequestControlTest, UnusableAddressesSendNothing) {
  Start(Json::Value());
  const std::string port = std::to_string(servers_.https_port());
  const std::string unusable[] = {
      "https://localhost:" + port + "/hook/a b?token=SECRET1",
      "https://localhost:" + port + "/hook?token=SECRET2\r\nX-Extra: 1",
      "https://localhost:" + port + "/hook\t?token=SECRET3",
      "https:///hook?token=SECRET4",
      "localhost:" + port + "/hook?token=SECRET5",
      "https://localhost:99999/hook?token=SECRET6",
      "",
  };
  for (const std::string& address : unusable) {
    EXPECT_EQ(rc_.SSL_Post_SendOnly(address, "{}"), 0) << address;
    EXPECT_EQ(rc_.SSL_Request_File(address, dir_ / "no.exe"), 0) << address;
    const std::string plain = address.rfind("https", 0) == 0 ? "http" + address.substr(5) : address;
    EXPECT_EQ(rc_.SendRequest_No_SSL_SendOnly(plain, "{}"), 0) << plain;
  }
  // Nothing was connected for them, so a good request afterwards is the only one the server saw.
  ASSERT_EQ(rc_.SSL_Post_SendOnly(Https("/hook/after"), "{}"), 1);
  ASSERT_TRUE(sim::testing::WaitUntil([&] { return !servers_.Records().empty(); }, 5000));
  ASSERT_EQ(servers_.Records().size(), 1u);
  EXPECT_EQ(servers_.Records()[0]["target"].asString(), "/hook/after");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "no.exe"));
  const std::string log = LogText();
  EXPECT_NE(log.find("[RequestControl] service address unusable : "), std::string::npos) << log;
  EXPECT_EQ(log.find("SECRET"), std::string::npos) << log;
}

TEST_F(RequestControlTest, RefusesServersItCannotVerifyAndClosesSafely) {
  Start(Json::Value());
  rc_.Close();
  rc_.Close();
  // The certificate names localhost, not the address.
  const std::string by_address =
      "https://127.0.0.1:" + std::to_string(servers_.https_port()) + "/x/Velka.exe";
  EXPECT_EQ(rc_.SSL_Request_File(by_address, dir_ / "no.exe"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "no.exe"));
  RequestControl untrusting;  // no package root: the test root is unknown
  untrusting.set_trust_folder(dir_ / "nothing");
  EXPECT_EQ(untrusting.SSL_Request_File(Https("/x/Velka.exe"), dir_ / "no.exe"), 0);
  EXPECT_NE(LogText().find("server certificate refused"), std::string::npos);
  untrusting.Close();
  untrusting.Close();
}

}  // namespace
