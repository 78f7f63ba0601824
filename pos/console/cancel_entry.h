// The text logic of the cancel entry: the approval date typed with its dashes put in as the
// digits come (yyyy-mm-dd), the approval number, the checks made on confirmation and the date as
// it is handed on (yyyymmdd). Pure functions of CP949 texts, so every key sequence can be tried
// without a window. Lengths in characters count a two-byte CP949 character as one, as the edit
// fields count them.
//
// Safe for concurrent use (no state).
#ifndef VELKA_POS_CONSOLE_CANCEL_ENTRY_H_
#define VELKA_POS_CONSOLE_CANCEL_ENTRY_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace pos {

// The longest texts the two fields take, in characters.
inline constexpr size_t kCancelDateLimit = 10;
inline constexpr size_t kCancelNumberLimit = 20;
// An approval number of this many bytes or more is not one from our receipts (they print 8).
inline constexpr size_t kCancelNumberRefused = 9;

// Characters of a CP949 text.
size_t Cp949Length(std::string_view text);

// Today's local date as the date field starts: "%04u-%02u-%02u".
std::string TodayWithDashes();

// The date's characters without dashes, with them put in again: none for up to 4 characters, one
// after the fourth for 5 or 6, one after the fourth and one after the sixth for 7 or more.
std::string DateWithDashes(std::string_view text);

// A keypad key or keyboard digit ("0" ... "9", "00") typed into the date field: taken only while
// the field is shorter than kCancelDateLimit; the dashes are put in again and the text is cut to
// the limit, as the field cuts what is put into it.
std::string CancelDateAppend(std::string_view shown, std::string_view key);
// The delete key in the date field: the last character before the dashes are put in again.
std::string CancelDateDelete(std::string_view shown);
// The same two for the number field: appended while shorter than kCancelNumberLimit (cut to it);
// the delete key drops the last character.
std::string CancelNumberAppend(std::string_view shown, std::string_view key);
std::string CancelNumberDelete(std::string_view shown);

enum class CancelCheck {
  kOk,
  kNumberTooLong,  // "VELKA 영수증에 표기된 / 8자리 승인번호를 입력해주세요.", the number is
                   // emptied
  kEmpty,  // "비어있는 항목이 있습니다."
};
CancelCheck CheckCancelEntry(std::string_view date, std::string_view number);

// The date as it is handed on: a text with exactly two "-" is read as year-month-day and a
// one-character month or day gets a leading "0"; then every "-" goes (2024-1-5 -> 20240105).
// Other texts only lose their dashes. The date is not checked for being a real date: a wrong
// one simply finds no record.
std::string NormaliseCancelDate(std::string_view date);

}  // namespace pos

#endif  // VELKA_POS_CONSOLE_CANCEL_ENTRY_H_
