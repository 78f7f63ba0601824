// The INI rules the settings files, the approval records and the update lists rely on.
#include "platform/ini_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <set>

#include "tests/support/temp_dir.h"

using platform::IniDeleteSection;
using platform::IniRead;
using platform::IniStatus;
using platform::IniWrite;
using velka_test::ReadFile;
using velka_test::TempDir;
using velka_test::WriteFile;

namespace {

const char kSample[] =
    "; shop settings\r\n"
    "[COMMON]\r\n"
    "  LOG_LEVEL =  4 \r\n"
    "ENV_MODE=T\r\n"
    "TLS_PORT=32411\r\n"
    "TLS_PORT=99999\r\n"
    "\r\n"
    "[VELKA_POS]\n"  // a file edited on another system: LF only
    "PARTITION_YN= N\n"
    "merchantName=\xB0\xA1\xB3\xAA\xB4\xD9\n"  // CP949 bytes
    "EMPTY=\n"
    "[common]\r\n"
    "LOG_LEVEL=7\r\n";

TEST(IniRead, FollowsTheProfileRules) {
  TempDir dir;
  const std::string path = dir / "a.ini";
  WriteFile(path, kSample);
  struct Case {
    const char* section;
    const char* key;
    const char* fallback;
    const char* want;
  } cases[] = {
      {"COMMON", "LOG_LEVEL", "x", "4"},        // blanks around names and values removed
      {"common", "log_level", "x", "4"},        // names without regard to case; first wins
      {"COMMON", "TLS_PORT", "x", "32411"},     // a repeated key: the first one counts
      {"VELKA_POS", "PARTITION_YN", "x", "N"},  // " N" reads back as "N"
      {"VELKA_POS", "merchantName", "", "\xB0\xA1\xB3\xAA\xB4\xD9"},  // bytes as they are
      {"VELKA_POS", "EMPTY", "x", ""},             // present but empty is not missing
      {"VELKA_POS", "MISSING", " dflt ", "dflt"},  // missing key: the default
      {"NOPE", "LOG_LEVEL", "d", "d"},             // missing section: the default
  };
  for (const Case& c : cases)
    EXPECT_EQ(IniRead(path, c.section, c.key, c.fallback), c.want) << c.section << "/" << c.key;
  EXPECT_EQ(IniRead(dir / "missing.ini", "COMMON", "TLS_PORT", "32411"), "32411");
  // The reader's buffer cuts a long value.
  EXPECT_EQ(IniRead(path, "COMMON", "TLS_PORT", "", 4), "324");
}

TEST(IniWrite, CreatesUpdatesAndDeletesKeepingOtherBytes) {
  TempDir dir;
  const std::string path = dir / "b.ini";
  ASSERT_EQ(IniWrite(path, "COMMON", "TLS_PORT", "32421"), IniStatus::kOk);
  EXPECT_EQ(ReadFile(path), "[COMMON]\r\nTLS_PORT=32421\r\n");

  WriteFile(path, kSample);
  ASSERT_EQ(IniWrite(path, "common", "tls_port", "32421"), IniStatus::kOk);
  ASSERT_EQ(IniWrite(path, "VELKA_POS", "FIXED_AMOUNT", "5000"), IniStatus::kOk);
  ASSERT_EQ(IniWrite(path, "NEW", "K", "v"), IniStatus::kOk);
  EXPECT_EQ(IniRead(path, "COMMON", "TLS_PORT", ""), "32421");
  EXPECT_EQ(IniRead(path, "VELKA_POS", "FIXED_AMOUNT", ""), "5000");
  EXPECT_EQ(IniRead(path, "NEW", "K", ""), "v");
  const std::string text = ReadFile(path);
  EXPECT_NE(text.find("; shop settings\r\n"), std::string::npos);
  EXPECT_NE(text.find("merchantName=\xB0\xA1\xB3\xAA\xB4\xD9\r\n"), std::string::npos);
  EXPECT_EQ(text.find("\n\n"), std::string::npos) << "every line ends CR LF";
  for (std::size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1))
    EXPECT_EQ(text[i - 1], '\r');

  ASSERT_EQ(IniDeleteSection(path, "velka_pos"), IniStatus::kOk);
  EXPECT_EQ(IniRead(path, "VELKA_POS", "PARTITION_YN", "gone"), "gone");
  EXPECT_EQ(IniRead(path, "NEW", "K", ""), "v") << "sections after the deleted one stay";
  EXPECT_EQ(ReadFile(path).find("merchantName"), std::string::npos);
}

