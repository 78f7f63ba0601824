// The self-update in the running console program: VelkaPos.exe in a shop folder with an agent and
// a library of chosen versions, the simulated download server named by POS_DOWNLOAD_SERVER, and a
// real click on the icon. What was fetched, what runs afterwards (the agent's and the library's
// files), and that the console opens in every case: also when the server offers no usable agent,
// when a new agent never answers, when the server drips or stays silent (within the update's
// time limit), and when the clerk presses the skip button.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/thread/qrx_proc_man.h"
#include "platform/codepage.h"
#include "platform/ini_file.h"
#include "platform/version_record.h"
#include "pos/shell/popup_download_dialog.h"
#include "sim/testing/sim_testing.h"
#include "tests/pos/pos_program.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// The window "VELKA 다운로드", found by the ASCII part of its title.
constexpr char kDownloadWindow[] = "VELKA .+";

std::string VersionOf(const std::string& path) {
  std::string v;
  return platform::FileVersionText(path, &v) ? v : "none";
}

// Puts `from` in place of `to` the way an installer would (a running program keeps its old file).
void Replace(const std::string& from, const std::string& to) {
  fs::copy_file(from, to + ".new", fs::copy_options::overwrite_existing);
  fs::rename(to + ".new", to);
}

class UpdateProgramTest : public ::testing::Test {
 protected:
  // A shop whose agent the program starts itself (none runs before), with the server offering the
  // shipped agent and library; `faults` go to the server's configuration.
  void MakeShop(const Json::Value& faults = Json::Value(), bool setting = true,
                const std::string& time_limit = "") {
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{VELKA_OUT_DIR "/Velka.exe", "real/base/Velka.exe"},
          {VELKA_OUT_DIR "/VelkaNfc.dll", "real/dll/VelkaNfc.dll"}}) {
      fs::create_directories(fs::path(files_.File(to)).parent_path());
      fs::copy_file(from, files_.File(to), fs::copy_options::overwrite_existing);
    }
    posprog::ShopOptions options;
    options.env_mode = "R";
    options.start_agent = false;
    // The scenario the agent the program starts reads (a ready agent).
    options.scenario["status"] = "Ready";
    options.servers_config["files"] = files_.path();
    if (!faults.isNull()) options.servers_config["faults"] = faults;
    if (!time_limit.empty()) options.velka_pos.emplace_back("UPDATE_TIME_LIMIT", time_limit);
    pos_ = std::make_unique<posprog::PosProgram>(options);
    ASSERT_TRUE(pos_->ok()) << pos_->error();
    if (setting) {
      pos_->SetIni(
          "VELKA_SERVICE.ini", "SERVICE", "POS_DOWNLOAD_SERVER",
          "https://localhost:" + std::to_string(pos_->https_port()) + "/velka/offline/pos");
    }
  }

  void Install(const std::string& agent, const std::string& library) {
    Replace(agent, pos_->Path("Velka.exe"));
    Replace(library, pos_->Path("VelkaNfc.dll"));
  }

  // Milliseconds from a click on the icon until the console shows (0 when it never did).
  long ClickToConsoleMs(int timeout_ms = 120000) {
    if (!pos_->WaitWindow("IconDialog") || !pos_->Click("IconDialog", 20, 20)) return 0;
    const auto start = std::chrono::steady_clock::now();
    if (!pos_->WaitWindow("StartDialog", timeout_ms)) return 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
  }
  // Clicks the icon and waits for the console.
  void OpenConsole() {
    ASSERT_TRUE(pos_->WaitWindow("IconDialog")) << pos_->LogUtf8();
    ASSERT_TRUE(pos_->Click("IconDialog", 20, 20));
    ASSERT_TRUE(pos_->WaitWindow("StartDialog", 60000)) << pos_->LogUtf8();
  }
  void CloseConsole() {
    ASSERT_TRUE(pos_->Key("StartDialog", "Escape"));
    ASSERT_TRUE(pos_->WaitWindowGone("StartDialog")) << pos_->LogUtf8();
  }

  // The download requests the server got.
  std::vector<std::string> Downloads() const {
    std::vector<std::string> out;
    for (const Json::Value& r : pos_->ServerRecords()) {
      const std::string target = r["target"].asString();
      if (target.rfind("/velka/offline/pos/", 0) == 0) out.push_back(target);
    }
    return out;
  }

  // The version of the file the shop's agent process runs (its mapped file, not the name):
  // "none" when no agent of the shop runs.
  std::string RunningAgentVersion() {
    CQRXProcMan processes(pos_->dir());
    const int pid =
        processes.IsProcessAlive("Velka.exe") ? processes.FindProcessId("Velka.exe") : -1;
    if (pid <= 0) return "none";
    return VersionOf("/proc/" + std::to_string(pid) + "/exe");
  }

  std::vector<std::string> Backups() const {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(pos_->dir())) {
      const std::string name = e.path().filename().string();
      if (name.rfind("Velka.exe_", 0) == 0 || name.rfind("VelkaNfc.dll_", 0) == 0)
        found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  // The library's "DLL Version" lines, in order.
  std::vector<std::string> LibraryVersionLines() const {
    std::vector<std::string> lines;
    const std::string log = pos_->LibraryLog();
    const std::string head = "DLL Version : [";
    for (std::size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1))
      lines.push_back(log.substr(at + head.size(), log.find(']', at) - at - head.size()));
    return lines;
  }

  sim::testing::TempDir files_;
  std::unique_ptr<posprog::PosProgram> pos_;
};

