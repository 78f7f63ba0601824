// The list of turn amounts a finished split payment shows in its summary: at most two lines, the
// first up to 46 bytes, the second up to 43, and "..." when more turns were paid than fit.
//
// Safe anywhere (pure).
#ifndef VELKA_POS_CONSOLE_SPLIT_SUMMARY_H_
#define VELKA_POS_CONSOLE_SPLIT_SUMMARY_H_

#include <string>
#include <vector>

namespace pos {

// `amounts` are the approved turn amounts in order, already grouped ("10,000"). Every item but the
// last is followed by " / "; the first item that does not fit the first line starts the second
// after "\r\n" (the line break counts towards the second line's 43 bytes); the first item that
// does not fit the second line is dropped with the rest and "..." ends the text.
std::string SplitSummaryText(const std::vector<std::string>& amounts);

}  // namespace pos

#endif  // VELKA_POS_CONSOLE_SPLIT_SUMMARY_H_
