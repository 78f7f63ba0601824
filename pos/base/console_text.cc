// The console's text rules; see console_text.h.
#include "pos/base/console_text.h"

#include <climits>

#include "platform/codepage.h"

namespace pos {

std::string Cp949Literal(std::string_view literal, bool already_cp949) {
  // The compiler already made the literal CP949; its bytes are copied unchanged.
  if (already_cp949) return std::string(literal);
  return platform::Utf8ToCp949(literal);
}

std::string ShortenText(const std::string& cp949, int limit) {
  // Byte offsets where each character starts; a lead byte of 0x81..0xFE takes the next byte too.
  std::string::size_type i = 0;
  int count = 0;
  std::string::size_type cut = 0;  // end of the first limit - 1 characters
  while (i < cp949.size()) {
    // With limit 3 and "ab" followed by a two-byte character and "d", characters start at offsets
    // 0, 1, 2 and 4; cut becomes 2, the count ends at 4, and the result is "ab...".
    if (count == limit - 1) cut = i;
    const unsigned char c = static_cast<unsigned char>(cp949[i]);
    // A lead byte that is the text's last byte counts as one character on its own.
    i += (c >= 0x81 && c <= 0xFE && i + 1 < cp949.size()) ? 2 : 1;
    ++count;
  }
  // A limit of 0 or below, or a text of exactly `limit` characters, comes back unchanged.
  if (count <= limit || limit <= 0) return cp949;
  return cp949.substr(0, cut) + "...";
}

long long LeadingInt(std::string_view text) {
  std::string_view::size_type i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  unsigned long long value = 0;
  bool overflow = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const unsigned digit = static_cast<unsigned>(text[i] - '0');
    // The test comes before the multiplication, so value * 10 + digit can never pass LLONG_MAX;
    // after an overflow the remaining digits are read but ignored.
    if (value > (static_cast<unsigned long long>(LLONG_MAX) - digit) / 10) overflow = true;
    if (!overflow) value = value * 10 + digit;
  }
  if (overflow) return negative ? LLONG_MIN : LLONG_MAX;
  return negative ? -static_cast<long long>(value) : static_cast<long long>(value);
}

std::string MaskApprovalNo(const std::string& approval_no) {
  // The size counts bytes: texts of 7 bytes or fewer are returned whole.
  if (approval_no.size() < 8) return approval_no;
  std::string masked = approval_no;
  // Bytes 2 to 5 are hidden whatever the length: "1234567890" becomes "12****7890".
  for (int i = 2; i < 6; ++i) masked[i] = '*';
  return masked;
}

std::string ForLog(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Bytes of 0x80 and above are kept so CP949 text stays readable; tab and newline become '?'
    // too, keeping the text on one line.
    if (u < 0x20 || u == 0x7F) c = '?';
  }
  return out;
}

}  // namespace pos
