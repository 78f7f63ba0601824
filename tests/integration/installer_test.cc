// A shop folder without the agent repairs itself from the download server (or the fallback
// server), with backups and the package's root certificate, and a failed download leaves the
// folder as it was. Against the simulated servers and agent, through the library.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "nfc/installer/package_installer.h"
#include "sim/testing/sim_testing.h"
#include "tests/support/shop.h"

namespace fs = std::filesystem;

namespace {


const char kList[] =
    "[COMMON]\r\nPROCESS_COUNT=6\r\n[VELKA_PROCESS]\r\nPROCESS_LIST_1=Velka.exe\r\n"
    "PROCESS_LIST_2=VelkaUpdate.exe\r\nPROCESS_LIST_3=VelkaNfcLib.dll\r\n"
    "PROCESS_LIST_4=VelkaNfc-rootca.crt\r\nPROCESS_LIST_5=certutil_.exe\r\nPROCESS_LIST_6=certadm.dll\r\n";

class Installer : public ::testing::Test {
 protected:
  // The package on the servers; `faults` switch their misbehaviour on.
  void StartServers(const Json::Value& faults) {
    const std::string certs = sim::testing::CertFolder();
    fs::copy_file(VELKA_OUT_DIR "/Velka.exe", files_ / "Velka.exe");
    velka_test::WriteFile(files_ / "VelkaUpdate.exe", "updater v2");
    velka_test::WriteFile(files_ / "VelkaNfcLib.dll", "library v2");
    fs::copy_file(certs + "/VelkaNfc-rootca.crt", files_ / "VelkaNfc-rootca.crt");
    velka_test::WriteFile(files_ / "certutil_.exe", "tool");
    velka_test::WriteFile(files_ / "certadm.dll", "tool");
    velka_test::WriteFile(files_ / "EXE_FILE_LIST.ini", kList);
    Json::Value config;
    config["faults"] = faults;
    ASSERT_TRUE(servers_.Start(work_.path(), files_.path(), config));
  }
  void OpenShop(uint16_t download_port = 0) {
    velka_test::Shop::Options options;
    options.install_agent = false;
    options.trust_name = "servers-root.crt";  // the package's own root is not there yet
    Json::Value scenario;
    scenario["runs"][0]["result"]["ResCd"] = "0";
    shop_ = std::make_unique<velka_test::Shop>(scenario, options);
    velka_test::WriteFile(shop_->dir() + "/VELKA_SERVICE.ini",
                          "[SERVICE]\r\nDOWNLOAD_SERVER=https://localhost:" +
                              std::to_string(download_port ? download_port : servers_.https_port()) +
                              "/velka/offline/pos\r\n" +
                              "FALLBACK_SERVER=https://localhost:" +
                              std::to_string(servers_.fallback_port()) + "/stdev/Velka_EXE\r\n");
  }
  std::vector<std::string> Paths(const std::string& server) {
    std::vector<std::string> out;
    for (const Json::Value& r : servers_.Records())
      if (r["server"].asString() == server) out.push_back(r["target"].asString());
    return out;
  }
  void Pay() {
    shop_->Bind<void (*)()>("NfcInit")();
    shop_->Set("SetErrEndPopYN", "N");
    shop_->Bind<void (*)()>("NfcRun")();
  }

  velka_test::TempDir work_, files_;
  sim::testing::ServersProcess servers_;
  std::unique_ptr<velka_test::Shop> shop_;
};

TEST_F(Installer, AMissingAgentIsInstalledAndThePaymentCompletes) {
  StartServers(Json::Value(Json::arrayValue));
  OpenShop();
  velka_test::WriteFile(shop_->dir() + "/VelkaUpdate.exe", "updater v1");
  Pay();
  EXPECT_STREQ(shop_->Get("GetResCd"), "0") << shop_->Log();
  const std::string dir = shop_->dir();
  EXPECT_TRUE(fs::exists(dir + "/Velka.exe"));
  EXPECT_EQ(velka_test::ReadFile(dir + "/VelkaUpdate.exe"), "updater v2");
  EXPECT_EQ(velka_test::ReadFile(dir + "/VelkaNfcLib.dll"), "library v2");
  EXPECT_TRUE(fs::exists(dir + "/trust/VelkaNfc-rootca.crt")) << "the package's root is trusted";
  for (const char* helper : {"VelkaNfc-rootca.crt", "certutil_.exe", "certadm.dll"})
    EXPECT_FALSE(fs::exists(dir + "/" + helper)) << helper;
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find("VelkaUpdate.exe_"), std::string::npos)
        << "the backup is gone after a good copy";
  for (const auto& e : fs::directory_iterator(dir + "/Velka_Resource"))
    EXPECT_EQ(e.path().filename().string(), "EXE_FILE_LIST.ini");
  const auto paths = Paths("https");
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths[0], "/velka/offline/pos/dev/base/EXE_FILE_LIST.ini");
}

TEST_F(Installer, AnUnreachableDownloadServerSendsEverythingToTheFallback) {
  StartServers(Json::Value(Json::arrayValue));
  OpenShop(velka_test::FreePort());  // nobody listens there
  Pay();
  EXPECT_STREQ(shop_->Get("GetResCd"), "0") << shop_->Log();
  const auto fallback = Paths("fallback");
  ASSERT_EQ(fallback.size(), 7u);
  EXPECT_EQ(fallback[0], "/stdev/Velka_EXE/TEST//EXE_FILE_LIST.ini");
  EXPECT_EQ(fallback[1], "/stdev/Velka_EXE/TEST//Velka.exe");
}

TEST_F(Installer, ADownloadThatFailsTwiceLeavesTheFolderAsItWas) {
  Json::Value faults;
  faults[0]["kind"] = "cut";
  faults[0]["match"] = "VelkaNfcLib.dll";
  StartServers(faults);
  OpenShop();
  velka_test::WriteFile(shop_->dir() + "/VelkaNfcLib.dll", "library v1");
  Pay();
  const std::string dir = shop_->dir();
  EXPECT_FALSE(fs::exists(dir + "/Velka.exe")) << "nothing installed from a failed run";
  EXPECT_EQ(velka_test::ReadFile(dir + "/VelkaNfcLib.dll"), "library v1");
  for (const auto& e : fs::directory_iterator(dir + "/Velka_Resource"))
    EXPECT_EQ(e.path().filename().string(), "EXE_FILE_LIST.ini") << "downloads removed";
  EXPECT_STREQ(shop_->Get("GetResCd"), "C0004") << "the agent still cannot start";
}

TEST(InstallerNames, OnlyPlainFileNamesBecomePaths) {
  for (const char* bad : {"", ".", "..", "../Velka.exe", "a/b", "a\\b", "/etc/passwd"})
    EXPECT_FALSE(nfc::CPackageInstaller::IsPlainFileName(bad)) << bad;
  for (const char* good : {"Velka.exe", "VelkaNfc-rootca.crt", "certadm.dll", "..hidden"})
    EXPECT_TRUE(nfc::CPackageInstaller::IsPlainFileName(good)) << good;
}

}  // namespace
