// A shop folder without the agent repairs itself from the download server (or the fallback
// server), with backups and the package's root certificate, and a failed download leaves the
// folder as it was. Against the simulated servers and agent, through the library.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "nfc/installer/package_installer.h"
#include "sim/testing/sim_testing.h"
#include "tests/support/shop.h"

namespace fs = std::filesystem;

namespace {

// The package's programs as the servers offer them: programs of this machine with version records
// (an updater at 2.2.2.0, a library at 1.1.13.3). What a shop had installed before ("updater v1",
// "library v1") carries no version, so any of them is newer.
const char kUpdaterV2[] = VELKA_OUT_DIR "/agent_v2/Velka.exe";
const char kLibraryV2[] = VELKA_OUT_DIR "/VelkaNfc.dll";
std::string UpdaterV2() { return velka_test::ReadFile(kUpdaterV2); }
std::string LibraryV2() { return velka_test::ReadFile(kLibraryV2); }

const char kList[] =
    "[COMMON]\r\nPROCESS_COUNT=6\r\n[VELKA_PROCESS]\r\nPROCESS_LIST_1=Velka.exe\r\n"
    "PROCESS_LIST_2=VelkaUpdate.exe\r\nPROCESS_LIST_3=VelkaNfcLib.dll\r\n"
    "PROCESS_LIST_4=VelkaNfc-rootca.crt\r\nPROCESS_LIST_5=certutil_.exe\r\nPROCESS_LIST_6=certadm."
    "dll\r\n";

class Installer : public ::testing::Test {
 protected:
  // The package on the servers; `faults` switch their misbehaviour on.
  void StartServers(const Json::Value& faults, const std::string& list = kList) {
    const std::string certs = sim::testing::CertFolder();
    fs::copy_file(VELKA_OUT_DIR "/Velka.exe", files_ / "Velka.exe");
    fs::copy_file(kUpdaterV2, files_ / "VelkaUpdate.exe");
    fs::copy_file(kLibraryV2, files_ / "VelkaNfcLib.dll");
    fs::copy_file(certs + "/VelkaNfc-rootca.crt", files_ / "VelkaNfc-rootca.crt");
    velka_test::WriteFile(files_ / "certutil_.exe", "tool");
    velka_test::WriteFile(files_ / "certadm.dll", "tool");
    velka_test::WriteFile(files_ / "EXE_FILE_LIST.ini", list);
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
    velka_test::WriteFile(
        shop_->dir() + "/VELKA_SERVICE.ini",
        "[SERVICE]\r\nDOWNLOAD_SERVER=https://localhost:" +
            std::to_string(download_port ? download_port : servers_.https_port()) +
            "/velka/offline/pos\r\n" + "FALLBACK_SERVER=https://localhost:" +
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
  EXPECT_EQ(velka_test::ReadFile(dir + "/VelkaUpdate.exe"), UpdaterV2());
  EXPECT_EQ(velka_test::ReadFile(dir + "/VelkaNfcLib.dll"), LibraryV2());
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

// The list may name only the agent package's files: the running library and the settings beside
// it are never downloaded nor replaced, whatever the list says; the package's files still come.
TEST_F(Installer, AListNamingFilesOutsideThePackageReplacesNone) {
  const std::string list = std::string(kList).replace(std::string(kList).find("PROCESS_COUNT=6"),
                                                      15, "PROCESS_COUNT=9") +
                           "PROCESS_LIST_7=VelkaNfc.dll\r\nPROCESS_LIST_8=VELKA_ENV.ini\r\n"
                           "PROCESS_LIST_9=VelkaPos.exe\r\n";
  StartServers(Json::Value(Json::arrayValue), list);
  velka_test::WriteFile(files_ / "VelkaNfc.dll", "not the library");
  velka_test::WriteFile(files_ / "VELKA_ENV.ini", "[COMMON]\r\nENV_MODE=R\r\nTLS_PORT=1\r\n");
  velka_test::WriteFile(files_ / "VelkaPos.exe", "not the console");
  OpenShop();
  const std::string dir = shop_->dir();
  const std::string library = velka_test::ReadFile(dir + "/VelkaNfc.dll");
  const std::string env = velka_test::ReadFile(dir + "/VELKA_ENV.ini");
  Pay();
  EXPECT_STREQ(shop_->Get("GetResCd"), "0") << shop_->Log();
  EXPECT_EQ(velka_test::ReadFile(dir + "/VelkaNfc.dll"), library);
  EXPECT_EQ(velka_test::ReadFile(dir + "/VELKA_ENV.ini"), env);
  EXPECT_FALSE(fs::exists(dir + "/VelkaPos.exe"));
  EXPECT_TRUE(fs::exists(dir + "/Velka.exe"));
  EXPECT_EQ(velka_test::ReadFile(dir + "/VelkaNfcLib.dll"), LibraryV2());
  for (const std::string& path : Paths("https"))
    for (const char* name : {"VelkaNfc.dll", "VELKA_ENV.ini", "VelkaPos.exe"})
      EXPECT_EQ(path.find(name), std::string::npos) << path << " was fetched";
  EXPECT_NE(shop_->Log().find("[DownLoad] [VelkaNfc.dll] not a file of the agent package, skipped"),
            std::string::npos);
}

// An answer that does not announce its length (chunked, or no length at all) or that is empty
// never takes a program's place: the run fails as for a failed download and the folder stays as
// it was.
TEST_F(Installer, AnswersWithoutTheirLengthOrContentReplaceNothing) {
  struct Case {
    const char* what;
    const char* fault;  // "" for an empty file on the servers
  } cases[] = {{"chunked", "chunked"}, {"no length", "no_content_length"}, {"empty", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    velka_test::TempDir work, files;
    sim::testing::ServersProcess servers;
    Json::Value faults(Json::arrayValue);
    if (*c.fault != '\0') {
      faults[0]["kind"] = c.fault;
      faults[0]["match"] = "VelkaNfcLib.dll";
    }
    const std::string certs = sim::testing::CertFolder();
    fs::copy_file(certs + "/VelkaNfc-rootca.crt", files / "VelkaNfc-rootca.crt");
    fs::copy_file(kUpdaterV2, files / "VelkaUpdate.exe");
    if (*c.fault != '\0')
      fs::copy_file(kLibraryV2, files / "VelkaNfcLib.dll");
    else
      velka_test::WriteFile(files / "VelkaNfcLib.dll", "");
    Json::Value config;
    config["faults"] = faults;
    ASSERT_TRUE(servers.Start(work.path(), files.path(), config));
    // The updater mode runs here, in the test, against the shop-like folder `base`.
    velka_test::TempDir base;
    fs::create_directories(base / "trust");
    fs::copy_file(certs + "/VelkaNfc-rootca.crt", base / "trust/servers-root.crt");
    const std::string server =
        "https://localhost:" + std::to_string(servers.https_port()) + "/velka/offline/pos";
    nfc::CPackageInstaller updater(nfc::CPackageInstaller::kUpdater, base.path(), "T", server, "",
                                   nullptr);
    updater.Run();
    EXPECT_EQ(velka_test::ReadFile(base / "VelkaUpdate.exe"), UpdaterV2());
    EXPECT_FALSE(fs::exists(base / "VelkaNfcLib.dll")) << "no empty library installed";
    EXPECT_FALSE(fs::exists(base / "Velka_Resource/VelkaNfcLib.dll"));
    // An installed library is never replaced by such an answer either.
    velka_test::WriteFile(base / "VelkaNfcLib.dll", "library v1");
    velka_test::WriteFile(base / "Velka_Resource/VelkaNfcLib.dll", "");
    EXPECT_FALSE(updater.CopyDownFile("VelkaNfcLib.dll"));
    EXPECT_EQ(velka_test::ReadFile(base / "VelkaNfcLib.dll"), "library v1");
  }
}

// A run killed half-way leaves its backups behind (earlier versions named them by the day) and
// temporary download files; the next run installs all the same, keeps those backups, and clears
// the stale temporary files.
TEST_F(Installer, AKilledRunDoesNotStopTheNextOne) {
  StartServers(Json::Value(Json::arrayValue));
  OpenShop();
  const std::string dir = shop_->dir();
  char day[16];
  const time_t now = time(nullptr);
  struct tm tm {};
  localtime_r(&now, &tm);
  strftime(day, sizeof day, "%Y%m%d", &tm);
  // Killed after moving Velka.exe aside and before copying the new one in.
  velka_test::WriteFile(dir + "/Velka.exe_" + day, "agent v1");
  velka_test::WriteFile(dir + "/VelkaUpdate.exe", "updater v1");
  velka_test::WriteFile(dir + "/VelkaUpdate.exe_" + day, "updater v0");
  fs::create_directories(dir + "/Velka_Resource");
  const std::string stale = dir + "/Velka_Resource/VelkaUpdate.exe.tmp.Kill01";
  velka_test::WriteFile(stale, "half a download");
  const struct timespec old[2] = {{now - 600, 0}, {now - 600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, stale.c_str(), old, 0), 0);
  Pay();
  EXPECT_STREQ(shop_->Get("GetResCd"), "0") << shop_->Log();
  EXPECT_TRUE(fs::exists(dir + "/Velka.exe"));
  EXPECT_EQ(velka_test::ReadFile(dir + "/VelkaUpdate.exe"), UpdaterV2());
  EXPECT_EQ(velka_test::ReadFile(dir + "/Velka.exe_" + day), "agent v1") << "kept";
  EXPECT_EQ(velka_test::ReadFile(dir + "/VelkaUpdate.exe_" + day), "updater v0") << "kept";
  std::vector<std::string> backups;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.find(".exe_") != std::string::npos || name.find(".dll_") != std::string::npos)
      backups.push_back(name);
  }
  EXPECT_EQ(backups.size(), 2u) << "this run's backups are gone after good copies";
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_EQ(shop_->Log().find("Exception Error Msg"), std::string::npos) << shop_->Log();
}

// A package whose agent is no program of this machine (a web page, junk, a program for another
// processor, one without our version record) installs nothing: the folder stays as it was, the
// payment ends with the agent's result code, and the running agent (none here) is not stopped.
TEST(InstallerCheck, APackageWithAProgramThatIsNoneInstallsNothing) {
  velka_test::TempDir samples;
  std::string arm = velka_test::ReadFile(VELKA_OUT_DIR "/Velka.exe");
  arm[18] = '\xB7';  // e_machine: AArch64
  arm[19] = '\0';
  velka_test::WriteFile(samples / "arm", arm);
  velka_test::WriteFile(samples / "page", "<html><body>Service unavailable</body></html>\n");
  std::string junk(velka_test::ReadFile(VELKA_OUT_DIR "/Velka.exe").size(), '\0');
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 7919u) >> 3);
  velka_test::WriteFile(samples / "junk", junk);
  struct Case {
    const char* what;
    std::string agent;
    const char* why;
  } cases[] = {
      {"a web page", samples / "page", "not an executable"},
      {"junk of the agent's size", samples / "junk", "not an executable"},
      {"a program for another processor", samples / "arm", "built for another machine"},
      {"a program without a version record", "/bin/true", "no version record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    velka_test::TempDir work, files;
    fs::copy_file(c.agent, files / "Velka.exe");
    fs::copy_file(kUpdaterV2, files / "VelkaUpdate.exe");
    fs::copy_file(kLibraryV2, files / "VelkaNfcLib.dll");
    fs::copy_file(sim::testing::CertFolder() + "/VelkaNfc-rootca.crt",
                  files / "VelkaNfc-rootca.crt");
    velka_test::WriteFile(
        files / "EXE_FILE_LIST.ini",
        "[COMMON]\r\nPROCESS_COUNT=4\r\n[VELKA_PROCESS]\r\nPROCESS_LIST_1=Velka.exe\r\n"
        "PROCESS_LIST_2=VelkaUpdate.exe\r\nPROCESS_LIST_3=VelkaNfcLib.dll\r\n"
        "PROCESS_LIST_4=VelkaNfc-rootca.crt\r\n");
    sim::testing::ServersProcess servers;
    ASSERT_TRUE(servers.Start(work.path(), files.path(), Json::Value()));
    velka_test::Shop::Options options;
    options.install_agent = false;
    options.trust_name = "servers-root.crt";
    velka_test::Shop shop(Json::Value(), options);
    const std::string dir = shop.dir();
    velka_test::WriteFile(dir + "/VELKA_SERVICE.ini",
                          "[SERVICE]\r\nDOWNLOAD_SERVER=https://localhost:" +
                              std::to_string(servers.https_port()) + "/velka/offline/pos\r\n");
    velka_test::WriteFile(dir + "/VelkaUpdate.exe", "updater v1");
    shop.Bind<void (*)()>("NfcInit")();
    shop.Set("SetErrEndPopYN", "N");
    shop.Bind<void (*)()>("NfcRun")();
    EXPECT_STREQ(shop.Get("GetResCd"), "C0004") << "no agent to start";
    EXPECT_FALSE(fs::exists(dir + "/Velka.exe"));
    EXPECT_EQ(velka_test::ReadFile(dir + "/VelkaUpdate.exe"), "updater v1");
    EXPECT_FALSE(fs::exists(dir + "/VelkaNfcLib.dll"));
    EXPECT_FALSE(fs::exists(dir + "/trust/VelkaNfc-rootca.crt"));
    for (const auto& e : fs::directory_iterator(dir + "/Velka_Resource"))
      EXPECT_EQ(e.path().filename().string(), "EXE_FILE_LIST.ini") << "downloads removed";
    const std::string log = shop.Log();
    EXPECT_NE(log.find(std::string("[CheckDownFile] [Velka.exe] refused : ") + c.why),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[StDownLoadThreadProc] package refused : nothing installed"),
              std::string::npos);
  }
}

// A program of the package that is not newer than the installed one leaves the installed file as
// it is; the rest of the package is installed.
TEST_F(Installer, AProgramNotNewerThanTheInstalledOneIsKept) {
  StartServers(Json::Value(Json::arrayValue));
  OpenShop();
  const std::string dir = shop_->dir();
  // The server's updater (2.2.2.0) is offered over an installed one of the same version, and its
  // library (1.1.13.3) over a newer one.
  fs::copy_file(kUpdaterV2, dir + "/VelkaUpdate.exe");
  const std::string newer_library = velka_test::ReadFile(VELKA_OUT_DIR "/agent_v2/Velka.exe");
  velka_test::WriteFile(dir + "/VelkaNfcLib.dll", newer_library);
  Pay();
  EXPECT_STREQ(shop_->Get("GetResCd"), "0") << shop_->Log();
  EXPECT_TRUE(fs::exists(dir + "/Velka.exe"));
  EXPECT_EQ(velka_test::ReadFile(dir + "/VelkaUpdate.exe"), UpdaterV2());
  EXPECT_EQ(velka_test::ReadFile(dir + "/VelkaNfcLib.dll"), newer_library);
  const std::string log = shop_->Log();
  EXPECT_NE(log.find("[CheckDownFile] [VelkaUpdate.exe] version [2.2.2.0] not newer than "
                     "[2.2.2.0] : installed kept"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("[CheckDownFile] [VelkaNfcLib.dll] version [1.1.13.3] not newer than "
                     "[2.2.2.0] : installed kept"),
            std::string::npos);
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    EXPECT_EQ(name.find(".exe_"), std::string::npos) << name;
    EXPECT_EQ(name.find(".dll_"), std::string::npos) << name;
  }
}

TEST(InstallerNames, OnlyTheAgentPackagesFilesAreReplaced) {
  for (const char* name :
       {"Velka.exe", "VELKA.EXE", "VelkaUpdate.exe", "VelkaNfcLib.dll", "VelkaLogMgr.exe",
        "VelkaNfc-rootca.crt", "certutil_.exe", "certadm.dll"})
    EXPECT_TRUE(nfc::CPackageInstaller::IsPackageFileName(name)) << name;
  for (const char* name :
       {"VelkaNfc.dll", "velkanfc.DLL", "VelkaPos.exe", "VELKA_ENV.ini", "VELKA_SHOPINFO.ini",
        "VELKA_SERVICE.ini", "EXE_FILE_LIST.ini", "UPDATE_DATE.ini", "libVelkaNfc.so",
        "libVelkaMsg.so", "Velka.exe_20250101", "Velka", ".exe", "../Velka.exe", "trust", "Log"})
    EXPECT_FALSE(nfc::CPackageInstaller::IsPackageFileName(name)) << name;
}

TEST(InstallerNames, OnlyPlainFileNamesBecomePaths) {
  for (const char* bad : {"", ".", "..", "../Velka.exe", "a/b", "a\\b", "/etc/passwd"})
    EXPECT_FALSE(nfc::CPackageInstaller::IsPlainFileName(bad)) << bad;
  for (const char* good : {"Velka.exe", "VelkaNfc-rootca.crt", "certadm.dll", "..hidden"})
    EXPECT_TRUE(nfc::CPackageInstaller::IsPlainFileName(good)) << good;
}

}  // namespace
