// The self-update's rules without a window: versions compared part by part as numbers, the
// environment folder, the update list as the check writes it and the download thread reads it,
// what a download must be to replace a program, the time limit setting, and the file swap with
// its backups on real files (a move that fails puts the old file back).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/log/simple_log.h"
#include "common/settings/pos_config.h"
#include "platform/codepage.h"
#include "platform/ini_file.h"
#include "platform/version_record.h"
#include "pos/shell/update_check.h"
#include "pos/shell/update_file_swap.h"
#include "pos/shell/update_hold.h"
#include "pos/shell/update_list.h"
#include "pos/shell/update_program_check.h"
#include "pos/shell/update_version.h"
#include "sim/testing/sim_testing.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Reads the whole file in binary mode so CR LF line ends reach the exact-text comparisons
// unchanged.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Creates any missing parent folders first, then truncates, so each call replaces the file's whole
// content instead of appending to it.
void Write(const std::string& path, const std::string& content) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// The log of this test program, in a folder of its own; read as UTF-8.
class LogFolder {
 public:
  // Starts the shared log in a temporary folder, so the text the tests search for is only what
  // this program logged.
  LogFolder() { g_Log.StartLog(dir_.path().c_str(), "VelkaPOS_20"); }
  // Converts the log file from CP949 to UTF-8 so the Korean messages can be matched with UTF-8
  // literals.
  std::string Text() const { return platform::Cp949ToUtf8(Read(g_Log.CurrentFilePath())); }
  // What was logged since `mark` (a length of Text()).
  std::string Since(std::size_t mark) const { return Text().substr(mark); }

 private:
  // Holds the temporary folder for as long as the log object lives.
  sim::testing::TempDir dir_;
};

// Creates the log on the first call and never destroys it, so every test appends to one file. Each
// test calls this before the code under test runs, which makes sure the log is started. Because
// the file only grows, an earlier Text().size() is a valid mark for Since().
LogFolder& TheLog() {
  static LogFolder* log = new LogFolder();
  return *log;
}

// Backups of `name` in `folder`: entries named "<name>_<stamp>".
std::vector<std::string> Backups(const std::string& folder, const std::string& name) {
  // Collects the backup names that SwapInFile leaves next to the installed file.
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string file = entry.path().filename().string();
    // rfind at position 0 is a prefix test: "Velka.exe_2024..." matches, while "Velka.exe" alone
    // does not.
    if (file.rfind(name + "_", 0) == 0) found.push_back(file);
  }
  // Sorting makes the result independent of the order in which the directory is listed.
  std::sort(found.begin(), found.end());
  return found;
}

// ---------------------------------------------------------------------------------------------
// Versions

