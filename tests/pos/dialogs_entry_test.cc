// The keypads' text logic as tables of key sequences and the texts they leave on the display,
// without a window: the amount keypad (grouping, the 10-byte limit, "0"/"00" on an empty display,
// delete, +1,000/+10,000, the eight-digit cap, the confirmation check) and the cancel entry (dashes
// put in while the date is typed, the field limits, the number check, date normalisation).
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "pos/console/amount_entry.h"
#include "pos/console/cancel_entry.h"
#include "ui/gtk_env.h"

namespace {

// Keys of the amount keypad: digit keys as their text, "DEL", "+1000", "+10000".
std::string TypeAmount(std::string shown, const std::vector<std::string>& keys) {
  for (const std::string& k : keys) {
    if (k == "DEL") {
      shown = pos::AmountDelete(shown);
    } else if (k == "+1000") {
      shown = pos::AmountAdd(shown, 1000);
    } else if (k == "+10000") {
      shown = pos::AmountAdd(shown, 10000);
    } else {
      shown = pos::AmountAppend(shown, k);
    }
  }
  return shown;
}

TEST(AmountEntry, KeySequencesLeaveTheGroupedAmount) {
  struct Case {
    const char* start;
    std::vector<std::string> keys;
    const char* shown;
  } cases[] = {
      {"", {"1", "2", "000"}, "12,000"},
      {"", {"0"}, ""},
      {"", {"00"}, ""},
      {"", {"0", "00", "0"}, ""},
      {"", {"000"}, "0"},  // only "0" and "00" are ignored on an empty display
      {"", {"000", "5"}, "5"},
      {"", {"1", "2", "3", "4", "5", "6", "7", "8"}, "12,345,678"},
      // 10 bytes with the separators: further digit keys are ignored, +10,000 still adds.
      {"", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}, "12,345,678"},
      {"", {"1", "2", "3", "4", "5", "6", "7", "8", "000", "00"}, "12,345,678"},
      {"", {"1", "2", "3", "4", "5", "6", "7", "8", "+10000"}, "12,355,678"},
      {"", {"1", "2", "3", "4", "5", "6", "7", "8", "+10000", "1"}, "12,355,678"},
      // 9 bytes take a key only while the amount stays within eight digits.
      {"", {"1", "2", "3", "4", "5", "6", "7", "000"}, "1,234,567"},
      {"", {"1", "2", "3", "4", "5", "6", "7", "00"}, "1,234,567"},
      {"", {"1", "2", "3", "4", "5", "6", "7", "0"}, "12,345,670"},
      {"", {"9", "9", "9", "9", "9", "000"}, "99,999,000"},
      // Delete: the last digit; the only digit shows "0"; an empty display stays empty.
      {"", {"1", "2", "3", "4", "DEL"}, "123"},
      {"", {"1", "0", "0", "0", "DEL"}, "100"},
      {"", {"7", "DEL"}, "0"},
      {"", {"7", "DEL", "DEL"}, "0"},
      {"", {"DEL"}, ""},
      {"", {"7", "DEL", "0", "5"}, "5"},  // "0" on a display of "0" is no empty display
      {"", {"+1000"}, "1,000"},
      {"", {"+10000", "+1000", "+1000"}, "12,000"},
      {"", {"5", "+1000"}, "1,005"},
      {"", {"+1000", "5"}, "10,005"},
      // The keypad's eight digits hold for every way of changing the amount: a key or an add
      // past 99,999,999 is ignored.
      {"99,999,999", {"+10000"}, "99,999,999"},
      {"99,999,999", {"+10000", "+10000"}, "99,999,999"},  // 100,019,999 was once sent
      {"99,999,999", {"+1000"}, "99,999,999"},
      {"99,990,000", {"+10000"}, "99,990,000"},
      {"99,989,999", {"+10000"}, "99,999,999"},
      {"99,998,999", {"+1000", "+1000"}, "99,999,999"},
      {"9,999,999", {"000"}, "9,999,999"},
      {"9,999,999", {"00"}, "9,999,999"},
      {"9,999,999", {"0"}, "99,999,990"},
      {"",
       {"+10000", "+10000", "+10000", "+10000", "+10000", "+10000", "+10000", "+10000", "+10000",
        "+10000"},
       "100,000"},
      // A display past the cap (none of the ways makes one) takes no add.
      {"2,147,483,000", {"+1000"}, "2,147,483,000"},
  };
  for (const Case& c : cases) {
    std::string keys;
    for (const auto& k : c.keys) keys += k + " ";
    EXPECT_EQ(TypeAmount(c.start, c.keys), c.shown) << "from [" << c.start << "] keys " << keys;
  }
}

