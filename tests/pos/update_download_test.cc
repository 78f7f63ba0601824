// The self-update's download run (the download thread's work) against the simulated download
// server over verified HTTPS, with an agent and a library of chosen versions installed in a shop
// folder: what is fetched from where, what replaces what, and what stays after failures; what the
// server may offer that is no usable program; a new agent that has to answer before its old file
// goes; the run's deadline and the clerk's skip against a dripping and a silent server; and the
// memory a 256 MiB answer costs.
#include "pos/shell/update_download.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/log/simple_log.h"
#include "common/thread/qrx_proc_man.h"
#include "platform/codepage.h"
#include "platform/version_record.h"
#include "pos/shell/update_agent_probe.h"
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

// A free TCP port on 127.0.0.1 at the moment of the call (the agents' port).
uint16_t FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

// The peak resident memory of this process (VmHWM) in KiB, and its reset to the current size.
long PeakRssKiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}
bool ResetPeakRss() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }

// A copy of `from` that claims another processor in its ELF header (its version record intact).
std::string OtherMachineCopy(const std::string& from, const std::string& to) {
  std::string image = Read(from);
  const uint16_t machine = 183;  // EM_AARCH64 (this test runs on x86-64)
  memcpy(&image[18], &machine, sizeof machine);
  std::ofstream(to, std::ios::binary | std::ios::trunc) << image;
  return to;
}