TEST_F(UpdateProgramTest, AnOldAgentAndLibraryAreReplacedAndTheNewOnesRun) {
  // The agent's download is slow enough for the window to be seen.
  Json::Value faults;
  Json::Value slow;
  slow["match"] = "Velka.exe";
  slow["kind"] = "slow";
  slow["ms"] = 1500;
  faults.append(slow);
  MakeShop(faults);
  Install(VELKA_AGENT_2_1_11_9, VELKA_LIBRARY_1_1_13_2);
  ASSERT_TRUE(pos_->Start());
  ASSERT_TRUE(pos_->WaitWindow("IconDialog")) << pos_->LogUtf8();
  EXPECT_EQ(LibraryVersionLines(), std::vector<std::string>{"1.1.13.2"});

  ASSERT_TRUE(pos_->Click("IconDialog", 20, 20));
  EXPECT_NE(pos_->WaitWindow(kDownloadWindow), 0u) << pos_->LogUtf8();
  ASSERT_TRUE(pos_->WaitWindow("StartDialog", 60000)) << pos_->LogUtf8();

  EXPECT_EQ(Downloads(), (std::vector<std::string>{"/velka/offline/pos/real/base/Velka.exe",
                                                   "/velka/offline/pos/real/dll/VelkaNfc.dll"}));
  EXPECT_EQ(VersionOf(pos_->Path("Velka.exe")), "2.2.1.0");
  EXPECT_EQ(VersionOf(pos_->Path("VelkaNfc.dll")), "1.1.13.3");
  EXPECT_TRUE(Backups().empty()) << ::testing::PrintToString(Backups());
  // The agent was started again from the new file, and the console runs the new library: its
  // start after the reload names the new version (the old mapping is gone).
  EXPECT_TRUE(
      posprog::PosProgram::WaitFor([&] { return RunningAgentVersion() == "2.2.1.0"; }, 10000))
      << RunningAgentVersion();
  EXPECT_EQ(LibraryVersionLines(), (std::vector<std::string>{"1.1.13.2", "1.1.13.3"}));
  const std::string log = pos_->LogUtf8();
  EXPECT_THAT(log, HasSubstr("[CVelkaPosDlg::SelectButton] DLL FreeLibrary."));
  EXPECT_THAT(log, HasSubstr("==========Velka 파일 다운로드 종료=========="));
  EXPECT_THAT(log, HasSubstr("[PopupDownloadDialog] [100] [VELKA] Velka Running..."));
  EXPECT_THAT(log, HasSubstr("ExcuteProcess() 성공 !! [" + pos_->Path("Velka.exe") + "]"));
  EXPECT_LT(log.find("ExcuteProcess() 성공"),
            log.find("[CVelkaPosDlg::OnUpdate] DLL LoadLibrary."));
  // The library of the console is in use: it found the agent the update started.
  CloseConsole();
  OpenConsole();
  EXPECT_EQ(Downloads().size(), 2u);  // nothing more to fetch
}

