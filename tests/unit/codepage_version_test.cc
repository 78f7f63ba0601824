// CP949 conversion at the edges, and the version records of our binaries.
#include <gtest/gtest.h>

#include <iterator>
#include <random>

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
  EXPECT_EQ(platform::Utf8ToCp949("x\xff"
                                  "y"),
            "x?y");
}

// Bad and cut-off sequences at the start, in the middle and at the end, both ways: every bad byte
// becomes one '?', every good byte around it survives, and nothing is read past the text (the
// address sanitizer build runs these). A2 E8 is the double-byte code that glibc consumes whole
// before it calls it invalid.
TEST(Codepage, BadSequencesCostOnlyTheirOwnBytes) {
  struct Case {
    std::string in, out;
  } to_utf8[] = {
      {"\xA2\xE8", "??"},
      {"A\xA2\xE8", "A??"},
      {"\xA2\xE8\"}", "??\"}"},
      {"{\"name\":\"\xA2\xE8\"}", "{\"name\":\"??\"}"},
      {"{\"name\":\"\xA2\xE8\",\"id\":\"7\"}", "{\"name\":\"??\",\"id\":\"7\"}"},
      {"\xA2\xE8\xB0\xA1", "??가"},
      {"\xA2\xE8\xA2\xE8", "????"},
      {"\xA2\xE8\xA2", "???"},
      {"\xFF"
       "ab",
       "?ab"},
      {"a\xFF"
       "b",
       "a?b"},
      {"ab\xFF", "ab?"},
      {"\x80", "?"},
      {"\xB0", "?"},
      {"\xB0\xA1\xB0", "가?"},
      {"\xB0\x22}", "?\"}"},                         // a lead byte before a quote: the quote stays
      {"\xC9\xA1\x22", "??\""},                      // unassigned, not consumed by iconv
      {"\xB0\xA1\xA2\xE7\xA2\xE8", "가\xC2\xAE??"},  // A2 E7 is assigned: ®
  };
  for (const Case& c : to_utf8)
    EXPECT_EQ(platform::Cp949ToUtf8(c.in), c.out) << testing::PrintToString(c.in);
  const Case to_cp949[] = {
      {"\xE2\x82", "??"},
      {"a\xE2\x82"
       "b",
       "a??b"},
      {"\xC3", "?"},
      {"\xFF"
       "x",
       "?x"},
      {"\xF0\x9F\x98\x80", "????"},  // no CP949 character for it
      {"\"\xF0\x9F\x98\x80\"}", "\"????\"}"},
      {"\xED\xA0\x80", "???"},  // a surrogate is no character
      {"가\xE2\x82", "\xB0\xA1??"},
      {"\xEA\xB0", "??"},  // "가" cut short
  };
  for (const Case& c : to_cp949)
    EXPECT_EQ(platform::Utf8ToCp949(c.in), c.out) << testing::PrintToString(c.in);
}

// Texts made of pieces whose conversion does not depend on their neighbours, in random order:
// the whole converts to the pieces' conversions in that order.
TEST(Codepage, MixedTextsKeepEveryGoodPiece) {
  struct Piece {
    const char* in;
    const char* out;
  };
  const Piece cp949[] = {{"a", "a"},         {"\"", "\""},  {"}", "}"},   {"\xB0\xA1", "가"},
                         {"\xA2\xE8", "??"}, {"\xFF", "?"}, {"\x80", "?"}};
  const Piece utf8[] = {{"a", "a"},    {"\"", "\""},       {"가", "\xB0\xA1"},
                        {"\xFF", "?"}, {"\xE2\x82", "??"}, {"\xF0\x9F\x98\x80", "????"}};
  std::mt19937 random(949);
  for (int round = 0; round < 2000; ++round) {
    const bool to_utf8 = round % 2 == 0;
    const Piece* pieces = to_utf8 ? cp949 : utf8;
    const std::size_t count = to_utf8 ? std::size(cp949) : std::size(utf8);
    std::string in, out;
    const int length = static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) {
      const Piece& p = pieces[random() % count];
      in += p.in;
      out += p.out;
    }
    // A cut-off character can only come last.
    if (random() % 3 == 0) {
      in += to_utf8 ? "\xB0" : "\xEA\xB0";
      out += to_utf8 ? "?" : "??";
    }
    EXPECT_EQ(to_utf8 ? platform::Cp949ToUtf8(in) : platform::Utf8ToCp949(in), out)
        << testing::PrintToString(in);
  }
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
  velka_test::WriteFile(dir / "short.exe",
                        "\x7f"
                        "ELF");
  for (const std::string& path :
       {dir / "text.exe", dir / "short.exe", dir / "missing.exe", std::string("/bin/true")})
    EXPECT_FALSE(platform::FileVersionText(path, &text)) << path;
}

TEST(ModulePath, SystemLibraryFolders) {
  struct {
    const char* folder;
    bool system;
  } cases[] = {{"/usr/lib", true},       {"/usr/lib/x86_64-linux-gnu", true},
               {"/lib64", true},         {"/usr/lib32", true},
               {"/usr/local/lib", true}, {"/opt/velka", false},
               {"/library", false},      {"/home/shop/lib", false},
               {"/usr/libexec", false}};
  for (const auto& c : cases)
    EXPECT_EQ(platform::IsSystemLibraryFolder(c.folder), c.system) << c.folder;
}
