// PlainButton: the toolkit's own push button with a text label (no skin pictures), placed on a
// dialog's window in pixels, that calls back when clicked and can be greyed out.
//
// The button lives in its dialog's window: it is made by Place once the window is open and goes
// with the window, after which Forget drops the reference to it. The object outlives any number
// of windows.
//
// Thread safety: REQUIRES the user-interface thread.
#ifndef VELKA_UI_PLAIN_BUTTON_H_
#define VELKA_UI_PLAIN_BUTTON_H_

#include <functional>
#include <string>

class ObjDialog;
typedef struct _GtkWidget GtkWidget;

class PlainButton {
 public:
  PlainButton() = default;
  PlainButton(const PlainButton&) = delete;
  PlainButton& operator=(const PlainButton&) = delete;

  // Makes the button with the CP949 `label` at (x, y) of `dialog`'s open window, `width` by
  // `height` pixels, and shows it; `on_click` runs on each click. False (and no button) when the
  // dialog has no window.
  bool Place(ObjDialog* dialog, const std::string& label, int x, int y, int width, int height,
             std::function<void()> on_click);
  // Greys the button out (false) or lets it be pressed again. Nothing when there is no button.
  void SetEnabled(bool enabled);
  // The window went and took the button with it.
  void Forget() { button_ = nullptr; }
  bool placed() const { return button_ != nullptr; }

 private:
  static void OnClicked(GtkWidget* button, void* self);

  GtkWidget* button_ = nullptr;
  std::function<void()> on_click_;
};

#endif  // VELKA_UI_PLAIN_BUTTON_H_
