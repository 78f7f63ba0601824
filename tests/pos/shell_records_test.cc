// The console shell's parts without a window: whether the daily run is due, the clean-up of old
// approval records (its exact boundary, links, the pending-trade record, the history of
// interrupted payments record by record), the history itself (the move, the outcome, whether a
// later run left its mark) and the report of an interrupted trade (its text and reason, its
// message, the webhook it goes to, what the popup says).
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/log/simple_log.h"
#include "common/settings/pos_config.h"
#include "platform/codepage.h"
#include "pos/console/pending_trade.h"
#include "pos/shell/approval_cleanup.h"
#include "pos/shell/daily_run.h"
#include "pos/shell/interrupted_history.h"
#include "pos/shell/interrupted_trade.h"
#include "sim/testing/sim_testing.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Turns a UTF-8 literal into CP949 bytes. The code under test reads and writes CP949, so every
// expected Korean text is built through K to compare byte for byte.
std::string K(const std::string& utf8) { return platform::Utf8ToCp949(utf8); }

// Creates the parent folders first, so a record can be put straight into a nested folder such as
// INTERRUPTED in one call. Binary mode keeps the \r\n line ends exactly as given.
void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Returns the whole file as raw bytes, so CP949 text and \r\n line ends reach the comparisons
// unchanged.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sets the entry's own modification time (a link's, not its target's).
void SetMtime(const fs::path& path, time_t t) {
  // The same time goes to both access and modification times. AT_SYMLINK_NOFOLLOW makes utimensat
  // stamp a symbolic link itself, which the link tests rely on. An ASSERT here only leaves this
  // helper; gtest records the failure and the calling test carries on.
  struct timespec times[2];
  times[0].tv_sec = t;
  times[0].tv_nsec = 0;
  times[1] = times[0];
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The log of this test program, in a folder of its own.
class LogFolder {
 public:
  // Starts the global log inside the temporary folder this object owns, so the log file lives as
  // long as the object.
  LogFolder() { g_Log.StartLog(dir_.path().c_str(), "VelkaPOS_20"); }
  std::string Text() const { return Read(g_Log.CurrentFilePath()); }

 private:
  sim::testing::TempDir dir_;
};

// Built once and never deleted, so the log and its folder stay for the whole run. The lines of
// every test collect in one file, which is why tests look for a HasSubstr match rather than the
// whole text. Each test calls this first so the log is started before the code under test writes
// to it.
LogFolder& TheLog() {
  static LogFolder* log = new LogFolder();
  return *log;
}

// ---------------------------------------------------------------------------------------------
// Daily run

TEST(DailyRun, DueUnlessUpdateDateNamesToday) {
  TheLog();
  // One clock reading serves both the expected date text and the call, so the cases cannot
  // straddle midnight.
  const time_t now = time(nullptr);
  const std::string today = pos::DateText(now);
  // what labels a failing case, write says whether UPDATE_DATE.ini is created at all, value is
  // written after UPDATE_DATE=, and due is the expected answer.
  struct Case {
    const char* what;
    bool write;
    std::string value;
    bool due;
  } cases[] = {
      {"no file (default 00000000)", false, "", true},
      {"today", true, today, false},
      {"today with blanks around", true, "  " + today + " ", false},
      {"yesterday", true, pos::DateText(now - 86400), true},
      {"tomorrow", true, pos::DateText(now + 86400), true},
      {"empty", true, "", true},
      {"today and more", true, today + "0", true},
  };
  // Each case gets a fresh program folder, so no file carries over from the case before.
  for (const Case& c : cases) {
    sim::testing::TempDir program;
    if (c.write)
      Write(fs::path(program.path()) / "Velka_Resource/UPDATE_DATE.ini",
            "[COMMON]\r\nUPDATE_DATE=" + c.value + "\r\n");
    EXPECT_EQ(pos::CheckDailyRun(program.path(), now), c.due) << c.what;
    // The resource folder exists afterwards even in the case with no file, so CheckDailyRun
    // creates it when missing.
    EXPECT_TRUE(fs::is_directory(fs::path(program.path()) / "Velka_Resource")) << c.what;
  }
  // The no-file case logs the default 00000000 as its update date. Since the log is shared, this
  // line comes from the first case.
  EXPECT_THAT(TheLog().Text(), HasSubstr("DailyRun [Update : 00000000 , Today : " + today + "]"));
}

// mktime reads the fields as local time, and tm_isdst = -1 lets it decide daylight saving. One
// second after local midnight on the 5th must give 20250105, and the last second of the 4th must
// give 20250104, so DateText formats the local date, not UTC.
TEST(DailyRun, DateTextIsTheLocalDate) {
  struct tm tm = {};
  tm.tm_year = 2025 - 1900;
  tm.tm_mon = 0;
  tm.tm_mday = 5;
  tm.tm_hour = 0;
  tm.tm_min = 0;
  tm.tm_sec = 1;
  tm.tm_isdst = -1;
  EXPECT_EQ(pos::DateText(mktime(&tm)), "20250105");
  tm.tm_mday = 4;
  tm.tm_hour = 23;
  tm.tm_min = 59;
  tm.tm_sec = 59;
  EXPECT_EQ(pos::DateText(mktime(&tm)), "20250104");
}

// ---------------------------------------------------------------------------------------------
// Record clean-up

TEST(CleanApprovalRecords, KeepDaysAreTheLeadingDigits) {
  // KeepDaysOf takes only the leading digits. A blank before them is skipped, any text after them
  // is dropped, no digits or a minus sign give 0, and a value past int range stops at 2147483647.
  const struct {
    const char* text;
    int days;
  } cases[] = {{"90", 90}, {"30days", 30}, {" 7", 7}, {"", 0},
               {"abc", 0}, {"0", 0},       {"-5", 0}, {"99999999999", 2147483647}};
  for (const auto& c : cases) EXPECT_EQ(pos::KeepDaysOf(c.text), c.days) << c.text;
}

// With now fixed at 1700000000, an age is the difference in seconds divided by 86400, rounded
// down.
TEST(CleanApprovalRecords, AgeIsWholeDaysRoundedDown) {
  const time_t now = 1700000000;
  EXPECT_EQ(pos::AgeInDays(now - 90 * 86400, now), 90);
  EXPECT_EQ(pos::AgeInDays(now - 90 * 86400 + 1, now), 89);
  EXPECT_EQ(pos::AgeInDays(now, now), 0);
  // Ten seconds ahead gives -1, not 0, so the division floors rather than truncating toward zero.
  EXPECT_EQ(pos::AgeInDays(now + 10, now), -1);  // a time ahead of the clock is never old
}

// Builds an approval folder, plus a separate outside folder whose files act as link targets, so a
// test can prove that removing a link spares what it points to.
class CleanUp : public ::testing::Test {
 protected:
  void SetUp() override {
    TheLog();
    folder_ = fs::path(dir_.path()) / "Velka_Approval";
    fs::create_directories(folder_);
    outside_ = fs::path(dir_.path()) / "outside";
    fs::create_directories(outside_);
  }
  // Writing the record bumps the folder's own time. The folder's time is therefore set last, after
  // the file's, so both end at mtime.
  fs::path Folder(const std::string& name, time_t mtime) {
    const fs::path p = folder_ / name;
    Write(p / "12345678.ini", "[COMMON]\r\nApprovalNo=12345678\r\n");
    SetMtime(p / "12345678.ini", mtime);
    SetMtime(p, mtime);
    return p;
  }
  fs::path File(const fs::path& p, time_t mtime) {
    Write(p, "[COMMON]\r\nTradeDate=20240101120000\r\n");
    SetMtime(p, mtime);
    return p;
  }
  // Only the link's own time is set. The target keeps whatever time it has, so a young link to an
  // old target (and the reverse) can be built.
  fs::path Link(const std::string& name, const fs::path& target, time_t mtime) {
    const fs::path p = folder_ / name;
    fs::create_symlink(target, p);
    SetMtime(p, mtime);
    return p;
  }

  sim::testing::TempDir dir_;
  fs::path folder_, outside_;
  // Fixed once per test, so every age set through the helpers is measured from the same instant
  // that is passed to CleanApprovalRecords.
  const time_t now_ = time(nullptr);
  static constexpr int kKeep = 90;
};

TEST_F(CleanUp, ExactlyKeepDaysOldGoesOneDayYoungerStays) {
  const fs::path exact = Folder("20240101", now_ - kKeep * 86400);
  const fs::path older = Folder("20231001", now_ - 400 * 86400);
  const fs::path younger = Folder("20240102", now_ - (kKeep - 1) * 86400);
  const fs::path second_short = Folder("20240103", now_ - kKeep * 86400 + 1);
  const fs::path result_old = File(folder_ / "VELKA_RESULT.ini", now_ - kKeep * 86400);
  // Three entries go: the folder exactly 90 days old (age 90 counts as old enough), the 400-day
  // folder and the 90-day VELKA_RESULT.ini file. Both folders at age 89 stay, including the one
  // only one second short, since a whole day is rounded down.
  EXPECT_EQ(pos::CleanApprovalRecords(folder_.string(), kKeep, now_), 3);
  EXPECT_FALSE(fs::exists(exact));
  EXPECT_FALSE(fs::exists(older));
  EXPECT_FALSE(fs::exists(result_old));
  EXPECT_TRUE(fs::exists(younger / "12345678.ini"));
  EXPECT_TRUE(fs::exists(second_short / "12345678.ini"));
  EXPECT_THAT(TheLog().Text(), HasSubstr("[20240101] 90 days (FILE_SAVE 90) : deleted"));
}

TEST_F(CleanUp, LinksAreRemovedAsLinksAndTheirTargetsSurvive) {
  const time_t old = now_ - 200 * 86400;
  const fs::path target_dir = outside_ / "records";
  Write(target_dir / "keep.ini", "outside");
  SetMtime(target_dir / "keep.ini", old);
  SetMtime(target_dir, old);
  const fs::path target_file = File(outside_ / "VELKA_RESULT.ini", old);
  const fs::path dir_link = Link("20230101", target_dir, old);
  const fs::path file_link = Link("VELKA_RESULT.ini", target_file, old);
  const fs::path young_link = Link("20990101", target_dir, now_);
  // A real old folder with a link inside that points out of the approval folder.
  const fs::path holder = Folder("20230202", old);
  // Adding the link bumps the holder folder's time, so the next line puts it back to the old time.
  fs::create_symlink(target_file, holder / "escape.ini");
  SetMtime(holder, old);

  // dir_link, file_link and the holder folder count as three. young_link stays: at age 0 it is
  // judged by the link's own time, not by its 200-day-old target.
  EXPECT_EQ(pos::CleanApprovalRecords(folder_.string(), kKeep, now_), 3);
  // symlink_status is needed because exists on the plain path would follow the link to its target,
  // which still exists.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_link)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(file_link)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(holder)));
  EXPECT_TRUE(fs::is_symlink(young_link));  // judged by its own time
  EXPECT_EQ(Read(target_dir / "keep.ini"), "outside");
  EXPECT_TRUE(fs::exists(target_file));
  EXPECT_THAT(TheLog().Text(), HasSubstr("[20230101] 200 days (FILE_SAVE 90) : deleted (link)"));
}

TEST_F(CleanUp, ThePendingTradeRecordIsNeverCleanedUp) {
  // The fields are trade method, amount, approval number and requested time, in that order, as the
  // later reads show.
  pos::PendingTrade trade{"APPROVAL", "12000", "", "20240101120000"};
  ASSERT_TRUE(pos::WritePendingTrade(folder_.string(), trade));
  SetMtime(pos::PendingTradePath(folder_.string()), now_ - 500 * 86400);
  const fs::path any = Folder("20240101", now_);
  // With a keep of 0, every entry of age 0 or more goes, so the folder stamped now is removed. The
  // count of 1 shows the 500-day-old pending record is neither removed nor counted.
  EXPECT_EQ(pos::CleanApprovalRecords(folder_.string(), 0, now_), 1);  // FILE_SAVE 0: all of it
  EXPECT_FALSE(fs::exists(any));
  pos::PendingTrade read;
  EXPECT_TRUE(pos::ReadPendingTrade(folder_.string(), &read));
  EXPECT_EQ(read.amount, "12000");
}

// The history of interrupted payments goes record by record, each by its own age, never sooner
// than FILE_SAVE days; its folder stays even when it is old and empty.
TEST_F(CleanUp, InterruptedHistoryGoesRecordByRecordAfterKeepDays) {
  const fs::path history = folder_ / "INTERRUPTED";
  const fs::path exact = File(history / "20240101120000.ini", now_ - kKeep * 86400);
  const fs::path older = File(history / "20231001120000.ini", now_ - 400 * 86400);
  const fs::path younger = File(history / "20240102120000.ini", now_ - (kKeep - 1) * 86400);
  const fs::path second_short = File(history / "20240103120000.ini", now_ - kKeep * 86400 + 1);
  SetMtime(history, now_ - 500 * 86400);  // the folder's own time decides nothing
  // Only the 90-day and 400-day records go; the two at age 89 stay. The history folder itself is
  // not counted even though its own time is 500 days.
  EXPECT_EQ(pos::CleanApprovalRecords(folder_.string(), kKeep, now_), 2);
  EXPECT_FALSE(fs::exists(exact));
  EXPECT_FALSE(fs::exists(older));
  EXPECT_TRUE(fs::exists(younger));
  EXPECT_TRUE(fs::exists(second_short));
  EXPECT_THAT(TheLog().Text(),
              HasSubstr("[INTERRUPTED/20240101120000.ini] 90 days (FILE_SAVE 90) : deleted"));
  // A young folder full of old records: the records go, the folder stays.
  SetMtime(younger, now_ - 200 * 86400);
  // The second pass turns the situation round: old records in a folder stamped now. Both records
  // go and the folder is kept, even once empty.
  SetMtime(second_short, now_ - 200 * 86400);
  SetMtime(history, now_);
  EXPECT_EQ(pos::CleanApprovalRecords(folder_.string(), kKeep, now_), 2);
  EXPECT_TRUE(fs::is_directory(history));
  EXPECT_TRUE(fs::is_empty(history));
}

TEST_F(CleanUp, MissingFolderDeletesNothing) {
  // A folder that does not exist and an empty path both return 0 instead of failing.
  EXPECT_EQ(pos::CleanApprovalRecords((folder_ / "none").string(), 0, now_), 0);
  EXPECT_EQ(pos::CleanApprovalRecords("", 0, now_), 0);
}

// ---------------------------------------------------------------------------------------------
// History of interrupted payments

class History : public ::testing::Test {
 protected:
  void SetUp() override {
    TheLog();
    folder_ = fs::path(dir_.path()) / "Velka_Approval";
    fs::create_directories(folder_);
  }
  std::string Folder() const { return folder_.string(); }
  // Fills the report fields with fixed values. reported_at is what names the file when a record is
  // written without a pending trade.
  pos::InterruptedRecord Record(const pos::PendingTrade& trade) const {
    pos::InterruptedRecord r;
    r.trade = trade;
    r.cause = pos::kCauseProgramEnded;
    r.reported_at = "20240101130000";
    r.network_cancel = pos::kCancelOffered;
    r.outcome = pos::kOutcomeUnsettled;
    return r;
  }

  sim::testing::TempDir dir_;
  fs::path folder_;
};

TEST_F(History, ThePendingRecordMovesInAndItsOutcomeIsWrittenBesideIt) {
  const pos::PendingTrade trade{"APPROVAL", "12000", "", "20240101120000"};
  ASSERT_TRUE(pos::WritePendingTrade(Folder(), trade));
  const std::string pending_bytes = Read(pos::PendingTradePath(Folder()));
  pos::InterruptedRecord record = Record(trade);
  // The move names the file after the trade's requested time and reports its new path through
  // record.path.
  ASSERT_TRUE(pos::ArchivePendingTrade(Folder(), &record));
  EXPECT_EQ(record.path, (folder_ / "INTERRUPTED/20240101120000.ini").string());
  EXPECT_FALSE(fs::exists(pos::PendingTradePath(Folder())));
  // The trade's own lines stay as the console wrote them; the report comes after them.
  EXPECT_EQ(Read(record.path).substr(0, pending_bytes.size()), pending_bytes);

  pos::InterruptedRecord read;
  ASSERT_TRUE(pos::ReadInterruptedRecord(record.path, &read));
  EXPECT_EQ(read.trade.amount, "12000");
  EXPECT_EQ(read.trade.requested_at, "20240101120000");
  // Each constant is stored as the text shown here: the cause as PROGRAM_ENDED, the offer as
  // OFFERED, the outcome as UNSETTLED.
  EXPECT_EQ(read.cause, "PROGRAM_ENDED");
  EXPECT_EQ(read.network_cancel, "OFFERED");
  EXPECT_EQ(read.outcome, "UNSETTLED");

  record.outcome = pos::kOutcomeCancelFailed;
  record.res_cd = "8001";
  record.res_msg = K("취소 불가\r\n[X]=1");  // an agent's text stays on its line
  record.settled_at = "20240101130500";
  // The outcome is written back into the same file. The read that follows shows the trade's fields
  // survive beside the new ones.
  ASSERT_TRUE(pos::WriteInterruptedOutcome(record));
  ASSERT_TRUE(pos::ReadInterruptedRecord(record.path, &read));
  EXPECT_EQ(read.outcome, "NETWORK_CANCEL_FAILED");
  EXPECT_EQ(read.res_cd, "8001");
  // Each of \r and \n in the agent's message becomes a blank, so the two-byte line end turns into
  // two blanks and the message stays on one line of the record.
  EXPECT_EQ(read.res_msg, K("취소 불가  [X]=1"));
  EXPECT_EQ(read.settled_at, "20240101130500");
  EXPECT_EQ(read.trade.amount, "12000");

  // A second trade requested in the same second gets a name of its own.
  ASSERT_TRUE(pos::WritePendingTrade(Folder(), trade));
  pos::InterruptedRecord second = Record(trade);
  ASSERT_TRUE(pos::ArchivePendingTrade(Folder(), &second));
  // The first name is already taken, so the second move adds _2 before the extension instead of
  // overwriting.
  EXPECT_EQ(second.path, (folder_ / "INTERRUPTED/20240101120000_2.ini").string());
  ASSERT_TRUE(pos::ReadInterruptedRecord(record.path, &read));
  EXPECT_EQ(read.outcome, "NETWORK_CANCEL_FAILED") << "the first record is untouched";
}

TEST_F(History, ARecordWithoutPendingFileAndAFailedMove) {
  pos::InterruptedRecord record = Record({"CANCEL", "5000", "87654321", ""});
  record.cause = pos::kCauseConsoleClosed;
  // Nothing is moved here. The record, trade fields included, is written from memory into the
  // history folder.
  ASSERT_TRUE(pos::WriteNewInterruptedRecord(Folder(), &record));
  EXPECT_EQ(fs::path(record.path).filename(), "20240101130000.ini");  // named by the report
  pos::InterruptedRecord read;
  ASSERT_TRUE(pos::ReadInterruptedRecord(record.path, &read));
  EXPECT_EQ(read.trade.approval_no, "87654321");
  EXPECT_EQ(read.cause, "CONSOLE_CLOSED");
  // No pending record to move: nothing moves, nothing is lost.
  pos::InterruptedRecord none = Record({"APPROVAL", "1", "", "20240101120000"});
  // With no pending file, the move returns false and logs why, and the record written above is
  // left as it was.
  EXPECT_FALSE(pos::ArchivePendingTrade(Folder(), &none));
  EXPECT_THAT(TheLog().Text(), HasSubstr("pending trade record not moved"));
}

// Whether a later run left its mark in the approval folder after the pending record was written.
TEST_F(History, LaterRecordExistsWhenAnythingChangedAfterThePendingRecord) {
  // The pending record's time. Every other entry is stamped relative to it.
  const time_t written = 1700000000;
  struct Case {
    const char* what;
    // A name ending in / is created as a folder, any other name as a file. The time is stamped on
    // the entry itself.
    std::vector<std::pair<std::string, time_t>> entries;  // name -> its time (a trailing / folder)
    bool pending;
    bool later;
  } cases[] = {
      {"nothing else", {}, true, false},
      {"older records",
       {{"VELKA_RESULT.ini", written - 60}, {"20231114/", written - 3600}},
       true,
       false},
      {"VELKA_RESULT.ini after it", {{"VELKA_RESULT.ini", written + 1}}, true, true},
      {"a dated folder after it", {{"20231114/", written + 30}}, true, true},
      {"the same time (a coarse clock)", {{"VELKA_RESULT.ini", written}}, true, true},
      // What the history gains after the pending record is that same trade's report.
      {"the history after it", {{"INTERRUPTED/", written + 5}}, true, false},
      {"any other record after it", {{"LAST_RECEIPT.bin", written + 5}}, true, true},
      {"no pending record", {}, false, true},
  };
  for (const Case& c : cases) {
    sim::testing::TempDir dir;
    const fs::path folder = fs::path(dir.path()) / "Velka_Approval";
    fs::create_directories(folder);
    // Entries are created before the pending record, and each gets its own time right away, so
    // creation order plays no part.
    for (const auto& [name, t] : c.entries) {
      fs::path p = folder / name;
      if (name.back() == '/') {
        p = folder / name.substr(0, name.size() - 1);
        fs::create_directories(p);
      } else {
        Write(p, "[COMMON]\r\n");
      }
      SetMtime(p, t);
    }
    if (c.pending) {
      // The content is irrelevant here; only the pending file's time is compared.
      ASSERT_TRUE(pos::WritePendingTrade(folder.string(), {"APPROVAL", "1", "", "x"}));
      SetMtime(pos::PendingTradePath(folder.string()), written);
    }
    // The folder is stamped last, because creating entries bumps its time. Its later time must not
    // count as a later record.
    SetMtime(folder, written + 100);  // the folder's own time is no record
    // From the cases: any entry other than the pending record and the INTERRUPTED folder, with a
    // time at or after the pending record's, counts as later. An equal time counts too. With no
    // pending record at all, the answer is true.
    EXPECT_EQ(pos::LaterRecordExists(folder.string()), c.later) << c.what;
  }
}

// ---------------------------------------------------------------------------------------------
// Interrupted trade report

pos::CConfig Shop(const std::string& env_mode, const std::string& kiosk) {
  // The env mode becomes the (T) or (R) prefix of the report and chooses the webhook. The kiosk
  // flag chooses between POS and KIOSK.
  pos::CConfig c;
  c.m_strEnvMode = env_mode;
  c.m_strKioskPos = kiosk;
  c.m_strMerchantName = K("벨카 상점");
  c.m_strRegisterNumber = "1234567890";
  c.m_strVanPosTid = "1000000001";
  c.m_strPosTid = "POS0000001";
  return c;
}

TEST(InterruptedReport, TextNamesTheTradeTheShopAndTheAmountOrNumber) {
  const pos::PendingTrade approval{"APPROVAL", "12000", "", "20240101120000"};
  // The cause chooses only the first line after the prefix. The two expected texts differ nowhere
  // else.
  EXPECT_EQ(pos::InterruptedReportText(Shop("T", "N"), approval, pos::kCauseConsoleClosed),
            K("(T)결제 중 종료 버튼 수행\r\n거래구분 [APPROVAL]\r\n가맹정명 [벨카 상점]\r\n"
              "사업자번호 [1234567890]\r\nVanPosTid [1000000001]\r\nPosTid [POS0000001]\r\n"
              "Type [POS]\r\n주문금액[12000원]"));
  // A program that ended during the payment says so, not what a close button does.
  EXPECT_EQ(pos::InterruptedReportText(Shop("T", "N"), approval, pos::kCauseProgramEnded),
            K("(T)결제 중 프로그램 종료\r\n거래구분 [APPROVAL]\r\n가맹정명 [벨카 상점]\r\n"
              "사업자번호 [1234567890]\r\nVanPosTid [1000000001]\r\nPosTid [POS0000001]\r\n"
              "Type [POS]\r\n주문금액[12000원]"));
  // Shows that a cancel gives its approval number instead of an amount. Only an uppercase Y gives
  // KIOSK; a lowercase y gives POS. Format characters in the amount come through literally.
  const struct {
    pos::PendingTrade trade;
    std::string kiosk;
    std::string has;
  } cases[] = {
      {{"CANCEL", "12000", "87654321", ""}, "N", "\r\nType [POS]\r\n주문번호[87654321]"},
      {{"APPROVAL", "500", "", ""}, "Y", "\r\nType [KIOSK]\r\n주문금액[500원]"},
      {{"APPROVAL", "50%s%n", "", ""}, "y", "\r\nType [POS]\r\n주문금액[50%s%n원]"},
  };
  for (const auto& c : cases) {
    const std::string text =
        pos::InterruptedReportText(Shop("R", c.kiosk), c.trade, pos::kCauseProgramEnded);
    // The failure output is turned back into UTF-8 so the text can be read.
    EXPECT_THAT(text, HasSubstr(K(c.has))) << platform::Cp949ToUtf8(text);
  }
}

TEST(InterruptedReport, MessageIsTheBotJson) {
  // Quotes, a backslash, \r\n and a tab check that the JSON escaping gives back the same text
  // after parsing.
  const std::string text = K("(T)결제 중 \"종료\"\\ 버튼\r\n\t끝");
  const std::string body = pos::InterruptedReportBody("https://icons/bot.png", text);
  // An opening brace, a newline and three blanks is the layout of a jsoncpp styled writer, which
  // also writes members in name order. The two find checks confirm that order.
  EXPECT_EQ(body.substr(0, 5), "{\n   ");  // three-blank indent, members in name order
  EXPECT_LT(body.find("botIconImage"), body.find("botName"));
  EXPECT_LT(body.find("botName"), body.find("\"text\""));
  Json::Value v;
  std::string err;
  // The body is CP949, so it is converted to UTF-8 before jsoncpp parses it.
  const std::string utf8 = platform::Cp949ToUtf8(body);
  std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  ASSERT_TRUE(reader->parse(utf8.data(), utf8.data() + utf8.size(), &v, &err)) << err;
  EXPECT_EQ(v["botName"].asString(), "mTRN-notifier");
  EXPECT_EQ(v["botIconImage"].asString(), "https://icons/bot.png");
  EXPECT_EQ(v["text"].asString(), platform::Cp949ToUtf8(text));
  // Exactly three members: no field beyond the icon, name and text.
  EXPECT_EQ(v.size(), 3u);
}

TEST(InterruptedReport, WebhookByEnvironmentAsTheLibraryChoosesIt) {
  const struct {
    const char* env;
    const char* key;
  } cases[] = {{"T", "WEBHOOK_TEST"}, {"R", "WEBHOOK_REAL"}, {"D", "WEBHOOK_REAL"},
               {"B", "WEBHOOK_REAL"}, {"t", "WEBHOOK_REAL"}, {"", "WEBHOOK_REAL"}};
  // Only an uppercase T selects the test address. Every other mode, a lowercase t and an empty
  // mode included, goes to the real one.
  for (const auto& c : cases) EXPECT_STREQ(pos::WebhookKeyFor(c.env), c.key) << c.env;
}

// The message against the simulated servers: one post to the address of the environment, the
// address (with its token) never in the log.
class ReportDelivery : public ::testing::Test {
 protected:
  // The simulated servers serve HTTPS on localhost. Their root certificate is copied into the
  // program's trust folder so the report's HTTPS connection can be verified there.
  void SetUp() override {
    TheLog();
    fs::create_directories(files_.path() + "/x");
    ASSERT_TRUE(servers_.Start(work_.path(), files_.path() + "/x", Json::Value()))
        << servers_.error();
    const std::string certs = sim::testing::CertFolder();
    ASSERT_FALSE(certs.empty());
    fs::create_directories(program_.path() + "/trust");
    fs::copy_file(certs + "/VelkaNfc-rootca.crt", program_.path() + "/trust/VelkaNfc-rootca.crt");
  }
  // Replaces VELKA_SERVICE.ini, so each test states every webhook it wants under [SERVICE].
  void Service(const std::string& lines) {
    Write(fs::path(program_.path()) / "VELKA_SERVICE.ini", "[SERVICE]\r\n" + lines);
  }
  std::string Https() const { return "https://localhost:" + std::to_string(servers_.https_port()); }
  // The servers record every request. Only the POSTs are the reports under test.
  std::vector<Json::Value> Posts() const {
    std::vector<Json::Value> out;
    for (const Json::Value& r : servers_.Records())
      if (r["method"].asString() == "POST") out.push_back(r);
    return out;
  }

  sim::testing::TempDir work_, files_, program_;
  sim::testing::ServersProcess servers_;
  const pos::PendingTrade trade_{"APPROVAL", "12000", "", "20240101120000"};
};

TEST_F(ReportDelivery, PostsOnceToTheTestWebhookInTestMode) {
  // Both addresses carry a recognisable token, so the test can check which one was used and that
  // neither reaches the log.
  Service("WEBHOOK_TEST=" + Https() + "/hooks/T/SECRET-TEST-77\r\nWEBHOOK_REAL=" + Https() +
          "/hooks/R/SECRET-REAL-77\r\nBOT_ICON=https://icons/bot.png\r\n");
  EXPECT_TRUE(
      pos::SendInterruptedReport(program_.path(), Shop("T", "N"), trade_, pos::kCauseProgramEnded));
  const std::vector<Json::Value> posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0]["path"].asString(), "/hooks/T/SECRET-TEST-77");
  EXPECT_EQ(posts[0]["headers"]["Content-Type"].asString(), "application/json");
  // body_is_utf8 is reported by the servers. The CP949 text must have been converted before
  // sending.
  EXPECT_TRUE(posts[0]["body_is_utf8"].asBool());
  EXPECT_THAT(posts[0]["body"].asString(), HasSubstr("주문금액[12000원]"));
  EXPECT_THAT(posts[0]["body"].asString(), HasSubstr("\"botName\" : \"mTRN-notifier\""));
  const std::string log = TheLog().Text();
  EXPECT_THAT(log, HasSubstr("[Check Result Start !!!]"));
  EXPECT_THAT(log, HasSubstr(K("[결제 진행 중 종료 ] Result GO_RUNNING_END")));
  EXPECT_THAT(log, HasSubstr(K("MSG 전송")));
  // The log names the steps but never the address, whose path carries the token.
  EXPECT_THAT(log, Not(HasSubstr("SECRET-TEST-77")));
}