// The ids of the processes that run `name` of `folder` (the manager's rule).
int RunningPid(const std::string& folder) {
  CQRXProcMan processes(folder);
  return processes.IsProcessAlive("Velka.exe") ? processes.FindProcessId("Velka.exe") : -1;
}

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

  // Puts the files in place the way an installer does (a running agent keeps its old file).
  void Install(const std::string& agent, const std::string& library) {
    for (const auto& [from, to] : {std::pair{agent, std::string("Velka.exe")},
                                   std::pair{library, std::string("VelkaNfc.dll")}}) {
      fs::copy_file(from, shop_.File(to + ".new"), fs::copy_options::overwrite_existing);
      fs::rename(shop_.File(to + ".new"), shop_.File(to));
    }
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
    pos::CUpdateDownload download(shop_.path(), &events_, port_);
    download.set_pauses(10, 10);
    download.set_agent_wait(agent_wait_ms_);
    if (deadline_s_ > 0)
      download.set_deadline(std::chrono::steady_clock::now() + std::chrono::seconds(deadline_s_));
    const int result = download.Run();
    last_end_ = download.last_end();
    return result;
  }
  // Starts the shop's agent from its installed file (the window's end step).
  bool AgentStarts() {
    CQRXProcMan processes(shop_.path());
    return pos::StartAgentIfStopped(processes, "Velka.exe", port_) &&
           pos::WaitForAgentStatus(processes, port_, 10000);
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
      if (name != "UPDATE_FILE_LIST.ini" && name != "UPDATE_HOLD.ini") return false;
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
  // The agents' port, the wait for a new agent's answer, the run's deadline (0: none).
  std::string port_ = std::to_string(FreePort());
  int agent_wait_ms_ = 10000;
  int deadline_s_ = 0;
  pos::CUpdateDownload::End last_end_ = pos::CUpdateDownload::End::kNone;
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
  // The new agent was started and answered before the old one's backup went.
  const std::size_t answered = log.find("[CopyDownFile] [Velka.exe] answered Status [Ready]");
  const std::size_t deleted = log.find("[DeleteFile] [" + shop_.File("Velka.exe_"));
  ASSERT_NE(answered, std::string::npos) << log;
  ASSERT_NE(deleted, std::string::npos) << log;
  EXPECT_LT(answered, deleted);
  EXPECT_EQ(VersionOf("/proc/" + std::to_string(RunningPid(shop_.path())) + "/exe"), "2.2.1.0");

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

// What a server may offer as the agent that is no usable agent: each is refused, the installed
// agent stays byte for byte and keeps running (it is never ended for it), and the next opening
// does not fetch it again.
TEST_F(UpdateDownloadTest, AnythingButANewerProgramOfThisMachineIsRefused) {
  const std::string html = work_.File("page.html");
  Write(html, "<!DOCTYPE html><html><body>Maintenance</body></html>\n");
  const std::string junk = work_.File("junk");
  {
    std::mt19937 random(21);
    std::string bytes(fs::file_size(VELKA_AGENT_2_1_11_9), '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    Write(junk, bytes);
  }
  const std::string other = OtherMachineCopy(VELKA_OUT_DIR "/Velka.exe", work_.File("arm.exe"));
  struct Case {
    const char* what;
    std::string file;
    const char* why;
  } cases[] = {
      {"an HTML page", html, "not an executable"},
      {"junk of the agent's size", junk, "not an executable"},
      {"a program for another machine", other, "built for another machine"},
      {"the installed version again", VELKA_AGENT_2_1_11_9,
       "version 2.1.11.9 is below the minimum 2.1.12.1"},
      {"a newer agent still below the minimum", VELKA_AGENT_2_1_12_0,
       "version 2.1.12.0 is below the minimum 2.1.12.1"},
  };
  Install(VELKA_AGENT_2_1_11_9, VELKA_OUT_DIR "/VelkaNfc.dll");
  const std::string installed = Read(shop_.File("Velka.exe"));
  ASSERT_TRUE(AgentStarts()) << LogText();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(shop_.File("Velka_Resource/UPDATE_HOLD.ini"));
    fs::copy_file(c.file, files_.File("real/base/Velka.exe"), fs::copy_options::overwrite_existing);
    Serve(Json::Value());
    events_ = Recorder();
    const int running = RunningPid(shop_.path());
    ASSERT_GT(running, 0);
    const std::size_t mark = LogText().size();
    ASSERT_EQ(Prepare("R"), 1);
    EXPECT_EQ(RunDownload(), 0);
    EXPECT_EQ(last_end_, pos::CUpdateDownload::End::kRefused);
    EXPECT_EQ(Read(shop_.File("Velka.exe")), installed);
    EXPECT_EQ(RunningPid(shop_.path()), running) << "the running agent was ended";
    EXPECT_TRUE(NoDownloadsLeft());
    EXPECT_TRUE(Backups().empty()) << ::testing::PrintToString(Backups());
    EXPECT_EQ(events_.texts.back(), "[VELKA] 파일 다운로드 실패 !!");
    const std::string log = LogText().substr(mark);
    EXPECT_THAT(log, HasSubstr("[CheckDownFile] [Velka.exe] from [" + server_ +
                               "/real/base/Velka.exe] refused : " + c.why));
    EXPECT_THAT(log, Not(HasSubstr("VELKA_EXE_FILE Kill Process Start!!")));
    // The next opening: nothing is fetched, and the agent still serves.
    EXPECT_EQ(Prepare("R"), 0);
    EXPECT_THAT(LogText().substr(mark),
                HasSubstr("[OnUpdate] Velka.exe not fetched : refused today"));
    EXPECT_EQ(CountOf("/velka/offline/pos/real/base/Velka.exe"), 1);
    EXPECT_TRUE(AgentStarts());
  }
}

// A held-back file is fetched again once the installed agent or the address changed.
TEST_F(UpdateDownloadTest, AHoldAppliesOnlyToTheInstalledFileAndAddressItWasMadeFor) {
  fs::copy_file(VELKA_AGENT_2_1_11_9, files_.File("real/base/Velka.exe"),
                fs::copy_options::overwrite_existing);
  Install(VELKA_AGENT_2_1_11_9, VELKA_OUT_DIR "/VelkaNfc.dll");
  Serve(Json::Value());
  ASSERT_EQ(Prepare("R"), 1);
  EXPECT_EQ(RunDownload(), 0);
  EXPECT_EQ(Prepare("R"), 0);
  EXPECT_EQ(Prepare("T"), 1) << "another address (the dev folder)";
  Install(VELKA_AGENT_2_1_12_0, VELKA_OUT_DIR "/VelkaNfc.dll");
  EXPECT_EQ(Prepare("R"), 1) << "another installed version";
}

// A new agent that starts but never answers gives way to the old file, which then starts.
TEST_F(UpdateDownloadTest, ANewAgentThatNeverAnswersIsReplacedByTheOldOne) {
  fs::copy_file(VELKA_MUTE_AGENT, files_.File("real/base/Velka.exe"),
                fs::copy_options::overwrite_existing);
  Install(VELKA_AGENT_2_1_11_9, VELKA_OUT_DIR "/VelkaNfc.dll");
  const std::string installed = Read(shop_.File("Velka.exe"));
  ASSERT_TRUE(AgentStarts());
  Serve(Json::Value());
  ASSERT_EQ(Prepare("R"), 1);
  agent_wait_ms_ = 3000;
  EXPECT_EQ(RunDownload(), 0);
  EXPECT_EQ(last_end_, pos::CUpdateDownload::End::kRefused);
  EXPECT_EQ(Read(shop_.File("Velka.exe")), installed);
  EXPECT_TRUE(Backups().empty()) << ::testing::PrintToString(Backups());
  const std::string log = LogText();
  EXPECT_THAT(log,
              HasSubstr("[CheckDownFile] [Velka.exe] version [2.2.3.0] over [2.1.11.9] : usable"));
  EXPECT_THAT(log, HasSubstr("[CopyDownFile] [" + shop_.File("Velka.exe") +
                             "] did not answer Status : the old agent is put back"));
  EXPECT_THAT(log, HasSubstr("[MoveFile] [" + shop_.File("Velka.exe") + "] restored from ["));
  // The window's end step starts the old agent, which serves; the new one is not fetched again.
  EXPECT_EQ(RunningPid(shop_.path()), -1) << "the mute agent was ended";
  EXPECT_TRUE(AgentStarts());
  EXPECT_EQ(VersionOf("/proc/" + std::to_string(RunningPid(shop_.path())) + "/exe"), "2.1.11.9");
  EXPECT_EQ(Prepare("R"), 0);
}

// A 256 MiB answer with its length goes to disk as it arrives: the process's peak memory during
// the whole run stays far below the file (and the junk is then refused).
TEST_F(UpdateDownloadTest, A256MiBAnswerIsStreamedToDiskNotHeldInMemory) {
  constexpr long long kBytes = 256ll * 1024 * 1024;
  Json::Value config;
  Json::Value fault;
  fault["match"] = "Velka.exe";
  fault["kind"] = "junk";
  fault["bytes"] = static_cast<Json::Int64>(kBytes);
  config["faults"].append(fault);
  Serve(config);
  Install(VELKA_AGENT_2_1_11_9, VELKA_OUT_DIR "/VelkaNfc.dll");
  const std::string installed = Read(shop_.File("Velka.exe"));
  ASSERT_EQ(Prepare("R"), 1);
  ASSERT_TRUE(ResetPeakRss());
  const long before = PeakRssKiB();
  EXPECT_EQ(RunDownload(), 0);
  const long peak = PeakRssKiB();
  RecordProperty("peak_rss_kib", static_cast<int>(peak));
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A sanitizer keeps freed buffers in quarantine and shadows every byte: the process's peak says
  // nothing about what the download holds there, so the bound is the plain build's to check.
  (void)before;
#else
  EXPECT_LT(peak, 64 * 1024) << "peak " << peak << " KiB, " << before << " KiB before the run";
#endif
  const std::string log = LogText();
  EXPECT_THAT(log, HasSubstr("File Create [" + std::to_string(kBytes) + "]"));
  EXPECT_THAT(log, HasSubstr("refused : not an executable"));
  EXPECT_EQ(Read(shop_.File("Velka.exe")), installed);
  EXPECT_TRUE(NoDownloadsLeft());
}

// A body dripping in one byte every two seconds, and a server that takes the request and never
// answers: the run ends by its deadline, nothing is replaced, and it is tried again next time.
TEST_F(UpdateDownloadTest, ADrippingOrSilentServerEndsTheRunByItsDeadline) {
  for (const char* kind : {"drip", "silent"}) {
    SCOPED_TRACE(kind);
    Json::Value config;
    Json::Value fault;
    fault["match"] = "Velka.exe";
    fault["kind"] = kind;
    config["faults"].append(fault);
    Serve(config);
    Install(VELKA_AGENT_2_1_11_9, VELKA_OUT_DIR "/VelkaNfc.dll");
    ASSERT_EQ(Prepare("R"), 1);
    deadline_s_ = 3;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunDownload(), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(3 + 5));
    EXPECT_EQ(last_end_, pos::CUpdateDownload::End::kTimedOut);
    EXPECT_EQ(VersionOf(shop_.File("Velka.exe")), "2.1.11.9");
    EXPECT_TRUE(NoDownloadsLeft());
    EXPECT_THAT(LogText(), HasSubstr("[RequestControl::SSL_Request_File] time limit reached"));
    EXPECT_EQ(Prepare("R"), 1) << "a run cut short is no refusal";
  }
}

