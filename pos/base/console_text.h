// The console's texts as it keeps them: CP949, as every text inside the system is, and small text
// rules the console windows share (shortening by characters, leading-digit amounts, masking an
// approval number for the log).
//
// Sources are UTF-8. A build that compiles string literals into CP949 (-fexec-charset) makes them
// CP949 already; otherwise they are converted. POS_TEXT gives CP949 either way, decided where the
// literal is written, so the console's texts are right under both builds.
//
// Safe anywhere (pure functions).
#ifndef VELKA_POS_BASE_CONSOLE_TEXT_H_
#define VELKA_POS_BASE_CONSOLE_TEXT_H_

#include <string>
#include <string_view>

namespace pos {

// `literal` as CP949; `already_cp949` tells whether the compiler made it CP949 already.
std::string Cp949Literal(std::string_view literal, bool already_cp949);

// A Hangul syllable is two bytes in CP949 and three in UTF-8.
#define POS_TEXT(literal) ::pos::Cp949Literal((literal), sizeof("\uAC00") == 3)

// Shortens a CP949 text to `limit` characters (a two-byte character counts as one): a longer text
// keeps its first limit - 1 characters and gets "...".
std::string ShortenText(const std::string& cp949, int limit);

// The integer of the leading decimal digits (after optional blanks and a sign), 0 for none. Values
// beyond the 64-bit range stop at its ends.
long long LeadingInt(std::string_view text);

// 12345678 -> 12****78 (characters 3 to 6 hidden), so a log line never carries a whole approval
// number; shorter texts are returned as they are.
std::string MaskApprovalNo(const std::string& approval_no);

// A text from outside fit for one log line: control bytes become '?'.
std::string ForLog(std::string_view text);

}  // namespace pos

#endif  // VELKA_POS_BASE_CONSOLE_TEXT_H_
