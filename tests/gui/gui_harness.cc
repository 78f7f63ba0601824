// Xvfb, xdotool and main-loop helpers for the window tests; see gui_harness.h.
#include "tests/gui/gui_harness.h"

#include <fcntl.h>
#include <gdk/gdkx.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ui/gtk_env.h"
#include "ui/obj_dialog.h"
#include "ui/skin_control.h"

namespace guitest {
namespace {

// This holds the pid of the Xvfb child StartDisplay forked: -1 before that and after StopDisplay.
pid_t g_xvfb = -1;

}  // namespace

bool StartDisplay() {
  // 0 means not tried, -1 tried and failed, 1 running. It is set to -1 before any work, so a
  // failure below is final and later calls return false without starting a second server.
  static int state = 0;
  if (state != 0) return state > 0;
  state = -1;
  int fds[2];
  if (pipe(fds) != 0) return false;
  // -displayfd: the server takes the first free display number and writes it to the pipe.
  const std::string fd = std::to_string(fds[1]);
  const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen",  "0",
                        "1280x1024x24", "-nolisten",  "tcp",      "-noreset", nullptr};
  g_xvfb = fork();
  if (g_xvfb == 0) {
    // The server ends with the test program however that ends, and keeps none of its output
    // pipes (a test runner waits for those to close).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(fds[0]);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    // execvp searches PATH; the child keeps fds[1] across exec for Xvfb to write to, and if Xvfb
    // cannot run the child exits 127 without writing.
    execvp("Xvfb", const_cast<char**>(argv));
    _exit(127);
  }
  // The parent drops its write end, so the read below sees end of file once no child holds the
  // pipe, instead of waiting forever.
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  // A failed fork leaves no writer, so the read gets end of file at once and number is empty. A
  // written "1\n" gives DISPLAY ":1".
  if (g_xvfb <= 0 || number.empty()) return false;
  const std::string display = ":" + number;
  setenv("DISPLAY", display.c_str(), 1);
  // GTK has to be pointed at the new X server before EnsureGtk opens its display, so these
  // settings come first.
  setenv("GDK_BACKEND", "x11", 1);
  unsetenv("WAYLAND_DISPLAY");
  setenv("GTK_THEME", "Adwaita", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  if (!ui::EnsureGtk()) return false;
  state = 1;
  // This is registered once, only on success, since later calls return before reaching it.
  std::atexit(StopDisplay);
  return true;
}

void StopDisplay() {
  if (g_xvfb > 0) {
    kill(g_xvfb, SIGTERM);
    int status;
    // This blocks until the server has ended, with no time-out.
    waitpid(g_xvfb, &status, 0);
    g_xvfb = -1;
  }
}

bool PumpUntil(const std::function<bool()>& pred, int timeout_ms) {
  const gint64 end = g_get_monotonic_time() + timeout_ms * 1000LL;
  while (!pred()) {
    // After the deadline pred() is asked once more, so a condition met by the last iteration still
    // counts.
    if (g_get_monotonic_time() > end) return pred();
    // The iteration does not block; when nothing was pending, the loop sleeps 2 ms rather than
    // spin.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  return true;
}

void PumpFor(int ms) {
  const gint64 end = g_get_monotonic_time() + ms * 1000LL;
  while (g_get_monotonic_time() < end) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
}

bool Xdo(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string prog = "xdotool";
  argv.push_back(prog.data());
  // The copy gives writable buffers, since g_spawn_sync takes its argv as char*.
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  gint status = -1;
  GError* error = nullptr;
  const bool ran = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                                nullptr, nullptr, nullptr, &status, &error);
  g_clear_error(&error);
  // True only when the spawn worked and xdotool exited with status 0; its output is not captured.
  return ran && g_spawn_check_wait_status(status, nullptr);
}

Point ScreenPoint(GtkWidget* widget, int dx, int dy) {
  Point p;
  // A null widget gives (0, 0).
  if (!widget) return p;
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  int tx = 0, ty = 0;
  gtk_widget_translate_coordinates(widget, top, dx, dy, &tx, &ty);
  int ox = 0, oy = 0;
  gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
  // A widget at (40, 20) in a toplevel whose origin is (100, 200), with dx = dy = 5, gives (145,
  // 225).
  p.x = ox + tx;
  p.y = oy + ty;
  return p;
}

Point ControlCenter(const SkinControl& control) {
  int x, y, w, h;
  control.GetRect(&x, &y, &w, &h);
  // A control placed just now gets its place at the next layout.
  PumpUntil(
      [&] {
        GtkWidget* wd = control.widget();
        if (!wd || !gtk_widget_get_mapped(wd)) return false;
        GtkAllocation a;
        gtk_widget_get_allocation(wd, &a);
        int tx = -1, ty = -1;
        gtk_widget_translate_coordinates(wd, gtk_widget_get_toplevel(wd), 0, 0, &tx, &ty);
        // The wait compares GetRect's x, y with the widget's place in its toplevel, for up to 3 s.
        // Its outcome is not checked, so a control that never settles still gets a point.
        return a.width == w && tx == x && ty == y;
      },
      3000);
  // The center is taken in the widget: w = 81 and h = 24 give (40, 12).
  return ScreenPoint(control.widget(), w / 2, h / 2);
}

Point DialogPoint(const ObjDialog& dialog, int x, int y) {
  return ScreenPoint(dialog.GetGtkWindow(), x, y);
}

bool MoveMouse(Point p) {
  // xdotool's --sync waits for a move, so a move to where the pointer already is is skipped.
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  int cx = -1, cy = -1;
  gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &cx, &cy);
  if (cx == p.x && cy == p.y) return true;
  const bool ok = Xdo({"mousemove", "--sync", std::to_string(p.x), std::to_string(p.y)});
  // The 30 ms pump lets GTK handle the pointer's enter and motion events before the caller goes
  // on.
  PumpFor(30);
  return ok;
}