// The clerk's skip ends a download under way at once; nothing is replaced or held back.
TEST_F(UpdateDownloadTest, ASkipEndsTheDownloadAndReplacesNothing) {
  Json::Value config;
  Json::Value fault;
  fault["match"] = "Velka.exe";
  fault["kind"] = "drip";
  config["faults"].append(fault);
  Serve(config);
  ASSERT_EQ(Prepare("R"), 2);
  pos::CUpdateDownload download(shop_.path(), &events_, port_);
  download.set_pauses(10, 10);
  std::thread clerk([&download] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(download.RequestSkip());
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(download.Run(), 0);
  const auto took = std::chrono::steady_clock::now() - start;
  clerk.join();
  EXPECT_LT(took, std::chrono::seconds(1 + 5));
  EXPECT_EQ(download.last_end(), pos::CUpdateDownload::End::kSkipped);
  EXPECT_EQ(events_.texts.back(), "[VELKA] 업데이트 건너뜀");
  EXPECT_EQ(VersionOf(shop_.File("Velka.exe")), "2.1.11.9");
  EXPECT_EQ(VersionOf(shop_.File("VelkaNfc.dll")), "1.1.13.2");
  EXPECT_EQ(CountOf("/velka/offline/pos/real/base/Velka.exe"), 1) << "not tried again";
  EXPECT_EQ(CountOf("/velka/offline/pos/real/dll/VelkaNfc.dll"), 0);
  EXPECT_TRUE(NoDownloadsLeft());
  EXPECT_THAT(LogText(), HasSubstr("[RequestControl::SSL_Request_File] stopped by the caller"));
  EXPECT_EQ(Prepare("R"), 2) << "a skipped update is offered again";
}

}  // namespace
