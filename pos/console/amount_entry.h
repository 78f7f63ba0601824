// The text logic of the amount keypad: the amount shown while the clerk types it, always grouped
// by three digits with "," (12,345) or empty, and the check made on confirmation. Pure functions
// of the shown text, so every key sequence can be tried without a window.
//
// Amounts are kept as 64-bit numbers while they are worked on. Every way of changing the amount
// (a digit key, "00", "000", +1,000, +10,000, the remainder and previous-amount buttons, a fixed
// amount from the settings) keeps it within the keypad's eight digits, kMaxAmount: a key or button
// that would pass it is ignored, so no button can send an amount the keypad itself refuses.
//
// Safe for concurrent use (no state).
#ifndef VELKA_POS_CONSOLE_AMOUNT_ENTRY_H_
#define VELKA_POS_CONSOLE_AMOUNT_ENTRY_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace pos {

// The largest amount of a payment: eight digits, 99,999,999 (the display holds 10 bytes).
inline constexpr int64_t kMaxAmount = 99999999;
// A shown text of this many bytes or more (separators counted) takes no further digit key.
inline constexpr size_t kAmountTextLimit = 10;

// The text without its "," separators.
std::string StripSeparators(std::string_view text);
// The leading decimal digits of `text` as a number (0 for none), as the keypad reads an amount;
// anything larger than kMaxAmount gives kMaxAmount + 1, so an over-long text cannot wrap.
int64_t LeadingAmount(std::string_view text);
// Digits as the display shows them: converted to a number and grouped, so leading zeros go and
// an empty digit string shows "0".
std::string GroupAmount(std::string_view digits);

// A digit key: "0" ... "9", "00" or "000". "0" and "00" on an empty display, a display of
// kAmountTextLimit bytes or more, and a key that would pass kMaxAmount leave the text unchanged.
std::string AmountAppend(std::string_view shown, std::string_view key);
// The delete key: drops the last digit; an empty display stays empty, the last digit shows "0".
std::string AmountDelete(std::string_view shown);
// +1,000 / +10,000: the amount (0 when empty) plus `step`; never past kMaxAmount (the text stays
// unchanged then).
std::string AmountAdd(std::string_view shown, int64_t step);
// Whether `digits` (decimal digits only, as the held amount and FIXED_AMOUNT keep it) is an
// amount of 1 to kMaxAmount.
bool AmountWithinCap(std::string_view digits);

enum class AmountCheck {
  kOk,             // take the amount
  kEmpty,          // nothing or 0 entered: "금액을 입력해 주세요"
  kOverRemainder,  // a split turn larger than what is left to pay
};
// The confirmation check of the shown text; `remaining` is used only in split mode. A text past
// kMaxAmount (none of the keypad's ways makes one) counts as over the remainder in split mode and
// as nothing entered otherwise, so it is never taken.
AmountCheck CheckAmount(std::string_view shown, bool split, int64_t remaining);

}  // namespace pos

#endif  // VELKA_POS_CONSOLE_AMOUNT_ENTRY_H_
