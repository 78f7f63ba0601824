// Files and folders our programs make are the shop's alone (files 0600, folders 0700) whatever the
// umask of the program that loaded us, which stays as it was; what exists keeps its mode, and a
// downloaded program takes the mode of the one it replaces.
#include "platform/private_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/file_lock.h"
#include "platform/module_path.h"
#include "tests/support/temp_dir.h"

using velka_test::ReadFile;
using velka_test::TempDir;
using velka_test::WriteFile;

namespace {

// Sets a umask for one case and puts the old one back.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(umask(mask)) {}
  ~Umask() { umask(old_); }

 private:
  mode_t old_;
};

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 01000000;
}

// Umasks a host program may run with, the usual one first; 0277 would even take our own rights.
constexpr mode_t kUmasks[] = {022, 002, 000, 027, 077, 0277};

TEST(PrivateFiles, WhatIsMadeIsOursAloneWhateverTheUmask) {
  for (mode_t mask : kUmasks) {
    SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << mask);
    TempDir dir;
    chmod(dir.path().c_str(), 0755);
    {
      Umask set(mask);
      ASSERT_TRUE(platform::MakePrivateDirectories(dir / "Velka_Approval/20261216/x"));
      ASSERT_TRUE(platform::MakeDirectory(dir / "Log"));
      ASSERT_TRUE(platform::MakeDirectories(dir / "Velka_Resource/a"));
      int fd = platform::OpenPrivateFile(dir / "Log/new.log", O_APPEND);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(write(fd, "line\r\n", 6), 6);
      close(fd);
      WriteFile(dir / "source.ini", "[COMMON]\r\n");
      ASSERT_TRUE(platform::CopyFileIfAbsent(dir / "source.ini", dir / "Velka_Resource/copy.ini"));
      EXPECT_EQ(umask(mask), mask) << "the umask is the host's and stays as it was";
    }
    EXPECT_EQ(ModeOf(dir.path()), 0755u) << "an existing folder keeps its mode";
    for (const char* folder :
         {"Velka_Approval", "Velka_Approval/20261216", "Velka_Approval/20261216/x", "Log",
          "Velka_Resource", "Velka_Resource/a"}) {
      EXPECT_EQ(ModeOf(dir / folder), 0700u) << folder;
    }
    EXPECT_EQ(ModeOf(dir / "Log/new.log"), 0600u);
    EXPECT_EQ(ReadFile(dir / "Log/new.log"), "line\r\n");
    EXPECT_EQ(ModeOf(dir / "Velka_Resource/copy.ini"), 0600u);
    EXPECT_EQ(ReadFile(dir / "Velka_Resource/copy.ini"), "[COMMON]\r\n");
  }
}

TEST(PrivateFiles, ExistingFilesOfOursLoseGroupAndOtherBitsFoldersKeepTheirs) {
  Umask set(022);
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "Log").c_str(), 0755), 0);
  EXPECT_TRUE(platform::MakePrivateDirectory(dir / "Log"));
  EXPECT_EQ(ModeOf(dir / "Log"), 0755u) << "a folder someone made keeps its mode";

  // Today's log of an older version: what is written from now on is ours alone.
  WriteFile(dir / "Log/old.log", "before\r\n");
  chmod((dir / "Log/old.log").c_str(), 0644);
  int fd = platform::OpenPrivateFile(dir / "Log/old.log", O_APPEND);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "after\r\n", 7), 7);
  close(fd);
  EXPECT_EQ(ModeOf(dir / "Log/old.log"), 0600u);
  EXPECT_EQ(ReadFile(dir / "Log/old.log"), "before\r\nafter\r\n");

  // An exclusive open never touches what is there.
  EXPECT_EQ(platform::OpenPrivateFile(dir / "Log/old.log", O_EXCL), -1);
  EXPECT_EQ(errno, EEXIST);
  // A copy never overwrites.
  WriteFile(dir / "other.ini", "other");
  EXPECT_FALSE(platform::CopyPrivateFileIfAbsent(dir / "other.ini", dir / "Log/old.log"));
  EXPECT_EQ(ReadFile(dir / "Log/old.log"), "before\r\nafter\r\n");
  EXPECT_FALSE(platform::CopyPrivateFileIfAbsent(dir / "missing.ini", dir / "Log/x.ini"));
  EXPECT_FALSE(platform::MakePrivateDirectory(dir / "Log/old.log")) << "a file is no folder";
}

TEST(PrivateFiles, ADownloadedProgramTakesTheModeOfTheOneItReplaces) {
  TempDir dir;
  struct Case {
    const char* name;
    int installed_mode;  // -1: nothing installed under the name
    bool program;
    mode_t want;
  } cases[] = {
      {"Velka.exe", 0755, true, 0755},  // an installed program keeps its mode
      {"Velka.exe", 0750, true, 0750},  // also one an administrator narrowed
      {"VelkaNfc.dll", 0755, false, 0755},
      {"Velka.exe", -1, true, 0755},         // a new program can be run by others
      {"VelkaNfcLib.dll", -1, false, 0600},  // any other new file is ours alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string installed = dir / c.name;
    std::remove(installed.c_str());
    if (c.installed_mode >= 0) {
      WriteFile(installed, "old");
      chmod(installed.c_str(), static_cast<mode_t>(c.installed_mode));
    }
    EXPECT_EQ(platform::ReplacementMode(installed, c.program), c.want);
  }
}

}  // namespace

// A temporary file for a write that takes its name later: 0600 whatever the umask, a unique name
// from the template, and locked while its writer holds it, so a clean-up never takes it for a
// crash's leftover.
TEST(PrivateFiles, ATemporaryFileIsOursAloneAndLockedWhileOpen) {
  for (mode_t mask : kUmasks) {
    SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << mask);
    TempDir dir;
    std::string first = dir / "VELKA_ENV.ini.tmp.XXXXXX";
    std::string second = first;
    std::string why;
    int a = -1, b = -1;
    {
      Umask set(mask);
      a = platform::CreatePrivateTemporary(&first, &why);
      b = platform::CreatePrivateTemporary(&second, &why);
    }
    ASSERT_GE(a, 0) << why;
    ASSERT_GE(b, 0) << why;
    EXPECT_NE(first, second);
    EXPECT_EQ(first.rfind(dir / "VELKA_ENV.ini.tmp.", 0), 0u) << first;
    EXPECT_EQ(first.find("XXXXXX"), std::string::npos) << first;
    EXPECT_EQ(ModeOf(first), 0600u);
    EXPECT_EQ(fcntl(a, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC) << "never inherited by the agent";
    // Another open of the file (a clean-up looking for leftovers) finds it taken.
    const int probe = open(first.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    EXPECT_EQ(platform::TryLockFile(probe, &why), platform::FileLock::kBusy);
    close(a);
    EXPECT_EQ(platform::TryLockFile(probe, &why), platform::FileLock::kHeld) << "free once closed";
    close(probe);
    close(b);
  }
  std::string missing = "/nonexistent-velka-folder/x.tmp.XXXXXX";
  std::string why;
  EXPECT_EQ(platform::CreatePrivateTemporary(&missing, &why), -1);
  EXPECT_EQ(why, "No such file or directory");
}
