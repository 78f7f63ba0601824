// CP949 <-> UTF-8 through iconv; see codepage.h.
#include "platform/codepage.h"

#include <iconv.h>

#include <cerrno>

namespace platform {
namespace {

std::string Convert(const char* to, const char* from, std::string_view in) {
  std::string out;
  if (in.empty()) return out;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  out.resize(in.size() * 2 + 16);
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  size_t used = 0;
  while (src_left > 0) {
    char* dst = out.data() + used;
    size_t dst_left = out.size() - used;
    size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    used = out.size() - dst_left;
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
    } else {  // EILSEQ or EINVAL: one bad byte becomes '?'
      if (used == out.size()) out.resize(out.size() * 2);
      out[used++] = '?';
      ++src;
      --src_left;
    }
  }
  // Flush any shift state (none for these encodings, but cheap and correct).
  char* dst = out.data() + used;
  size_t dst_left = out.size() - used;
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