TEST(AmountEntry, ConfirmationCheckAndTheHeldDigits) {
  struct Case {
    const char* shown;
    bool split;
    int64_t remaining;
    pos::AmountCheck check;
  } cases[] = {
      {"", false, 0, pos::AmountCheck::kEmpty},
      {"0", false, 0, pos::AmountCheck::kEmpty},
      {"0", true, 5000, pos::AmountCheck::kEmpty},
      {"5", false, 0, pos::AmountCheck::kOk},
      {"12,000", false, 0, pos::AmountCheck::kOk},
      {"99,999,999", false, 0, pos::AmountCheck::kOk},
      {"99,999,999", true, 99999999, pos::AmountCheck::kOk},
      // Past the eight digits (only a display changed from outside could show it): never taken.
      {"100,000,000", false, 0, pos::AmountCheck::kEmpty},
      {"100,019,999", true, 200000000, pos::AmountCheck::kOverRemainder},
      {"5,000", true, 5000, pos::AmountCheck::kOk},
      {"6,000", true, 5000, pos::AmountCheck::kOverRemainder},
      {"5,001", true, 5000, pos::AmountCheck::kOverRemainder},
      {"1", true, 0, pos::AmountCheck::kOverRemainder},
      {"6,000", false, 5000, pos::AmountCheck::kOk},  // the remainder counts in split mode only
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pos::CheckAmount(c.shown, c.split, c.remaining), c.check)
        << "[" << c.shown << "] split " << c.split << " remaining " << c.remaining;
  }
  EXPECT_EQ(pos::StripSeparators("1,234,567"), "1234567");
  EXPECT_EQ(pos::GroupAmount("000123"), "123");
  EXPECT_EQ(pos::GroupAmount(""), "0");
  EXPECT_EQ(pos::LeadingAmount("99999999999999999999999"), pos::kMaxAmount + 1);
  EXPECT_EQ(pos::kMaxAmount, 99999999);
  // A fixed amount from the settings is taken only within the same limit.
  const struct {
    const char* digits;
    bool within;
  } fixed[] = {{"5000", true},     {"99999999", true}, {"100000000", false}, {"100019999", false},
               {"0", false},       {"", false},        {"12a", false},       {"-5", false},
               {"00012000", true}, {" 5000", false}};
  for (const auto& f : fixed) EXPECT_EQ(pos::AmountWithinCap(f.digits), f.within) << f.digits;
}

// Keys of the cancel entry: "D:" types into the date field, "N:" into the number field; "DEL"
// after either prefix deletes there.
struct Fields {
  std::string date, number;
};
Fields TypeCancel(Fields f, const std::vector<std::string>& keys) {
  for (const std::string& k : keys) {
    const bool date = k.rfind("D:", 0) == 0;
    const std::string key = k.substr(2);
    std::string& field = date ? f.date : f.number;
    if (key == "DEL") {
      field = date ? pos::CancelDateDelete(field) : pos::CancelNumberDelete(field);
    } else {
      field = date ? pos::CancelDateAppend(field, key) : pos::CancelNumberAppend(field, key);
    }
  }
  return f;
}

TEST(CancelEntry, DateGetsItsDashesWhileTyped) {
  struct Case {
    const char* start;
    std::vector<std::string> keys;
    const char* shown;
  } cases[] = {
      {"", {"D:2", "D:0", "D:2", "D:4"}, "2024"},
      {"", {"D:2", "D:0", "D:2", "D:4", "D:0"}, "2024-0"},
      {"", {"D:2", "D:0", "D:2", "D:4", "D:0", "D:1"}, "2024-01"},
      {"", {"D:2", "D:0", "D:2", "D:4", "D:0", "D:1", "D:0"}, "2024-01-0"},
      {"", {"D:2", "D:0", "D:2", "D:4", "D:0", "D:1", "D:0", "D:5"}, "2024-01-05"},
      // Ten characters: a further digit is refused.
      {"", {"D:2", "D:0", "D:2", "D:4", "D:0", "D:1", "D:0", "D:5", "D:9"}, "2024-01-05"},
      {"", {"D:2", "D:0", "D:2", "D:4", "D:0", "D:1", "D:0", "D:5", "D:00"}, "2024-01-05"},
      // "00" into nine characters: the field takes what fits.
      {"", {"D:2", "D:0", "D:2", "D:4", "D:0", "D:1", "D:0", "D:00"}, "2024-01-00"},
      {"", {"D:20", "D:24", "D:01", "D:05"}, "2024-01-05"},
      // Today's date fills the field: the keypad takes nothing until something is deleted.
      {"2024-06-30", {"D:1"}, "2024-06-30"},
      {"2024-06-30", {"D:DEL"}, "2024-06-3"},
      {"2024-06-30", {"D:DEL", "D:DEL"}, "2024-06"},
      {"2024-06-30", {"D:DEL", "D:DEL", "D:DEL"}, "2024-0"},
      {"2024-06-30", {"D:DEL", "D:DEL", "D:DEL", "D:DEL"}, "2024"},
      {"2024-06-30", {"D:DEL", "D:DEL", "D:DEL", "D:DEL", "D:DEL", "D:7"}, "2027"},
      {"", {"D:DEL"}, ""},
      // A date typed by hand (letters reach the field unfiltered) gets the same dashes.
      {"2024-1-5", {"D:7"}, "2024-15-7"},
      {"ab", {"D:1", "D:2", "D:3"}, "ab12-3"},
  };
  for (const Case& c : cases) {
    std::string keys;
    for (const auto& k : c.keys) keys += k + " ";
    EXPECT_EQ(TypeCancel({c.start, ""}, c.keys).date, c.shown)
        << "from [" << c.start << "] keys " << keys;
  }
}

