// How wide a window text draws: the width in pixels of a CP949 text in one of the windows' fonts,
// so a window can size a text's box before it shows the text.
//
// Thread safety: REQUIRES the user-interface thread (the toolkit's font machinery is its own).
#ifndef VELKA_UI_TEXT_MEASURE_H_
#define VELKA_UI_TEXT_MEASURE_H_

#include <string>

namespace ui {

// The weights the layouts name.
inline constexpr int kWeightNormal = 400;
inline constexpr int kWeightBold = 700;

// Width in pixels of `cp949` set on one line in `face` at `height` pixels cell height and the
// given weight (as CFontStatic and the other controls draw it).
int TextPixelWidth(const std::string& cp949, const char* face, int height, int weight);

}  // namespace ui

#endif  // VELKA_UI_TEXT_MEASURE_H_
