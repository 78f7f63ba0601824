// The toolkit side of a floating window; see floating_window.h.
#include "ui/floating_window.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace ui {
namespace {

using Listener = FloatingWindow::Listener;

// GTK delivers the presses of a double click as single presses first, so those have already gone
// on; TRUE keeps the double press itself from other handlers.
gboolean OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer data) {
  // A single left press reaches the dialog base's own handling.
  if (event->type == GDK_2BUTTON_PRESS && event->button == 1) {
    static_cast<Listener*>(data)->OnDoubleClick();
    return TRUE;
  }
  return FALSE;
}

// A right release is always consumed; a left release only when the listener handles it; other
// buttons go on.
gboolean OnButtonRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* listener = static_cast<Listener*>(data);
  if (event->button == 3) {
    listener->OnRightRelease();
    return TRUE;
  }
  if (event->button != 1) return FALSE;
  return listener->OnLeftRelease() ? TRUE : FALSE;
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  // Only motion with the left button held counts; root coordinates stay valid while the window
  // itself moves under the pointer.
  if ((event->state & GDK_BUTTON1_MASK) == 0) return FALSE;
  return static_cast<Listener*>(data)->OnLeftDragMotion(static_cast<int>(event->x_root),
                                                        static_cast<int>(event->y_root))
             ? TRUE
             : FALSE;
}

gboolean OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  // Configure events come for moves and resizes alike; FALSE lets GTK still handle the new size.
  static_cast<Listener*>(data)->OnMoved(event->x, event->y);
  return FALSE;
}

gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* listener = static_cast<Listener*>(data);
  // This fires on every state event while the window is iconified, so OnMinimised can be called
  // more than once in a row.
  if (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) listener->OnMinimised();
  // Keep-above counts as lost only when that bit changed in this event and is now clear.
  if ((event->changed_mask & GDK_WINDOW_STATE_ABOVE) &&
      !(event->new_window_state & GDK_WINDOW_STATE_ABOVE)) {
    listener->OnKeepAboveLost();
  }
  return FALSE;
}

gboolean OnVisibility(GtkWidget*, GdkEventVisibility* event, gpointer data) {
  // Partly and fully obscured both count as covered.
  if (event->state != GDK_VISIBILITY_UNOBSCURED) static_cast<Listener*>(data)->OnCovered();
  return FALSE;
}

gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
  if (event->keyval == GDK_KEY_F4 && (event->state & GDK_MOD1_MASK)) {
    static_cast<Listener*>(data)->OnCloseKey();
    return TRUE;
  }
  return FALSE;
}

}  // namespace

void FloatingWindow::Attach(GtkWidget* window, Listener* listener) {
  // Detaching first drops the handlers and pending timer of any earlier window.
  Detach();
  window_ = window;
  listener_ = listener;
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
  gtk_window_set_skip_pager_hint(GTK_WINDOW(window), TRUE);
  // The structure mask brings configure and window-state events; button 1 motion feeds OnMotion.
  gtk_widget_add_events(window, GDK_BUTTON1_MOTION_MASK | GDK_STRUCTURE_MASK |
                                    GDK_VISIBILITY_NOTIFY_MASK | GDK_KEY_PRESS_MASK);
  g_signal_connect(window, "button-press-event", G_CALLBACK(OnButtonPress), listener);
  g_signal_connect(window, "button-release-event", G_CALLBACK(OnButtonRelease), listener);
  g_signal_connect(window, "motion-notify-event", G_CALLBACK(OnMotion), listener);
  g_signal_connect(window, "configure-event", G_CALLBACK(OnConfigure), listener);
  g_signal_connect(window, "window-state-event", G_CALLBACK(OnWindowState), listener);
  g_signal_connect(window, "visibility-notify-event", G_CALLBACK(OnVisibility), listener);
  g_signal_connect(window, "key-press-event", G_CALLBACK(OnKeyPress), listener);
}

void FloatingWindow::Detach() {
  // Removing the pending timer keeps OnLater from reaching a listener that has been detached.
  if (later_source_ != 0) g_source_remove(later_source_);
  later_source_ = 0;
  // Every handler is connected with the listener as data, so this one call removes them all.
  if (window_ != nullptr) g_signal_handlers_disconnect_by_data(window_, listener_);
  window_ = nullptr;
  listener_ = nullptr;
}

// These calls need an attached window; none checks window_. Position is in the terms
// gtk_window_move takes, while Origin is the drawing area's top-left on the screen, and the two
// can differ by the decoration.
void FloatingWindow::Position(int* x, int* y) const {
  gtk_window_get_position(GTK_WINDOW(window_), x, y);
}

void FloatingWindow::Origin(int* x, int* y) const {
  gdk_window_get_origin(gtk_widget_get_window(window_), x, y);
}

bool FloatingWindow::Visible() const { return gtk_widget_get_visible(window_); }

int FloatingWindow::DragThreshold() const {
  // 8 stays when the setting cannot be read.
  int threshold = 8;
  g_object_get(gtk_widget_get_settings(window_), "gtk-dnd-drag-threshold", &threshold, nullptr);
  return threshold;
}

void FloatingWindow::Move(int x, int y) { gtk_window_move(GTK_WINDOW(window_), x, y); }

void FloatingWindow::Deiconify() { gtk_window_deiconify(GTK_WINDOW(window_)); }

void FloatingWindow::AskKeepAbove() { gtk_window_set_keep_above(GTK_WINDOW(window_), TRUE); }

// On X11 this asks whether the window manager advertises the keep-above state; on other backends
// it assumes it does.
bool FloatingWindow::ManagerKeepsAbove() const {
#ifdef GDK_WINDOWING_X11
  GdkScreen* screen = gtk_widget_get_screen(window_);
  if (GDK_IS_X11_SCREEN(screen)) {
    return gdk_x11_screen_supports_net_wm_hint(
               screen, gdk_atom_intern_static_string("_NET_WM_STATE_ABOVE")) == TRUE;
  }
#endif
  return true;
}

void FloatingWindow::Raise() { gdk_window_raise(gtk_widget_get_window(window_)); }

void FloatingWindow::CallLater(unsigned ms) {
  // Only one call is pending at a time; a second request, even with another delay, is dropped.
  if (later_source_ != 0) return;
  later_source_ = g_timeout_add(
      ms,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<FloatingWindow*>(data);
        // Cleared before OnLater so the listener can schedule the next call from inside it.
        self->later_source_ = 0;
        self->listener_->OnLater();
        return G_SOURCE_REMOVE;
      },
      this);
}

}  // namespace ui