// The click, always button 1 at the pointer's place, happens only when the move worked.
bool Click(Point p) { return MoveMouse(p) && Xdo({"click", "1"}); }

// --clearmodifiers makes xdotool release held modifiers around the key, so they do not change it.
bool Key(const std::string& keysym) { return Xdo({"key", "--clearmodifiers", keysym}); }

bool WaitShown(const ObjDialog& dialog) {
  // The wait uses PumpUntil's default of 10 s. The 80 ms pump after it lets the first draw happen;
  // the comma makes that part always true, so only the wait decides.
  return PumpUntil([&] {
           GtkWidget* w = dialog.GetGtkWindow();
           if (!w || !gtk_widget_get_mapped(w)) return false;
           GdkWindow* gw = gtk_widget_get_window(w);
           return gw && gdk_window_is_viewable(gw);
         }) &&
         (PumpFor(80), true);
}

bool FocusDialog(const ObjDialog& dialog) {
  GtkWidget* w = dialog.GetGtkWindow();
  if (!w || !WaitShown(dialog)) return false;
  // GDK moves the focus itself (raise and set the input focus when no window manager runs).
  gdk_window_focus(gtk_widget_get_window(w), GDK_CURRENT_TIME);
  // This waits up to 5 s for GTK to report that the toplevel holds the focus.
  return PumpUntil([&] { return gtk_window_has_toplevel_focus(GTK_WINDOW(w)) == TRUE; }, 5000);
}

namespace {

// The child of the root that holds `w`: the window itself, or the frame a window manager put it in.
Window TopOf(Display* dpy, Window w) {
  for (;;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    // 0 when the server cannot query the window, for example when it is gone; callers then find no
    // match.
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return 0;
    if (children) XFree(children);
    if (parent == root || parent == 0) return w;
    w = parent;
  }
}

}  // namespace

bool IsAbove(GtkWidget* a, GtkWidget* b) {
  // Children of the root come bottom first.
  Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  if (!gtk_widget_get_window(a) || !gtk_widget_get_window(b)) return false;
  const Window xa = TopOf(dpy, gdk_x11_window_get_xid(gtk_widget_get_window(a)));
  const Window xb = TopOf(dpy, gdk_x11_window_get_xid(gtk_widget_get_window(b)));
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n);
  int ia = -1, ib = -1;
  for (unsigned i = 0; i < n; ++i) {
    if (children[i] == xa) ia = static_cast<int>(i);
    if (children[i] == xb) ib = static_cast<int>(i);
  }
  if (children) XFree(children);
  // ia > ib with ib >= 0 also means a was found; a window not among the root's children, including
  // a 0 from TopOf, gives false.
  return ia > ib && ib >= 0;
}

bool ScreenCorner(GtkWidget* w, int* x, int* y) {
  if (!w || !gtk_widget_get_window(w)) return false;
  Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  GdkDisplay* display = gdk_display_get_default();
  // The trap catches X errors, such as a window gone mid-query, so they do not end the program;
  // any trapped error turns the result false.
  gdk_x11_display_error_trap_push(display);
  bool ok = false;
  const Window top = TopOf(dpy, gdk_x11_window_get_xid(gtk_widget_get_window(w)));
  Window root = 0;
  int gx = 0, gy = 0;
  unsigned gw = 0, gh = 0, border = 0, depth = 0;
  // Because top is a child of the root, the position XGetGeometry gives is its place on the
  // screen.
  if (top != 0 && XGetGeometry(dpy, top, &root, &gx, &gy, &gw, &gh, &border, &depth)) {
    *x = gx;
    *y = gy;
    ok = true;
  }
  if (gdk_x11_display_error_trap_pop(display) != 0) ok = false;
  return ok;
}

