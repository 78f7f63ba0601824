// The HTTPS request client against the simulated servers: downloads with and without their
// headers, text answers, posts with Korean bodies, the plain-HTTP log post, refused certificates.
#include "common/net/request_control.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/log/simple_log.h"
#include "platform/module_path.h"
#include "sim/testing/sim_testing.h"
#include "tests/support/cp949.h"
#include "tests/support/temp_dir.h"

using velka::RequestControl;
using velka_test::ReadFile;
using velka_test::WriteFile;

namespace {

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

TEST_F(RequestControlTest, DownloadsAFileWhole) {
  Start(Json::Value());
  ASSERT_EQ(rc_.SSL_Request_File(Https("/velka/offline/pos/real/base/Velka.exe"), dir_ / "got.exe"), 1);
  EXPECT_EQ(ReadFile(dir_ / "got.exe"), big_);
  EXPECT_NE(LogText().find("Rcv Completed Total["), std::string::npos);
  const auto records = servers_.Records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back()["head_raw"].asString(),
            "GET /velka/offline/pos/real/base/Velka.exe HTTP/1.1\r\nContent-Type: "
            "application/x-www-form-urlencoded\r\nHost: localhost\r\nContent-Length: 0\r\n"
            "Connection:Keep-Alive\r\n\r\n");
}

TEST_F(RequestControlTest, DownloadFailuresWriteNothing) {
  struct Case {
    const char* kind;
    const char* log;
  } cases[] = {{"404", "SSL_read Rcv Error!!"},
               {"big_header", "비정상 자료 수신 (전체 길이 산정 오류 )!!"},
               {"cut", "SSL_read Rcv Error!!"}};
  Json::Value config;
  for (const Case& c : cases) {
    Json::Value f;
    f["kind"] = c.kind;
    f["match"] = std::string("/") + c.kind + "/";
    config["faults"].append(f);
  }
  Start(config);
  for (const Case& c : cases) {
    WriteFile(dir_ / "keep.exe", "the working program");
    EXPECT_EQ(rc_.SSL_Request_File(Https(std::string("/") + c.kind + "/Velka.exe"), dir_ / "keep.exe"), 0)
        << c.kind;
    EXPECT_EQ(ReadFile(dir_ / "keep.exe"), "the working program") << c.kind;
    EXPECT_NE(LogText().find(velka_test::K(c.log)), std::string::npos) << c.kind;
  }
}

TEST_F(RequestControlTest, NoContentLengthGivesAnEmptyFile) {
  Json::Value config;
  Json::Value f;
  f["kind"] = "no_content_length";
  config["faults"].append(f);
  Start(config);
  WriteFile(dir_ / "out.bin", "old");
  EXPECT_EQ(rc_.SSL_Request_File(Https("/x/Velka.exe"), dir_ / "out.bin"), 1);
  EXPECT_EQ(ReadFile(dir_ / "out.bin"), "");
}

TEST_F(RequestControlTest, TextAnswerFromItsCommonSection) {
  Start(Json::Value());
  std::string text = "unchanged";
  ASSERT_EQ(rc_.SSL_Request_Text(Https("/velka/offline/pos/real/base/EXE_FILE_LIST.ini"), "", &text), 1);
  EXPECT_EQ(text.rfind("[COMMON]", 0), 0u) << text;
  EXPECT_NE(text.find("PROCESS_LIST_1=Velka.exe"), std::string::npos);
  text = "unchanged";
  ASSERT_EQ(rc_.SSL_Request_Text(Https("/velka/offline/pos/real/base/Velka.exe.missing"), "", &text), 1);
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
    EXPECT_EQ(r["headers"]["content-length"].asString().empty() ? r["headers"]["Content-Length"].asString()
                                                                : r["headers"]["content-length"].asString(),
              "14");
  }
  EXPECT_EQ(servers_.Records()[0]["target"].asString(), "/hooks/abc?token=t");
  EXPECT_EQ(servers_.Records()[1]["server"].asString(), "http");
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