TEST(IniWrite, RefusesFilesItCouldOnlyDamage) {
  TempDir dir;
  // Read-only: the write is refused and the file stays as it was.
  const std::string ro = dir / "ro.ini";
  WriteFile(ro, "[COMMON]\r\nTLS_PORT=32411\r\n");
  chmod(ro.c_str(), 0444);
  EXPECT_EQ(IniWrite(ro, "COMMON", "TLS_PORT", "1"), IniStatus::kReadOnly);
  EXPECT_EQ(IniRead(ro, "COMMON", "TLS_PORT", ""), "32411");

  // Huge: not a settings file; read as missing, never rewritten (it would be cut down).
  const std::string huge = dir / "huge.ini";
  std::string big = "[COMMON]\r\nTLS_PORT=1\r\n" + std::string(platform::kIniMaxBytes, 'x');
  WriteFile(huge, big);
  EXPECT_EQ(IniRead(huge, "COMMON", "TLS_PORT", "dflt"), "dflt");
  EXPECT_EQ(IniWrite(huge, "COMMON", "TLS_PORT", "2"), IniStatus::kTooLarge);
  EXPECT_EQ(std::filesystem::file_size(huge), big.size());

  // Binary garbage parses without harm; its bytes survive a write of another key.
  const std::string bin = dir / "bin.ini";
  std::string garbage("\0\xff[\x01=\x02\n[COMMON\n=\n\xfe\xfe", 16);
  WriteFile(bin, garbage);
  EXPECT_EQ(IniRead(bin, "COMMON", "x", "d"), "d");
  EXPECT_EQ(IniWrite(bin, "NEW", "K", "v"), IniStatus::kOk);
  EXPECT_NE(ReadFile(bin).find(std::string("\0\xff[\x01=\x02", 6)), std::string::npos);

  // Missing folder: an error result, nothing created.
  EXPECT_EQ(IniWrite(dir / "no/such/dir.ini", "A", "B", "C"), IniStatus::kWriteError);
}

