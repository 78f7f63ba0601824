// Asks for a dialog's whole window to be drawn again, for a window whose parts were changed
// outside its controls' own redraws.
//
// Thread safety: REQUIRES the user-interface thread.
#ifndef VELKA_UI_WINDOW_REDRAW_H_
#define VELKA_UI_WINDOW_REDRAW_H_

class ObjDialog;

namespace ui {

// The whole window is drawn again at the next chance; nothing when the dialog has no window.
void RedrawWindow(const ObjDialog& dialog);

}  // namespace ui

#endif  // VELKA_UI_WINDOW_REDRAW_H_
