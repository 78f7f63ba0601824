// The two-line border of the coloured edit field by state (toolkit-free, so the table is tested on
// its own): focus shows only while the pointer is over the field.
#ifndef VELKA_UI_EX_EDIT_BORDER_H_
#define VELKA_UI_EX_EDIT_BORDER_H_

#include "ui/ui_types.h"

namespace ui {

struct EditBorder {
  COLORREF inner;  // one pixel outside the field
  COLORREF outer;  // two pixels outside
};

constexpr EditBorder EditBorderFor(bool enabled, bool hovered, bool focused) {
  if (!enabled) return {0x606060, 0x808080};
  if (hovered && focused) return {0x3366FF, 0x84A3FF};
  if (hovered) return {0x58B000, 0x20BD7A};
  return {0x996666, 0xCAAEAE};
}

}  // namespace ui

#endif  // VELKA_UI_EX_EDIT_BORDER_H_
