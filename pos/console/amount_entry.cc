// The amount keypad's text logic; see amount_entry.h.
#include "pos/console/amount_entry.h"

#include "ui/group_digits.h"

namespace pos {

std::string StripSeparators(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != ',') out += c;
  }
  return out;
}

// The 64-bit sum cannot overflow: once the value passes kMaxAmount the loop returns, so at most
// nine digits are ever multiplied in. For example, "123abc" reads as 1, 12, 123 and then stops at
// 'a'.
int64_t LeadingAmount(std::string_view text) {
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > kMaxAmount) return kMaxAmount + 1;
  }
  return value;
}

std::string GroupAmount(std::string_view digits) { return ui::GroupDigits(LeadingAmount(digits)); }

std::string AmountAppend(std::string_view shown, std::string_view key) {
  // A leading zero key on an empty display changes nothing, so the display stays empty and
  // CheckAmount still reads it as nothing entered.
  if (shown.empty() && (key == "0" || key == "00")) return std::string(shown);
  // The byte limit counts the separators: "99,999,999" is exactly 10 bytes.
  if (shown.size() >= kAmountTextLimit) return std::string(shown);
  const std::string digits = StripSeparators(shown) + std::string(key);
  // For example, "9,999,999" with "00" gives 999999900, which is past kMaxAmount, so the shown
  // text comes back unchanged.
  if (LeadingAmount(digits) > kMaxAmount) return std::string(shown);
  return GroupAmount(digits);
}

std::string AmountDelete(std::string_view shown) {
  if (shown.empty()) return std::string();
  std::string digits = StripSeparators(shown);
  if (!digits.empty()) digits.pop_back();
  return GroupAmount(digits);
}

std::string AmountAdd(std::string_view shown, int64_t step) {
  // An empty display reads as 0, so +1,000 on it gives "1,000".
  const int64_t sum = LeadingAmount(StripSeparators(shown)) + step;
  if (sum > kMaxAmount) return std::string(shown);
  return ui::GroupDigits(sum);
}

bool AmountWithinCap(std::string_view digits) {
  if (digits.empty()) return false;
  for (char c : digits) {
    // A "," also fails here, so grouped text is refused: only bare digits count.
    if (c < '0' || c > '9') return false;
  }
  const int64_t value = LeadingAmount(digits);
  return value > 0 && value <= kMaxAmount;
}

AmountCheck CheckAmount(std::string_view shown, bool split, int64_t remaining) {
  // The shown text's leading digits stop at the first separator: 1,000 reads as 1, which is
  // enough to tell an amount from nothing or 0.
  if (shown.empty() || LeadingAmount(shown) == 0) return AmountCheck::kEmpty;
  // Once the separators are gone the whole amount is read, so "1,234" becomes 1234.
  const int64_t amount = LeadingAmount(StripSeparators(shown));
  // The remainder is compared before the cap, so in split mode any amount over what is left is
  // reported as over the remainder.
  if (split && amount > remaining) return AmountCheck::kOverRemainder;
  if (amount > kMaxAmount) return split ? AmountCheck::kOverRemainder : AmountCheck::kEmpty;
  return AmountCheck::kOk;
}

}  // namespace pos
