// The cancel entry's text logic; see cancel_entry.h.
#include "pos/console/cancel_entry.h"

#include <cstdio>
#include <ctime>
#include <vector>

#include "common/time/time_text.h"

namespace pos {
namespace {

// Bytes of the character that starts at text[i]: a CP949 lead byte takes its trail byte along.
size_t CharBytes(std::string_view text, size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  // A lead byte counts as two bytes only when a trail byte follows it. A lone lead byte at the end
  // counts as one, so the walk never steps past the text.
  return (c >= 0x81 && c <= 0xFE && i + 1 < text.size()) ? 2 : 1;
}

// The first `n` characters of a CP949 text.
std::string_view FirstChars(std::string_view text, size_t n) {
  size_t i = 0;
  for (size_t k = 0; k < n && i < text.size(); ++k) i += CharBytes(text, i);
  return text.substr(0, i);
}

// The text without its last character (a two-byte character goes whole).
std::string_view DropLastChar(std::string_view text) {
  size_t last = 0;
  // last ends at the start of the final character; empty text gives 0, and so an empty result.
  for (size_t i = 0; i < text.size(); i += CharBytes(text, i)) last = i;
  return text.substr(0, last);
}

std::string WithoutDashes(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != '-') out += c;
  }
  return out;
}

}  // namespace

size_t Cp949Length(std::string_view text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); i += CharBytes(text, i)) ++n;
  return n;
}

std::string TodayWithDashes() {
  return velka::LocalTimeText(std::time(nullptr), velka::TimeForm::kDashedDate);
}

std::string DateWithDashes(std::string_view text) {
  // Dashes are stripped before being put back, so reformatting an already dashed date never
  // doubles them.
  const std::string plain = WithoutDashes(text);
  const size_t n = Cp949Length(plain);
  // For example, "2024010" has 7 characters and becomes "2024-", then the month "01", a dash, and
  // "0", giving "2024-01-0".
  if (n < 5) return plain;
  const std::string_view year = FirstChars(plain, 4);
  std::string_view rest = std::string_view(plain).substr(year.size());
  std::string out(year);
  out += '-';
  if (n < 7) return out.append(rest);
  const std::string_view month = FirstChars(rest, 2);
  out.append(month);
  out += '-';
  return out.append(rest.substr(month.size()));
}

std::string CancelDateAppend(std::string_view shown, std::string_view key) {
  // The limit counts the dashes: "2024-01-05" is already 10 characters, so no further key is
  // taken.
  if (Cp949Length(shown) >= kCancelDateLimit) return std::string(shown);
  const std::string next = DateWithDashes(WithoutDashes(shown) + std::string(key));
  // The cut matters for "00": "2024-01-0" plus "00" forms "2024-01-000", which is cut to
  // "2024-01-00".
  return std::string(FirstChars(next, kCancelDateLimit));
}

std::string CancelDateDelete(std::string_view shown) {
  // For example, "2024-01" drops to "20240", which shows as "2024-0".
  return DateWithDashes(DropLastChar(WithoutDashes(shown)));
}

std::string CancelNumberAppend(std::string_view shown, std::string_view key) {
  if (Cp949Length(shown) >= kCancelNumberLimit) return std::string(shown);
  return std::string(FirstChars(std::string(shown) + std::string(key), kCancelNumberLimit));
}

std::string CancelNumberDelete(std::string_view shown) { return std::string(DropLastChar(shown)); }

CancelCheck CheckCancelEntry(std::string_view date, std::string_view number) {
  // The length is counted in bytes and checked before emptiness, so an 8-digit number passes and a
  // 9-byte one is refused even if the date is empty.
  if (number.size() >= kCancelNumberRefused) return CancelCheck::kNumberTooLong;
  if (date.empty() || number.empty()) return CancelCheck::kEmpty;
  return CancelCheck::kOk;
}

std::string NormaliseCancelDate(std::string_view date) {
  // parts starts with one element, so a date without dashes forms a single part.
  std::vector<std::string> parts(1);
  for (char c : date) {
    if (c == '-') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  // For example, "20240105" is one part and is handed on as it is.
  if (parts.size() != 3) return WithoutDashes(date);
  // Month and day shorter than two characters get a leading zero.
  for (size_t i = 1; i < 3; ++i) {
    // An empty part also gets the zero: "2024--5" becomes "2024" + "0" + "05".
    if (parts[i].size() < 2) parts[i] = "0" + parts[i];
  }
  return parts[0] + parts[1] + parts[2];
}

}  // namespace pos
