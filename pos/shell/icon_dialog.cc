// IconDialog; see icon_dialog.h.
#include "pos/shell/icon_dialog.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <cstdlib>

#include "common/log/simple_log.h"
#include "common/settings/pos_config.h"
#include "platform/ini_file.h"
#include "platform/msg/message_layer.h"
#include "pos/shell/shell_messages.h"
#include "ui/picture.h"

namespace pos {

// The GTK signal handlers of the icon's window; a friend, so they reach the private state.
class IconDialogView {
 public:
  static gboolean OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer self) {
    // A single left press reaches OnLButtonDown through the dialog base.
    if (event->type == GDK_2BUTTON_PRESS && event->button == 1) {
      static_cast<IconDialog*>(self)->OpenConsole("[ 메인 아이콘 종료 [DB]");
      return TRUE;
    }
    return FALSE;
  }

  static gboolean OnButtonRelease(GtkWidget*, GdkEventButton* event, gpointer self) {
    auto* d = static_cast<IconDialog*>(self);
    if (event->button == 3) {
      d->RequestExit(false);
      return TRUE;
    }
    if (event->button != 1 || !d->m_bPressed) return FALSE;
    d->m_bPressed = false;
    const bool dragged = d->m_bDragging || d->m_bMoved;
    d->m_bDragging = false;
    if (!dragged) d->OpenConsole("[ 메인 아이콘 종료 ! ]");
    d->m_bMoved = false;
    return TRUE;
  }

  static gboolean OnMotion(GtkWidget* window, GdkEventMotion* event, gpointer self) {
    auto* d = static_cast<IconDialog*>(self);
    if (!d->m_bPressed || (event->state & GDK_BUTTON1_MASK) == 0) return FALSE;
    const int dx = static_cast<int>(event->x_root) - d->m_nPressRootX;
    const int dy = static_cast<int>(event->y_root) - d->m_nPressRootY;
    if (!d->m_bDragging) {
      int threshold = 8;
      g_object_get(gtk_widget_get_settings(window), "gtk-dnd-drag-threshold", &threshold, nullptr);
      if (std::abs(dx) < threshold && std::abs(dy) < threshold) return TRUE;
      d->m_bDragging = true;
    }
    gtk_window_move(GTK_WINDOW(window), d->m_nPressWinX + dx, d->m_nPressWinY + dy);
    return TRUE;
  }

  static gboolean OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
    static_cast<IconDialog*>(self)->OnMoved(event->x, event->y);
    return FALSE;
  }

  static gboolean OnWindowState(GtkWidget* window, GdkEventWindowState* event, gpointer self) {
    // What the icon was asked to be: never minimised, always above.
    if (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) {
      g_Log.WriteLog(LOG_DEBUG, "[IconDialog] minimised : restored");
      gtk_window_deiconify(GTK_WINDOW(window));
    }
    if ((event->changed_mask & GDK_WINDOW_STATE_ABOVE) &&
        !(event->new_window_state & GDK_WINDOW_STATE_ABOVE)) {
      g_Log.WriteLog(LOG_DEBUG, "[IconDialog] keep-above taken away : asked again");
      gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
    }
    return FALSE;
  }

  static gboolean OnVisibility(GtkWidget*, GdkEventVisibility* event, gpointer self) {
    if (event->state != GDK_VISIBILITY_UNOBSCURED) static_cast<IconDialog*>(self)->KeepAbove();
    return FALSE;
  }

  static gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self) {
    // Alt+F4 reaches the window itself when no window manager turns it into a close request.
    if (event->keyval == GDK_KEY_F4 && (event->state & GDK_MOD1_MASK)) {
      static_cast<IconDialog*>(self)->OnCancel();
      return TRUE;
    }
    return FALSE;
  }

  static gboolean RaiseLater(gpointer self) {
    auto* d = static_cast<IconDialog*>(self);
    d->m_nRaiseSource = 0;
    d->KeepAbove();
    return G_SOURCE_REMOVE;
  }

  // Whether a window manager keeps the stacking order (and so the keep-above state).
  static bool ManagerKeepsAbove(GtkWidget* window) {
#ifdef GDK_WINDOWING_X11
    GdkScreen* screen = gtk_widget_get_screen(window);
    if (GDK_IS_X11_SCREEN(screen)) {
      return gdk_x11_screen_supports_net_wm_hint(
                 screen, gdk_atom_intern_static_string("_NET_WM_STATE_ABOVE")) == TRUE;
    }
#endif
    return true;
  }
};

IconDialog::IconDialog(HWND main_window) : m_hMain(main_window) { SetWindowText("IconDialog"); }

IconDialog::~IconDialog() {
  // While this object is whole, so the end of the window runs its own OnDestroy.
  DestroyWindow();
}

int IconDialog::PictureFor(const std::string& icon_size) {
  return icon_size == "SMALL" ? kSmallPicture : kLargePicture;
}

