// The rows of the two confirmation popups' pictures (204 stop-split question, 244 split summary):
// the picture draws each row's label and unit (원, 회) standing on the row, and the popup draws the
// amount on the same row, right-aligned to the same column, so label, amount and unit read as one
// line whatever their sizes.
#ifndef VELKA_RESOURCES_PICTURES_CONFIRM_ROWS_H_
#define VELKA_RESOURCES_PICTURES_CONFIRM_ROWS_H_

namespace pictures::confirm_rows {

// Baselines, in pixels from the picture's top: total, paid, turns (split summary).
inline constexpr int kSummary[3] = {140, 177, 227};
// Baselines: total, paid, remaining (stop-split question).
inline constexpr int kStopSplit[3] = {144, 175, 230};

// The amounts and the number of turns end at this column; the units start at kUnitX.
inline constexpr int kAmountRight = 426;
inline constexpr int kUnitX = 432;

}  // namespace pictures::confirm_rows

#endif  // VELKA_RESOURCES_PICTURES_CONFIRM_ROWS_H_
