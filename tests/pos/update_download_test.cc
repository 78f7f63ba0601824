// The self-update's download run (the download thread's work) against the simulated download
// server over verified HTTPS, with an agent and a library of chosen versions installed in a shop
// folder: what is fetched from where, what replaces what, and what stays after failures.
#include "pos/shell/update_download.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/log/simple_log.h"
#include "common/thread/qrx_proc_man.h"
#include "platform/codepage.h"
#include "platform/version_record.h"
#include "pos/shell/update_check.h"
#include "pos/shell/update_list.h"
#include "pos/shell/update_process.h"
#include "sim/testing/sim_testing.h"

namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const std::string& path, const std::string& content) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::string VersionOf(const std::string& path) {
  std::string v;
  return platform::FileVersionText(path, &v) ? v : "none";
}

std::string LogText() { return platform::Cp949ToUtf8(Read(g_Log.CurrentFilePath())); }

// The progress the run reported, as UTF-8 texts.
class Recorder : public pos::UpdateEvents {
 public:
  void OnProgress(int position, const std::string& text) override {
    texts.push_back(platform::Cp949ToUtf8(text));
    positions.push_back(position);
  }
  std::vector<std::string> texts;
  std::vector<int> positions;
};

class UpdateDownloadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static sim::testing::TempDir* logs = new sim::testing::TempDir();
    g_Log.StartLog(logs->path().c_str(), "VelkaPOS_20");
    // An agent the run starts finds the test certificates.
    setenv("VELKA_SIM_CERT_DIR", sim::testing::CertFolder().c_str(), 1);
    setenv("VELKA_SIM_TIME_LIMIT_S", "300", 1);
  }

  void SetUp() override {
    const std::string certs = sim::testing::CertFolder();
    ASSERT_FALSE(certs.empty());
    fs::create_directories(shop_.File("trust"));
    fs::copy_file(certs + "/VelkaNfc-rootca.crt", shop_.File("trust/VelkaNfc-rootca.crt"));
    // What the server offers: the shipped agent and library for "real", a newer agent for "dev".
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{VELKA_OUT_DIR "/Velka.exe", "real/base/Velka.exe"},
          {VELKA_OUT_DIR "/VelkaNfc.dll", "real/dll/VelkaNfc.dll"},
          {VELKA_OUT_DIR "/agent_v2/Velka.exe", "dev/base/Velka.exe"},
          {VELKA_OUT_DIR "/VelkaNfc.dll", "dev/dll/VelkaNfc.dll"}}) {
      fs::create_directories(fs::path(files_.File(to)).parent_path());
      fs::copy_file(from, files_.File(to));
    }
    Install(VELKA_AGENT_2_1_11_9, VELKA_LIBRARY_1_1_13_2);
  }

  void TearDown() override {
    // Agents the run started from this shop: ended by their file in this folder, never by name.
    CQRXProcMan processes(shop_.path());
    processes.KillProcessTreeByName("Velka.exe");
  }

  void Install(const std::string& agent, const std::string& library) {
    fs::copy_file(agent, shop_.File("Velka.exe"), fs::copy_options::overwrite_existing);
    fs::copy_file(library, shop_.File("VelkaNfc.dll"), fs::copy_options::overwrite_existing);
  }

  // Starts the servers with `config` (faults) and writes the shop's list for `env_mode`.
  void Serve(const Json::Value& config, const std::vector<std::string>& args = {}) {
    // A fresh folder each time: the record of an earlier server is not this one's.
    servers_.reset();
    server_work_ = std::make_unique<sim::testing::TempDir>();
    servers_ = std::make_unique<sim::testing::ServersProcess>();
    ASSERT_TRUE(servers_->Start(server_work_->path(), files_.path(), config, args))
        << servers_->error();
    server_ = "https://localhost:" + std::to_string(servers_->https_port()) + "/velka/offline/pos";
  }
  int Prepare(const std::string& env_mode) {
    return pos::PrepareUpdateList(shop_.path(), env_mode, server_);
  }
  int RunDownload() {
    pos::CUpdateDownload download(shop_.path(), &events_);
    download.set_pauses(10, 10);
    return download.Run();
  }
  // The targets the server was asked for.
  std::vector<std::string> Targets() const {
    std::vector<std::string> out;
    if (!servers_) return out;
    for (const Json::Value& r : servers_->Records()) out.push_back(r["target"].asString());
    return out;
  }
  int CountOf(const std::string& target) const {
    const std::vector<std::string> all = Targets();
    return static_cast<int>(std::count(all.begin(), all.end(), target));
  }
  bool NoDownloadsLeft() const {
    for (const auto& e : fs::directory_iterator(shop_.File("Velka_Resource"))) {
      const std::string name = e.path().filename().string();
      if (name != "UPDATE_FILE_LIST.ini") return false;
    }
    return true;
  }
  std::vector<std::string> Backups() const {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(shop_.path())) {
      const std::string name = e.path().filename().string();
      if (name.rfind("Velka.exe_", 0) == 0 || name.rfind("VelkaNfc.dll_", 0) == 0)
        found.push_back(name);
    }
    return found;
  }

  sim::testing::TempDir shop_, files_, work_;
  std::unique_ptr<sim::testing::TempDir> server_work_;
  std::unique_ptr<sim::testing::ServersProcess> servers_;
  std::string server_;
  Recorder events_;
};