// Settings and records are the shop's alone, whatever the umask of the program the library lives
// in: a new file is 0600 and a rewritten one loses its group and other bits.
TEST(IniWrite, WhatIsWrittenIsOursAloneWhateverTheUmask) {
  struct Case {
    mode_t umask;
    int before;  // -1: no file yet
    mode_t want;
  } cases[] = {
      {022, -1, 0600},   {000, -1, 0600},   {077, -1, 0600},   {0277, -1, 0600},
      {022, 0644, 0600}, {000, 0664, 0600}, {022, 0600, 0600}, {022, 0700, 0700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << c.umask << " before 0" << c.before);
    TempDir dir;
    const std::string path = dir / "VELKA_ENV.ini";
    if (c.before >= 0) {
      WriteFile(path, "[COMMON]\r\nENV_MODE=R\r\n");
      chmod(path.c_str(), static_cast<mode_t>(c.before));
    }
    const mode_t old = umask(c.umask);
    const IniStatus written = IniWrite(path, "COMMON", "TLS_PORT", "32421");
    const IniStatus replaced =
        platform::ReplaceFileAtomically(dir / "VELKA_RESULT.ini", "[COMMON]\r\n");
    EXPECT_EQ(umask(old), c.umask) << "the umask stays the host's";
    ASSERT_EQ(written, IniStatus::kOk);
    ASSERT_EQ(replaced, IniStatus::kOk);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.want);
    ASSERT_EQ(stat((dir / "VELKA_RESULT.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(IniRead(path, "COMMON", "TLS_PORT", ""), "32421");
  }
}

// A write that dies half-way (here: the file-size limit hit while writing the new content) leaves
// the old file whole and no temporary file behind.
TEST(IniWrite, InterruptedWriteLeavesTheOldFileWhole) {
  TempDir dir;
  const std::string path = dir / "env.ini";
  const std::string original = "[COMMON]\r\nTLS_PORT=32411\r\nENV_MODE=R\r\n";
  WriteFile(path, original);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = {16, 16};
    setrlimit(RLIMIT_FSIZE, &lim);
    IniStatus st = IniWrite(path, "COMMON", "LONG", std::string(4096, 'y'));
    _exit(st == IniStatus::kWriteError ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write is reported";
  EXPECT_EQ(ReadFile(path), original);
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++entries;
  EXPECT_EQ(entries, 1) << "no temporary file left behind";
}

// Temporary files that killed writers left behind are removed by a later write to the folder:
// only files of the exact "<name>.tmp.XXXXXX" naming, regular, at least a minute old and locked
// by no live writer. Anything else of a similar name, and a live writer's file, stays.
TEST(IniWrite, LaterWritesRemoveWhatKilledWritersLeft) {
  TempDir dir;
  const std::string path = dir / "VELKA_ENV.ini";
  const std::string original = "[COMMON]\r\nTLS_PORT=32411\r\n";
  WriteFile(path, original);
  namespace fs = std::filesystem;
  auto entries = [&] {
    std::set<std::string> names;
    for (auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename().string());
    return names;
  };
  auto age = [&](const std::string& name) {  // as if written ten minutes ago
    const struct timespec old[2] = {{time(nullptr) - 600, 0}, {time(nullptr) - 600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / name).c_str(), old, AT_SYMLINK_NOFOLLOW), 0) << name;
  };

  // A writer killed in the middle of its write (the file-size limit's signal ends it).
  pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    struct rlimit no_core = {0, 0}, small = {16, 16};
    setrlimit(RLIMIT_CORE, &no_core);
    setrlimit(RLIMIT_FSIZE, &small);
    IniWrite(path, "COMMON", "LONG", std::string(4096, 'y'));
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  EXPECT_EQ(ReadFile(path), original);
  std::string killed;
  for (const std::string& name : entries())
    if (name != "VELKA_ENV.ini") killed = name;
  ASSERT_EQ(killed.rfind("VELKA_ENV.ini.tmp.", 0), 0u) << killed;
  age(killed);

  // Left by writers that are gone: removed.
  for (const char* name : {"VELKA_ENV.ini.tmp.Ab12Cd", "VELKA_RESULT.ini.tmp.zz99YY"}) {
    WriteFile(dir / name, "half");
    age(name);
  }
  // Not ours, or not to be touched, though old.
  const std::set<std::string> foreign = {"VELKA_ENV.ini.tmp.AB12C",
                                         "VELKA_ENV.ini.tmp.AB12CDE",
                                         "VELKA_ENV.ini.tmp.AB-2CD",
                                         "VELKA_ENV.ini.tmp.AB12CD.bak",
                                         ".tmp.AB12CD",
                                         "notes.tmp",
                                         "link.ini.tmp.Link01",
                                         "fifo.ini.tmp.Fifo01",
                                         "dir.ini.tmp.Dir001"};
  for (const std::string& name : foreign) {
    if (name == "link.ini.tmp.Link01") {
      ASSERT_EQ(symlink((dir / "VELKA_ENV.ini").c_str(), (dir / name).c_str()), 0);
    } else if (name == "fifo.ini.tmp.Fifo01") {
      ASSERT_EQ(mkfifo((dir / name).c_str(), 0600), 0);
    } else if (name == "dir.ini.tmp.Dir001") {
      fs::create_directory(dir / name);
    } else {
      WriteFile(dir / name, "keep");
    }
    age(name);
  }
  // Fresh: its writer may have made it this moment.
  WriteFile(dir / "VELKA_ENV.ini.tmp.Fresh1", "fresh");
  // Old but locked: its writer lives (stuck, but alive).
  WriteFile(dir / "VELKA_ENV.ini.tmp.Held01", "held");
  age("VELKA_ENV.ini.tmp.Held01");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    int fd = open((dir / "VELKA_ENV.ini.tmp.Held01").c_str(), O_RDWR);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
    (void)!write(ready[1], "x", 1);
    for (;;) pause();
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  close(ready[1]);

  ASSERT_EQ(IniWrite(path, "COMMON", "ENV_MODE", "R"), IniStatus::kOk);
  std::set<std::string> expected = foreign;
  expected.insert({"VELKA_ENV.ini", "VELKA_ENV.ini.tmp.Fresh1", "VELKA_ENV.ini.tmp.Held01"});
  EXPECT_EQ(entries(), expected);
  EXPECT_EQ(ReadFile(path), original + "ENV_MODE=R\r\n");
  EXPECT_EQ(ReadFile(dir / "link.ini.tmp.Link01"), original + "ENV_MODE=R\r\n")
      << "link's target kept";

  // Its writer gone, the held file goes with the next write.
  kill(holder, SIGKILL);
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  ASSERT_EQ(IniWrite(path, "COMMON", "ENV_MODE", "T"), IniStatus::kOk);
  expected.erase("VELKA_ENV.ini.tmp.Held01");
  EXPECT_EQ(entries(), expected);
}

}  // namespace
