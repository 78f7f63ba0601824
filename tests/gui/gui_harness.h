// Test support for windows under Xvfb: a private X server per test program (started on a free
// display number the server picks itself), real input through xdotool, pumping the main loop
// until a condition holds (bounded, so a broken window fails instead of hanging), screen places of
// controls, and snapshots of windows.
#ifndef VELKA_TESTS_GUI_GUI_HARNESS_H_
#define VELKA_TESTS_GUI_GUI_HARNESS_H_

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

class ObjDialog;
class SkinControl;

namespace guitest {

// Starts Xvfb (1280x1024x24) and GTK on it once per process; false when that failed.
bool StartDisplay();
void StopDisplay();

// Runs the main loop until pred() or timeout_ms passed; returns pred()'s last value.
bool PumpUntil(const std::function<bool()>& pred, int timeout_ms = 10000);
// Runs the main loop for about `ms` (lets posted work and redraws happen).
void PumpFor(int ms);

// Runs xdotool with the arguments; true on exit status 0.
bool Xdo(const std::vector<std::string>& args);

struct Point {
  int x = 0, y = 0;
};
// Screen position of the point (dx, dy) inside a widget (its top-left corner is 0, 0).
Point ScreenPoint(GtkWidget* widget, int dx, int dy);
Point ControlCenter(const SkinControl& control);
Point DialogPoint(const ObjDialog& dialog, int x, int y);

bool MoveMouse(Point p);
bool Click(Point p);
bool Key(const std::string& keysym);
// Gives the dialog's window the keyboard focus and waits until GTK knows it.
bool FocusDialog(const ObjDialog& dialog);
// Waits until the dialog's window is on screen and drawn.
bool WaitShown(const ObjDialog& dialog);

// X stacking order: true when window a is above window b (their frames, when a window manager
// put them in frames).
bool IsAbove(GtkWidget* a, GtkWidget* b);

// The top-left corner on the screen of the window that holds `w` (the window itself, or the frame
// a window manager put it in), asked of the X server; false when the server cannot say (the window
// is gone or being reparented). The toolkit's own frame query answers such a moment with the
// window's place inside its frame, which reads as the screen's corner.
bool ScreenCorner(GtkWidget* w, int* x, int* y);

// The window's pixels as the X server has them (a new pixbuf; unref it).
GdkPixbuf* Snapshot(const ObjDialog& dialog);
// The screen's pixels in the rectangle as a PNG file (what a person sees there: every window
// over it); false when the file could not be written.
bool SaveScreenArea(int x, int y, int width, int height, const std::string& png_path);
// The screen around `popup` and `owner` (the smallest rectangle holding both, with a margin) as a
// PNG file: the popup as it stands over its owner.
bool SaveOver(const ObjDialog& popup, const ObjDialog& owner, const std::string& png_path);
// 0xRRGGBB of one pixel.
unsigned PixelAt(GdkPixbuf* pixbuf, int x, int y);

// Steps that run on the main loop while a modal window runs (DoModal does not return before the
// window ends). Each step is polled every 10 ms until it reports done.
class Script {
 public:
  Script& Do(std::string what, std::function<void()> action);
  Script& WaitFor(std::string what, std::function<bool()> pred);
  // Runs `body` (usually a DoModal) with the steps going on; when the body has not returned within
  // timeout_ms, `on_timeout` ends the window (so the test fails instead of hanging).
  int RunDuring(const std::function<int()>& body, const std::function<void()>& on_timeout,
                int timeout_ms = 20000);
  bool completed() const { return next_ == steps_.size(); }
  bool timed_out() const { return timed_out_; }
  // The step that did not finish, for failure messages.
  std::string stuck_at() const;

 private:
  struct Step {
    std::string what;
    std::function<bool()> fn;
  };
  static gboolean Tick(gpointer self);
  std::vector<Step> steps_;
  size_t next_ = 0;
  gint64 deadline_ = 0;
  std::function<void()> on_timeout_;
  bool timed_out_ = false;
  bool body_done_ = false;
  guint source_ = 0;
};

}  // namespace guitest

#endif  // VELKA_TESTS_GUI_GUI_HARNESS_H_
