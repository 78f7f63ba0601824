// What a window manager does when a person asks to close a window (Alt+F4, the close button of a
// title bar): a WM_DELETE_WINDOW request to the window's client, sent over an X connection of its
// own. Xvfb runs no window manager, so tests send the request themselves.
//
// Header only, so each window test program takes it without a change to how it is built (it links
// X11 already). Include it after the test framework: Xlib's macros are withdrawn at its end.
#ifndef VELKA_TESTS_GUI_WINDOW_MANAGER_H_
#define VELKA_TESTS_GUI_WINDOW_MANAGER_H_

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>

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
    if (wm_detail::TitleOf(dpy.get(), children[i]).rfind(title_prefix, 0) == 0)
      found = children[i];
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

}  // namespace guitest

// Xlib's short macro names would meet names of the test framework and of our code.
#undef Bool
#undef Status
#undef None
#undef Success
#undef True
#undef False

#endif  // VELKA_TESTS_GUI_WINDOW_MANAGER_H_
