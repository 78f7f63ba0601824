// CQRXProcMan against real processes: found by the name of the file they run in any letter case
// (also after that file was replaced), ended by name, and ended with their children.
#include "common/thread/qrx_proc_man.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/log/simple_log.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ProcManTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vprocXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    for (pid_t pid : children_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    fs::remove_all(dir_);
  }

  // Copies `program` to <dir>/<name> and starts it with `args`.
  pid_t Spawn(const std::string& program, const std::string& name,
              std::vector<std::string> args) {
    std::string path = dir_ + "/" + name;
    fs::copy_file(program, path, fs::copy_options::overwrite_existing);
    fs::permissions(path, fs::perms::owner_all);
    args.insert(args.begin(), path);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    children_.push_back(pid);
    return pid;
  }

  // True once the child has ended (reaped), within a bound against a hang.
  static bool Ended(pid_t pid) {
    for (int i = 0; i < 1000; ++i) {
      int status = 0;
      pid_t r = waitpid(pid, &status, WNOHANG);
      if (r == pid || (r < 0 && errno == ECHILD)) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  static bool Gone(pid_t pid) {
    for (int i = 0; i < 1000; ++i) {
      if (kill(pid, 0) != 0) return true;
      std::string state;
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string all((std::istreambuf_iterator<char>(stat)), {});
      std::size_t close = all.rfind(')');
      if (close != std::string::npos && close + 2 < all.size() && all[close + 2] == 'Z') {
        return true;  // ended, waiting for its parent
      }
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  // The list is read when the program runs, i.e. after posix_spawn's exec.
  static bool Listed(CQRXProcMan& pm, const char* name) {
    for (int i = 0; i < 1000; ++i) {
      if (pm.IsProcessAlive(name)) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  std::string dir_;
  std::vector<pid_t> children_;
};

// Names carry this test's process id, so programs of other tests running meanwhile never match.
std::string Named(const char* stem) { return stem + std::to_string(getpid()) + ".exe"; }

std::string Cased(std::string name, bool upper) {
  for (char& c : name) c = static_cast<char>(upper ? toupper(c) : tolower(c));
  return name;
}

TEST_F(ProcManTest, FindsByExecutableNameInAnyCaseAndKills) {
  const std::string name = Named("VelkaProbe");
  pid_t pid = Spawn("/bin/sleep", name, {"600"});
  CQRXProcMan pm;
  ASSERT_TRUE(Listed(pm, Cased(name, false).c_str()));
  EXPECT_EQ(pm.FindProcessId(Cased(name, true).c_str()), pid);
  EXPECT_EQ(pm.FindProcessId(name.substr(0, name.size() - 4).c_str()), -1)
      << "the whole name, not a prefix";
  EXPECT_EQ(CQRXProcMan::GetProcessName(static_cast<uint32_t>(pid)), name);

  EXPECT_TRUE(pm.KillProcessByName(Cased(name, true).c_str()));
  EXPECT_TRUE(Ended(pid));
  EXPECT_FALSE(pm.IsProcessAlive(name.c_str()));
  EXPECT_FALSE(pm.KillProcessByName(name.c_str()));
  EXPECT_FALSE(pm.IsProcessAlive(nullptr));
}

TEST_F(ProcManTest, ReplacedFileKeepsItsName) {
  const std::string name = Named("Velka");
  pid_t pid = Spawn("/bin/sleep", name, {"600"});
  CQRXProcMan pm;
  ASSERT_TRUE(Listed(pm, name.c_str()));
  fs::remove(dir_ + "/" + name);  // an update replaces the file under the running program
  pm.RefreshProcessList();
  EXPECT_EQ(pm.FindProcessId(Cased(name, false).c_str()), pid);
}

TEST_F(ProcManTest, KillsAProcessWithItsChildren) {
  // A shell named like the agent that starts two children of its own.
  const std::string name = Named("VelkaTree");
  pid_t pid = Spawn("/bin/sh", name,
                    {"-c", "sleep 600 & sleep 600 & echo started > " + dir_ + "/flag; wait"});
  CQRXProcMan pm;
  ASSERT_TRUE(Listed(pm, name.c_str()));
  for (int i = 0; i < 1000 && !fs::exists(dir_ + "/flag"); ++i) std::this_thread::sleep_for(5ms);
  // The children run "sleep" once they have replaced the shell's copy they were forked as; until
  // then they still carry the shell's name.
  std::vector<pid_t> kids;
  for (int attempt = 0; attempt < 1000 && kids.size() != 2; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(5ms);
    kids.clear();
    pm.RefreshProcessList();
    for (const ProcessEntry& e : pm.processes()) {
      std::ifstream stat("/proc/" + std::to_string(e.pid) + "/stat");
      std::string all((std::istreambuf_iterator<char>(stat)), {});
      std::size_t close = all.rfind(')');
      if (close == std::string::npos) continue;
      int ppid = 0;
      char state = 0;
      if (sscanf(all.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == pid &&
          std::string(e.name) == "sleep") {
        kids.push_back(static_cast<pid_t>(e.pid));
      }
    }
  }
  ASSERT_EQ(kids.size(), 2u);

  EXPECT_EQ(pm.KillProcessTreeByName(Cased(name, true).c_str()), 1);
  EXPECT_TRUE(Ended(pid));
  for (pid_t kid : kids) EXPECT_TRUE(Gone(kid)) << kid;
  EXPECT_FALSE(pm.IsProcessAlive(name.c_str()));
  EXPECT_EQ(pm.KillProcessTreeByName(name.c_str()), 0);
}

TEST_F(ProcManTest, WritesItsLogLines) {
  std::string log_dir = dir_ + "/log";
  fs::create_directory(log_dir);
  g_Log.StartLog(log_dir.c_str(), "PM_");
  CQRXProcMan pm;
  EXPECT_FALSE(pm.IsProcessAlive("NoSuchProgram.exe"));
  std::string path = g_Log.CurrentFilePath();
  g_Log.Stop();
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("[INFO ] DLLCALL - IsProcessAlive processName(NoSuchProgram.exe)\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("[INFO ] DLLCALL - IsProcessAlive processSize("), std::string::npos);
  EXPECT_NE(text.find("[INFO ] DLLCALL - IsProcessAlive processID(-1)\r\n"), std::string::npos);
}

}  // namespace
