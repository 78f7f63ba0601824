// A synchronous run that fails shows the library's error popup on a real display (Xvfb) and
// returns once a person pressed 'Y'; with ErrEndPopYN "N" no popup appears.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "sim/testing/sim_testing.h"
#include "tests/gui/gui_harness.h"
#include "tests/support/cp949.h"
#include "tests/support/shop.h"

namespace {

Json::Value UpdatingAgent() {
  Json::Value scenario;
  scenario["status"] = "Update";
  return scenario;
}

TEST(SyncPopup, AFailedRunShowsThePopupUntilYIsPressed) {
  velka_test::Shop shop(UpdatingAgent());
  shop.Bind<void (*)()>("NfcInit")();
  // A person at the counter types 'Y' until the run returns; the popup, the only window on this
  // display, has the focus once it is open (keys before that go nowhere).
  std::atomic<bool> returned{false};
  std::thread person([&] {
    for (int i = 0; i < 100 && !returned; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (!returned) guitest::Key("Y");
    }
  });
  shop.Bind<void (*)()>("NfcRun")();  // modal popup inside; returns after the key
  returned = true;
  person.join();
  EXPECT_STREQ(shop.Get("GetResCd"), "C0009");
  EXPECT_NE(shop.Log().find("[VelkaErrMsg][POP][C0009]"), std::string::npos);
}

TEST(SyncPopup, ErrEndPopYNSuppressesIt) {
  velka_test::Shop shop(UpdatingAgent());
  shop.Bind<void (*)()>("NfcInit")();
  shop.Set("SetErrEndPopYN", "N");
  shop.Bind<void (*)()>("NfcRun")();
  EXPECT_STREQ(shop.Get("GetResCd"), "C0009");
  EXPECT_NE(shop.Log().find("[VelkaErrMsg][NON][C0009]"), std::string::npos);
}

}  // namespace

namespace {

// The installer's window on a display: it shows its progress, cannot be closed by Escape while it
// works, closes by itself when done, and the payment goes on.
TEST(InstallerWindow, ShowsProgressAndClosesWhenDone) {
  velka_test::TempDir work, files;
  const std::string certs = sim::testing::CertFolder();
  std::filesystem::copy_file(VELKA_OUT_DIR "/Velka.exe", files / "Velka.exe");
  // Programs of this machine with version records: the installer takes nothing else.
  std::filesystem::copy_file(VELKA_OUT_DIR "/agent_v2/Velka.exe", files / "VelkaUpdate.exe");
  std::filesystem::copy_file(VELKA_OUT_DIR "/VelkaNfc.dll", files / "VelkaNfcLib.dll");
  velka_test::WriteFile(
      files / "EXE_FILE_LIST.ini",
      "[COMMON]\r\nPROCESS_COUNT=3\r\n[VELKA_PROCESS]\r\nPROCESS_LIST_1=Velka.exe\r\n"
      "PROCESS_LIST_2=VelkaUpdate.exe\r\nPROCESS_LIST_3=VelkaNfcLib.dll\r\n");
  Json::Value config;
  config["faults"][0]["kind"] = "slow";  // long enough to look at the window
  config["faults"][0]["ms"] = 1500;
  config["faults"][0]["match"] = "VelkaNfcLib.dll";
  sim::testing::ServersProcess servers;
  ASSERT_TRUE(servers.Start(work.path(), files.path(), config));
  velka_test::Shop::Options options;
  options.install_agent = false;
  Json::Value scenario;
  scenario["runs"][0]["result"]["ResCd"] = "0";
  velka_test::Shop shop(scenario, options);
  velka_test::WriteFile(shop.dir() + "/VELKA_SERVICE.ini",
                        "[SERVICE]\r\nDOWNLOAD_SERVER=https://localhost:" +
                            std::to_string(servers.https_port()) + "/velka/offline/pos\r\n");
  std::atomic<bool> returned{false};
  std::thread person([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    guitest::Key("Escape");  // ignored while the work goes on
    // With VELKA_SCREENSHOT_DIR set, a picture of the window for a person to look at.
    if (const char* shot = getenv("VELKA_SCREENSHOT_DIR")) {
      const std::string cmd = std::string("import -window root ") + shot + "/installer_window.png";
      (void)!system(cmd.c_str());
    }
  });
  shop.Bind<void (*)()>("NfcInit")();
  shop.Set("SetErrEndPopYN", "N");
  shop.Bind<void (*)()>("NfcRun")();
  returned = true;
  person.join();
  EXPECT_STREQ(shop.Get("GetResCd"), "0") << shop.Log();
  const std::string log = shop.Log();
  EXPECT_NE(log.find(velka_test::K("==========Velka 파일 다운로드 다이얼로그 실행==========")),
            std::string::npos);
  EXPECT_NE(log.find(velka_test::K("==========Velka 파일 다운로드 종료==========")),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(shop.dir() + "/Velka.exe"));
}

}  // namespace