TEST(UpdateVersion, ComparesEachPartAsANumber) {
  // Only starts the log; nothing here checks logged text.
  TheLog();
  struct Case {
    const char* installed;
    const char* minimum;
    int order;
  } cases[] = {
      {"2.1.12.1", "2.1.12.1", 0},  {"2.1.11.9", "2.1.12.1", -1}, {"2.1.12.10", "2.1.12.1", 1},
      {"2.1.12.0", "2.1.12.1", -1}, {"10.0.0.0", "9.9.9.9", 1},   {"1.1.13.2", "1.1.13.3", -1},
      {"1.2.0.0", "1.1.13.3", 1},   {"0.0.0.0", "2.1.12.1", -1},  {"2.1.012.1", "2.1.12.1", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pos::CompareVersionText(c.installed, c.minimum), c.order)
        << c.installed << " vs " << c.minimum;
}

TEST(UpdateVersion, OnlyAnOlderTextOfFourPartsIsFetched) {
  // The mark for the whole test: the "Version check" line for the fetched case is searched in
  // everything logged after it.
  const std::size_t mark = TheLog().Text().size();
  struct Case {
    const char* installed;
    bool fetch;
    bool format_logged;
  } cases[] = {
      {"2.1.11.9", true, false}, {"2.1.12.1", false, false},  {"2.1.12.10", false, false},
      {"2.1.12", false, true},   {"2.1.12.1.0", false, true}, {"", false, true},
  };
  for (const Case& c : cases) {
    // A second mark per case, so the format message is checked against the text this one case
    // logged and not against earlier cases.
    const std::size_t before = TheLog().Text().size();
    EXPECT_EQ(pos::CheckVersionText("Velka.exe", c.installed, pos::kAgentMinimum), c.fetch)
        << c.installed;
    const std::string logged = TheLog().Since(before);
    // The format message is logged only for texts that do not have exactly four parts, including
    // the empty text; four-part texts are compared silently.
    EXPECT_EQ(logged.find("Check Version Format [" + std::string(c.installed) + "] : [2.1.12.1]") !=
                  std::string::npos,
              c.format_logged)
        << c.installed << "\n"
        << logged;
  }
  EXPECT_THAT(TheLog().Since(mark),
              HasSubstr("[Version check] [Velka.exe] : [2.1.11.9] - [2.1.12.1]"));
}

TEST(UpdateVersion, ReadsTheVersionRecordOfTheInstalledFile) {
  TheLog();
  sim::testing::TempDir dir;
  // No file, and a file without a version record: never fetched here.
  EXPECT_FALSE(pos::CheckVersion(dir.path(), "Velka.exe", pos::kAgentMinimum));
  Write(dir.File("Velka.exe"), "#!/bin/sh\n");
  // A file with no version record yields an empty installed text, which appears as "[]" in the
  // format message checked next.
  EXPECT_FALSE(pos::CheckVersion(dir.path(), "Velka.exe", pos::kAgentMinimum));
  EXPECT_THAT(TheLog().Text(), HasSubstr("Check Version Format [] : [2.1.12.1]"));

  struct Case {
    const char* program;
    bool fetch;
  } cases[] = {
      {VELKA_AGENT_2_1_11_9, true},
      {VELKA_AGENT_2_1_12_1, false},
      {VELKA_AGENT_2_1_12_10, false},
      {VELKA_OUT_DIR "/Velka.exe", false},
  };
  for (const Case& c : cases) {
    // Each case overwrites the copy left by the one before; without overwrite_existing the second
    // copy would fail.
    fs::copy_file(c.program, dir.File("Velka.exe"), fs::copy_options::overwrite_existing);
    EXPECT_EQ(pos::CheckVersion(dir.path(), "Velka.exe", pos::kAgentMinimum), c.fetch) << c.program;
  }
  // The library we ship meets its own minimum; the one built a step below does not.
  fs::copy_file(VELKA_OUT_DIR "/VelkaNfc.dll", dir.File("VelkaNfc.dll"));
  EXPECT_FALSE(pos::CheckVersion(dir.path(), "VelkaNfc.dll", pos::kLibraryMinimum));
  fs::copy_file(VELKA_LIBRARY_1_1_13_2, dir.File("VelkaNfc.dll"),
                fs::copy_options::overwrite_existing);
  EXPECT_TRUE(pos::CheckVersion(dir.path(), "VelkaNfc.dll", pos::kLibraryMinimum));
}

TEST(UpdateVersion, EnvironmentFolderIsDevOnlyForTAndB) {
  TheLog();
  // Only upper-case T and B pick "dev". Lower-case "t", the empty mode and every other letter fall
  // back to "real", so the test is case-sensitive.
  const std::pair<const char*, const char*> cases[] = {
      {"T", "dev"}, {"B", "dev"}, {"D", "real"}, {"R", "real"}, {"", "real"}, {"t", "real"},
  };
  for (const auto& [mode, folder] : cases) EXPECT_EQ(pos::UpdateEnvFolder(mode), folder) << mode;
  EXPECT_THAT(TheLog().Text(), HasSubstr("envMode 소문자 변경 : dev"));
}

// ---------------------------------------------------------------------------------------------
// The update list

class UpdateListTest : public ::testing::Test {
 protected:
  // The shop file supplies the posTid and registernumber values that the list copies into POS_TID
  // and REGISTER_NUMBER.
  void SetUp() override {
    TheLog();
    Write(dir_.File("VELKA_SHOPINFO.ini"),
          "[COMMON]\r\nregisternumber=1234567890\r\nposTid=POS0000001\r\n");
  }
  // Installs both files under the names the list checks, replacing the fixture's earlier copies.
  void Install(const std::string& agent, const std::string& library) {
    fs::copy_file(agent, dir_.File("Velka.exe"), fs::copy_options::overwrite_existing);
    fs::copy_file(library, dir_.File("VelkaNfc.dll"), fs::copy_options::overwrite_existing);
  }
  std::string List(const char* section, const std::string& key) const {
    return platform::IniRead(pos::UpdateListPath(dir_.path()), section, key, "<none>", 1024);
  }

  sim::testing::TempDir dir_;
  // Used only to build addresses; these tests compare the addresses as text.
  const std::string server_ = "https://localhost:1/velka/offline/pos";
};

TEST_F(UpdateListTest, AtTheMinimumsNothingIsListedButTheCommonKeys) {
  Install(VELKA_AGENT_2_1_12_1, VELKA_OUT_DIR "/VelkaNfc.dll");
  // A list of an earlier check is replaced, not added to.
  Write(pos::UpdateListPath(dir_.path()), "[UPDATE_LIST]\r\nUPDATE_0=https://old/Velka.exe\r\n");
  EXPECT_EQ(pos::PrepareUpdateList(dir_.path(), "R", server_), 0);
  EXPECT_EQ(List("UPDATE_LIST", "UPDATE_0"), "<none>");
  EXPECT_EQ(List("COMMON", "UPDATE_COUNT"), "0");
  EXPECT_EQ(List("COMMON", "POS_TYPE"), "MTRN-DLL");
  EXPECT_EQ(List("COMMON", "UPDATE_TASKNO_AFTER"), "");
  EXPECT_EQ(List("COMMON", "POS_TID"), "POS0000001");
  EXPECT_EQ(List("COMMON", "REGISTER_NUMBER"), "1234567890");
  EXPECT_EQ(List("COMMON", "PKG_VERSION"), "2.1.12.1");
  // The sections in the order they are made (the list first) and every COMMON key, CR LF lines.
  const std::string text = Read(pos::UpdateListPath(dir_.path()));
  // The exact text shows that no empty [UPDATE_LIST] header survives from the earlier file when
  // there is nothing to list.
  EXPECT_EQ(text,
            "[COMMON]\r\nUPDATE_COUNT=0\r\nPOS_TYPE=MTRN-DLL\r\nUPDATE_TASKNO_AFTER=\r\n"
            "POS_TID=POS0000001\r\nREGISTER_NUMBER=1234567890\r\nPKG_VERSION=2.1.12.1\r\n");
}

TEST_F(UpdateListTest, OlderFilesAreListedInNameOrderFromTheirEnvironmentFolder) {
  Install(VELKA_AGENT_2_1_11_9, VELKA_LIBRARY_1_1_13_2);
  struct Case {
    const char* env_mode;
    const char* folder;
  } cases[] = {{"D", "real"}, {"R", "real"}, {"T", "dev"}, {"B", "dev"}};
  // The same files are listed again for each mode; every run rewrites the list, so each case sees
  // only its own folder.
  for (const Case& c : cases) {
    EXPECT_EQ(pos::PrepareUpdateList(dir_.path(), c.env_mode, server_), 2) << c.env_mode;
    EXPECT_EQ(List("UPDATE_LIST", "UPDATE_0"), server_ + "/" + c.folder + "/base/Velka.exe");
    EXPECT_EQ(List("UPDATE_LIST", "UPDATE_1"), server_ + "/" + c.folder + "/dll/VelkaNfc.dll");
    EXPECT_EQ(List("COMMON", "UPDATE_COUNT"), "2");
    EXPECT_EQ(List("COMMON", "PKG_VERSION"), "2.1.11.9");
    const std::string text = Read(pos::UpdateListPath(dir_.path()));
    // The list section comes before COMMON whenever anything is listed.
    EXPECT_LT(text.find("[UPDATE_LIST]"), text.find("[COMMON]"));
  }
  // The "dev" address can only come from the T or B cases, which shows that each entry is also
  // logged.
  EXPECT_THAT(TheLog().Text(),
              HasSubstr("Key[VelkaNfc.dll] value[" + server_ + "/dev/dll/VelkaNfc.dll]"));
  EXPECT_THAT(TheLog().Text(), HasSubstr("[OnUpdate] Velka.exe 다운로드 준비"));

  // Only the library old: it alone is listed, as UPDATE_0; no agent at all gives PKG_VERSION 0.
  fs::remove(dir_.File("Velka.exe"));
  // A missing agent is never fetched (as CheckVersion showed earlier), so only the old library is
  // counted, and PKG_VERSION falls back to 0.0.0.0.
  EXPECT_EQ(pos::PrepareUpdateList(dir_.path(), "R", server_), 1);
  EXPECT_EQ(List("UPDATE_LIST", "UPDATE_0"), server_ + "/real/dll/VelkaNfc.dll");
  EXPECT_EQ(List("UPDATE_LIST", "UPDATE_1"), "<none>");
  EXPECT_EQ(List("COMMON", "PKG_VERSION"), "0.0.0.0");
}

TEST_F(UpdateListTest, TheServerMustBeAnHttpsSetting) {
  const std::string service = dir_.File("VELKA_SERVICE.ini");
  // Each failure returns an empty server; the log says which rule refused the setting.
  EXPECT_EQ(pos::UpdateServer(dir_.path()), "");  // no file
  Write(service, "[SERVICE]\r\nDOWNLOAD_SERVER=https://localhost:1/velka/offline/pos\r\n");
  EXPECT_EQ(pos::UpdateServer(dir_.path()), "");  // the library's service is not the console's
  EXPECT_THAT(TheLog().Text(), HasSubstr("POS_DOWNLOAD_SERVER not set in VELKA_SERVICE.ini"));
  Write(service, "[SERVICE]\r\nPOS_DOWNLOAD_SERVER=http://localhost:1/pos\r\n");
  EXPECT_EQ(pos::UpdateServer(dir_.path()), "");
  EXPECT_THAT(TheLog().Text(), HasSubstr("POS_DOWNLOAD_SERVER is not an https:// address"));
  Write(service, "[SERVICE]\r\nPOS_DOWNLOAD_SERVER=https://localhost:1/pos/\r\n");
  EXPECT_EQ(pos::UpdateServer(dir_.path()), "https://localhost:1/pos");
}

TEST_F(UpdateListTest, ReadBackTakesTheNameAfterTheLastSlashAndFlagsAnyOtherName) {
  const std::string path = pos::UpdateListPath(dir_.path());
  struct Case {
    const char* address;
    const char* name;
    bool bad;
  } cases[] = {
      {"https://h/pos/real/base/Velka.exe", "Velka.exe", false},
      {"https://h/pos/real/dll/", "", true},
      {"https://h/pos/real/..", "..", true},
      {"https://h/pos/real/.", ".", true},
      {"https://h/pos/real/..\\VELKA_ENV.ini", "..\\VELKA_ENV.ini", true},
      {"Velka.exe", "Velka.exe", false},
  };
  for (const Case& c : cases) {
    // Removing the file first keeps an earlier case's keys from staying in the INI and mixing with
    // this case.
    fs::remove(path);
    Write(path, std::string("[UPDATE_LIST]\r\nUPDATE_0=") + c.address +
                    "\r\n[COMMON]\r\nUPDATE_COUNT=1\r\n");
    // The name is the text after the last '/'. In "..\\VELKA_ENV.ini" the backslash is not a
    // separator, so the whole tail is the name and it is flagged. An address with no slash, such
    // as "Velka.exe", is its own name.
    const pos::UpdateList list = pos::ReadUpdateList(path);
    ASSERT_EQ(list.entries.size(), 1u) << c.address;
    EXPECT_EQ(list.entries[0].name, c.name) << c.address;
    EXPECT_EQ(list.bad, c.bad) << c.address;
  }
  // An empty entry is not counted: the count then no longer matches UPDATE_COUNT.
  Write(path,
        "[UPDATE_LIST]\r\nUPDATE_0=\r\nUPDATE_1=https://h/"
        "Velka.exe\r\n[COMMON]\r\nUPDATE_COUNT=2\r\n");
  const pos::UpdateList list = pos::ReadUpdateList(path);
  // count is taken from UPDATE_COUNT, while entries holds only non-empty values, so a caller can
  // see the two disagree.
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(list.entries.size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// What a download must be

// `from` with `length` bytes at `offset` replaced by `bytes`, written to `to`.
std::string Patched(const std::string& from, const std::string& to, std::size_t offset,
                    const std::string& bytes) {
  // Replaces bytes.size() bytes at offset, keeping the file's length, so only the named header
  // field changes.
  std::string image = Read(from);
  image.replace(offset, bytes.size(), bytes);
  Write(to, image);
  // Returns `to` so the call can sit directly inside the case table.
  return to;
}

TEST(ProgramCheck, OnlyAnExecutableOfThisMachineWithARecordIsAProgram) {
  sim::testing::TempDir dir;
  const std::string agent = VELKA_OUT_DIR "/Velka.exe";
  // The first 40 bytes are fewer than the 64 bytes of a 64-bit ELF header, so the file begins like
  // a program but cannot be checked in full.
  const std::string half = Read(agent).substr(0, 40);
  struct Case {
    const char* what;
    std::string path;
    platform::ProgramKind kind;
  } cases[] = {
      {"the agent", agent, platform::ProgramKind::kProgram},
      {"the library", VELKA_OUT_DIR "/VelkaNfc.dll", platform::ProgramKind::kProgram},
      {"a web page", (Write(dir.File("page"), "<html><body>busy</body></html>"), dir.File("page")),
       platform::ProgramKind::kNotExecutable},
      {"a script", (Write(dir.File("sh"), "#!/bin/sh\nexit 0\n"), dir.File("sh")),
       platform::ProgramKind::kNotExecutable},
      {"a cut header", (Write(dir.File("half"), half), dir.File("half")),
       platform::ProgramKind::kNotExecutable},
      {"an empty file", (Write(dir.File("empty"), ""), dir.File("empty")),
       platform::ProgramKind::kNotExecutable},
      // e_machine (offset 18) of AArch64, EI_CLASS (4) of 32 bits, EI_DATA (5) big-endian.
      {"another processor", Patched(agent, dir.File("arm"), 18, std::string("\xB7\x00", 2)),
       platform::ProgramKind::kOtherMachine},
      {"another word size", Patched(agent, dir.File("w32"), 4, "\x01"),
       platform::ProgramKind::kOtherMachine},
      {"another byte order", Patched(agent, dir.File("be"), 5, "\x02"),
       platform::ProgramKind::kOtherMachine},
      // e_type (16) of a relocatable object.
      {"an object file", Patched(agent, dir.File("obj"), 16, std::string("\x01\x00", 2)),
       platform::ProgramKind::kNotLoadable},
      // A program of this machine without our record.
      {"a program of another maker", "/bin/true", platform::ProgramKind::kNoVersion},
      {"no file", dir.File("none"), platform::ProgramKind::kUnreadable},
      {"a folder", dir.path(), platform::ProgramKind::kUnreadable},
  };
  for (const Case& c : cases) {
    platform::FileVersion version;
    // On failure the kind is read a second time with a null version pointer, which the check
    // accepts, only to print its text.
    EXPECT_EQ(platform::CheckProgramFile(c.path, &version), c.kind)
        << c.what << ": " << platform::ProgramKindText(platform::CheckProgramFile(c.path, nullptr));
    if (c.kind == platform::ProgramKind::kProgram) {
      EXPECT_EQ(platform::FormatFileVersion(version), c.path == agent ? "2.2.1.0" : "1.1.13.3")
          << c.what;
    }
  }
}

TEST(ProgramCheck, ADownloadMustMeetTheMinimumAndBeNewerThanTheInstalledFile) {
  TheLog();
  struct Case {
    const char* name;
    const char* download;
    const char* installed;
    bool usable;
    const char* why;
  } cases[] = {
      {"Velka.exe", VELKA_OUT_DIR "/Velka.exe", "2.1.11.9", true, ""},
      {"Velka.exe", VELKA_AGENT_2_1_12_1, "2.1.11.9", true, ""},
      {"Velka.exe", VELKA_AGENT_2_1_12_0, "2.1.11.9", false,
       "version 2.1.12.0 is below the minimum 2.1.12.1"},
      {"Velka.exe", VELKA_AGENT_2_1_11_9, "2.1.11.9", false,
       "version 2.1.11.9 is below the minimum 2.1.12.1"},
      {"Velka.exe", VELKA_AGENT_2_1_12_1, "2.1.12.10", false,
       "version 2.1.12.1 is not newer than the installed 2.1.12.10"},
      {"Velka.exe", VELKA_AGENT_2_1_12_10, "", true, ""},
      // The library offered under the agent's name is far below the agent's minimum.
      {"Velka.exe", VELKA_OUT_DIR "/VelkaNfc.dll", "2.1.11.9", false,
       "version 1.1.13.3 is below the minimum 2.1.12.1"},
      {"VelkaNfc.dll", VELKA_OUT_DIR "/VelkaNfc.dll", "1.1.13.2", true, ""},
      {"VelkaNfc.dll", VELKA_LIBRARY_1_1_13_2, "1.1.13.1", false,
       "version 1.1.13.2 is below the minimum 1.1.13.3"},
      {"VelkaNfc.dll", "/bin/true", "1.1.13.2", false, "no version record"},
      {"VELKA_ENV.ini", VELKA_OUT_DIR "/Velka.exe", "", false,
       "not a file this console keeps current"},
  };
  for (const Case& c : cases) {
    const pos::DownloadVerdict v = pos::CheckDownloadedProgram(c.download, c.name, c.installed);
    EXPECT_EQ(v.usable, c.usable) << c.name << " " << c.download << " over " << c.installed;
    EXPECT_EQ(v.why, c.why) << c.name << " " << c.download << " over " << c.installed;
  }
}

TEST(UpdateTimeLimit, IsASettingOfWholeSecondsWithADefaultOfSixty) {
  TheLog();
  sim::testing::TempDir dir;
  // The config has no VELKA_ENV.ini in its folder yet, so the first read returns the default.
  pos::CConfig config;
  config.set_program_folder(dir.path());
  EXPECT_EQ(config.GetUpdateTimeLimit(), 60) << "no VELKA_ENV.ini";
  const std::pair<const char*, int> cases[] = {
      {"5", 5},     {" 7 ", 7}, {"3600", 3600}, {"60", 60},  {"0", 60},
      {"3601", 60}, {"-5", 60}, {"abc", 60},    {"1.5", 60}, {"99999999999", 60},
  };
  for (const auto& [text, seconds] : cases) {
    Write(dir.File("VELKA_ENV.ini"),
          std::string("[VELKA_POS]\r\nUPDATE_TIME_LIMIT=") + text + "\r\n");
    // Each call reads the file again, since the file is rewritten between calls. Only whole
    // numbers from 1 to 3600 are kept, with surrounding spaces trimmed. Zero, 3601, negatives,
    // fractions, letters and values too large for an int give 60.
    EXPECT_EQ(config.GetUpdateTimeLimit(), seconds) << "[" << text << "]";
  }
  EXPECT_THAT(TheLog().Text(),
              HasSubstr("[VELKA_POS] UPDATE_TIME_LIMIT [abc] unusable : 60 seconds"));
}

TEST_F(UpdateListTest, AFileRefusedTodayIsLeftOutOfTheList) {
  Install(VELKA_AGENT_2_1_11_9, VELKA_LIBRARY_1_1_13_2);
  const std::string agent = pos::UpdateAddress(server_, "real", "Velka.exe");
  // Records today's refusal of the agent at this address and installed version, so the next list
  // leaves it out and logs the reason.
  pos::HoldBackUpdate(dir_.path(), "Velka.exe", agent, "2.1.11.9", "not an executable");
  // Both files are old, but the held agent is skipped, so only the library is counted and it
  // becomes UPDATE_0.
  EXPECT_EQ(pos::PrepareUpdateList(dir_.path(), "R", server_), 1);
  EXPECT_EQ(List("UPDATE_LIST", "UPDATE_0"), pos::UpdateAddress(server_, "real", "VelkaNfc.dll"));
  EXPECT_THAT(TheLog().Text(),
              HasSubstr("[OnUpdate] Velka.exe not fetched : refused today (not an executable)"));
  // Another day's record does not hold.
  platform::IniWrite(dir_.File("Velka_Resource/UPDATE_HOLD.ini"), "Velka.exe", "DATE", "20000101");
  // The hold counts only on the day it was written. With DATE changed to another day, both files
  // are listed again.
  EXPECT_EQ(pos::PrepareUpdateList(dir_.path(), "R", server_), 2);
}

// ---------------------------------------------------------------------------------------------
// The file swap

class FileSwapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheLog();
    // The download folder sits inside the program folder, on the same file system, so the rename
    // in the swap succeeds.
    Write(dir_.File("Velka.exe"), "old agent");
    Write(dir_.File("Velka_Resource/Velka.exe"), "new agent");
  }
  sim::testing::TempDir dir_;
};

TEST_F(FileSwapTest, ASuccessfulMoveRemovesItsBackup) {
  std::string backup;
  // On success the backup is deleted again and the out-parameter is left empty.
  EXPECT_EQ(pos::SwapInFile(dir_.File("Velka_Resource/Velka.exe"), dir_.File("Velka.exe"),
                            pos::BackupStamp(), &backup),
            pos::SwapResult::kReplaced);
  EXPECT_EQ(Read(dir_.File("Velka.exe")), "new agent");
  EXPECT_FALSE(fs::exists(dir_.File("Velka_Resource/Velka.exe")));
  EXPECT_EQ(backup, "");
  EXPECT_TRUE(Backups(dir_.path(), "Velka.exe").empty());
  // Nothing downloaded: the installed file is kept as it is.
  EXPECT_EQ(pos::SwapInFile(dir_.File("Velka_Resource/Velka.exe"), dir_.File("Velka.exe"),
                            pos::BackupStamp()),
            pos::SwapResult::kNoSource);
  EXPECT_EQ(Read(dir_.File("Velka.exe")), "new agent");
}

TEST_F(FileSwapTest, AMoveThatFailsPutsTheOldFileBackAndKeepsADistinctBackup) {
  // The download folder on another file system: the old file is already at its backup name when
  // the move of the new one fails (a rename cannot cross file systems, even for root).
  char shm[] = "/dev/shm/velka-update-test-XXXXXX";
  // mkdtemp fills in the XXXXXX of the writable array, which is why a char array is used and not a
  // literal.
  ASSERT_NE(mkdtemp(shm), nullptr);
  struct stat a {
  }, b{};
  ASSERT_EQ(stat(shm, &a), 0);
  ASSERT_EQ(stat(dir_.path().c_str(), &b), 0);
  // Compares the device numbers. If both folders are on one file system the rename would succeed,
  // the failure path would not run, so the test stops.
  ASSERT_NE(a.st_dev, b.st_dev) << "the test needs /dev/shm on another file system than "
                                << dir_.path();
  Write(std::string(shm) + "/Velka.exe", "new agent");

  // The same stamp twice (two failed updates within one millisecond) still gives two backups.
  const std::string stamp = pos::BackupStamp();
  std::string first, second;
  // The old file is renamed to "Velka.exe_<stamp>", the move of the new file fails, and the backup
  // is renamed back. The backup path is still reported, and its file stays behind.
  EXPECT_EQ(pos::SwapInFile(std::string(shm) + "/Velka.exe", dir_.File("Velka.exe"), stamp, &first),
            pos::SwapResult::kMoveFailed);
  EXPECT_EQ(Read(dir_.File("Velka.exe")), "old agent");
  EXPECT_EQ(
      pos::SwapInFile(std::string(shm) + "/Velka.exe", dir_.File("Velka.exe"), stamp, &second),
      pos::SwapResult::kMoveFailed);
  EXPECT_EQ(Read(dir_.File("Velka.exe")), "old agent");
  EXPECT_NE(first, second);
  EXPECT_EQ(fs::path(first).filename().string(), "Velka.exe_" + stamp);
  // The same stamp finds the first backup already there, so "_2" is appended and the earlier
  // backup is kept.
  EXPECT_EQ(fs::path(second).filename().string(), "Velka.exe_" + stamp + "_2");
  EXPECT_EQ(Backups(dir_.path(), "Velka.exe").size(), 2u);
  EXPECT_EQ(Read(first), "old agent");
  EXPECT_THAT(TheLog().Text(), HasSubstr("[MoveFile] [" + dir_.File("Velka.exe") +
                                         "] restored from [" + first + "] SUCC !!"));
  // Removes the temporary folder outside the test's own folder.
  fs::remove_all(shm);
}

TEST_F(FileSwapTest, AKeptBackupStaysUntilItIsRemovedOrPutBack) {
  std::string backup;
  EXPECT_EQ(pos::SwapInFile(dir_.File("Velka_Resource/Velka.exe"), dir_.File("Velka.exe"),
                            pos::BackupStamp(), &backup, /*keep_backup=*/true),
            pos::SwapResult::kReplaced);
  EXPECT_EQ(Read(dir_.File("Velka.exe")), "new agent");
  ASSERT_NE(backup, "");
  EXPECT_EQ(Read(backup), "old agent");
  // The new file did not prove itself: the old one is back under its name, no backup left.
  EXPECT_TRUE(pos::RestoreBackup(backup, dir_.File("Velka.exe")));
  EXPECT_EQ(Read(dir_.File("Velka.exe")), "old agent");
  EXPECT_TRUE(Backups(dir_.path(), "Velka.exe").empty());
  // And once more, the new file proving itself this time.
  Write(dir_.File("Velka_Resource/Velka.exe"), "new agent");
  EXPECT_EQ(pos::SwapInFile(dir_.File("Velka_Resource/Velka.exe"), dir_.File("Velka.exe"),
                            pos::BackupStamp(), &backup, /*keep_backup=*/true),
            pos::SwapResult::kReplaced);
  // Deleting the kept backup leaves the new file installed.
  EXPECT_TRUE(pos::RemoveBackup(backup));
  EXPECT_EQ(Read(dir_.File("Velka.exe")), "new agent");
  EXPECT_TRUE(Backups(dir_.path(), "Velka.exe").empty());
}

TEST_F(FileSwapTest, BackupStampsAreToTheMillisecond) {
  const std::string one = pos::BackupStamp();
  // A stamp is 17 digits with nothing else in it, so it can be used inside a file name.
  ASSERT_EQ(one.size(), 17u) << one;
  for (char c : one) EXPECT_TRUE(c >= '0' && c <= '9') << one;
  std::string two;
  // The lambda stores the latest stamp in `two` and retries for up to 5000 ms until the stamp
  // differs from `one`.
  ASSERT_TRUE(sim::testing::WaitUntil([&] { return (two = pos::BackupStamp()) != one; }, 5000));
  EXPECT_NE(one, two);
}

}  // namespace
