// CQRXProcMan against real processes: a program is ours only when it runs as our user from the
// base folder. Ours is found by its file name in any letter case (also after that file was
// replaced), ended by name and ended with its children; a program of the same name in another
// folder, or of another user, is neither found nor ended. The platform's start (detached, in its
// folder, with its arguments), its bounded wait and its end are checked on the same programs.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/log/simple_log.h"
#include "common/thread/qrx_proc_man.h"
#include "platform/process.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kAgent[] = "Velka.exe";
constexpr char kNobody[] = "65534";  // nobody / nogroup

// The state letter and parent of a process from /proc/<pid>/stat; false when it is gone.
bool StatOf(pid_t pid, char* state, pid_t* parent) {
  char path[64], buf[1024];
  snprintf(path, sizeof path, "/proc/%d/stat", pid);
  FILE* f = fopen(path, "re");
  if (f == nullptr) return false;
  const size_t n = fread(buf, 1, sizeof buf - 1, f);
  fclose(f);
  buf[n] = '\0';
  const char* close = strrchr(buf, ')');
  int ppid = 0;
  if (close == nullptr || sscanf(close + 1, " %c %d", state, &ppid) != 2) return false;
  *parent = ppid;
  return true;
}

// Running: it exists and has not ended (a zombie has ended).
bool Running(pid_t pid) {
  char state = 0;
  pid_t parent = 0;
  return kill(pid, 0) == 0 && StatOf(pid, &state, &parent) && state != 'Z';
}

