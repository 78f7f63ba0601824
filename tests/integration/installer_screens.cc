// installer_screens [folder]: screenshots of the library's installer window "VELKA 설치" (not a
// test): while a file of the package downloads from the simulated servers (slowed down so the
// window can be seen), on a private Xvfb. Exit status 0 only when the picture was written.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "nfc/installer/package_installer.h"
#include "nfc/windows/velka_file_down_dialog.h"
#include "sim/testing/sim_testing.h"
#include "tests/gui/gui_harness.h"
#include "tests/support/shop.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  fs::create_directories(folder);
  if (!guitest::StartDisplay()) {
    std::fprintf(stderr, "Xvfb or GTK did not start\n");
    return 1;
  }
  velka_test::TempDir work, files, base;
  fs::copy_file(VELKA_OUT_DIR "/Velka.exe", files / "Velka.exe");
  fs::copy_file(VELKA_OUT_DIR "/agent_v2/Velka.exe", files / "VelkaUpdate.exe");
  fs::copy_file(VELKA_OUT_DIR "/VelkaNfc.dll", files / "VelkaNfcLib.dll");
  velka_test::WriteFile(files / "EXE_FILE_LIST.ini",
                        "[COMMON]\r\nPROCESS_COUNT=3\r\n[VELKA_PROCESS]\r\n"
                        "PROCESS_LIST_1=Velka.exe\r\nPROCESS_LIST_2=VelkaUpdate.exe\r\n"
                        "PROCESS_LIST_3=VelkaNfcLib.dll\r\n");
  Json::Value config;
  config["faults"][0]["kind"] = "slow";
  config["faults"][0]["ms"] = 4000;
  config["faults"][0]["match"] = "VelkaNfcLib.dll";
  sim::testing::ServersProcess servers;
  if (!servers.Start(work.path(), files.path(), config)) {
    std::fprintf(stderr, "servers: %s\n", servers.error().c_str());
    return 1;
  }
  fs::create_directories(base / "trust");
  fs::copy_file(sim::testing::CertFolder() + "/VelkaNfc-rootca.crt",
                base / "trust/servers-root.crt");
  auto installer = std::make_unique<nfc::CPackageInstaller>(
      nfc::CPackageInstaller::kUpdater, base.path(), "T",
      "https://localhost:" + std::to_string(servers.https_port()) + "/velka/offline/pos", "",
      nullptr);
  auto window = std::make_unique<nfc::VelkaFileDownDialog>(installer.get());
  installer->set_events(window.get());
  bool ok = window->Create() &&
            guitest::PumpUntil([&] { return window->progress() == 2; }, 20000) &&
            guitest::WaitShown(*window);
  guitest::PumpFor(300);  // the status is drawn by the next turns of the loop
  const std::string path = folder + "/installer_download.png";
  if (ok) {
    GdkPixbuf* shot = guitest::Snapshot(*window);
    ok = shot != nullptr && gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr);
    if (shot != nullptr) g_object_unref(shot);
  }
  window.reset();
  installer.reset();
  std::printf("%s %s\n", ok ? "saved" : "FAILED", path.c_str());
  return ok ? 0 : 1;
}
