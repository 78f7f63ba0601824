// Window messages, end codes and colours shared by every window of ui/ and by the windows built on
// it. Colours are the 0x00BBGGRR values the window layouts give (red in the low byte).
#ifndef VELKA_UI_UI_TYPES_H_
#define VELKA_UI_UI_TYPES_H_

#include <cstdint>

#include "platform/msg/msg_types.h"

using COLORREF = std::uint32_t;

constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return c & 0xFF; }
constexpr int GetGValue(COLORREF c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(COLORREF c) { return (c >> 16) & 0xFF; }

// End codes of the standard buttons.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Messages of the dialog base (the message layer carries them to the window's procedure).
inline constexpr UINT WM_OBJDLG_NOTOPMOST = 4819;  // 0x12D3: leave the topmost band
inline constexpr UINT WM_OBJDLG_TOP = 4820;        // 0x12D4: raise, not topmost
inline constexpr UINT WM_WAIT_COUNTDOWN = 8027;    // 0x1F5B: wait dialog, lParam = seconds
// Radio buttons of one group clear each other with this message (WM_USER + 256).
inline constexpr UINT WM_SKIN_UNCHECK = 1280;

// Colours the controls fall back to where the layouts say "the system's" colour.
namespace ui::syscolour {
inline constexpr COLORREF kButtonFace = RGB(0xF0, 0xF0, 0xF0);
inline constexpr COLORREF kButtonText = RGB(0x00, 0x00, 0x00);
inline constexpr COLORREF kHighlight = RGB(0xFF, 0xFF, 0xFF);  // the light edge of embossed text
inline constexpr COLORREF kGrayText = RGB(0x6D, 0x6D, 0x6D);
inline constexpr COLORREF kShadow = RGB(0xA0, 0xA0, 0xA0);
inline constexpr COLORREF kDarkShadow = RGB(0x69, 0x69, 0x69);
}  // namespace ui::syscolour

#endif  // VELKA_UI_UI_TYPES_H_
