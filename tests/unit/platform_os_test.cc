// What platform/ does for the code above it in place of the operating system's own calls: file
// locks, plain file operations, shared libraries, the clock and Base64.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "platform/base64.h"
#include "platform/clock.h"
#include "platform/dynamic_library.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "platform/local_time.h"
#include "platform/private_files.h"
#include "platform/process.h"
#include "tests/support/temp_dir.h"

using velka_test::ReadFile;
using velka_test::TempDir;
using velka_test::WriteFile;

namespace {

// The one-instance lock: the first holder keeps it, every other open of the file is turned away,
// and a lock file is never a link followed elsewhere.
TEST(FileLock, OneHolderAtATimeNeverThroughALink) {
  TempDir dir;
  std::string why;
  const std::string path = dir / "VelkaPos.exe.lock";
  // The first hold succeeds and leaves the file at mode 0600; a second hold from this same process
  // is turned away, so the lock belongs to the open, not to the process.
  ASSERT_EQ(platform::HoldLockFile(path, &why), platform::FileLock::kHeld) << why;
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(platform::HoldLockFile(path, &why), platform::FileLock::kBusy);

  const struct {
    const char* name;
    std::string path;
    const char* reason;
  } refused[] = {
      {"no folder", dir / "missing/VelkaPos.exe.lock", "No such file or directory"},
      {"a link", dir / "link.lock", "Too many levels of symbolic links"},
  };
  // The link points at a name that does not exist; an open that followed it would create
  // "elsewhere", which the check after the loop rules out.
  ASSERT_EQ(symlink((dir / "elsewhere").c_str(), (dir / "link.lock").c_str()), 0);
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    // Cleared so that each case's reason is compared on its own, not added to the previous one.
    why.clear();
    EXPECT_EQ(platform::HoldLockFile(c.path, &why), platform::FileLock::kFailed);
    EXPECT_EQ(why, c.reason);
  }
  EXPECT_NE(access((dir / "elsewhere").c_str(), F_OK), 0) << "nothing made through the link";
}

