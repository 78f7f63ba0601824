// Everything the shop's programs write is readable by the shop's user alone: after real runs under
// the usual umask 022 (a payment through the library loaded by a host program; the library's
// installer putting the agent package in place; the console program updating an old agent and
// library, then taking a payment), every file and folder the runs made or rewrote is 0600 or 0700.
// Installed programs keep their modes: a program an update swapped in has the mode of the one it
// replaced. What the test laid out and what the simulated agent (an outside program) writes are
// left out of the walk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sim/testing/sim_testing.h"
#include "tests/pos/pos_program.h"
#include "tests/support/shop.h"

namespace {

namespace fs = std::filesystem;

// The umask a host program usually runs with; the product must not depend on a stricter one.
[[maybe_unused]] const mode_t kUmaskBefore = umask(022);

// The files the test put into the shop folder, as they were before the runs.
using Layout = std::map<std::string, struct stat>;

Layout Record(const std::string& root) {
  Layout layout;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    if (lstat(e.path().c_str(), &st) == 0) layout[fs::relative(e.path(), root).string()] = st;
  }
  return layout;
}

std::string Octal(mode_t mode) {
  std::ostringstream out;
  out << '0' << std::oct << (mode & 07777);
  return out.str();
}

// Every file or folder under `root` that the runs made or rewrote and whose mode is not the
// shop's own, as "path mode (want mode)". `programs` are installed programs: one put in place by
// the runs must have the mode the laid-out one had. `outside` names files of the simulated
// programs.
std::vector<std::string> NotPrivate(const std::string& root, const Layout& laid_out,
                                    const std::set<std::string>& programs,
                                    const std::set<std::string>& outside) {
  std::vector<std::string> wrong;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    if (outside.count(rel) != 0) continue;
    struct stat st {};
    if (lstat(e.path().c_str(), &st) != 0) continue;
    auto before = laid_out.find(rel);
    const bool ours_untouched =
        before != laid_out.end() &&
        (S_ISDIR(st.st_mode) || (before->second.st_ino == st.st_ino &&
                                 before->second.st_mtim.tv_sec == st.st_mtim.tv_sec &&
                                 before->second.st_mtim.tv_nsec == st.st_mtim.tv_nsec));
    if (ours_untouched) continue;
    mode_t want = S_ISDIR(st.st_mode) ? 0700 : 0600;
    if (programs.count(rel) != 0) want = before != laid_out.end() ? before->second.st_mode : 0755;
    if ((st.st_mode & 07777) != (want & 07777))
      wrong.push_back(rel + " " + Octal(st.st_mode) + " (want " + Octal(want) + ")");
  }
  return wrong;
}

// How many files and folders the runs made (so a walk that found nothing to check fails).
int Made(const std::string& root, const Layout& laid_out) {
  int made = 0;
  for (const auto& e : fs::recursive_directory_iterator(root))
    made += laid_out.count(fs::relative(e.path(), root).string()) == 0 ? 1 : 0;
  return made;
}