TEST_F(UpdateDownloadTest, OldFilesAreReplacedFromTheRealFolderAndTheAgentRunsAgain) {
  Serve(Json::Value());
  // The old agent runs from the shop: it is ended before its file is replaced.
  sim::testing::AgentProcess old_agent;
  ASSERT_TRUE(old_agent.Start(work_.path(), Json::Value(), {}, shop_.File("Velka.exe")))
      << old_agent.error();
  ASSERT_EQ(Prepare("D"), 2);

  EXPECT_EQ(RunDownload(), 1);
  EXPECT_EQ(Targets(), (std::vector<std::string>{"/velka/offline/pos/real/base/Velka.exe",
                                                 "/velka/offline/pos/real/dll/VelkaNfc.dll"}));
  EXPECT_EQ(VersionOf(shop_.File("Velka.exe")), "2.2.1.0");
  EXPECT_EQ(VersionOf(shop_.File("VelkaNfc.dll")), "1.1.13.3");
  EXPECT_TRUE(fs::status(shop_.File("Velka.exe")).permissions() ==
              (fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
               fs::perms::others_read | fs::perms::others_exec));
  EXPECT_TRUE(Backups().empty()) << ::testing::PrintToString(Backups());
  EXPECT_TRUE(NoDownloadsLeft());
  EXPECT_EQ(old_agent.process().WaitExit(10000), 128 + 9);
  EXPECT_THAT(events_.texts, Contains("총 다운로드 갯수 [2]"));
  EXPECT_THAT(events_.texts, Contains("다운로드[VelkaNfc.dll]"));
  EXPECT_EQ(events_.texts.back(), "다운로드 파일 적용 중...");
  EXPECT_EQ(events_.positions.back(), 2);
  const std::string log = LogText();
  EXPECT_THAT(log, HasSubstr("VELKA_EXE_FILE Kill Process Start!!"));
  EXPECT_THAT(log, HasSubstr("] -> [" + shop_.File("Velka.exe") + "] SUCC !!"));

  // Started again: the new file runs as the shop's agent.
  CQRXProcMan processes(shop_.path());
  ASSERT_TRUE(pos::ExcuteProcess(processes, "Velka.exe", "0"));
  EXPECT_TRUE(processes.IsProcessAlive("Velka.exe"));
  EXPECT_THAT(LogText(), HasSubstr("ExcuteProcess() 성공 !! [" + shop_.File("Velka.exe") + "][0]"));
}

TEST_F(UpdateDownloadTest, TestModesFetchFromTheDevFolder) {
  Serve(Json::Value());
  for (const char* mode : {"T", "B"}) {
    Install(VELKA_AGENT_2_1_11_9, VELKA_OUT_DIR "/VelkaNfc.dll");
    ASSERT_EQ(Prepare(mode), 1) << mode;
    EXPECT_EQ(RunDownload(), 1) << mode;
    EXPECT_EQ(VersionOf(shop_.File("Velka.exe")), "2.2.2.0") << mode;
  }
  EXPECT_EQ(CountOf("/velka/offline/pos/dev/base/Velka.exe"), 2);
  EXPECT_EQ(CountOf("/velka/offline/pos/real/base/Velka.exe"), 0);
}

