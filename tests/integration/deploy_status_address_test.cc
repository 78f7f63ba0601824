// The agent channel's POST (the end-of-run report) goes to the deploy-status address exactly as it
// is configured: its path and query reach the simulated server byte for byte, escapes included,
// both from the client itself and from the library as a host unloads it.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/log/simple_log.h"
#include "nfc/agent/tls_client.h"
#include "platform/module_path.h"
#include "sim/testing/sim_testing.h"
#include "tests/support/shop.h"

namespace {

TEST(DeployStatusAddress, ThePostCarriesThePathAndQueryAsWritten) {
  velka_test::TempDir dir;
  sim::testing::ServersProcess servers;
  ASSERT_TRUE(servers.Start(dir.path(), dir.path(), Json::Value())) << servers.error();
  const std::string certs = sim::testing::CertFolder();
  ASSERT_FALSE(certs.empty());
  std::filesystem::create_directory(dir / "trust");
  std::filesystem::copy_file(certs + "/VelkaNfc-rootca.crt", dir / "trust/VelkaNfc-rootca.crt");
  platform::MakeDirectory(dir / "log");
  g_Log.StartLog((dir / "log").c_str(), "DSA_");
  nfc::CTLSClient client;
  client.set_trust_folder(dir / "trust");
  const std::string base = "https://localhost:" + std::to_string(servers.https_port());
  const char* targets[] = {"/qapos/T0%2FB1/solutionStatusV1?token=ab%2Bcd%3D",
                           "/qapos/a%20b/solutionStatusV1?x=%FF%FE", "/?only=%3D"};
  for (const char* target : targets) {
    const std::size_t before = servers.Records().size();
    ASSERT_EQ(
        client.SSL_Request_SendOnly(base + target, "{\"solutionStatus\":\"END\"}", 3000, false), 1)
        << target;
    ASSERT_TRUE(sim::testing::WaitUntil([&] { return servers.Records().size() > before; }, 5000));
    const Json::Value r = servers.Records().back();
    EXPECT_EQ(r["target"].asString(), target);
    EXPECT_EQ(r["head_raw"].asString().rfind(std::string("POST ") + target + " HTTP/1.0\r\n", 0),
              0u)
        << r["head_raw"].asString();
    EXPECT_EQ(r["body"].asString(), "{\"solutionStatus\":\"END\"}");
  }
  // A target a request line cannot carry is refused before anything is connected.
  EXPECT_EQ(client.SSL_Request_SendOnly(base + "/a b", "{}", 3000, false), 0);
  EXPECT_NE(velka_test::ReadFile(g_Log.CurrentFilePath())
                .find("[CTLSClient::SSL_Init] target address unusable : "),
            std::string::npos);
  g_Log.Stop();
}

TEST(DeployStatusAddress, TheEndReportAtUnloadGoesToTheConfiguredPath) {
  velka_test::TempDir files;
  velka_test::TempDir work;
  sim::testing::ServersProcess servers;
  ASSERT_TRUE(servers.Start(work.path(), files.path(), Json::Value())) << servers.error();
  velka_test::Shop shop(Json::Value{});
  // The library appends the service's own path to the configured base.
  velka_test::WriteFile(shop.dir() + "/VELKA_SERVICE.ini",
                        "[SERVICE]\r\nDEPLOY_STATUS_DEV=https://localhost:" +
                            std::to_string(servers.https_port()) + "/gw%2Fdev/a%20b%FF\r\n");
  velka_test::WriteFile(shop.dir() + "/VELKA_SHOPINFO.ini",
                        "[COMMON]\r\nregisternumber=1234567890\r\nvanPosTid=T0001\r\n");
  shop.Unload();
  ASSERT_TRUE(sim::testing::WaitUntil([&] { return !servers.Records().empty(); }, 5000))
      << shop.Log();
  const Json::Value r = servers.Records().back();
  EXPECT_EQ(r["method"].asString(), "POST");
  EXPECT_EQ(r["target"].asString(), "/gw%2Fdev/a%20b%FF/qapos/posdeploy/solutionStatusV1");
  const Json::Value body = velka_test::ParseJson(r["body"].asString());
  EXPECT_EQ(body["solutionStatus"].asString(), "END");
  EXPECT_EQ(body["registrationNumber"].asString(), "1234567890");
}

}  // namespace
