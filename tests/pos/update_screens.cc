// update_screens [folder]: screenshots of the self-update's download window "VELKA 다운로드" (not
// a test): while a file downloads (with its skip button), at its end (the agent starting again),
// and showing a failed run. VelkaPos.exe runs in a shop of its own
// with an old agent, the simulated download server (slowed down so the window can be seen) on a
// private Xvfb, and is driven with a real click on its icon. Exit status 0 only when every picture
// was written.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "sim/testing/sim_testing.h"
#include "tests/pos/pos_program.h"

namespace {

namespace fs = std::filesystem;

// The window, found by the ASCII part of its title.
constexpr char kWindow[] = "VELKA .+";

std::string g_folder;
int g_saved = 0, g_failed = 0;

// A shop with the agent `agent` (2.1.11.9 by default) and the library at 1.1.13.2, and the
// server's answers for the agent slowed down by `ms`; `fail_library` cuts every download of the
// library short.
void Shoot(const std::string& name, int ms, bool fail_library, const std::string& wait_for,
           const char* agent = VELKA_AGENT_2_1_11_9) {
  sim::testing::TempDir files;
  fs::create_directories(files.path() + "/real/base");
  fs::create_directories(files.path() + "/real/dll");
  fs::copy_file(VELKA_OUT_DIR "/Velka.exe", files.path() + "/real/base/Velka.exe");
  fs::copy_file(VELKA_OUT_DIR "/VelkaNfc.dll", files.path() + "/real/dll/VelkaNfc.dll");
  posprog::ShopOptions options;
  options.env_mode = "R";
  options.start_agent = false;
  options.scenario["status"] = "Ready";
  options.servers_config["files"] = files.path();
  Json::Value slow;
  slow["match"] = "Velka.exe";
  slow["kind"] = "slow";
  slow["ms"] = ms;
  options.servers_config["faults"].append(slow);
  if (fail_library) {
    Json::Value cut;
    cut["match"] = "VelkaNfc.dll";
    cut["kind"] = "cut";
    options.servers_config["faults"].append(cut);
  }
  posprog::PosProgram pos(options);
  const std::string path = g_folder + "/" + name + ".png";
  bool ok = pos.ok();
  if (ok) {
    pos.SetIni("VELKA_SERVICE.ini", "SERVICE", "POS_DOWNLOAD_SERVER",
               "https://localhost:" + std::to_string(pos.https_port()) + "/velka/offline/pos");
    fs::copy_file(agent, pos.Path("Velka.exe"), fs::copy_options::overwrite_existing);
    fs::copy_file(VELKA_LIBRARY_1_1_13_2, pos.Path("VelkaNfc.dll"),
                  fs::copy_options::overwrite_existing);
    ok = pos.Start() && pos.WaitWindow("IconDialog") != 0 && pos.Click("IconDialog", 20, 20) &&
         pos.WaitWindow(kWindow) != 0 &&
         posprog::PosProgram::WaitFor(
             [&] { return pos.LogUtf8().find(wait_for) != std::string::npos; }, 20000);
    // The status is drawn by the next turns of the program's loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ok = ok && pos.Screenshot(kWindow, path);
  }
  if (ok) {
    std::printf("saved %s\n", path.c_str());
    ++g_saved;
  } else {
    std::fprintf(stderr, "FAILED %s: %s\n%s\n", path.c_str(), pos.error().c_str(),
                 pos.LogUtf8().c_str());
    ++g_failed;
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  g_folder = argc > 1 ? argv[1] : ".";
  fs::create_directories(g_folder);
  // The agent's download takes 4 s: the window shows it under way.
  Shoot("update_download", 4000, false, "[PopupDownloadDialog] [0] 다운로드[Velka.exe]");
  // The end: the bar full while the agent is started again (only the library was replaced, so the
  // agent, stopped for it, is started by the window's end step).
  Shoot("update_download_end", 100, false, "[PopupDownloadDialog] [100] [VELKA] Velka Running...",
        VELKA_AGENT_2_1_12_1);
  // The library never arrives whole: the failure text stays for two seconds.
  Shoot("update_download_failed", 100, true, "파일 다운로드 실패 !!");
  std::printf("%d saved, %d failed\n", g_saved, g_failed);
  return g_failed == 0 ? 0 : 1;
}