bool IconDialog::OnInitDialog() {
  ObjDialog::OnInitDialog();
  g_Log.WriteLog(LOG_DEBUG, "[ 메인 아이콘 시작 !! ]");
  const std::string env = TheConfig().program_folder() + "/VELKA_ENV.ini";
  m_nPicture = PictureFor(platform::IniRead(env, "VELKA_POS", "ICON_SIZE", "LARGE", 200));
  const ui::Picture picture = ui::Picture::Load(m_nPicture);
  m_nWidth = picture.width();
  m_nHeight = picture.height();
  SetBackground(m_nPicture);
  if (m_nWidth > 0) SetWindowSize(m_nWidth, m_nHeight);
  m_bMoved = false;
  m_nMoveCount = 0;

  GtkWidget* window = GetGtkWindow();
  if (window == nullptr) return true;
  int x = 0, y = 0;
  gtk_window_get_position(GTK_WINDOW(window), &x, &y);
  m_nX = x;
  m_nY = y;
  // An owned tool window of the program: not a task of its own.
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
  gtk_window_set_skip_pager_hint(GTK_WINDOW(window), TRUE);
  SetTopMost(true);
  gtk_widget_add_events(window, GDK_BUTTON1_MOTION_MASK | GDK_STRUCTURE_MASK |
                                    GDK_VISIBILITY_NOTIFY_MASK | GDK_KEY_PRESS_MASK);
  g_signal_connect(window, "button-press-event", G_CALLBACK(IconDialogView::OnButtonPress), this);
  g_signal_connect(window, "button-release-event", G_CALLBACK(IconDialogView::OnButtonRelease),
                   this);
  g_signal_connect(window, "motion-notify-event", G_CALLBACK(IconDialogView::OnMotion), this);
  g_signal_connect(window, "configure-event", G_CALLBACK(IconDialogView::OnConfigure), this);
  g_signal_connect(window, "window-state-event", G_CALLBACK(IconDialogView::OnWindowState), this);
  g_signal_connect(window, "visibility-notify-event", G_CALLBACK(IconDialogView::OnVisibility),
                   this);
  g_signal_connect(window, "key-press-event", G_CALLBACK(IconDialogView::OnKeyPress), this);
  return true;
}

void IconDialog::OnLButtonDown(int x, int y) {
  GtkWidget* window = GetGtkWindow();
  if (window == nullptr || m_bDone) return;
  int ox = 0, oy = 0;
  gdk_window_get_origin(gtk_widget_get_window(window), &ox, &oy);
  m_nPressRootX = ox + x;
  m_nPressRootY = oy + y;
  gtk_window_get_position(GTK_WINDOW(window), &m_nPressWinX, &m_nPressWinY);
  m_bPressed = true;
  m_bDragging = false;
  // Only a move during this press makes it a drag.
  m_bMoved = false;
}

void IconDialog::OnMoved(int x, int y) {
  ++m_nMoveCount;
  if (m_nMoveCount > 2) m_bMoved = x != m_nX || y != m_nY;
  m_nX = x;
  m_nY = y;
}

void IconDialog::OpenConsole(const char* log_line) {
  if (m_bDone) return;
  m_bDone = true;
  m_bPressed = false;
  ShowWindow(false);
  g_Log.WriteLog(LOG_DEBUG, "%s", log_line);
  // The main window keeps the position: the icon comes back where it was clicked.
  platform::PostMessage(m_hMain, WM_SHOW_CONSOLE, static_cast<WPARAM>(m_nX),
                        static_cast<LPARAM>(m_nY));
}

void IconDialog::RequestExit(bool close_window) {
  if (m_bDone) return;
  m_bDone = true;
  // Posted, not sent: the main window destroys this dialog, which must not happen under one of
  // its own handlers.
  platform::PostMessage(m_hMain, WM_EXIT_PROGRAM, 0, 0);
  if (close_window) ShowWindow(false);
}

void IconDialog::OnCancel() {
  g_Log.WriteLog(LOG_DEBUG, "[IconDialog] close request");
  RequestExit(true);
}

bool IconDialog::PreTranslateKey(const DialogKey& key) { return key.vk == 13 || key.vk == 27; }

void IconDialog::KeepAbove() {
  GtkWidget* window = GetGtkWindow();
  if (window == nullptr || m_bDone || !gtk_widget_get_visible(window)) return;
  if (IconDialogView::ManagerKeepsAbove(window)) return;
  // Nobody keeps a stacking order: the icon raises itself when covered, at most once a second so
  // that two windows that both want to be on top do not keep each other busy.
  const long long now = g_get_monotonic_time();
  const long long due = m_nLastRaiseUs + 1000000;
  if (now < due) {
    if (m_nRaiseSource == 0) {
      m_nRaiseSource = g_timeout_add(static_cast<guint>((due - now) / 1000 + 1),
                                     &IconDialogView::RaiseLater, this);
    }
    return;
  }
  m_nLastRaiseUs = now;
  gdk_window_raise(gtk_widget_get_window(window));
}

void IconDialog::OnDestroy() {
  if (m_nRaiseSource != 0) g_source_remove(m_nRaiseSource);
  m_nRaiseSource = 0;
  if (GtkWidget* window = GetGtkWindow()) g_signal_handlers_disconnect_by_data(window, this);
  g_Log.WriteLog(LOG_DEBUG, "[ 메인 아이콘 종료 ## ]");
}

}  // namespace pos
