// The line kinds of a receipt; see receipt_lines.h.
#include "pos/printer/receipt_lines.h"

#include "pos/base/console_text.h"
#include "ui/group_digits.h"

namespace pos::receipt {
namespace {

// Mid() of the text: the part from `at`, at most `n` bytes, empty past the end.
std::string Part(const std::string& text, size_t at, size_t n) {
  // An `at` at or past the end gives an empty part instead of letting substr throw, e.g.
  // Part("abcd", 4, 2) is "".
  return at < text.size() ? text.substr(at, n) : std::string();
}

}  // namespace

std::optional<std::string> PlainPair(const std::string& label, const std::string& value) {
  if (value.empty()) return std::nullopt;
  return label + " " + value;
}

std::string Separator(int width) { return width > 0 ? std::string(width, '-') : std::string(); }

std::string RightAligned(const std::string& label, const std::string& shown, int width) {
  // A negative width, or a label and value that together are wider than the line, falls back to
  // "label: value" without padding.
  if (width < 0 || static_cast<size_t>(width) < label.size() + shown.size())
    return label + ": " + shown;
  // The label goes at the start and the value at the right edge over spaces, e.g. "AB" and "1,000"
  // at width 10 give "AB   1,000".
  std::string line(static_cast<size_t>(width), ' ');
  line.replace(0, label.size(), label);
  line.replace(line.size() - shown.size(), shown.size(), shown);
  return line;
}

std::optional<std::string> Amount(const std::string& label, const std::string& value, int width,
                                  bool negative) {
  const long long amount = LeadingInt(value);
  // A value whose leading number is below 1, whether zero, negative or unreadable, drops the line.
  if (amount < 1) return std::nullopt;
  return RightAligned(label, (negative ? "-" : "") + ui::GroupDigits(amount), width);
}

std::optional<std::string> Text(const std::string& label, const std::string& value, int width) {
  if (value.empty()) return std::nullopt;
  return RightAligned(label, value, width);
}

std::optional<std::string> Instalments(const std::string& label, const std::string& value,
                                       int width) {
  if (value.empty()) return std::nullopt;
  // "0" or "00" prints the lump-sum text; any other value gets the months suffix.
  const std::string shown =
      value == "0" || value == "00" ? POS_TEXT("일시불") : value + POS_TEXT("개월");
  return RightAligned(label, shown, width);
}

std::optional<std::string> DateTime(const std::string& label, const std::string& value, int width) {
  if (value.empty()) return std::nullopt;
  // The value is split 4-2-2 for the date and 2:2:2 for the time; a short value leaves some parts
  // empty, e.g. an 8-character date gives "yyyy-mm-dd ::".
  const std::string shown = Part(value, 0, 4) + "-" + Part(value, 4, 2) + "-" + Part(value, 6, 2) +
                            " " + Part(value, 8, 2) + ":" + Part(value, 10, 2) + ":" +
                            Part(value, 12, 2);
  return RightAligned(label, shown, width);
}

std::string RegisterNumber(const std::string& number) {
  // Up to five characters print unchanged; a longer number is split 3-2-rest, e.g. "123456"
  // becomes "123-45-6".
  if (number.size() <= 5) return number;
  return number.substr(0, 3) + "-" + number.substr(3, 2) + "-" + number.substr(5);
}

}  // namespace pos::receipt
