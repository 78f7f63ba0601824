// The split payment's summary list; see split_summary.h.
#include "pos/console/split_summary.h"

namespace pos {

std::string SplitSummaryText(const std::vector<std::string>& amounts) {
  constexpr std::size_t kFirstLine = 46;
  constexpr std::size_t kSecondLine = 43;
  std::string first, second;
  bool on_second = false;
  for (std::size_t i = 0; i < amounts.size(); ++i) {
    // Every item but the last carries " / ", so "10,000" and "5,000" give "10,000 / 5,000".
    const std::string item = i + 1 < amounts.size() ? amounts[i] + " / " : amounts[i];
    if (!on_second) {
      if (first.size() + item.size() <= kFirstLine) {
        first += item;
        continue;
      }
      on_second = true;
      // The item that opens the second line is taken without checking it against 43.
      second = "\r\n" + item;
      continue;
    }
    if (second.size() + item.size() <= kSecondLine) {
      second += item;
      continue;
    }
    // The first item that overflows ends the text; later, shorter items are not tried.
    second += "...";
    break;
  }
  return first + second;
}

}  // namespace pos
