// The library's core shows its windows only through LibraryWindows: with a fake in their place
// (this program links no toolkit) the error popup of a run, the session's class and the
// installer's window reach the fake; without windows, or without a display, the popup is logged
// and skipped while the result stays for the getters.
#include "nfc/app/library_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/log/simple_log.h"
#include "common/settings/nfc_config.h"
#include "nfc/app/nfc_app.h"
#include "nfc/exports/field_stores.h"
#include "nfc/installer/package_installer.h"
#include "nfc/orchestration/start_process.h"
#include "nfc/orchestration/start_velka_dialog.h"
#include "platform/module_path.h"
#include "platform/msg/message_layer.h"
#include "tests/support/cp949.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/msg_test_util.h"

using velka_test::ReadFile;
using velka_test::TempDir;
using velka_test::WriteFile;

namespace {

const std::string kRuntimeDir = msg_test::UseFreshRuntimeDir();

class FakeWindows : public nfc::LibraryWindows {
 public:
  bool display = true;
  bool installer_window_made = true;
  std::vector<std::string> popups;  // "<res_cd>|<message>"
  std::vector<std::string> reserved;
  std::vector<nfc::CPackageInstaller*> installers;

  bool ReserveSessionClass(const char* class_name, WNDPROC proc) override {
    reserved.push_back(class_name);
    return platform::RegisterWindowClass(class_name, proc);
  }
  bool HasDisplay() override { return display; }
  void ShowErrorPopup(const std::string& res_cd, const std::string& message) override {
    popups.push_back(res_cd + "|" + message);
  }
  bool RunInstallerWindow(nfc::CPackageInstaller* installer, int* code) override {
    installers.push_back(installer);
    *code = 2;
    return installer_window_made;
  }
};

class LibraryWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Log.Stop();
    WriteFile(dir_ / "VELKA_ENV.ini", "[COMMON]\r\nENV_MODE=R\r\n");
    nfc::TheConfig().set_base_folder(dir_.path());
    nfc::TheConfig().LoadSettings(false);
    platform::MakeDirectory(dir_ / "log");
    g_Log.StartLog((dir_ / "log").c_str(), "T_WIN");
    nfc::SendData().Init();
  }
  void TearDown() override {
    nfc::SetLibraryWindows(nullptr);
    g_Log.Stop();
  }
  bool Logged(const std::string& line) {
    return ReadFile(g_Log.CurrentFilePath()).find(velka_test::K(line)) != std::string::npos;
  }

  TempDir dir_;
  FakeWindows fake_;
};

// The error popup of a synchronous run: shown by the windows when there is a display, logged and
// skipped when there is none or no windows at all; the result is the getters' in every case.
TEST_F(LibraryWindowsTest, TheRunsErrorPopupGoesToTheWindowsOrIsLogged) {
  struct Case {
    bool installed;
    bool display;
    bool shown;
  } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "installed " << c.installed << " display " << c.display);
    fake_.popups.clear();
    fake_.display = c.display;
    nfc::SetLibraryWindows(c.installed ? &fake_ : nullptr);
    nfc::StartProcess::VelkaErrMsg(true, "E", "0004", velka_test::K("에이전트 실행 실패"));
    EXPECT_EQ(nfc::SendData().GetDataCopy("ResCd"), "E0004");
    if (c.shown) {
      ASSERT_EQ(fake_.popups.size(), 1u);
      EXPECT_EQ(fake_.popups[0], "E0004|" + velka_test::K("에이전트 실행 실패"));
    } else {
      EXPECT_TRUE(fake_.popups.empty());
      EXPECT_TRUE(Logged("[PopupDialog] no display, popup skipped [E0004]에이전트 실행 실패"));
    }
  }
  // A run that shows no popup never reaches the windows.
  fake_.popups.clear();
  fake_.display = true;
  nfc::SetLibraryWindows(&fake_);
  nfc::StartProcess::VelkaErrMsg(false, "E", "0005", "x");
  EXPECT_TRUE(fake_.popups.empty());
}

// The session's class is reserved through the windows when they are there (so no dialog can take
// it), and registered with the layer alone when they are not; either way its windows are made.
TEST_F(LibraryWindowsTest, TheSessionClassIsReservedThroughTheWindows) {
  nfc::SetLibraryWindows(&fake_);
  ASSERT_TRUE(nfc::StartVelkaDialog::RegisterClass());
  ASSERT_EQ(fake_.reserved, std::vector<std::string>{"VelkaNFCDLL"});
  nfc::SetLibraryWindows(nullptr);
  ASSERT_TRUE(nfc::StartVelkaDialog::RegisterClass());
  EXPECT_EQ(fake_.reserved.size(), 1u);
  const HWND session = platform::CreateWindow("VelkaNFCDLL");
  ASSERT_NE(session, 0u);
  EXPECT_EQ(platform::FindWindow("VelkaNFCDLL"), session);
  platform::DestroyWindow(session);
}

// A repair with a window made runs under it and nowhere else; one whose window could not be made
// runs here; without a display the windows are not asked.
TEST_F(LibraryWindowsTest, TheInstallerRunsUnderItsWindowWhenOneIsMade) {
  // An address nothing answers on: a run here would only fail, and its log would show it.
  WriteFile(dir_ / "VELKA_SERVICE.ini", "[SERVICE]\r\nDOWNLOAD_SERVER=https://127.0.0.1:9/x\r\n");
  nfc::SetLibraryWindows(&fake_);
  nfc::App().RunPackageInstaller(0);
  ASSERT_EQ(fake_.installers.size(), 1u);
  EXPECT_NE(fake_.installers[0], nullptr);
  EXPECT_FALSE(Logged("no installer window"));

  // A window that could not be made leaves the work to run here.
  fake_.installer_window_made = false;
  nfc::App().RunPackageInstaller(0);
  EXPECT_EQ(fake_.installers.size(), 2u);
  EXPECT_TRUE(Logged("[CheckAgentFiles] no installer window (2), installing without it"));

  fake_.display = false;
  nfc::App().RunPackageInstaller(0);
  EXPECT_EQ(fake_.installers.size(), 2u) << "the windows were asked without a display";
}

}  // namespace
