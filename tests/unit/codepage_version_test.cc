// CP949 conversion at the edges, and the version records of our binaries.
#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/module_path.h"
#include "platform/version_record.h"
#include "tests/support/temp_dir.h"

TEST(Codepage, KoreanRoundTripsAndBadBytesBecomeQuestionMarks) {
  const std::string utf8 = "정상처리 12,000원";
  const std::string cp949 = platform::Utf8ToCp949(utf8);
  EXPECT_EQ(cp949, "\xC1\xA4\xBB\xF3\xC3\xB3\xB8\xAE 12,000\xBF\xF8");
  EXPECT_EQ(platform::Cp949ToUtf8(cp949), utf8);
  EXPECT_EQ(platform::Cp949ToUtf8(""), "");
  // A lone lead byte in the middle, and a truncated one at the end: the rest survives.
  EXPECT_EQ(platform::Cp949ToUtf8("a\xC1 b\xC1"), "a? b?");
  EXPECT_EQ(platform::Utf8ToCp949("x\xff" "y"), "x?y");
}

TEST(VersionRecord, ReadsOurBinariesAndRefusesOthers) {
  std::string text;
  ASSERT_TRUE(platform::FileVersionText(std::string(VELKA_OUT_DIR) + "/VelkaNfc.dll", &text));
  EXPECT_EQ(text, VELKA_PROJECT_VERSION);
  platform::FileVersion v;
  ASSERT_TRUE(platform::ReadFileVersion(std::string(VELKA_OUT_DIR) + "/VelkaNfc.dll", &v));
  EXPECT_EQ(v.file_version_text, VELKA_PROJECT_VERSION);

  velka_test::TempDir dir;
  velka_test::WriteFile(dir / "text.exe", "not an ELF file at all");
  velka_test::WriteFile(dir / "short.exe", "\x7f" "ELF");
  for (const std::string& path : {dir / "text.exe", dir / "short.exe", dir / "missing.exe",
                                  std::string("/bin/true")})
    EXPECT_FALSE(platform::FileVersionText(path, &text)) << path;
}

TEST(ModulePath, SystemLibraryFolders) {
  struct {
    const char* folder;
    bool system;
  } cases[] = {{"/usr/lib", true},        {"/usr/lib/x86_64-linux-gnu", true},
               {"/lib64", true},          {"/usr/lib32", true},
               {"/usr/local/lib", true},  {"/opt/velka", false},
               {"/library", false},       {"/home/shop/lib", false},
               {"/usr/libexec", false}};
  for (const auto& c : cases) EXPECT_EQ(platform::IsSystemLibraryFolder(c.folder), c.system) << c.folder;
}