TEST(FileSystem, SizesTimesRenamesAndModes) {
  TempDir dir;
  WriteFile(dir / "file", "12345");
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
  ASSERT_EQ(symlink("file", (dir / "link").c_str()), 0);
  ASSERT_EQ(symlink("gone", (dir / "dangling").c_str()), 0);
  const struct {
    const char* name;
    long long size;
  } sizes[] = {{"file", 5}, {"link", 5}, {"folder", -1}, {"missing", -1}, {"dangling", -1}};
  for (const auto& c : sizes) {
    EXPECT_EQ(platform::RegularFileSize(dir / c.name), c.size) << c.name;
  }

  // A link's own time, never its target's.
  const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "file").c_str(), times, 0), 0);
  long long seconds = 0;
  ASSERT_TRUE(platform::EntryWriteTime(dir / "file", &seconds));
  EXPECT_EQ(seconds, 1000000000);
  ASSERT_TRUE(platform::EntryWriteTime(dir / "link", &seconds));
  // The link was made just now, so its own time is later than the 1000000000 set on the file;
  // reading through to the target would give exactly 1000000000.
  EXPECT_GT(seconds, 1000000000);
  // A dangling link still has a time of its own, so only a name with no entry at all fails.
  EXPECT_TRUE(platform::EntryWriteTime(dir / "dangling", &seconds));
  EXPECT_FALSE(platform::EntryWriteTime(dir / "missing", &seconds));

  std::string why;
  EXPECT_TRUE(platform::RenameFile(dir / "file", dir / "renamed", &why)) << why;
  EXPECT_EQ(ReadFile(dir / "renamed"), "12345");
  // The first rename moved "file" away, so the same source now fails and the reason is the text of
  // ENOENT.
  EXPECT_FALSE(platform::RenameFile(dir / "file", dir / "again", &why));
  EXPECT_EQ(why, "No such file or directory");

  EXPECT_TRUE(platform::SetFileMode(dir / "renamed", 0755));
  struct stat st {};
  ASSERT_EQ(stat((dir / "renamed").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  EXPECT_FALSE(platform::SetFileMode(dir / "missing", 0600));

  platform::RemoveFile(dir / "renamed");
  // RemoveFile returns nothing, so the size of -1 is what shows that the file is gone.
  EXPECT_EQ(platform::RegularFileSize(dir / "renamed"), -1);
}

// The log writer's day change: the new file takes over the old descriptor number, so a writer
// holding the number writes into the new file from then on.
TEST(FileSystem, ADescriptorNumberMovesToAnotherFile) {
  TempDir dir;
  const int old_day = platform::OpenPrivateFile(dir / "day1.log", platform::WriteMode::kAppend);
  const int new_day = platform::OpenPrivateFile(dir / "day2.log", platform::WriteMode::kTruncate);
  ASSERT_GE(old_day, 0);
  ASSERT_GE(new_day, 0);
  EXPECT_EQ(platform::WriteOnce(old_day, "one\r\n", 5), 5);
  // After the move, old_day names day2.log; closing new_day then leaves that number open, and the
  // flag check below shows it is still close-on-exec.
  ASSERT_TRUE(platform::MoveDescriptor(new_day, old_day));
  platform::CloseFile(new_day);
  EXPECT_EQ(platform::WriteOnce(old_day, "two\r\n", 5), 5);
  EXPECT_EQ(fcntl(old_day, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  std::string why;
  EXPECT_TRUE(platform::SyncFile(old_day, &why)) << why;
  platform::CloseFile(old_day);
  EXPECT_EQ(ReadFile(dir / "day1.log"), "one\r\n");
  EXPECT_EQ(ReadFile(dir / "day2.log"), "two\r\n");
  // Once the number is closed, a write fails with -1 and does not reach either file.
  EXPECT_EQ(platform::WriteOnce(old_day, "x", 1), -1) << "closed";
  // An invalid descriptor fails and still fills in a reason.
  EXPECT_FALSE(platform::SyncFile(-1, &why));
  EXPECT_FALSE(why.empty());
}

TEST(DynamicLibrary, LoadsFindsAndReleases) {
  const std::string path = std::string(VELKA_OUT_DIR) + "/libVelkaMsg.so.1";
  std::string why;
  void* library = platform::OpenDynamicLibrary(path, &why);
  ASSERT_NE(library, nullptr) << why;
  EXPECT_NE(platform::FindLibrarySymbol(library, "VelkaMsgCreateWindow"), nullptr);
  EXPECT_EQ(platform::FindLibrarySymbol(library, "NoSuchExport"), nullptr);
  // A null handle is accepted by the look-up here and by the close below, and neither touches a
  // library.
  EXPECT_EQ(platform::FindLibrarySymbol(nullptr, "VelkaMsgCreateWindow"), nullptr);
  platform::CloseDynamicLibrary(library);
  platform::CloseDynamicLibrary(nullptr);

  TempDir dir;
  // A file that exists under a library's name but is not a library, so the loader's error is
  // checked for a bad file as well as for a missing one.
  WriteFile(dir / "VelkaNfc.dll", "not a library");
  for (const std::string& bad : {dir / "missing.dll", dir / "VelkaNfc.dll"}) {
    why.clear();
    EXPECT_EQ(platform::OpenDynamicLibrary(bad, &why), nullptr) << bad;
    // In both cases the failure text has to contain the path that was passed in.
    EXPECT_NE(why.find(bad), std::string::npos) << "the loader names the file: " << why;
  }
}

TEST(Clock, LocalTimeAndNumbers) {
  int millis = -1;
  const time_t before = time(nullptr);
  std::tm tm = platform::LocalNow(&millis);
  const time_t after = time(nullptr);
  // mktime turns the local broken-down time back into seconds, which must lie between the two
  // time() reads; for example, reads of 100 and 101 accept only 100 or 101.
  const time_t got = mktime(&tm);
  EXPECT_GE(got, before);
  EXPECT_LE(got, after);
  EXPECT_GE(millis, 0);
  EXPECT_LT(millis, 1000);

  EXPECT_EQ(platform::CurrentProcessId(), static_cast<platform::ProcessId>(getpid()));
  const uint32_t main_thread = platform::CurrentThreadId();
  // On Linux the main thread's id equals the process id, and any other thread has a different one.
  EXPECT_EQ(main_thread, static_cast<uint32_t>(getpid())) << "the main thread's number is the pid";
  uint32_t other = 0;
  // The thread is joined before `other` is read, so its write is seen.
  std::thread([&] { other = platform::CurrentThreadId(); }).join();
  EXPECT_NE(other, 0u);
  EXPECT_NE(other, main_thread);
}

TEST(Base64, BothWays) {
  const struct {
    std::string bytes;
    const char* text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {std::string("\x00\xff\x80", 3), "AP+A"},
  };
  for (const auto& c : cases) {
    // The cases cover two, one and no padding characters, the empty string, and bytes with NUL and
    // the high bit set; each one is checked both ways.
    EXPECT_EQ(platform::Base64Encode(c.bytes), c.text);
    EXPECT_EQ(platform::Base64Decode(c.text), c.bytes);
  }
}

}  // namespace