TEST_F(UpdateProgramTest, AtTheMinimumsNothingIsFetchedAndNoWindowOpens) {
  MakeShop();
  Install(VELKA_AGENT_2_1_12_1, VELKA_OUT_DIR "/VelkaNfc.dll");  // the library we ship is 1.1.13.3
  ASSERT_TRUE(pos_->Start());
  OpenConsole();
  EXPECT_TRUE(Downloads().empty());
  EXPECT_EQ(platform::IniRead(pos_->Path("Velka_Resource/UPDATE_FILE_LIST.ini"), "COMMON",
                              "UPDATE_COUNT", "<none>"),
            "0");
  EXPECT_EQ(platform::IniRead(pos_->Path("Velka_Resource/UPDATE_FILE_LIST.ini"), "COMMON",
                              "PKG_VERSION", "<none>"),
            "2.1.12.1");
  EXPECT_THAT(pos_->LogUtf8(), Not(HasSubstr("Velka 파일 다운로드 시작")));
  EXPECT_THAT(pos_->LogUtf8(), HasSubstr("[OnUpdate] 다운로드 종료"));
}

TEST_F(UpdateProgramTest, WithoutTheSettingNothingIsUpdatedAndTheConsoleOpens) {
  MakeShop(Json::Value(), /*setting=*/false);
  Install(VELKA_AGENT_2_1_11_9, VELKA_LIBRARY_1_1_13_2);
  ASSERT_TRUE(pos_->Start());
  OpenConsole();
  EXPECT_TRUE(Downloads().empty());
  EXPECT_EQ(VersionOf(pos_->Path("Velka.exe")), "2.1.11.9");
  EXPECT_THAT(pos_->LogUtf8(),
              HasSubstr("POS_DOWNLOAD_SERVER not set in VELKA_SERVICE.ini : nothing is updated"));
}

TEST_F(UpdateProgramTest, AFailedRunKeepsTheOldFilesRunningAndTheConsoleOpens) {
  // The library never arrives whole: both passes fail, after the agent had been downloaded.
  Json::Value faults;
  Json::Value cut;
  cut["match"] = "VelkaNfc.dll";
  cut["kind"] = "cut";
  faults.append(cut);
  MakeShop(faults);
  Install(VELKA_AGENT_2_1_11_9, VELKA_LIBRARY_1_1_13_2);
  ASSERT_TRUE(pos_->Start());
  OpenConsole();
  EXPECT_EQ(VersionOf(pos_->Path("Velka.exe")), "2.1.11.9");
  EXPECT_EQ(VersionOf(pos_->Path("VelkaNfc.dll")), "1.1.13.2");
  EXPECT_FALSE(fs::exists(pos_->Path("Velka_Resource/Velka.exe")));
  EXPECT_FALSE(fs::exists(pos_->Path("Velka_Resource/VelkaNfc.dll")));
  EXPECT_TRUE(Backups().empty());
  const std::string log = pos_->LogUtf8();
  EXPECT_THAT(log, HasSubstr("] [VELKA] 파일 다운로드 실패 !!"));
  EXPECT_THAT(log, HasSubstr("ExcuteProcess() 성공 !!"));
  EXPECT_TRUE(
      posprog::PosProgram::WaitFor([&] { return RunningAgentVersion() == "2.1.11.9"; }, 10000))
      << RunningAgentVersion();
  EXPECT_EQ(LibraryVersionLines().back(), "1.1.13.2");
}