TEST_F(ReportDelivery, ProductionUsesTheRealWebhook) {
  Service("WEBHOOK_TEST=" + Https() + "/hooks/T/SECRET-TEST-78\r\nWEBHOOK_REAL=" + Https() +
          "/hooks/R/SECRET-REAL-78\r\n");
  EXPECT_TRUE(
      pos::SendInterruptedReport(program_.path(), Shop("R", "N"), trade_, pos::kCauseProgramEnded));
  const std::vector<Json::Value> posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0]["path"].asString(), "/hooks/R/SECRET-REAL-78");
  // The real address was used, and its token is kept out of the log as well.
  EXPECT_THAT(TheLog().Text(), Not(HasSubstr("SECRET-REAL-78")));
}

TEST_F(ReportDelivery, MissingAddressOrServerIsAnErrorNotAHang) {
  // Only the real address is set, so test mode has nothing to send to. The call returns false
  // without posting and logs the missing key.
  Service("WEBHOOK_REAL=" + Https() + "/hooks/R/x\r\n");  // no test address
  EXPECT_FALSE(
      pos::SendInterruptedReport(program_.path(), Shop("T", "N"), trade_, pos::kCauseProgramEnded));
  EXPECT_THAT(TheLog().Text(), HasSubstr("no WEBHOOK_TEST set in VELKA_SERVICE.ini"));
  EXPECT_THAT(TheLog().Text(), HasSubstr(K("MSG 전송 오류")));
  EXPECT_TRUE(Posts().empty());
  // A port nobody listens on (the servers' port, after they ended).
  const std::string gone = Https();
  // Once the servers stop, their old port has no listener. The send must then fail and return
  // false, still without writing the address to the log.
  servers_.process().Stop();
  Service("WEBHOOK_TEST=" + gone + "/hooks/T/SECRET-GONE\r\n");
  EXPECT_FALSE(
      pos::SendInterruptedReport(program_.path(), Shop("T", "N"), trade_, pos::kCauseProgramEnded));
  EXPECT_THAT(TheLog().Text(), Not(HasSubstr("SECRET-GONE")));
}