GdkPixbuf* Snapshot(const ObjDialog& dialog) {
  GtkWidget* w = dialog.GetGtkWindow();
  if (!w) return nullptr;
  // The 60 ms pump lets pending redraws reach the server before the pixels are read.
  PumpFor(60);
  GdkWindow* gw = gtk_widget_get_window(w);
  // This reads the whole window from its own 0, 0; GDK returns null when it cannot read the
  // pixels.
  return gdk_pixbuf_get_from_window(gw, 0, 0, gdk_window_get_width(gw), gdk_window_get_height(gw));
}

bool SaveScreenArea(int x, int y, int width, int height, const std::string& png_path) {
  PumpFor(60);
  GdkWindow* root = gdk_get_default_root_window();
  const int rw = gdk_window_get_width(root), rh = gdk_window_get_height(root);
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  // The area is clipped to the screen: x = -10 and width = 100 on a 1280-wide screen give columns
  // 0 to 90.
  const int x1 = std::min(rw, x + width), y1 = std::min(rh, y + height);
  // A rectangle wholly off the screen writes no file.
  if (x1 <= x0 || y1 <= y0) return false;
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, x0, y0, x1 - x0, y1 - y0);
  if (!shot) return false;
  const bool ok = gdk_pixbuf_save(shot, png_path.c_str(), "png", nullptr, nullptr);
  g_object_unref(shot);
  return ok;
}

bool SaveOver(const ObjDialog& popup, const ObjDialog& owner, const std::string& png_path) {
  int px, py, pw, ph, ox, oy, ow, oh;
  if (!popup.GetWindowRect(&px, &py, &pw, &ph) || !owner.GetWindowRect(&ox, &oy, &ow, &oh))
    return false;
  constexpr int kMargin = 16;
  // The bounding box grows by 16 on each side: popup (100, 100, 50, 50) and owner (80, 90, 200,
  // 150) give x = 64, y = 74, right 296, bottom 256, so 232 by 182.
  const int x = std::min(px, ox) - kMargin, y = std::min(py, oy) - kMargin;
  const int right = std::max(px + pw, ox + ow) + kMargin;
  const int bottom = std::max(py + ph, oy + oh) + kMargin;
  return SaveScreenArea(x, y, right - x, bottom - y, png_path);
}

unsigned PixelAt(GdkPixbuf* pb, int x, int y) {
  const int n = gdk_pixbuf_get_n_channels(pb);
  const guchar* p = gdk_pixbuf_get_pixels(pb) + y * gdk_pixbuf_get_rowstride(pb) + x * n;
  // The first three channels are read as red, green and blue, and any alpha channel is ignored:
  // bytes 0x12, 0x34, 0x56 give 0x123456.
  return (p[0] << 16) | (p[1] << 8) | p[2];
}

Script& Script::Do(std::string what, std::function<void()> action) {
  // The action is wrapped as a step that reports done at once, so it runs exactly once, on a
  // single tick.
  steps_.push_back({std::move(what), [action] {
                      action();
                      return true;
                    }});
  return *this;
}

Script& Script::WaitFor(std::string what, std::function<bool()> pred) {
  // The predicate is asked on each tick until it returns true, and the script stays on this step
  // until then.
  steps_.push_back({std::move(what), std::move(pred)});
  return *this;
}

gboolean Script::Tick(gpointer data) {
  auto* s = static_cast<Script*>(data);
  if (s->body_done_) {
    // Returning G_SOURCE_REMOVE removes the source, so source_ is cleared to keep RunDuring from
    // removing it again.
    s->source_ = 0;
    return G_SOURCE_REMOVE;
  }
  if (g_get_monotonic_time() > s->deadline_) {
    // Steps stuck, or all done and the window still open: end it so the test fails, not hangs.
    s->timed_out_ = true;
    // source_ is cleared before on_timeout_ runs, since this source is removed on return and
    // RunDuring must not remove it a second time.
    s->source_ = 0;
    s->on_timeout_();
    return G_SOURCE_REMOVE;
  }
  // One step per tick: the window gets to handle what the step caused.
  if (s->next_ < s->steps_.size() && s->steps_[s->next_].fn()) ++s->next_;
  return G_SOURCE_CONTINUE;
}

int Script::RunDuring(const std::function<int()>& body, const std::function<void()>& on_timeout,
                      int timeout_ms) {
  // The state is reset here so a Script can run again, starting its kept steps from the first.
  next_ = 0;
  timed_out_ = false;
  body_done_ = false;
  on_timeout_ = on_timeout;
  deadline_ = g_get_monotonic_time() + timeout_ms * 1000LL;
  // The 10 ms timer on the default main context fires only while body runs a main loop, as a modal
  // window does.
  source_ = g_timeout_add(10, &Script::Tick, this);
  const int result = body();
  body_done_ = true;
  // The source may already be gone, removed by Tick at the time-out.
  if (source_) g_source_remove(source_);
  source_ = 0;
  return result;
}

std::string Script::stuck_at() const {
  // After a time-out with every step done, there is no step to name.
  return next_ < steps_.size() ? steps_[next_].what : std::string("(all done)");
}

}  // namespace guitest
