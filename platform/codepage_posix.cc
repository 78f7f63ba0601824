// CP949 <-> UTF-8 through iconv; see codepage.h.
#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "platform/codepage.h"

namespace platform {
namespace {

constexpr std::size_t kFailed = static_cast<std::size_t>(-1);

// The longest byte sequence of one character in either encoding (a UTF-8 character).
constexpr std::size_t kLongestCharacter = 4;

// Whether `in` converts whole, without a single bad byte. Used only after iconv reported a bad
// sequence, to learn where it lies.
bool ConvertsCleanly(iconv_t cd, const char* in, std::size_t size) {
  if (size == 0) return true;
  std::string scratch(size * 4 + 16, '\0');
  char* src = const_cast<char*>(in);
  std::size_t src_left = size;
  char* dst = scratch.data();
  std::size_t dst_left = scratch.size();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  const bool clean = iconv(cd, &src, &src_left, &dst, &dst_left) != kFailed && src_left == 0;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  return clean;
}

// How many bytes at the end of [begin, end) form the bad sequence that iconv consumed before it
// reported it: glibc's CP949 takes an unassigned double-byte code such as A2 E8 whole and only
// then says it is invalid. The bytes before it converted (their output is already written).
std::size_t ConsumedBadBytes(iconv_t cd, const char* begin, const char* end) {
  const std::size_t span = static_cast<std::size_t>(end - begin);
  const std::size_t longest = span < kLongestCharacter ? span : kLongestCharacter;
  for (std::size_t bad = 1; bad < longest; ++bad)
    if (ConvertsCleanly(cd, begin, span - bad)) return bad;
  return longest;
}

// Every bad byte becomes '?' and the conversion goes on after it, so a damaged text keeps all
// of its good bytes. iconv reports a bad sequence in one of two ways: it stops in front of it
// (nothing of it consumed; we skip one byte and look again), or it consumes it and then reports
// it (we skip nothing more). Only what iconv consumed and what is left decide the next step; a
// step never goes past the end of the input.
std::string Convert(const char* to, const char* from, std::string_view in) {
  std::string out;
  if (in.empty()) return out;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  out.resize(in.size() * 2 + 16);
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  std::size_t used = 0;
  while (src_left > 0) {
    const char* const call_start = src;
    char* dst = out.data() + used;
    std::size_t dst_left = out.size() - used;
    const std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    used = out.size() - dst_left;
    if (r != kFailed) break;  // all of it converted
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    // EILSEQ (a bad sequence), EINVAL (a sequence cut off by the end of the text) or anything
    // else iconv may say: the bad bytes are either just behind `src` or in front of it.
    std::size_t question_marks = 1;
    if (src != call_start &&
        !ConvertsCleanly(cd, call_start, static_cast<std::size_t>(src - call_start))) {
      // It consumed the bad sequence: that is already behind `src`.
      question_marks = ConsumedBadBytes(cd, call_start, src);
    } else if (src_left > 0) {
      // It stopped in front of the bad sequence: its first byte is skipped and the rest looked
      // at again.
      ++src;
      --src_left;
    } else {
      break;  // nothing bad and nothing left
    }
    if (used + question_marks > out.size()) out.resize(out.size() * 2 + question_marks);
    std::fill_n(out.data() + used, question_marks, '?');
    used += question_marks;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // Flush any shift state (none for these encodings, but cheap and correct).
  if (used == out.size()) out.resize(out.size() + 16);
  char* dst = out.data() + used;
  std::size_t dst_left = out.size() - used;
  iconv(cd, nullptr, nullptr, &dst, &dst_left);
  used = out.size() - dst_left;
  iconv_close(cd);
  out.resize(used);
  return out;
}

}  // namespace

std::string Cp949ToUtf8(std::string_view cp949) { return Convert("UTF-8", "CP949", cp949); }
std::string Utf8ToCp949(std::string_view utf8) { return Convert("CP949", "UTF-8", utf8); }

}  // namespace platform
