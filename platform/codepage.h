// CP949 <-> UTF-8. Every text inside the system is 8-bit CP949, as on the shop PCs the system was
// first written for; these two conversions are used at the edges only: JSON and HTTP bodies on
// the wire, and text handed to GTK.
//
// Safe for concurrent use.
#ifndef VELKA_PLATFORM_CODEPAGE_H_
#define VELKA_PLATFORM_CODEPAGE_H_

#include <string>
#include <string_view>

namespace platform {

// Every byte of a sequence that is not valid in the source encoding (unassigned, malformed, or cut
// off by the end of the text) becomes one '?', and the conversion goes on right after it, so a
// damaged text keeps every good byte around it.
std::string Cp949ToUtf8(std::string_view cp949);
std::string Utf8ToCp949(std::string_view utf8);

}  // namespace platform

#endif  // VELKA_PLATFORM_CODEPAGE_H_