TEST(CancelEntry, NumberTakesTwentyCharactersAndDeletesWholeCharacters) {
  const std::string hangul = ui::Cp949("가");  // two bytes, one character
  struct Case {
    std::string start;
    std::vector<std::string> keys;
    std::string shown;
  } cases[] = {
      {"", {"N:1", "N:2", "N:3"}, "123"},
      {"", {"N:00", "N:7"}, "007"},
      {"1234567890123456789", {"N:1"}, "12345678901234567891"},
      {"1234567890123456789", {"N:00"}, "12345678901234567890"},
      {"12345678901234567890", {"N:1"}, "12345678901234567890"},
      {"12", {"N:DEL"}, "1"},
      {"", {"N:DEL"}, ""},
      {"1" + hangul, {"N:DEL"}, "1"},
      {hangul + std::string(18, '1'), {"N:2"}, hangul + std::string(18, '1') + "2"},
      {hangul + std::string(19, '1'), {"N:2"}, hangul + std::string(19, '1')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TypeCancel({"", c.start}, c.keys).number, c.shown) << "from [" << c.start << "]";
  }
  EXPECT_EQ(pos::Cp949Length(hangul + "12"), 3u);
}

TEST(CancelEntry, ConfirmationChecksTheNumberFirstThenEmptyFields) {
  struct Case {
    const char* date;
    const char* number;
    pos::CancelCheck check;
  } cases[] = {
      {"2024-01-05", "12345678", pos::CancelCheck::kOk},
      {"2024-01-05", "123", pos::CancelCheck::kOk},
      {"2024-01-05", "123456789", pos::CancelCheck::kNumberTooLong},
      {"", "123456789", pos::CancelCheck::kNumberTooLong},
      {"2024-01-05", "", pos::CancelCheck::kEmpty},
      {"", "12345678", pos::CancelCheck::kEmpty},
      {"", "", pos::CancelCheck::kEmpty},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pos::CheckCancelEntry(c.date, c.number), c.check)
        << "[" << c.date << "] [" << c.number << "]";
  }
  // Bytes count here: four two-byte characters make eight bytes, five make ten.
  EXPECT_EQ(pos::CheckCancelEntry("2024", ui::Cp949("가나다라")), pos::CancelCheck::kOk);
  EXPECT_EQ(pos::CheckCancelEntry("2024", ui::Cp949("가나다라마")),
            pos::CancelCheck::kNumberTooLong);
}

TEST(CancelEntry, DateIsNormalisedToDigits) {
  struct Case {
    const char* typed;
    const char* held;
  } cases[] = {
      {"2024-01-05", "20240105"},  {"2024-1-5", "20240105"}, {"2024-1-15", "20240115"},
      {"2024-11-5", "20241105"},   {"20240105", "20240105"}, {"2024-01", "202401"},
      {"2024-01-05-", "20240105"}, {"2024--5", "2024005"},   {"24-1-5", "240105"},
      {"2024-0", "20240"},         {"abcd-e-f", "abcd0e0f"},
  };
  for (const Case& c : cases) EXPECT_EQ(pos::NormaliseCancelDate(c.typed), c.held) << c.typed;
}

TEST(CancelEntry, TodayHasDashes) {
  const std::time_t now = std::time(nullptr);
  struct tm tm {};
  localtime_r(&now, &tm);
  char expected[16];
  std::strftime(expected, sizeof expected, "%Y-%m-%d", &tm);
  const std::string today = pos::TodayWithDashes();
  // The day may turn between the two readings.
  if (today != expected) {
    EXPECT_EQ(today.size(), 10u);
  } else {
    EXPECT_EQ(today, expected);
  }
}

}  // namespace