// True once the process has ended, within a bound against a hang.
bool Gone(pid_t pid) {
  for (int i = 0; i < 1000; ++i) {
    if (!Running(pid)) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

// The children of `parent` that run `name` (they carry the forking program's name until they
// have replaced it with their own).
std::vector<pid_t> ChildrenRunning(pid_t parent, const std::string& name) {
  std::vector<pid_t> out;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string file = e.path().filename();
    if (file.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t pid = static_cast<pid_t>(std::stol(file));
    char state = 0;
    pid_t ppid = 0;
    if (StatOf(pid, &state, &ppid) && ppid == parent &&
        CQRXProcMan::GetProcessName(static_cast<uint32_t>(pid)) == name)
      out.push_back(pid);
  }
  return out;
}

class ProcManTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vprocXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    shop_ = dir_ + "/shop";
    fs::create_directory(shop_);
  }
  void TearDown() override {
    for (pid_t pid : children_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    for (pid_t pid : others_) kill(pid, SIGKILL);  // not our children: started by a child
    fs::remove_all(dir_);
  }

  // Copies `program` to <dir>/<relative> (folders made as needed) and starts it with `args`,
  // through `prefix` (a program that execs the rest) when one is given.
  pid_t Spawn(const std::string& program, const std::string& relative,
              std::vector<std::string> args, std::vector<std::string> prefix = {}) {
    std::string path = dir_ + "/" + relative;
    fs::create_directories(fs::path(path).parent_path());
    fs::copy_file(program, path, fs::copy_options::overwrite_existing);
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                              fs::perms::group_read | fs::perms::others_read);
    args.insert(args.begin(), path);
    args.insert(args.begin(), prefix.begin(), prefix.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    children_.push_back(pid);
    // The program is known by its file once it runs it (after the exec of posix_spawn and of the
    // prefix).
    for (int i = 0; i < 1000 && CQRXProcMan::ExecutableOf(static_cast<uint32_t>(pid)) != path; ++i)
      std::this_thread::sleep_for(5ms);
    EXPECT_EQ(CQRXProcMan::ExecutableOf(static_cast<uint32_t>(pid)), path);
    return pid;
  }

  // True once our child has ended (reaped), within a bound against a hang.
  static bool Ended(pid_t pid) {
    for (int i = 0; i < 1000; ++i) {
      int status = 0;
      pid_t r = waitpid(pid, &status, WNOHANG);
      if (r == pid || (r < 0 && errno == ECHILD)) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  // The prefix that runs a program as nobody; empty (with the reason in `why`) when this machine
  // cannot.
  std::vector<std::string> AsNobody(std::string* why) {
    if (getuid() != 0) {
      *why = "running a program as another user needs root";
      return {};
    }
    if (!fs::exists("/usr/bin/setpriv")) {
      *why = "setpriv is not installed";
      return {};
    }
    // nobody must reach the programs under our folder.
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                              fs::perms::group_read | fs::perms::others_read);
    fs::permissions(shop_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                               fs::perms::group_read | fs::perms::others_read);
    return {"/usr/bin/setpriv", std::string("--reuid=") + kNobody,
            std::string("--regid=") + kNobody, "--clear-groups"};
  }

  std::string dir_;   // everything of this test
  std::string shop_;  // the base folder: <dir>/shop
  std::vector<pid_t> children_;
  std::vector<pid_t> others_;
};

TEST_F(ProcManTest, FindsOursByFileNameInAnyCaseAndKills) {
  pid_t pid = Spawn("/bin/sleep", "shop/Velka.exe", {"600"});
  CQRXProcMan pm(shop_);
  EXPECT_TRUE(pm.IsProcessAlive("velka.exe"));
  EXPECT_EQ(pm.FindProcessId("VELKA.EXE"), pid);
  EXPECT_EQ(pm.FindProcessId("Velka"), -1) << "the whole name, not a prefix";
  EXPECT_TRUE(pm.IsOurProcess(pid));
  EXPECT_EQ(CQRXProcMan::GetProcessName(static_cast<uint32_t>(pid)), kAgent);

  EXPECT_TRUE(pm.KillProcessByName("VELKA.EXE"));
  // Ended but not yet reaped by us: its file can no longer be read, so it is not running.
  EXPECT_TRUE(Gone(pid));
  EXPECT_FALSE(pm.IsProcessAlive(kAgent));
  EXPECT_TRUE(Ended(pid));
  EXPECT_FALSE(pm.IsProcessAlive(kAgent));
  EXPECT_FALSE(pm.KillProcessByName(kAgent));
  EXPECT_FALSE(pm.IsProcessAlive(nullptr));
}

TEST_F(ProcManTest, TheSameNameInAnotherFolderIsNeitherTakenNorEnded) {
  // Folders that look like ours but are not: beside it, inside it, a name that starts like it.
  const char* const kForeign[] = {"other/Velka.exe", "shop/sub/Velka.exe", "shopx/Velka.exe",
                                  "Velka.exe"};
  std::vector<pid_t> foreign;
  for (const char* where : kForeign) foreign.push_back(Spawn("/bin/sleep", where, {"600"}));
  CQRXProcMan pm(shop_);
  EXPECT_FALSE(pm.IsProcessAlive(kAgent));
  EXPECT_FALSE(pm.KillProcessByName(kAgent));
  EXPECT_EQ(pm.KillProcessTreeByName(kAgent), 0);
  for (pid_t pid : foreign) EXPECT_FALSE(pm.IsOurProcess(pid)) << pid;

  // With ours beside them, ours alone is found and ended.
  pid_t ours = Spawn("/bin/sleep", "shop/Velka.exe", {"600"});
  pm.RefreshProcessList();
  EXPECT_EQ(pm.FindProcessId(kAgent), ours);
  EXPECT_EQ(pm.processes().size(), 1u) << "the list holds our programs only";
  EXPECT_EQ(pm.KillProcessTreeByName(kAgent), 1);
  EXPECT_TRUE(Ended(ours));
  for (std::size_t i = 0; i < foreign.size(); ++i)
    EXPECT_TRUE(Running(foreign[i])) << kForeign[i] << " was ended";

  // Without a base folder nothing is ours.
  CQRXProcMan none;
  EXPECT_FALSE(none.IsProcessAlive(kAgent));
  EXPECT_EQ(none.KillProcessTreeByName(kAgent), 0);
  for (pid_t pid : foreign) EXPECT_TRUE(Running(pid));
}

TEST_F(ProcManTest, ABaseFolderReachedThroughALinkIsTheSameFolder) {
  pid_t pid = Spawn("/bin/sleep", "shop/Velka.exe", {"600"});
  fs::create_directory_symlink(shop_, dir_ + "/link");
  CQRXProcMan pm(dir_ + "/link/");
  EXPECT_TRUE(pm.IsProcessAlive(kAgent));
  EXPECT_EQ(pm.FindProcessId(kAgent), pid);
}

TEST_F(ProcManTest, AReplacedFileIsStillOurs) {
  pid_t pid = Spawn("/bin/sleep", "shop/Velka.exe", {"600"});
  CQRXProcMan pm(shop_);
  ASSERT_TRUE(pm.IsProcessAlive(kAgent));
  // An update replaces the file under the running program: the link then reads
  // ".../Velka.exe (deleted)".
  fs::remove(shop_ + "/Velka.exe");
  fs::copy_file("/bin/true", shop_ + "/Velka.exe");
  EXPECT_EQ(CQRXProcMan::ExecutableOf(static_cast<uint32_t>(pid)), shop_ + "/Velka.exe");
  pm.RefreshProcessList();
  EXPECT_EQ(pm.FindProcessId("velka.exe"), pid);
  EXPECT_TRUE(pm.KillProcessByName(kAgent));
  EXPECT_TRUE(Ended(pid));

  // Also when the whole folder went with it.
  pid = Spawn("/bin/sleep", "shop/Velka.exe", {"600"});
  fs::remove_all(shop_);
  EXPECT_TRUE(pm.IsProcessAlive(kAgent));
  EXPECT_EQ(pm.KillProcessTreeByName(kAgent), 1);
  EXPECT_TRUE(Ended(pid));
}

TEST_F(ProcManTest, AnotherUsersProgramInOurFolderIsNeitherTakenNorEnded) {
  std::string why;
  const std::vector<std::string> nobody = AsNobody(&why);
  if (nobody.empty()) GTEST_SKIP() << why;
  pid_t theirs = Spawn("/bin/sleep", "shop/Velka.exe", {"600"}, nobody);
  ASSERT_TRUE(Running(theirs)) << "setpriv could not run the program as nobody";
  // Its file is ours to the letter (root reads every link); only its user is another.
  CQRXProcMan pm(shop_);
  EXPECT_FALSE(pm.IsProcessAlive(kAgent));
  EXPECT_FALSE(pm.IsOurProcess(theirs));
  EXPECT_FALSE(pm.KillProcessByName(kAgent));
  EXPECT_EQ(pm.KillProcessTreeByName(kAgent), 0);
  EXPECT_TRUE(Running(theirs));
}

TEST_F(ProcManTest, KillsOurProgramWithItsChildrenOfOurUser) {
  // A shell of ours that starts two children of its own, and (where the machine allows) a third
  // that runs as another user.
  std::string why;
  std::vector<std::string> nobody = AsNobody(&why);
  std::string theirs_cmd;
  if (!nobody.empty()) {
    for (const std::string& part : nobody) theirs_cmd += part + " ";
    theirs_cmd += "/bin/sleep 600 & echo $! > " + dir_ + "/theirs; ";
  }
  pid_t pid =
      Spawn("/bin/sh", "shop/Velka.exe",
            {"-c", theirs_cmd + "sleep 600 & sleep 600 & echo started > " + dir_ + "/flag; wait"});
  for (int i = 0; i < 1000 && !fs::exists(dir_ + "/flag"); ++i) std::this_thread::sleep_for(5ms);
  pid_t theirs = -1;
  if (!nobody.empty()) {
    for (int i = 0; i < 1000 && !fs::exists(dir_ + "/theirs"); ++i)
      std::this_thread::sleep_for(5ms);
    std::ifstream in(dir_ + "/theirs");
    in >> theirs;
    ASSERT_GT(theirs, 0);
    others_.push_back(theirs);
  }
  // Two sleeps of ours and, where tried, the one of nobody.
  const std::size_t sleeps = theirs > 0 ? 3 : 2;
  std::vector<pid_t> kids;
  for (int i = 0; i < 1000 && (kids = ChildrenRunning(pid, "sleep")).size() != sleeps; ++i)
    std::this_thread::sleep_for(5ms);
  ASSERT_EQ(kids.size(), sleeps);
  std::erase(kids, theirs);
  ASSERT_EQ(kids.size(), 2u);

  CQRXProcMan pm(shop_);
  EXPECT_EQ(pm.KillProcessTreeByName("VELKA.EXE"), 1);
  EXPECT_TRUE(Ended(pid));
  for (pid_t kid : kids) EXPECT_TRUE(Gone(kid)) << kid;
  if (theirs > 0) {
    EXPECT_TRUE(Running(theirs)) << "a child of another user is not ours to end";
  }
  EXPECT_FALSE(pm.IsProcessAlive(kAgent));
  EXPECT_EQ(pm.KillProcessTreeByName(kAgent), 0);
  if (nobody.empty()) printf("note: no child of another user was tried: %s\n", why.c_str());
}

TEST_F(ProcManTest, WritesItsLogLines) {
  std::string log_dir = dir_ + "/log";
  fs::create_directory(log_dir);
  g_Log.StartLog(log_dir.c_str(), "PM_");
  CQRXProcMan pm(shop_);
  EXPECT_FALSE(pm.IsProcessAlive("NoSuchProgram.exe"));
  CQRXProcMan none;
  EXPECT_FALSE(none.IsProcessAlive(kAgent));
  std::string path = g_Log.CurrentFilePath();
  g_Log.Stop();
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("[INFO ] DLLCALL - IsProcessAlive processName(NoSuchProgram.exe)\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("[INFO ] DLLCALL - IsProcessAlive processSize(0)\r\n"), std::string::npos);
  EXPECT_NE(text.find("[INFO ] DLLCALL - IsProcessAlive processID(-1)\r\n"), std::string::npos);
  EXPECT_NE(text.find("[WARN ] [CQRXProcMan] no base folder: no process is taken for ours\r\n"),
            std::string::npos);
}

// The platform's start: an argument vector, the folder as working directory, detached from the
// starter; then waited for (bounded), found as ours and ended by the same functions.
TEST_F(ProcManTest, StartsDetachedInItsFolderWaitsAndEnds) {
  const std::string path = shop_ + "/Velka.exe";
  fs::copy_file("/bin/sleep", path);
  fs::permissions(path, fs::perms::owner_all);
  platform::ProcessId pid = platform::kNoProcess;
  std::string err;
  ASSERT_TRUE(platform::StartProgram(path, {"600"}, shop_, &pid, &err)) << err;
  others_.push_back(static_cast<pid_t>(pid));
  EXPECT_TRUE(platform::ProcessRunning(pid));
  char state = 0;
  pid_t parent = 0;
  ASSERT_TRUE(StatOf(static_cast<pid_t>(pid), &state, &parent));
  EXPECT_NE(parent, getpid()) << "detached: no child of the starter";
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd"), fs::canonical(shop_));
  std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
  std::string args((std::istreambuf_iterator<char>(cmdline)), {});
  EXPECT_EQ(args, path + std::string("\0"
                                     "600"
                                     "\0",
                                     5));

  // Still running and not ready: the wait ends at its bound and says it runs.
  EXPECT_TRUE(platform::WaitForProcessReady(pid, 50, [](platform::ProcessId) { return false; }));
  EXPECT_TRUE(platform::WaitForProcessReady(pid, 10000, [](platform::ProcessId) { return true; }));

  EXPECT_TRUE(platform::IsOurProcess(pid, shop_, "velka.EXE"));
  EXPECT_FALSE(platform::IsOurProcess(pid, shop_, "Other.exe"));
  EXPECT_FALSE(platform::IsOurProcess(pid, dir_, ""));
  EXPECT_FALSE(platform::EndProcess(pid, shop_, "Other.exe"));
  EXPECT_TRUE(platform::EndProcess(pid, shop_, "Velka.exe"));
  EXPECT_TRUE(Gone(static_cast<pid_t>(pid)));
  EXPECT_FALSE(platform::ProcessRunning(pid));
}

TEST_F(ProcManTest, StartFailuresSayWhy) {
  platform::ProcessId pid = platform::kNoProcess;
  std::string err;
  EXPECT_FALSE(platform::StartProgram(shop_ + "/Velka.exe", {"32411"}, shop_, &pid, &err));
  EXPECT_FALSE(err.empty());
  EXPECT_EQ(pid, platform::kNoProcess);
  const std::string path = shop_ + "/Velka.exe";
  fs::copy_file("/bin/true", path);
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  err.clear();
  EXPECT_FALSE(platform::StartProgram(path, {"32411"}, shop_, &pid, &err)) << "not executable";
  EXPECT_FALSE(err.empty());
  fs::permissions(path, fs::perms::owner_all);
  err.clear();
  EXPECT_FALSE(platform::StartProgram(path, {}, shop_ + "/gone", &pid, &err)) << "no folder";
  EXPECT_FALSE(err.empty());
}

// A program that ends at once was never ready: the wait says so instead of waiting its bound.
TEST_F(ProcManTest, WaitSeesAProgramThatEndedAtStart) {
  const std::string path = shop_ + "/Velka.exe";
  fs::copy_file("/bin/true", path);
  fs::permissions(path, fs::perms::owner_all);
  platform::ProcessId pid = platform::kNoProcess;
  std::string err;
  ASSERT_TRUE(platform::StartProgram(path, {}, shop_, &pid, &err)) << err;
  EXPECT_FALSE(
      platform::WaitForProcessReady(pid, 10000, [](platform::ProcessId) { return false; }));
}

}  // namespace
