// Fuzz target: CP949 <-> UTF-8 conversion (platform/codepage), both directions on every input.
// Host fields, INI values and agent answers reach it byte for byte.
//
// Beside memory faults it checks what the conversion promises: every good byte is kept. Bytes
// below 0x41 are never part of a CP949 or UTF-8 multibyte character, so the JSON and INI syntax
// in a text (quotes, braces, colons, commas, blanks, digits) must come out exactly as it went in,
// whatever damaged bytes lie around it; only '?' may be added. And a text that converts without a
// bad byte converts back to itself.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/codepage.h"

namespace {

// The bytes of `text` that only ever stand for themselves, without the '?' a bad byte becomes.
std::string Syntax(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x41 && c != '?') out.push_back(c);
  }
  return out;
}

// Valid UTF-8, NUL bytes allowed (they are characters of their own).
bool ValidUtf8(std::string_view text) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t nul = text.find('\0', start);
    const std::string_view piece =
        text.substr(start, nul == std::string_view::npos ? nul : nul - start);
    if (!g_utf8_validate(piece.data(), static_cast<gssize>(piece.size()), nullptr)) return false;
    if (nul == std::string_view::npos) return true;
    start = nul + 1;
  }
}

std::size_t QuestionMarks(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) n += c == '?';
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);

  const std::string utf8 = platform::Cp949ToUtf8(in);
  FUZZ_CHECK(Syntax(utf8) == Syntax(in), "CP949 -> UTF-8 lost or changed a byte below 0x41");
  FUZZ_CHECK(utf8.size() <= 3 * size, "CP949 -> UTF-8 grew %zu bytes to %zu", size, utf8.size());
  FUZZ_CHECK(ValidUtf8(utf8), "CP949 -> UTF-8 gave invalid UTF-8");
  // Every CP949 character maps to its own Unicode character and back.
  if (QuestionMarks(utf8) == QuestionMarks(in)) {
    FUZZ_CHECK(platform::Utf8ToCp949(utf8) == in, "a clean CP949 text did not convert back");
  }

  const std::string cp949 = platform::Utf8ToCp949(in);
  FUZZ_CHECK(Syntax(cp949) == Syntax(in), "UTF-8 -> CP949 lost or changed a byte below 0x41");
  FUZZ_CHECK(cp949.size() <= size, "UTF-8 -> CP949 grew %zu bytes to %zu", size, cp949.size());
  return 0;
}
