// The shop's approval records: saving, finding, marking a cancelled record, clearing the last
// trade, and the rule that keeps approval numbers and dates from naming files outside their folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "common/log/simple_log.h"
#include "platform/ini_file.h"
#include "pos/console/approval_records.h"
#include "tests/pos/console_disk.h"
#include "tests/support/temp_dir.h"

using velka_test::ReadFile;
using velka_test::TempDir;
using velka_test::WriteFile;

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh temporary shop folder and its own log, so log searches see only that
// test's lines.
class RecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "log");
    g_Log.StartLog((dir_ / "log").c_str(), "T_");
  }
  void TearDown() override { g_Log.Stop(); }
  // Reads the log file currently being written.
  std::string LogText() { return ReadFile(g_Log.CurrentFilePath()); }
  // Path under the shop's approval folder; an empty rest gives the folder itself.
  std::string Approval(const std::string& rest) { return dir_ / ("Velka_Approval/" + rest); }

  TempDir dir_;
};

// A card approval with a coupon of 200 and points of 300, so its cancel total is the amount plus
// 500.
pos::ApprovalRecord Card(const std::string& no, const std::string& amount = "10000") {
  return {"20240105093015", "CARD", no, amount, "200", "300"};
}

// A name is plain when it has 1 to 64 letters, digits, dashes or underscores; anything that adds a
// separator, an extension, whitespace or a non-ASCII byte is refused.
TEST(PlainRecordName, OnlyLettersDigitsDashAndUnderscore) {
  // In the NUL case the literal is split so "\0" is not read with "34" as one octal escape, and
  // the length of 5 keeps the NUL in the string.
  const struct {
    std::string name;
    bool plain;
  } cases[] = {
      {"12345678", true},
      {"AB-12_cd", true},
      {std::string(64, '7'), true},
      {"", false},
      {".", false},
      {"..", false},
      {"../12345678", false},
      {"12/34", false},
      {"12\\34", false},
      {"12.ini", false},
      {"12 34", false},
      {"12\r\n34", false},
      {std::string("12\0"
                   "34",
                   5),
       false},
      {"\xB0\xA1", false},  // a CP949 syllable
      {std::string(65, '7'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(pos::IsPlainRecordName(c.name), c.plain) << c.name;
}

// Each part counts by its leading digits, and a part without any counts as zero: "12abc" + "1x" +
// "" gives 12 + 1 + 0 = 13.
TEST(CancelTotal, ApprovalPlusCouponPlusPoint) {
  const struct {
    const char *amount, *coupon, *point, *total;
  } cases[] = {
      {"10000", "200", "300", "10500"},
      {"10000", "", "", "10000"},
      {"12abc", "1x", "", "13"},  // leading digits only
      {"", "", "", "0"},
  };
  for (const auto& c : cases) {
    pos::ApprovalRecord r{"20240105093015", "CARD", "1", c.amount, c.coupon, c.point};
    EXPECT_EQ(pos::CancelTotal(r), c.total) << c.amount << "+" << c.coupon << "+" << c.point;
  }
}

TEST_F(RecordsTest, SaveWritesTheDatedRecordAndTheLastTrade) {
  // The folder argument is the day of saving, which differs from the day in the record's own
  // TradeDate.
  ASSERT_TRUE(pos::SaveApprovalRecord(dir_.path(), "20240106", Card("12345678")));
  const std::string dated = Approval("20240106/12345678.ini");
  // One COMMON section with CRLF line ends, keys in this order.
  const std::string expected =
      "[COMMON]\r\nTradeDate=20240105093015\r\nServiceType=CARD\r\nApprovalNo=12345678\r\n"
      "ApprovalAmount=10000\r\nCouponAmt=200\r\nPointAmt=300\r\n";
  EXPECT_EQ(ReadFile(dated), expected) << "the folder is the day of saving, not of the trade";
  EXPECT_EQ(ReadFile(Approval("VELKA_RESULT.ini")), expected);

  // A later approval replaces the last trade and keeps the earlier dated record.
  ASSERT_TRUE(pos::SaveApprovalRecord(dir_.path(), "20240106", Card("87654321", "5000")));
  EXPECT_EQ(ReadFile(dated), expected);
  EXPECT_EQ(platform::IniRead(Approval("VELKA_RESULT.ini"), "COMMON", "ApprovalNo", ""),
            "87654321");
  EXPECT_EQ(platform::IniRead(Approval("VELKA_RESULT.ini"), "COMMON", "ApprovalAmount", ""),
            "5000");
}

TEST_F(RecordsTest, AnApprovalNumberThatIsNoPlainNameWritesOnlyTheLastTrade) {
  WriteFile(dir_ / "outside.ini", "[COMMON]\r\nkeep=1\r\n");
  // The number breaks the plain-name rule, so no dated file is written and false is returned.
  EXPECT_FALSE(pos::SaveApprovalRecord(dir_.path(), "20240106", Card("../../outside")));
  EXPECT_EQ(ReadFile(dir_ / "outside.ini"), "[COMMON]\r\nkeep=1\r\n");
  // Not even the day's folder is created.
  EXPECT_FALSE(fs::exists(Approval("20240106")));
  // The approval happened: it can still be cancelled as the last trade.
  EXPECT_EQ(platform::IniRead(Approval("VELKA_RESULT.ini"), "COMMON", "ApprovalNo", ""),
            "../../outside");
  EXPECT_NE(LogText().find("approval number [../../outside] is not a plain file name"),
            std::string::npos);
}

TEST_F(RecordsTest, TheLastTradeKeepsOtherSectionsOfItsFile) {
  fs::create_directories(Approval(""));
  // A last-trade file with an unrelated section before COMMON.
  WriteFile(Approval("VELKA_RESULT.ini"), "[OTHER]\r\nx=1\r\n[COMMON]\r\nTradeDate=old\r\n");
  ASSERT_TRUE(pos::SaveApprovalRecord(dir_.path(), "20240106", Card("12345678")));
  // Saving rewrites only the COMMON keys and leaves OTHER in place.
  EXPECT_EQ(platform::IniRead(Approval("VELKA_RESULT.ini"), "OTHER", "x", ""), "1");
  EXPECT_EQ(platform::IniRead(Approval("VELKA_RESULT.ini"), "COMMON", "TradeDate", ""),
            "20240105093015");
}

TEST_F(RecordsTest, FindReadsTheDatedRecord) {
  ASSERT_TRUE(pos::SaveApprovalRecord(dir_.path(), "20240106", Card("12345678")));
  pos::ApprovalRecord r;
  ASSERT_EQ(pos::FindApprovalRecord(dir_.path(), "20240106", "12345678", &r),
            pos::RecordLookup::kFound);
  EXPECT_EQ(r.trade_date, "20240105093015");
  EXPECT_EQ(r.service_type, "CARD");
  EXPECT_EQ(r.approval_no, "12345678");
  EXPECT_EQ(pos::CancelTotal(r), "10500");

  // Records are found only under the given day's folder.
  EXPECT_EQ(pos::FindApprovalRecord(dir_.path(), "20240105", "12345678", &r),
            pos::RecordLookup::kMissing)
      << "wrong date";
  // Numbers match whole file names, so a prefix finds nothing.
  EXPECT_EQ(pos::FindApprovalRecord(dir_.path(), "20240106", "1234567", &r),
            pos::RecordLookup::kMissing);
  // A record without its amount cannot be cancelled.
  fs::create_directories(Approval("20240107"));
  // A record with a TradeDate but no ApprovalAmount.
  WriteFile(Approval("20240107/11.ini"), "[COMMON]\r\nTradeDate=20240107000000\r\n");
  EXPECT_EQ(pos::FindApprovalRecord(dir_.path(), "20240107", "11", &r),
            pos::RecordLookup::kMissing);
}

TEST_F(RecordsTest, FindRefusesPathsOutOfTheApprovalFolder) {
  // A record-shaped file outside the approval folder, reachable with "..".
  WriteFile(dir_ / "stolen.ini", "[COMMON]\r\nTradeDate=20240105093015\r\nApprovalAmount=1\r\n");
  // Every date or number below breaks the plain-name rule, empty ones included, and each gives
  // kRefused rather than a read of the file outside.
  fs::create_directories(Approval("20240106"));
  const struct {
    const char *date, *number;
  } cases[] = {{"..", "stolen"}, {"20240106", "../../stolen"}, {"", "stolen"}, {"20240106", ""},
               {"2024/01", "1"}, {"20240106", "..\\stolen"}};
  for (const auto& c : cases) {
    pos::ApprovalRecord r;
    EXPECT_EQ(pos::FindApprovalRecord(dir_.path(), c.date, c.number, &r),
              pos::RecordLookup::kRefused)
        << c.date << " / " << c.number;
  }
  EXPECT_NE(LogText().find("is not a plain file name: record refused"), std::string::npos);
}

TEST_F(RecordsTest, ACancelledRecordIsRenamedOnceAndNeverOverwritten) {
  ASSERT_TRUE(pos::SaveApprovalRecord(dir_.path(), "20240105", Card("12345678")));
  // A cancelled record's name is the approval number followed by the cancelled-name suffix.
  const std::string cancelled = Approval("20240105/12345678_\xEC\xB7\xA8\xEC\x86\x8C.ini");
  EXPECT_EQ(pos::MarkRecordCancelled(dir_.path(), "20240105", "12345678"),
            pos::RecordLookup::kFound);
  EXPECT_FALSE(fs::exists(Approval("20240105/12345678.ini")));
  EXPECT_TRUE(fs::exists(cancelled));
  // A second cancel of the same trade finds nothing to cancel.
  pos::ApprovalRecord r;
  // After the rename the plain-named record is gone, so the trade reads as missing.
  EXPECT_EQ(pos::FindApprovalRecord(dir_.path(), "20240105", "12345678", &r),
            pos::RecordLookup::kMissing);
  EXPECT_EQ(pos::MarkRecordCancelled(dir_.path(), "20240105", "12345678"),
            pos::RecordLookup::kMissing);

  // The same number approved and cancelled again that day: both cancelled records stay.
  ASSERT_TRUE(pos::SaveApprovalRecord(dir_.path(), "20240105", Card("12345678", "777")));
  // The first cancelled name is taken, so this one gets "_2" added, and neither overwrites the
  // other.
  EXPECT_EQ(pos::MarkRecordCancelled(dir_.path(), "20240105", "12345678"),
            pos::RecordLookup::kFound);
  EXPECT_EQ(platform::IniRead(cancelled, "COMMON", "ApprovalAmount", ""), "10000");
  EXPECT_EQ(platform::IniRead(Approval("20240105/12345678_\xEC\xB7\xA8\xEC\x86\x8C_2.ini"),
                              "COMMON", "ApprovalAmount", ""),
            "777");
}

TEST_F(RecordsTest, MarkRefusesNamesOutOfTheApprovalFolder) {
  WriteFile(dir_ / "victim.ini", "[COMMON]\r\nx=1\r\n");
  fs::create_directories(Approval("20240105"));
  // Refused by the date, then by the number; the file outside the folder is untouched.
  EXPECT_EQ(pos::MarkRecordCancelled(dir_.path(), "..", "victim"), pos::RecordLookup::kRefused);
  EXPECT_EQ(pos::MarkRecordCancelled(dir_.path(), "20240105", "../../victim"),
            pos::RecordLookup::kRefused);
  EXPECT_TRUE(fs::exists(dir_ / "victim.ini"));
}

TEST_F(RecordsTest, OnlyTheCancelledLastTradeIsCleared) {
  ASSERT_TRUE(pos::SaveApprovalRecord(dir_.path(), "20240105", Card("12345678")));
  const std::string result = Approval("VELKA_RESULT.ini");
  const std::string before = ReadFile(result);
  // None of these matches: a different number, the day without its time, and empty values. The
  // full 14-digit TradeDate and the same number are both required.
  const struct {
    const char *date, *number;
  } others[] = {{"20240105093015", "87654321"}, {"20240105", "12345678"}, {"", ""}};
  for (const auto& o : others) {
    EXPECT_EQ(pos::ClearLastTradeIfCancelled(dir_.path(), o.date, o.number),
              pos::RecordLookup::kMissing);
    // A mismatch leaves the file exactly as it was.
    EXPECT_EQ(ReadFile(result), before);
  }
  EXPECT_EQ(pos::ClearLastTradeIfCancelled(dir_.path(), "20240105093015", "12345678"),
            pos::RecordLookup::kFound);
  pos::ApprovalRecord last;
  EXPECT_FALSE(pos::ReadLastTrade(dir_.path(), &last));
  // Clearing removes the COMMON keys, so reads fall back to their defaults.
  EXPECT_EQ(platform::IniRead(result, "COMMON", "TradeDate", "none"), "none");
}

TEST_F(RecordsTest, ReadLastTradeNeedsDateNumberAndAmount) {
  pos::ApprovalRecord last;
  EXPECT_FALSE(pos::ReadLastTrade(dir_.path(), &last)) << "no file";
  fs::create_directories(Approval(""));
  WriteFile(Approval("VELKA_RESULT.ini"),
            "[COMMON]\r\nTradeDate=20240105093015\r\nServiceType=TMONEY\r\nApprovalNo=55\r\n");
  // Date and number alone are not enough; the amount is required.
  EXPECT_FALSE(pos::ReadLastTrade(dir_.path(), &last)) << "no amount";
  WriteFile(Approval("VELKA_RESULT.ini"),
            "[COMMON]\r\nTradeDate=20240105093015\r\nServiceType=TMONEY\r\nApprovalNo=55\r\n"
            "ApprovalAmount=1250\r\nPointAmt=50\r\n");
  ASSERT_TRUE(pos::ReadLastTrade(dir_.path(), &last));
  EXPECT_EQ(last.service_type, "TMONEY");
  EXPECT_EQ(last.approval_no, "55");
  // A missing CouponAmt counts as zero: 1250 + 0 + 50 = 1300.
  EXPECT_EQ(pos::CancelTotal(last), "1300");
}

// A last trade that cannot take the newer one (a read-only file) is not kept naming the older
// trade: the last-trade cancel would cancel the wrong one.
TEST_F(RecordsTest, ALastTradeThatCannotBeReplacedIsRemoved) {
  ASSERT_TRUE(pos::SaveApprovalRecord(dir_.path(), "20240105", Card("11110001")));
  // Only the file is made read-only; its folder stays writable, so the file can still be removed.
  chmod(Approval("VELKA_RESULT.ini").c_str(), 0444);
  // False, because the last trade was not replaced, although the dated record is written.
  EXPECT_FALSE(pos::SaveApprovalRecord(dir_.path(), "20240106", Card("12345678")));
  EXPECT_FALSE(fs::exists(Approval("VELKA_RESULT.ini")));
  pos::ApprovalRecord last;
  EXPECT_FALSE(pos::ReadLastTrade(dir_.path(), &last));
  EXPECT_TRUE(fs::exists(Approval("20240106/12345678.ini"))) << "the dated record is written";
  EXPECT_NE(LogText().find("last trade record removed"), std::string::npos);
  // The next approval that can be written is the last trade again.
  ASSERT_TRUE(pos::SaveApprovalRecord(dir_.path(), "20240106", Card("12345679")));
  ASSERT_TRUE(pos::ReadLastTrade(dir_.path(), &last));
  EXPECT_EQ(last.approval_no, "12345679");
}

// The approval folder on a disk that is full, or read-only: every write is reported, and the
// older trade in VELKA_RESULT.ini is never offered as the last one afterwards (removed when it
// can be, otherwise refused).
TEST_F(RecordsTest, RecordsOnADiskThatFailsAreReportedAndTheOldLastTradeIsDropped) {
  // A small disk is mounted over the approval folder, then filled, or made read-only.
  const struct {
    const char* fault;
    bool read_only;
  } cases[] = {{"full", false}, {"read-only", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    TempDir shop;
    console_test::SmallDisk disk;
    ASSERT_TRUE(disk.Mount(shop / "Velka_Approval")) << disk.error();
    SCOPED_TRACE(disk.fault());
    // This save happens before the fault, so VELKA_RESULT.ini names 11110001.
    ASSERT_TRUE(pos::SaveApprovalRecord(shop.path(), "20240105", Card("11110001")));
    ASSERT_TRUE(c.read_only ? disk.MakeReadOnly() : disk.Fill()) << disk.error();

    EXPECT_FALSE(pos::SaveApprovalRecord(shop.path(), "20240106", Card("12345678")));
    pos::ApprovalRecord last;
    EXPECT_FALSE(pos::ReadLastTrade(shop.path(), &last)) << "the older trade is not the last one";
    EXPECT_FALSE(fs::exists(shop / "Velka_Approval/20240106/12345678.ini"));
    // A cancel of the trade that file names cannot clear it either, and it stays refused.
    EXPECT_NE(pos::ClearLastTradeIfCancelled(shop.path(), "20240105093015", "11110001"),
              pos::RecordLookup::kFound);
    // Where the file could not be removed it still names 11110001, yet it is never offered as the
    // last trade.
    EXPECT_FALSE(pos::ReadLastTrade(shop.path(), &last));
    // A rename needs no new space, so marking works on the full disk but fails on the read-only
    // one.
    EXPECT_EQ(pos::MarkRecordCancelled(shop.path(), "20240105", "11110001"),
              c.read_only ? pos::RecordLookup::kFailed : pos::RecordLookup::kFound);
  }
  const std::string log = LogText();
  EXPECT_NE(log.find("approval record not written"), std::string::npos);
  EXPECT_NE(log.find("cannot be removed"), std::string::npos) << "the read-only case";
}

// A cancelled last trade whose record cannot be rewritten goes, so it is not cancelled twice.
TEST_F(RecordsTest, ACancelledLastTradeThatCannotBeClearedIsRemoved) {
  ASSERT_TRUE(pos::SaveApprovalRecord(dir_.path(), "20240105", Card("12345678")));
  chmod(Approval("VELKA_RESULT.ini").c_str(), 0444);
  // kFailed, because the rewrite failed; the file is removed, so the same trade cannot be
  // cancelled twice.
  EXPECT_EQ(pos::ClearLastTradeIfCancelled(dir_.path(), "20240105093015", "12345678"),
            pos::RecordLookup::kFailed);
  pos::ApprovalRecord last;
  EXPECT_FALSE(pos::ReadLastTrade(dir_.path(), &last));
  EXPECT_FALSE(fs::exists(Approval("VELKA_RESULT.ini")));
}

}  // namespace