TEST_F(UpdateProgramTest, MovesThatFailKeepTheOldAgentAndLeaveOneBackupPerUpdate) {
  MakeShop();
  Install(VELKA_AGENT_2_1_11_9, VELKA_OUT_DIR "/VelkaNfc.dll");
  // The download folder on another file system: the new agent arrives but cannot be moved in.
  char shm[] = "/dev/shm/velka-update-program-XXXXXX";
  ASSERT_NE(mkdtemp(shm), nullptr);
  struct stat a {
  }, b{};
  ASSERT_EQ(stat(shm, &a), 0);
  ASSERT_EQ(stat(pos_->dir().c_str(), &b), 0);
  ASSERT_NE(a.st_dev, b.st_dev) << "the test needs /dev/shm on another file system";
  fs::copy_file(pos_->Path("Velka_Resource/UPDATE_DATE.ini"),
                std::string(shm) + "/UPDATE_DATE.ini");
  fs::remove_all(pos_->Path("Velka_Resource"));
  fs::create_directory_symlink(shm, pos_->Path("Velka_Resource"));

  ASSERT_TRUE(pos_->Start());
  OpenConsole();
  CloseConsole();
  OpenConsole();
  EXPECT_EQ(Downloads().size(), 2u);
  EXPECT_EQ(VersionOf(pos_->Path("Velka.exe")), "2.1.11.9");
  const std::vector<std::string> backups = Backups();
  ASSERT_EQ(backups.size(), 2u) << ::testing::PrintToString(backups);
  EXPECT_NE(backups[0], backups[1]);
  for (const std::string& backup : backups) EXPECT_EQ(VersionOf(pos_->Path(backup)), "2.1.11.9");
  EXPECT_THAT(pos_->LogUtf8(), HasSubstr("restored from ["));
  EXPECT_TRUE(
      posprog::PosProgram::WaitFor([&] { return RunningAgentVersion() == "2.1.11.9"; }, 10000));
  pos_->Stop();
  fs::remove_all(shm);
}

TEST_F(UpdateProgramTest, TwoGoodUpdatesInOneDayLeaveNoBackup) {
  MakeShop();
  Install(VELKA_AGENT_2_1_11_9, VELKA_OUT_DIR "/VelkaNfc.dll");
  ASSERT_TRUE(pos_->Start());
  OpenConsole();
  CloseConsole();
  EXPECT_EQ(VersionOf(pos_->Path("Velka.exe")), "2.2.1.0");
  Replace(VELKA_AGENT_2_1_11_9, pos_->Path("Velka.exe"));  // old again
  OpenConsole();
  EXPECT_EQ(Downloads().size(), 2u);
  EXPECT_EQ(VersionOf(pos_->Path("Velka.exe")), "2.2.1.0");
  EXPECT_TRUE(Backups().empty()) << ::testing::PrintToString(Backups());
}

// The server offers a web page as the agent: the console opens, the installed agent is the same
// file and runs, and the next opening fetches nothing.
TEST_F(UpdateProgramTest, AWebPageOfferedAsTheAgentIsRefusedAndNotFetchedAgain) {
  MakeShop();
  Install(VELKA_AGENT_2_1_11_9, VELKA_OUT_DIR "/VelkaNfc.dll");
  const std::string page = "<!DOCTYPE html><html><body>Service unavailable</body></html>\n";
  { std::ofstream(files_.File("real/base/Velka.exe"), std::ios::binary | std::ios::trunc) << page; }
  const std::string installed = pos_->ReadFile("Velka.exe");
  ASSERT_TRUE(pos_->Start());
  OpenConsole();
  EXPECT_EQ(pos_->ReadFile("Velka.exe"), installed);
  EXPECT_TRUE(Backups().empty()) << ::testing::PrintToString(Backups());
  const std::string log = pos_->LogUtf8();
  EXPECT_THAT(log, HasSubstr("[CheckDownFile] [Velka.exe] from ["));
  EXPECT_THAT(log, HasSubstr("refused : not an executable"));
  EXPECT_THAT(log, HasSubstr("] [VELKA] 파일 다운로드 실패 !!"));
  EXPECT_THAT(log, Not(HasSubstr("VELKA_EXE_FILE Kill Process Start!!")));
  EXPECT_TRUE(
      posprog::PosProgram::WaitFor([&] { return RunningAgentVersion() == "2.1.11.9"; }, 10000))
      << RunningAgentVersion();
  CloseConsole();
  OpenConsole();
  EXPECT_EQ(Downloads().size(), 1u) << "fetched again at the next opening";
  EXPECT_EQ(pos_->ReadFile("Velka.exe"), installed);
}

