// What a window manager does when a person asks to close a window (Alt+F4, the close button of a
// title bar): a WM_DELETE_WINDOW request to the window's client, sent over an X connection of its
// own. Xvfb runs no window manager, so tests send the request themselves. And a real window
// manager (openbox) for the checks that must hold under one as well as without:
// WindowManagerProcess starts it on the test's display and ends it (by its pid).
//
// Header only, so each window test program takes it without a change to how it is built (it links
// X11 already). Include it after the test framework: Xlib's macros are withdrawn at its end.
#ifndef VELKA_TESTS_GUI_WINDOW_MANAGER_H_
#define VELKA_TESTS_GUI_WINDOW_MANAGER_H_

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace guitest {
namespace wm_detail {

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
// A connection of our own, like a window manager's (not the toolkit's of this process).
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;
inline DisplayPtr OpenDisplay() { return DisplayPtr(XOpenDisplay(nullptr)); }

inline std::string TitleOf(Display* dpy, Window w) {
  const Atom net_name = XInternAtom(dpy, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(dpy, w, net_name, 0, 1024, False, utf8, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr) {
    if (type == utf8 && format == 8) title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return title;
}

}  // namespace wm_detail

// The X window of a GTK toplevel (0 when it has none yet).
inline unsigned long XidOf(GtkWidget* window) {
  if (window == nullptr || gtk_widget_get_window(window) == nullptr) return 0;
  return GDK_WINDOW_XID(gtk_widget_get_window(window));
}

// A viewable top-level window of any client on the display whose title (UTF-8) starts with
// `title_prefix`; 0 when there is none.
inline unsigned long FindWindowByTitle(const std::string& title_prefix) {
  wm_detail::DisplayPtr dpy = wm_detail::OpenDisplay();
  if (!dpy) return 0;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(dpy.get(), DefaultRootWindow(dpy.get()), &root, &parent, &children, &count))
    return 0;
  unsigned long found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(dpy.get(), children[i], &attrs) || attrs.map_state != IsViewable)
      continue;
    if (wm_detail::TitleOf(dpy.get(), children[i]).rfind(title_prefix, 0) == 0) found = children[i];
  }
  if (children != nullptr) XFree(children);
  return found;
}

// Sends the close request to the window; false when the display cannot be reached.
inline bool RequestClose(unsigned long xid) {
  wm_detail::DisplayPtr dpy = wm_detail::OpenDisplay();
  if (!dpy || xid == 0) return false;
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = xid;
  event.xclient.message_type = XInternAtom(dpy.get(), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy.get(), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const int sent = XSendEvent(dpy.get(), xid, False, NoEventMask, &event);
  XSync(dpy.get(), False);
  return sent != 0;
}

// The name of the window manager that manages the display now (its _NET_SUPPORTING_WM_CHECK
// window is alive), empty when none does.
inline std::string RunningWindowManager() {
  wm_detail::DisplayPtr dpy = wm_detail::OpenDisplay();
  if (!dpy) return "";
  const Atom check = XInternAtom(dpy.get(), "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window wm = 0;
  if (XGetWindowProperty(dpy.get(), DefaultRootWindow(dpy.get()), check, 0, 1, False, XA_WINDOW,
                         &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    if (type == XA_WINDOW && format == 32 && count == 1) wm = *reinterpret_cast<Window*>(data);
    XFree(data);
  }
  if (wm == 0) return "";
  // A window manager that ended may leave the property behind: its window is gone then.
  XWindowAttributes attrs;
  auto* old_handler = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const bool alive = XGetWindowAttributes(dpy.get(), wm, &attrs) != 0;
  XSync(dpy.get(), False);
  XSetErrorHandler(old_handler);
  if (!alive) return "";
  const std::string name = wm_detail::TitleOf(dpy.get(), wm);
  return name.empty() ? "unnamed" : name;
}

// openbox on the display of this test program (DISPLAY), with a configuration folder of its own
// (the user's is never read). Ended by the destructor.
class WindowManagerProcess {
 public:
  WindowManagerProcess() = default;
  WindowManagerProcess(const WindowManagerProcess&) = delete;
  WindowManagerProcess& operator=(const WindowManagerProcess&) = delete;
  ~WindowManagerProcess() { Stop(); }

  // Starts it and waits (at most 10 s) until it manages the screen; false with `*error`.
  bool Start(std::string* error) {
    if (!RunningWindowManager().empty()) {
      *error = "a window manager already runs on the display";
      return false;
    }
    char dir[] = "/tmp/velka-wm-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
      *error = "no folder for its configuration";
      return false;
    }
    config_ = dir;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      // Its chatter is no part of the test's output.
      const int null = open("/dev/null", O_RDWR);
      if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
      }
      setenv("XDG_CONFIG_HOME", dir, 1);
      setenv("HOME", dir, 1);
      execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid_ < 0) {
      *error = "fork failed";
      return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        *error = "openbox ended at once (exit " + std::to_string(WEXITSTATUS(status)) +
                 "; is the openbox package installed? scripts/setup.sh installs it)";
        return false;
      }
      if (!RunningWindowManager().empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    *error = "openbox did not take the screen within 10 s";
    Stop();
    return false;
  }

  // Ends it (SIGTERM, then SIGKILL after 5 s); it gives the windows back to the root first.
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      int status = 0;
      while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          kill(pid_, SIGKILL);
          waitpid(pid_, &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      pid_ = -1;
    }
    if (!config_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(config_, ignored);
      config_.clear();
    }
  }

 private:
  pid_t pid_ = -1;
  std::string config_;
};

}  // namespace guitest

// Xlib's short macro names would meet names of the test framework and of our code.
#undef Bool
#undef Status
#undef None
#undef Success
#undef True
#undef False

#endif  // VELKA_TESTS_GUI_WINDOW_MANAGER_H_
