// The runtime folder of the message layer: its files follow the windows, what ended processes
// left behind is removed, strangers under our names (FIFOs, links, folders, sockets) are neither
// opened nor waited for, a folder that is not safely ours is not used, and another user's
// /tmp/velka-<uid> gives way to the private folder under our home.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "platform/msg/message_layer.h"
#include "platform/msg/runtime_folder.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/msg_test_util.h"

namespace {

namespace fs = std::filesystem;
namespace mi = platform::msg_internal;

const std::string kRuntimeDir = msg_test::UseFreshRuntimeDir();
// The usual umask, so the modes below are the layer's doing rather than the environment's.
[[maybe_unused]] const mode_t kUmaskBefore = umask(022);

LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  return platform::DefWindowProc(hwnd, msg, wparam, lparam);
}

HWND MakeHandle(pid_t pid, int copy, uint32_t counter) {
  return (static_cast<uint64_t>(pid) << 32) | (static_cast<uint64_t>(copy) << 24) | counter;
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;  // a dangling link counts
}

std::string TempName(HWND hwnd) {
  char name[64];
  snprintf(name, sizeof name, "/.t-%016" PRIx64, hwnd);
  return kRuntimeDir + name;
}

// Runs `fn` on a thread of its own and waits for it within a generous bound. A hang is reported,
// and ended by opening the planted FIFOs from both sides so the program can go on.
bool EndsWithoutHanging(const std::function<void()>& fn, const std::vector<std::string>& fifos) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::thread runner([fn, done] {
    fn();
    done->set_value();
  });
  bool ended = finished.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  if (!ended) {
    for (const std::string& fifo : fifos) {
      int r = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
      int w = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (w >= 0) close(w);
      if (r >= 0) close(r);
    }
  }
  runner.join();
  return ended;
}