// A newer agent that starts but never answers: after the swap the old file is back and runs.
TEST_F(UpdateProgramTest, ANewAgentThatNeverAnswersLeavesTheOldOneRunning) {
  MakeShop();
  fs::copy_file(VELKA_MUTE_AGENT, files_.File("real/base/Velka.exe"),
                fs::copy_options::overwrite_existing);
  Install(VELKA_AGENT_2_1_11_9, VELKA_OUT_DIR "/VelkaNfc.dll");
  const std::string installed = pos_->ReadFile("Velka.exe");
  ASSERT_TRUE(pos_->Start());
  OpenConsole();
  EXPECT_EQ(pos_->ReadFile("Velka.exe"), installed);
  EXPECT_TRUE(Backups().empty()) << ::testing::PrintToString(Backups());
  EXPECT_THAT(pos_->LogUtf8(), HasSubstr("did not answer Status : the old agent is put back"));
  EXPECT_TRUE(
      posprog::PosProgram::WaitFor([&] { return RunningAgentVersion() == "2.1.11.9"; }, 10000))
      << RunningAgentVersion();
}

// A dripping server and a silent one: the console opens within the time limit (5 s here) and a
// little more, with the old agent in place.
TEST_F(UpdateProgramTest, ASlowOrSilentServerHoldsTheConsoleNoLongerThanTheTimeLimit) {
  for (const char* kind : {"drip", "silent"}) {
    SCOPED_TRACE(kind);
    Json::Value faults;
    faults[0]["match"] = "Velka.exe";
    faults[0]["kind"] = kind;
    MakeShop(faults, true, "5");
    Install(VELKA_AGENT_2_1_11_9, VELKA_LIBRARY_1_1_13_2);
    ASSERT_TRUE(pos_->Start());
    const long ms = ClickToConsoleMs();
    ASSERT_GT(ms, 0) << pos_->LogUtf8();
    EXPECT_LT(ms, (5 + 5) * 1000) << pos_->LogUtf8();
    EXPECT_EQ(VersionOf(pos_->Path("Velka.exe")), "2.1.11.9");
    EXPECT_EQ(VersionOf(pos_->Path("VelkaNfc.dll")), "1.1.13.2");
    const std::string log = pos_->LogUtf8();
    EXPECT_THAT(log, HasSubstr("[PopupDownloadDialog] time limit [5] s"));
    EXPECT_THAT(log, HasSubstr("update time limit reached : nothing replaced"));
    pos_.reset();
  }
}

// The skip button ends the update at once: nothing is replaced and the console opens.
TEST_F(UpdateProgramTest, TheSkipButtonOpensTheConsoleAtOnce) {
  Json::Value faults;
  faults[0]["match"] = "Velka.exe";
  faults[0]["kind"] = "drip";
  MakeShop(faults);
  Install(VELKA_AGENT_2_1_11_9, VELKA_LIBRARY_1_1_13_2);
  ASSERT_TRUE(pos_->Start());
  ASSERT_TRUE(pos_->WaitWindow("IconDialog")) << pos_->LogUtf8();
  ASSERT_TRUE(pos_->Click("IconDialog", 20, 20));
  ASSERT_NE(pos_->WaitWindow(kDownloadWindow), 0u) << pos_->LogUtf8();
  // The skip comes while the agent's file is being dripped: the server has its request.
  ASSERT_TRUE(posprog::PosProgram::WaitFor(
      [&] { return pos_->LogUtf8().find("다운로드[Velka.exe]") != std::string::npos; }, 20000));
  ASSERT_TRUE(posprog::PosProgram::WaitFor([&] { return !Downloads().empty(); }, 20000));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(pos_->Click(kDownloadWindow, pos::PopupDownloadDialog::kSkipX + 40,
                          pos::PopupDownloadDialog::kSkipY + 15));
  ASSERT_TRUE(pos_->WaitWindow("StartDialog", 30000)) << pos_->LogUtf8();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(VersionOf(pos_->Path("Velka.exe")), "2.1.11.9");
  EXPECT_EQ(VersionOf(pos_->Path("VelkaNfc.dll")), "1.1.13.2");
  const std::string log = pos_->LogUtf8();
  EXPECT_THAT(log, HasSubstr("[PopupDownloadDialog] update skipped by the clerk"));
  EXPECT_THAT(log, HasSubstr("[PopupDownloadDialog] [0] [VELKA] 업데이트 건너뜀"));
  EXPECT_TRUE(
      posprog::PosProgram::WaitFor([&] { return RunningAgentVersion() == "2.1.11.9"; }, 10000));
  EXPECT_EQ(Downloads(), (std::vector<std::string>{"/velka/offline/pos/real/base/Velka.exe"}))
      << "the library was not fetched after the skip";
}

}  // namespace
