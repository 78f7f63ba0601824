// The runtime folder of the message layer: its files follow the windows, what ended processes
// left behind is removed, and a folder that is not safely ours is not used.
#include "platform/msg/runtime_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <filesystem>
#include <fstream>

#include "platform/msg/message_layer.h"
#include "tests/unit/msg_test_util.h"

namespace {

namespace fs = std::filesystem;
namespace mi = platform::msg_internal;

const std::string kRuntimeDir = msg_test::UseFreshRuntimeDir();

LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  return platform::DefWindowProc(hwnd, msg, wparam, lparam);
}

HWND MakeHandle(pid_t pid, int copy, uint32_t counter) {
  return (static_cast<uint64_t>(pid) << 32) | (static_cast<uint64_t>(copy) << 24) | counter;
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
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
  EXPECT_EQ(mi::ResolveRuntimeFolder(), "");

  // Another user's folder.
  fs::remove(base + "/velka");
  fs::create_directory(base + "/velka");
  bool chowned = chown((base + "/velka").c_str(), 65534, 65534) == 0;
  if (chowned) {
    EXPECT_EQ(mi::ResolveRuntimeFolder(), "");
  }

  setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  fs::remove_all(base);
  if (!chowned) GTEST_SKIP() << "changing a folder's owner needs root";
}

}  // namespace
