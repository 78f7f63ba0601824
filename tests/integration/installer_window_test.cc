// The installer's window on a display (Xvfb) against the simulated servers: a window manager's
// close request while the work goes on neither closes it nor starts a second installation, and a
// window deleted while its download thread works waits for that thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "nfc/installer/package_installer.h"
#include "nfc/windows/velka_file_down_dialog.h"
#include "platform/msg/message_layer.h"
#include "sim/testing/sim_testing.h"
#include "tests/gui/gui_harness.h"
#include "tests/gui/window_manager.h"
#include "tests/support/cp949.h"
#include "tests/support/shop.h"

namespace fs = std::filesystem;

namespace {

// The package's library as the servers offer it: a program of this machine with its version
// record (any other file would be refused as no program).
const char kLibraryV2[] = VELKA_OUT_DIR "/VelkaNfc.dll";

// The servers serve the package; the file named `slow` takes `slow_ms` to come.
void StartServers(sim::testing::ServersProcess* servers, const velka_test::TempDir& work,
                  const velka_test::TempDir& files, const char* slow, int slow_ms) {
  fs::copy_file(VELKA_OUT_DIR "/Velka.exe", files / "Velka.exe");
  fs::copy_file(VELKA_OUT_DIR "/agent_v2/Velka.exe", files / "VelkaUpdate.exe");
  fs::copy_file(kLibraryV2, files / "VelkaNfcLib.dll");
  velka_test::WriteFile(files / "EXE_FILE_LIST.ini",
                        "[COMMON]\r\nPROCESS_COUNT=3\r\n[VELKA_PROCESS]\r\n"
                        "PROCESS_LIST_1=Velka.exe\r\nPROCESS_LIST_2=VelkaUpdate.exe\r\n"
                        "PROCESS_LIST_3=VelkaNfcLib.dll\r\n");
  Json::Value config;
  config["faults"][0]["kind"] = "slow";
  config["faults"][0]["ms"] = slow_ms;
  config["faults"][0]["match"] = slow;
  ASSERT_TRUE(servers->Start(work.path(), files.path(), config)) << servers->error();
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Alt+F4 while the package downloads: the window stays, the work ends once, the payment goes on.
TEST(InstallerWindow, ACloseRequestNeitherEndsTheWorkNorStartsASecondRun) {
  velka_test::TempDir work, files;
  sim::testing::ServersProcess servers;
  StartServers(&servers, work, files, "VelkaNfcLib.dll", 3000);
  velka_test::Shop::Options options;
  options.install_agent = false;
  Json::Value scenario;
  scenario["runs"][0]["result"]["ResCd"] = "0";
  velka_test::Shop shop(scenario, options);
  velka_test::WriteFile(shop.dir() + "/VELKA_SERVICE.ini",
                        "[SERVICE]\r\nDOWNLOAD_SERVER=https://localhost:" +
                            std::to_string(servers.https_port()) + "/velka/offline/pos\r\n");

  std::atomic<unsigned long> window{0};
  std::atomic<bool> requested{false}, open_after{false};
  std::atomic<HWND> session_class_window{1};
  std::thread person([&] {
    sim::testing::WaitUntil([&] { return (window = guitest::FindWindowByTitle("VELKA ")) != 0; },
                            20000);
    if (window == 0) return;
    // While only the installer's window is open, no window answers to the session's class.
    session_class_window = platform::FindWindow("VelkaNFCDLL");
    requested = guitest::RequestClose(window);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the slow file is still coming
    open_after = guitest::FindWindowByTitle("VELKA ") == window;
  });
  shop.Bind<void (*)()>("NfcInit")();
  shop.Set("SetErrEndPopYN", "N");
  shop.Bind<void (*)()>("NfcRun")();
  person.join();

  ASSERT_NE(window.load(), 0u) << "the installer's window never showed";
  EXPECT_TRUE(requested);
  EXPECT_TRUE(open_after) << "the close request closed the window while it worked";
  EXPECT_EQ(session_class_window.load(), 0u) << "the installer's window has the session's class";
  const std::string log = shop.Log();
  EXPECT_EQ(Count(log, velka_test::K("==========파일 리스트 확인 시작 !! ===========")), 1)
      << "one installation, not a second one after the close request";
  int list_fetches = 0;
  for (const Json::Value& r : servers.Records())
    if (r["target"].asString().find("EXE_FILE_LIST.ini") != std::string::npos) ++list_fetches;
  EXPECT_EQ(list_fetches, 1);
  EXPECT_EQ(velka_test::ReadFile(shop.dir() + "/VelkaNfcLib.dll"),
            velka_test::ReadFile(kLibraryV2));
  EXPECT_STREQ(shop.Get("GetResCd"), "0") << log;
}

// A window deleted while its download thread works (its owner goes away with it open) waits for
// that thread: the work has ended when the delete returns, and nothing of it runs afterwards on
// the window or the installer that are gone by then.
TEST(InstallerWindow, DeletedWhileItWorksWaitsForItsThread) {
  velka_test::TempDir work, files, base;
  sim::testing::ServersProcess servers;
  // Longer than any wait a bounded stop of the thread ever allowed.
  StartServers(&servers, work, files, "VelkaNfcLib.dll", 4000);
  fs::create_directories(base / "trust");
  fs::copy_file(sim::testing::CertFolder() + "/VelkaNfc-rootca.crt",
                base / "trust/servers-root.crt");
  auto installer = std::make_unique<nfc::CPackageInstaller>(
      nfc::CPackageInstaller::kUpdater, base.path(), "T",
      "https://localhost:" + std::to_string(servers.https_port()) + "/velka/offline/pos", "",
      nullptr);
  auto window = std::make_unique<nfc::VelkaFileDownDialog>(installer.get());
  installer->set_events(window.get());
  ASSERT_TRUE(window->Create());
  // The second updater file, the slow one, is on its way.
  ASSERT_TRUE(guitest::PumpUntil([&] { return window->progress() == 2; }, 20000));
  window.reset();
  EXPECT_EQ(velka_test::ReadFile(base / "VelkaNfcLib.dll"), velka_test::ReadFile(kLibraryV2))
      << "the window went before its download thread ended";
  installer.reset();
}

}  // namespace