TEST(ShopFileModes, APaymentThroughTheLibraryWritesOnlyPrivateFiles) {
  ASSERT_EQ(umask(022), 022u);
  velka_test::Shop shop(velka_test::ParseJson(R"({
    "status": "Ready",
    "runs": [{"events": [{"ResEvent": "CardDetect", "ResEventData": "CARD"},
                         {"ResEvent": "End", "ResEventData": ""}],
              "result": {"ResCd": "0", "ResMsg": "OK", "ApprovalNo": "12345678",
                         "ApprovalDatetime": "20261216093000", "ApprovalAmount": "5000"}}]
  })"));
  ASSERT_TRUE(shop.loaded());
  // The library made its log folders when it was loaded: they are not part of the layout.
  Layout laid_out = Record(shop.dir());
  for (auto it = laid_out.begin(); it != laid_out.end();)
    it = it->first.rfind("Log", 0) == 0 ? laid_out.erase(it) : std::next(it);

  shop.Bind<void (*)()>("NfcInit")();
  shop.Set("SetTotalAmount", "5,000");
  shop.Set("SetMethodType", "PAY");
  shop.Set("SetErrEndPopYN", "N");
  shop.Bind<void (*)(uint64_t)>("NfcASyncRun")(shop.host_window());
  ASSERT_TRUE(shop.WaitForEnd()) << shop.Log();
  EXPECT_STREQ(shop.Get("GetResCd"), "0");
  shop.Unload();  // the end of the host program: the log's last lines

  const std::set<std::string> programs = {"VelkaNfc.dll", "Velka.exe", "VelkaUpdate.exe",
                                          "VelkaNfcLib.dll"};
  EXPECT_GE(Made(shop.dir(), laid_out), 4) << "Log, VelKaLog, the dated folder, the log file";
  const std::vector<std::string> wrong =
      NotPrivate(shop.dir(), laid_out, programs, {"journal.jsonl"});
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

TEST(ShopFileModes, TheLibrarysInstallerWritesPrivateFilesAndRunnablePrograms) {
  ASSERT_EQ(umask(022), 022u);
  // The agent package on the download server.
  velka_test::TempDir work, files;
  fs::copy_file(VELKA_OUT_DIR "/Velka.exe", files / "Velka.exe");
  // Programs of this machine with version records: the installer takes nothing else.
  fs::copy_file(VELKA_OUT_DIR "/agent_v2/Velka.exe", files / "VelkaUpdate.exe");
  fs::copy_file(VELKA_OUT_DIR "/VelkaNfc.dll", files / "VelkaNfcLib.dll");
  fs::copy_file(sim::testing::CertFolder() + "/VelkaNfc-rootca.crt", files / "VelkaNfc-rootca.crt");
  velka_test::WriteFile(files / "EXE_FILE_LIST.ini",
                        "[COMMON]\r\nPROCESS_COUNT=4\r\n[VELKA_PROCESS]\r\n"
                        "PROCESS_LIST_1=Velka.exe\r\nPROCESS_LIST_2=VelkaUpdate.exe\r\n"
                        "PROCESS_LIST_3=VelkaNfcLib.dll\r\nPROCESS_LIST_4=VelkaNfc-rootca.crt\r\n");
  sim::testing::ServersProcess servers;
  Json::Value config;
  config["faults"] = Json::Value(Json::arrayValue);
  ASSERT_TRUE(servers.Start(work.path(), files.path(), config)) << servers.error();

  // A shop without the agent: the first run installs the package.
  velka_test::Shop::Options options;
  options.install_agent = false;
  options.trust_name = "servers-root.crt";
  Json::Value scenario;
  scenario["runs"][0]["result"]["ResCd"] = "0";
  velka_test::Shop shop(scenario, options);
  ASSERT_TRUE(shop.loaded());
  velka_test::WriteFile(shop.dir() + "/VELKA_SERVICE.ini",
                        "[SERVICE]\r\nDOWNLOAD_SERVER=https://localhost:" +
                            std::to_string(servers.https_port()) + "/velka/offline/pos\r\n");
  Layout laid_out = Record(shop.dir());
  for (auto it = laid_out.begin(); it != laid_out.end();)
    it = it->first.rfind("Log", 0) == 0 ? laid_out.erase(it) : std::next(it);

  shop.Bind<void (*)()>("NfcInit")();
  shop.Set("SetErrEndPopYN", "N");
  shop.Bind<void (*)()>("NfcRun")();
  EXPECT_STREQ(shop.Get("GetResCd"), "0") << shop.Log();
  shop.Unload();

  for (const char* made : {"Velka.exe", "VelkaNfcLib.dll", "Velka_Resource/EXE_FILE_LIST.ini",
                           "trust/VelkaNfc-rootca.crt"}) {
    EXPECT_TRUE(fs::exists(shop.dir() + "/" + made)) << made;
  }
  EXPECT_GE(Made(shop.dir(), laid_out), 6);
  // The package's programs can be run; every other file and folder is the shop's alone.
  const std::vector<std::string> wrong =
      NotPrivate(shop.dir(), laid_out, {"Velka.exe", "VelkaUpdate.exe"}, {"journal.jsonl"});
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

// Places inside the console's windows (centres of the controls as laid out).
struct At {
  int x, y;
};
constexpr At kPay{212, 377};

At KeypadKey(const std::string& key) {
  if (key == "ok") return {539, 494};
  if (key == "000") return {689, 415};
  const int i = key[0] - '1';
  return {489 + 100 * (i % 3), 181 + 78 * (i / 3)};
}

// Puts `from` in place of `to` the way an installer would.
void Replace(const std::string& from, const std::string& to) {
  fs::copy_file(from, to + ".new", fs::copy_options::overwrite_existing);
  fs::rename(to + ".new", to);
  fs::permissions(to, fs::perms(0755));
}

TEST(ShopFileModes, AConsoleRunWithAnUpdateAndAPaymentWritesOnlyPrivateFiles) {
  ASSERT_EQ(umask(022), 022u);
  // The download server offers the shipped agent and library.
  sim::testing::TempDir files;
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{VELKA_OUT_DIR "/Velka.exe", "real/base/Velka.exe"},
        {VELKA_OUT_DIR "/VelkaNfc.dll", "real/dll/VelkaNfc.dll"}}) {
    fs::create_directories(fs::path(files.File(to)).parent_path());
    fs::copy_file(from, files.File(to));
  }
  posprog::ShopOptions options;
  options.env_mode = "R";
  options.start_agent = false;
  options.scenario["status"] = "Ready";
  Json::Value run;
  run["events"][0]["ResEvent"] = "CardDetect";
  run["result"]["ResCd"] = "0";
  run["result"]["ResMsg"] = "정상승인";
  run["result"]["TradeMethod"] = "${req:TradeMethod}";
  run["result"]["ServiceType"] = "CARD";
  run["result"]["ApprovalNo"] = "12345678";
  run["result"]["ApprovalDatetime"] = "${now}";
  run["result"]["ApprovalAmount"] = "${req:TotalAmount}";
  options.scenario["runs"].append(run);
  options.servers_config["files"] = files.path();
  posprog::PosProgram pos(options);
  ASSERT_TRUE(pos.ok()) << pos.error();
  pos.SetIni("VELKA_SERVICE.ini", "SERVICE", "POS_DOWNLOAD_SERVER",
             "https://localhost:" + std::to_string(pos.https_port()) + "/velka/offline/pos");
  // An agent and a library older than the console's minimums: the icon click updates them.
  Replace(VELKA_AGENT_2_1_11_9, pos.Path("Velka.exe"));
  Replace(VELKA_LIBRARY_1_1_13_2, pos.Path("VelkaNfc.dll"));
  const Layout laid_out = Record(pos.dir());

  ASSERT_TRUE(pos.Start()) << pos.error();
  ASSERT_NE(pos.WaitWindow("IconDialog"), 0u) << pos.LogUtf8();
  ASSERT_TRUE(pos.Click("IconDialog", 20, 20));
  ASSERT_NE(pos.WaitWindow("StartDialog", 60000), 0u) << pos.LogUtf8();
  ASSERT_TRUE(pos.Click("StartDialog", kPay.x, kPay.y));
  ASSERT_NE(pos.WaitWindow("AmountDialog"), 0u) << pos.LogUtf8();
  for (const char* key : {"5", "000", "ok"}) {
    const At at = KeypadKey(key);
    ASSERT_TRUE(pos.Click("AmountDialog", at.x, at.y)) << key;
  }
  ASSERT_TRUE(posprog::PosProgram::WaitFor(
      [&] { return fs::exists(pos.ApprovalFolder() + "/VELKA_RESULT.ini"); }, 30000))
      << pos.LogUtf8();
  ASSERT_TRUE(pos.WaitWindowGone("StartDialog")) << pos.LogUtf8();
  pos.Stop();  // an orderly end: the library is released and both logs get their last lines

  // What the runs made: the update's files and the swapped programs, both logs, the approval
  // records.
  for (const char* made :
       {"Velka_Resource/UPDATE_FILE_LIST.ini", "Velka_Approval/VELKA_RESULT.ini", "Log/VelKaLog"}) {
    EXPECT_TRUE(fs::exists(pos.Path(made))) << made;
  }
  EXPECT_GE(Made(pos.dir(), laid_out), 8);
  struct stat agent {};
  ASSERT_EQ(stat(pos.Path("Velka.exe").c_str(), &agent), 0);
  EXPECT_NE(agent.st_ino, laid_out.at("Velka.exe").st_ino) << "the update swapped the agent in";
  const std::set<std::string> programs = {"VelkaPos.exe", "VelkaNfc.dll", "Velka.exe",
                                          "VelkaUpdate.exe", "VelkaNfcLib.dll"};
  const std::vector<std::string> wrong =
      NotPrivate(pos.dir(), laid_out, programs, {"velka_agent_journal.jsonl"});
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

}  // namespace