TEST(MsgRuntimeFolder, FilesFollowTheWindows) {
  ASSERT_TRUE(platform::RegisterWindowClass("FolderProbe", PlainProc));
  msg_test::WindowThread owner("FolderProbe");
  ASSERT_EQ(platform::RuntimeFolder(), kRuntimeDir);
  struct stat st {};
  ASSERT_EQ(stat(kRuntimeDir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  HWND hwnd = owner.hwnd();
  std::string entry = mi::EntryPath(kRuntimeDir, hwnd);
  std::ifstream in(entry);
  std::string cls;
  std::getline(in, cls);
  EXPECT_EQ(cls, "FolderProbe");
  int copy = mi::HandleCopy(hwnd);
  EXPECT_TRUE(fs::exists(mi::LockPath(kRuntimeDir, getpid(), copy)));
  EXPECT_TRUE(fs::is_socket(mi::SocketPath(kRuntimeDir, getpid(), copy)));
  // Our user's alone, whatever the umask (022 here).
  for (const std::string& path : {entry, mi::LockPath(kRuntimeDir, getpid(), copy),
                                  mi::SocketPath(kRuntimeDir, getpid(), copy)}) {
    ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 07777, 0600u) << path;
  }

  owner.RunOnThread([&] { platform::DestroyWindow(hwnd); });
  EXPECT_FALSE(fs::exists(entry));
}

TEST(MsgRuntimeFolder, EntriesOfEndedCopiesAreRemovedAndSkipped) {
  ASSERT_TRUE(platform::RegisterWindowClass("Seeker", PlainProc));
  msg_test::WindowThread self("Seeker");  // makes sure the folder exists
  // A copy that ended: lock file without a holder, socket, announcement, half-written entry.
  const pid_t dead = 4000001;
  HWND ghost = MakeHandle(dead, 1, 5);
  WriteFile(mi::LockPath(kRuntimeDir, dead, 1), "");
  WriteFile(mi::SocketPath(kRuntimeDir, dead, 1), "");
  WriteFile(mi::EntryPath(kRuntimeDir, ghost), "Ghost\n");
  char tmp_name[64];
  snprintf(tmp_name, sizeof tmp_name, "/.t-%016" PRIx64, ghost);
  WriteFile(kRuntimeDir + tmp_name, "Gho");
  // An announcement whose copy has no lock file at all.
  HWND orphan = MakeHandle(dead, 2, 9);
  WriteFile(mi::EntryPath(kRuntimeDir, orphan), "Ghost\n");
  // A living copy (its lock is held, here by us) keeps its announcement.
  const pid_t living = 4000002;
  HWND alive = MakeHandle(living, 1, 3);
  int held = open(mi::LockPath(kRuntimeDir, living, 1).c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  WriteFile(mi::EntryPath(kRuntimeDir, alive), "Alive\n");

  EXPECT_EQ(platform::FindWindow("ghost"), 0u);
  EXPECT_FALSE(fs::exists(mi::EntryPath(kRuntimeDir, ghost)));
  EXPECT_FALSE(fs::exists(mi::LockPath(kRuntimeDir, dead, 1)));
  EXPECT_FALSE(fs::exists(mi::SocketPath(kRuntimeDir, dead, 1)));
  EXPECT_FALSE(fs::exists(kRuntimeDir + tmp_name));
  EXPECT_FALSE(fs::exists(mi::EntryPath(kRuntimeDir, orphan)));
  EXPECT_FALSE(platform::IsWindow(ghost));

  EXPECT_EQ(platform::FindWindow("ALIVE"), alive);
  EXPECT_TRUE(platform::IsWindow(alive));
  EXPECT_TRUE(platform::ProcessHasWindow(living));
  EXPECT_FALSE(platform::ProcessHasWindow(dead));
  // Its socket does not exist: a message to it is not delivered, and nothing hangs.
  EXPECT_EQ(platform::SendMessage(alive, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(platform::PostMessage(alive, WM_CLOSE, 0, 0));

  close(held);  // the "process" ends
  EXPECT_FALSE(platform::IsWindow(alive));
  EXPECT_FALSE(fs::exists(mi::EntryPath(kRuntimeDir, alive)));
}

TEST(MsgRuntimeFolder, FolderThatIsNotOursIsRefused) {
  char tmpl[] = "/tmp/vmsgownXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string base = tmpl;
  std::string saved = getenv("XDG_RUNTIME_DIR");
  setenv("XDG_RUNTIME_DIR", base.c_str(), 1);

  // Missing: made with mode 0700. Too open: closed again.
  EXPECT_EQ(mi::ResolveRuntimeFolder(), base + "/velka");
  chmod((base + "/velka").c_str(), 0777);
  EXPECT_EQ(mi::ResolveRuntimeFolder(), base + "/velka");
  struct stat st {};
  ASSERT_EQ(stat((base + "/velka").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  // A link put in its place is not followed.
  fs::remove(base + "/velka");
  fs::create_directory(base + "/elsewhere");
  fs::create_directory_symlink(base + "/elsewhere", base + "/velka");
  std::string note;
  EXPECT_EQ(mi::ResolveRuntimeFolder(&note), "");
  const std::string refusal = ": no runtime folder, windows are reached only inside the process";
  EXPECT_EQ(note, base + "/velka is a link" + refusal);

  // Another user's folder.
  fs::remove(base + "/velka");
  fs::create_directory(base + "/velka");
  bool chowned = chown((base + "/velka").c_str(), 65534, 65534) == 0;
  if (chowned) {
    EXPECT_EQ(mi::ResolveRuntimeFolder(&note), "");
    EXPECT_NE(note.find(base + "/velka belongs to user 65534"), std::string::npos) << note;
  }

  setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  fs::remove_all(base);
  if (!chowned) GTEST_SKIP() << "changing a folder's owner needs root";
}

// What another process of our user can leave under the names the layer uses.
struct Stranger {
  const char* what;
  // Makes it at `path`; `elsewhere` is a folder outside the runtime folder. Returns the FIFO to
  // open should a test hang on it ("" when there is none).
  std::function<std::string(const std::string& path, const std::string& elsewhere)> make;
};

const std::vector<Stranger>& Strangers() {
  static const std::vector<Stranger> strangers = {
      {"a FIFO",
       [](const std::string& path, const std::string&) {
         EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
         return path;
       }},
      {"a link to a FIFO",
       [](const std::string& path, const std::string& elsewhere) {
         std::string fifo = elsewhere + "/fifo";
         unlink(fifo.c_str());
         EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
         fs::create_symlink(fifo, path);
         return fifo;
       }},
      {"a link to a file",
       [](const std::string& path, const std::string& elsewhere) {
         WriteFile(elsewhere + "/file", "Stranger\n");
         fs::create_symlink(elsewhere + "/file", path);
         return std::string();
       }},
      {"a folder",
       [](const std::string& path, const std::string&) {
         fs::create_directory(path);
         return std::string();
       }},
      {"a socket",
       [](const std::string& path, const std::string&) {
         int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         struct sockaddr_un addr {};
         addr.sun_family = AF_UNIX;
         snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
         EXPECT_EQ(bind(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr), 0);
         close(fd);
         return std::string();
       }},
  };
  return strangers;
}

void RemoveStranger(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

TEST(MsgRuntimeFolder, StrangersUnderOurNamesAreNeitherOpenedNorWaitedFor) {
  ASSERT_TRUE(platform::RegisterWindowClass("StrangerSeeker", PlainProc));
  msg_test::WindowThread self("StrangerSeeker");  // this copy has its number (and lock) now
  const int own_copy = mi::HandleCopy(self.hwnd());
  const int free_copy = own_copy + 1;
  velka_test::TempDir elsewhere;
  pid_t fake = 4100000;
  for (const Stranger& stranger : Strangers()) {
    SCOPED_TRACE(stranger.what);
    ++fake;

    // As the lock file of a copy: no copy locks anything but a regular file of ours, so the copy
    // is dead, its announcement goes and so does the stranger.
    HWND dead = MakeHandle(fake, 1, 1);
    std::string lock = mi::LockPath(kRuntimeDir, fake, 1);
    std::vector<std::string> fifos = {stranger.make(lock, elsewhere.path())};
    WriteFile(mi::EntryPath(kRuntimeDir, dead), "Stranger\n");
    EXPECT_TRUE(EndsWithoutHanging([] { EXPECT_EQ(platform::FindWindow("Stranger"), 0u); }, fifos));
    EXPECT_FALSE(Exists(lock));
    EXPECT_FALSE(Exists(mi::EntryPath(kRuntimeDir, dead)));
    RemoveStranger(lock);

    // As the announcement of a living copy (its lock held, here by us): skipped, never read.
    HWND odd = MakeHandle(fake, 2, 1);
    int held = open(mi::LockPath(kRuntimeDir, fake, 2).c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    fifos = {stranger.make(mi::EntryPath(kRuntimeDir, odd), elsewhere.path())};
    EXPECT_TRUE(EndsWithoutHanging(
        [odd] {
          for (const mi::Entry& e : mi::ScanEntries(kRuntimeDir, getpid(), 0)) {
            EXPECT_NE(e.hwnd, odd);
          }
          EXPECT_FALSE(platform::IsWindow(odd));
          EXPECT_FALSE(platform::ProcessHasWindow(mi::HandlePid(odd)));
        },
        fifos));
    close(held);
    RemoveStranger(mi::EntryPath(kRuntimeDir, odd));
    mi::RemoveCopyFiles(kRuntimeDir, fake, 2);

    // At the lock file of our own next copy number: ours to replace.
    fifos = {stranger.make(mi::LockPath(kRuntimeDir, getpid(), free_copy), elsewhere.path())};
    int copy = 0;
    int lock_fd = -1;
    EXPECT_TRUE(EndsWithoutHanging(
        [&] { EXPECT_TRUE(mi::ClaimCopy(kRuntimeDir, &copy, &lock_fd)); }, fifos));
    EXPECT_EQ(copy, free_copy);
    struct stat st {};
    EXPECT_TRUE(lstat(mi::LockPath(kRuntimeDir, getpid(), free_copy).c_str(), &st) == 0 &&
                S_ISREG(st.st_mode));
    if (lock_fd >= 0) close(lock_fd);
    mi::RemoveCopyFiles(kRuntimeDir, getpid(), free_copy);

    // At the temporary name of an announcement of ours: ours to replace, never written through.
    HWND mine = MakeHandle(getpid(), own_copy, 0xFFFFF0);
    fifos = {stranger.make(TempName(mine), elsewhere.path())};
    EXPECT_TRUE(EndsWithoutHanging(
        [mine] { EXPECT_TRUE(mi::WriteEntry(kRuntimeDir, mine, "Announced")); }, fifos));
    EXPECT_EQ(ReadAll(mi::EntryPath(kRuntimeDir, mine)), "Announced\n");
    EXPECT_FALSE(Exists(TempName(mine)));
    mi::RemoveEntry(kRuntimeDir, mine);
    if (fs::exists(elsewhere / "file")) {
      EXPECT_EQ(ReadAll(elsewhere / "file"), "Stranger\n") << "written through a link";
    }
  }
}

// Runs `fn` in a child process of the user nobody; its exit status, or -1 when this machine
// cannot run anything as another user (`why` says why).
int AsNobody(const std::function<bool()>& fn, std::string* why) {
  if (geteuid() != 0) {
    *why = "acting as a second user needs root";
    return -1;
  }
  pid_t child = fork();
  if (child < 0) {
    *why = "fork failed";
    return -1;
  }
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    _exit(fn() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 100) {
    *why = "this machine cannot switch to the user nobody";
    return -1;
  }
  return WEXITSTATUS(status);
}

// The folder layout of one case: <base>/tmp stands for /tmp (sticky, open to everybody, like the
// real one), <base>/home is our home.
class MsgRuntimeFolderSquat : public ::testing::Test {
 protected:
  void SetUp() override {
    chmod(base_.path().c_str(), 0711);  // nobody must reach <base>/tmp
    fs::create_directory(tmp_);
    chmod(tmp_.c_str(), 01777);
    fs::create_directory(home_);
    chmod(home_.c_str(), 0700);
    saved_xdg_ = getenv("XDG_RUNTIME_DIR");
    const char* home = getenv("HOME");
    saved_home_ = home != nullptr ? home : "";
    unsetenv("XDG_RUNTIME_DIR");
    setenv("HOME", home_.c_str(), 1);
    mi::SetTempBaseForTests(tmp_);
  }
  void TearDown() override {
    mi::SetTempBaseForTests("");
    setenv("XDG_RUNTIME_DIR", saved_xdg_.c_str(), 1);
    if (saved_home_.empty()) {
      unsetenv("HOME");
    } else {
      setenv("HOME", saved_home_.c_str(), 1);
    }
  }

  velka_test::TempDir base_;
  const std::string tmp_ = base_ / "tmp";
  const std::string home_ = base_ / "home";
  const std::string shared_ = tmp_ + "/velka-" + std::to_string(geteuid());
  const std::string own_ = home_ + "/.cache/velka-runtime";
  std::string saved_xdg_;
  std::string saved_home_;
};

TEST_F(MsgRuntimeFolderSquat, AnotherUsersTempFolderGivesWayToThePrivateOne) {
  std::string why;
  const std::string shared = shared_;
  // Another user makes our /tmp folder before us: a folder of theirs, then a link of theirs.
  int squat = AsNobody([shared] { return mkdir(shared.c_str(), 0777) == 0; }, &why);
  if (squat < 0) GTEST_SKIP() << why;
  ASSERT_EQ(squat, 0);

  std::string note;
  EXPECT_EQ(mi::ResolveRuntimeFolder(&note), own_);
  EXPECT_EQ(note, shared_ + " belongs to user 65534: " + own_ + " is used instead");
  struct stat st {};
  ASSERT_EQ(lstat(own_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, geteuid());
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  const std::string target = base_ / "bait";
  ASSERT_EQ(AsNobody(
                [shared, target] {
                  return rmdir(shared.c_str()) == 0 && symlink(target.c_str(), shared.c_str()) == 0;
                },
                &why),
            0);
  EXPECT_EQ(mi::ResolveRuntimeFolder(&note), own_);
  EXPECT_EQ(note, shared_ + " is a link: " + own_ + " is used instead");
  EXPECT_FALSE(fs::exists(target)) << "nothing made through their link";

  // Our programs that moved stay together there even once the squatter has gone ...
  int copy = 0;
  int lock_fd = -1;
  ASSERT_TRUE(mi::ClaimCopy(own_, &copy, &lock_fd));
  ASSERT_EQ(AsNobody([shared] { return unlink(shared.c_str()) == 0; }, &why), 0);
  EXPECT_EQ(mi::ResolveRuntimeFolder(&note), own_);
  EXPECT_EQ(note, own_ + " is used: programs of this user that run already use it");
  // ... and the usual folder is back once none of them runs.
  close(lock_fd);
  EXPECT_EQ(mi::ResolveRuntimeFolder(&note), shared_);
  EXPECT_EQ(note, "");
  EXPECT_FALSE(Exists(mi::LockPath(own_, getpid(), copy))) << "the ended copy is swept";
}

TEST_F(MsgRuntimeFolderSquat, NoUsableFolderIsAClearRefusal) {
  std::string why;
  const std::string shared = shared_;
  int squat = AsNobody([shared] { return mkdir(shared.c_str(), 0700) == 0; }, &why);
  if (squat < 0) GTEST_SKIP() << why;
  ASSERT_EQ(squat, 0);
  const std::string refusal = ": no runtime folder, windows are reached only inside the process";

  struct Case {
    const char* what;
    std::function<void()> spoil;  // what becomes of the private folder
    std::string cause;
  };
  const std::string own = own_;
  const std::string elsewhere = base_ / "elsewhere";
  const std::vector<Case> cases = {
      {"a link", [&] { fs::create_directory_symlink(elsewhere, own); }, own_ + " is a link"},
      {"a file", [&] { WriteFile(own, ""); }, own_ + " is not a folder"},
      {"another user's folder",
       [&] {
         fs::create_directory(own);
         ASSERT_EQ(chown(own.c_str(), 65534, 65534), 0);
       },
       own_ + " belongs to user 65534"},
  };
  fs::create_directory(elsewhere);
  fs::create_directory(home_ + "/.cache");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    fs::remove_all(own_, ec);
    c.spoil();
    std::string note;
    EXPECT_EQ(mi::ResolveRuntimeFolder(&note), "");
    EXPECT_EQ(note, shared_ + " belongs to user 65534 and " + c.cause + refusal);
    EXPECT_TRUE(fs::is_empty(elsewhere));
  }
}

}  // namespace