TEST_F(UpdateDownloadTest, AFileFailingTwiceIsFetchedByTheRetryOfTheRun) {
  Json::Value config;
  Json::Value fault;
  fault["match"] = "Velka.exe";
  fault["kind"] = "404";
  fault["times"] = 2;
  config["faults"].append(fault);
  Serve(config);
  ASSERT_EQ(Prepare("R"), 2);
  EXPECT_EQ(RunDownload(), 1);
  EXPECT_EQ(CountOf("/velka/offline/pos/real/base/Velka.exe"), 3);
  EXPECT_EQ(VersionOf(shop_.File("Velka.exe")), "2.2.1.0");
  EXPECT_THAT(LogText(), HasSubstr("==========파일 다운로드 시작(재시도) !!==========="));
  EXPECT_TRUE(NoDownloadsLeft());
}

TEST_F(UpdateDownloadTest, ARunFailingTwiceKeepsTheOldFilesAndRemovesTheDownloads) {
  // Faults that leave no usable file: a cut body, and a body without its length.
  for (const char* kind : {"cut", "no_content_length"}) {
    SCOPED_TRACE(kind);
    Json::Value config;
    Json::Value fault;
    fault["match"] = "VelkaNfc.dll";
    fault["kind"] = kind;
    config["faults"].append(fault);
    Serve(config);
    events_ = Recorder();
    ASSERT_EQ(Prepare("R"), 2);
    EXPECT_EQ(RunDownload(), 0);
    // Each pass got the agent whole and the library twice, broken.
    EXPECT_EQ(CountOf("/velka/offline/pos/real/base/Velka.exe"), 2);
    EXPECT_EQ(CountOf("/velka/offline/pos/real/dll/VelkaNfc.dll"), 4);
    EXPECT_EQ(VersionOf(shop_.File("Velka.exe")), "2.1.11.9");
    EXPECT_EQ(VersionOf(shop_.File("VelkaNfc.dll")), "1.1.13.2");
    EXPECT_TRUE(NoDownloadsLeft());
    EXPECT_TRUE(Backups().empty());
    EXPECT_EQ(events_.texts.back(), "[VELKA] 파일 다운로드 실패 !!");
    EXPECT_THAT(LogText(), HasSubstr("[DeleteResDownFile] [" +
                                     shop_.File("Velka_Resource/Velka.exe") + "] SUCC !!"));
  }
}

TEST_F(UpdateDownloadTest, AServerThatDoesNotVerifyNeverReplacesAProgram) {
  Serve(Json::Value(), {"--untrusted"});
  ASSERT_EQ(Prepare("R"), 2);
  EXPECT_EQ(RunDownload(), 0);
  EXPECT_EQ(VersionOf(shop_.File("Velka.exe")), "2.1.11.9");
  EXPECT_EQ(VersionOf(shop_.File("VelkaNfc.dll")), "1.1.13.2");
  EXPECT_TRUE(NoDownloadsLeft());
}

TEST_F(UpdateDownloadTest, AListWithABadNameOrCountFailsBeforeAnyDownload) {
  Serve(Json::Value());
  const std::string list = pos::UpdateListPath(shop_.path());
  const std::string good = server_ + "/real/base/Velka.exe";
  const std::string cases[] = {
      // A name that is not a plain file name, after a good entry.
      "[UPDATE_LIST]\r\nUPDATE_0=" + good + "\r\nUPDATE_1=" + server_ +
          "/real/..\r\n[COMMON]\r\nUPDATE_COUNT=2\r\n",
      "[UPDATE_LIST]\r\nUPDATE_0=" + good + "\r\nUPDATE_1=" + server_ +
          "/real/dll/\r\n[COMMON]\r\nUPDATE_COUNT=2\r\n",
      // Fewer usable entries than the count says.
      "[UPDATE_LIST]\r\nUPDATE_0=" + good + "\r\nUPDATE_1=\r\n[COMMON]\r\nUPDATE_COUNT=2\r\n",
  };
  for (const std::string& text : cases) {
    Write(list, text);
    EXPECT_EQ(RunDownload(), 0) << text;
  }
  EXPECT_TRUE(Targets().empty()) << ::testing::PrintToString(Targets());
  EXPECT_EQ(VersionOf(shop_.File("Velka.exe")), "2.1.11.9");
  EXPECT_THAT(LogText(), HasSubstr("[DownLoad] [..] not a plain file name : Down Error"));
  EXPECT_THAT(LogText(), HasSubstr("INI_CNT [2] PROCESS_CNT [1]"));
}

}  // namespace