// What the clerk reads: the trade (kind, amount, approval number of a cancel), when it was
// requested, and what can be done or what the network cancel answered.
TEST(InterruptedReport, PopupShowsTheTradeItsTimeAndWhatCanBeDone) {
  // Every popup begins with this line and a blank line. What follows depends on the trade and the
  // outcome.
  const std::string head =
      "결제 도중 오류가 발생했습니다. 결제내역 확인 후에 다음 결제를 진행해 주세요.\r\n\r\n";
  // Amounts gain thousands separators, so 12000 shows as 12,000 and 99999999 as 99,999,999. A
  // 14-digit requested time is shown as YYYY-MM-DD HH:MM:SS, while the 10-digit 2024013109 is
  // shown unchanged. A cancel adds its approval number. The last line depends on the offer and the
  // outcome; NOT_OFFERED_CONSOLE_CLOSED and NOT_OFFERED_NO_EXPORT add none. Only the C0004 failure
  // adds the line saying a second try is possible.
  struct Case {
    pos::PendingTrade trade;
    const char* network_cancel;
    const char* outcome;
    const char* res_cd;
    const char* res_msg;
    std::string text;
  } cases[] = {
      {{"APPROVAL", "12000", "", "20240131093015"},
       "OFFERED",
       "UNSETTLED",
       "",
       "",
       head + "결제 12,000원\r\n요청 시각 2024-01-31 09:30:15\r\n\r\n"
              "결제 여부를 알 수 없으면 [망취소]로 이 결제를 취소할 수 있습니다."},
      {{"APPROVAL", "99999999", "", "20240131093015"},
       "NOT_OFFERED_LATER_RECORD",
       "UNSETTLED",
       "",
       "",
       head + "결제 99,999,999원\r\n요청 시각 2024-01-31 09:30:15\r\n\r\n"
              "이후 다른 거래가 있어 망취소할 수 없습니다."},
      {{"CANCEL", "5000", "87654321", "20240131093015"},
       "NOT_OFFERED_CANCEL_TRADE",
       "UNSETTLED",
       "",
       "",
       head + "취소 5,000원 (승인번호 87654321)\r\n요청 시각 2024-01-31 09:30:15\r\n\r\n"
              "취소 결과는 같은 승인번호로 다시 취소하여 확인해 주세요."},
      {{"APPROVAL", "12000", "", "20240131093015"},
       "OFFERED",
       "NETWORK_CANCELLED",
       "0",
       "망취소 완료",
       head + "결제 12,000원\r\n요청 시각 2024-01-31 09:30:15\r\n\r\n"
              "망취소 완료 : 이 결제는 취소되었습니다."},
      {{"APPROVAL", "12000", "", "20240131093015"},
       "OFFERED",
       "NETWORK_CANCEL_FAILED",
       "C0004",
       "VELKA 프로그램 실행이 실패하였습니다.",
       head +
           "결제 12,000원\r\n요청 시각 2024-01-31 09:30:15\r\n\r\n"
           "망취소 실패 [C0004] VELKA 프로그램 실행이 실패하였습니다.\r\n다시 시도할 수 있습니다."},
      {{"APPROVAL", "12000", "", "20240131093015"},
       "OFFERED",
       "NETWORK_CANCEL_FAILED",
       "C0010",
       "VELKA 전문요청에 실패하였습니다. 다시 시도해주세요.",
       head + "결제 12,000원\r\n요청 시각 2024-01-31 09:30:15\r\n\r\n"
              "망취소 실패 [C0010] VELKA 전문요청에 실패하였습니다. 다시 시도해주세요."},
      {{"APPROVAL", "12000", "", "20240131093015"},
       "NOT_OFFERED_CONSOLE_CLOSED",
       "UNSETTLED",
       "",
       "",
       head + "결제 12,000원\r\n요청 시각 2024-01-31 09:30:15"},
      {{"UNKNOWN", "", "", ""},
       "NOT_OFFERED_UNREADABLE",
       "UNSETTLED",
       "",
       "",
       head + "거래 내용을 알 수 없습니다."},
      {{"APPROVAL", "700", "", "2024013109"},
       "NOT_OFFERED_NO_EXPORT",
       "UNSETTLED",
       "",
       "",
       head + "결제 700원\r\n요청 시각 2024013109"},
  };
  // Each case builds a record with no file behind it. InterruptedPopupText works only from the
  // fields set here.
  for (const Case& c : cases) {
    pos::InterruptedRecord r;
    r.trade = c.trade;
    r.network_cancel = c.network_cancel;
    r.outcome = c.outcome;
    r.res_cd = c.res_cd;
    // The agent's message is given in CP949, as a record read from disk would hold it. The result
    // is turned back into UTF-8 to compare with the literals.
    r.res_msg = K(c.res_msg);
    EXPECT_EQ(platform::Cp949ToUtf8(pos::InterruptedPopupText(r)), c.text)
        << c.network_cancel << " " << c.outcome;
  }
  // Only an agent that could not be started (nothing reached it) allows a second try.
  EXPECT_TRUE(pos::NetworkCancelMayRetry("C0004"));
  // A success code of 0, the other agent code C0010, a server code and an empty code all refuse a
  // retry. Among the codes shown, only C0004 allows one.
  for (const char* code : {"0", "C0010", "8001", ""})
    EXPECT_FALSE(pos::NetworkCancelMayRetry(code)) << code;
}

}  // namespace
