// The names of a file swap: which names from outside may become file names, and the backup name
// that never takes the place of anything already there.
#include "common/file/file_swap.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
namespace fs = std::filesystem;

class FreeBackupNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "velka-file-swap-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    target_ = dir_ + "/Velka.exe";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string dir_, target_;
};

TEST_F(FreeBackupNameTest, NothingThereGivesThePlainStampedName) {
  EXPECT_EQ(velka::FreeBackupName(target_, "20260101093000042"), target_ + "_20260101093000042");
  EXPECT_FALSE(velka::NameTaken(target_));
}

// A file, a folder and a link that points nowhere each hold a name: a backup moved onto any of
// them would destroy it (or fail), so the next free number is used.
TEST_F(FreeBackupNameTest, EveryKindOfTakenNameIsSkipped) {
  const std::string base = target_ + "_20260101093000042";
  std::ofstream(base) << "a backup of a killed run";
  fs::create_directory(base + "_2");
  fs::create_symlink(dir_ + "/nowhere", base + "_3");
  for (const std::string& taken : {base, base + "_2", base + "_3"})
    EXPECT_TRUE(velka::NameTaken(taken)) << taken;
  EXPECT_EQ(velka::FreeBackupName(target_, "20260101093000042"), base + "_4");
  // Another stamp is free again.
  EXPECT_EQ(velka::FreeBackupName(target_, "20260101093000043"), target_ + "_20260101093000043");
}

TEST(FileSwapNames, OnlyPlainFileNamesBecomePaths) {
  const std::string nul_inside("Velka.exe\0/../x", 15);
  for (const std::string& bad :
       {std::string(), std::string("."), std::string(".."), std::string("../Velka.exe"),
        std::string("a/b"), std::string("a\\b"), std::string("/etc/passwd"),
        std::string("Velka.exe/"), nul_inside})
    EXPECT_FALSE(velka::IsPlainFileName(bad)) << bad;
  for (const char* good : {"Velka.exe", "VelkaNfc-rootca.crt", "..hidden", "...", "a b.dll"})
    EXPECT_TRUE(velka::IsPlainFileName(good)) << good;
}

TEST(FileSwapNames, TheStampIsLocalTimeToTheMillisecond) {
  const std::string stamp = velka::BackupStamp();
  ASSERT_EQ(stamp.size(), 17u) << stamp;
  for (char c : stamp) EXPECT_TRUE(c >= '0' && c <= '9') << stamp;
  // Year, month and day of the local date it was taken on (read again if midnight passed).
  char day[16];
  const time_t now = time(nullptr);
  struct tm tm {};
  localtime_r(&now, &tm);
  strftime(day, sizeof day, "%Y%m%d", &tm);
  const std::string again = velka::BackupStamp();
  EXPECT_TRUE(stamp.compare(0, 8, day) == 0 || again.compare(0, 8, day) == 0)
      << stamp << " " << day;
}

}  // namespace
