// ObjDialog: window making, modal run, background, drag and z-order; see obj_dialog.h.
#include "ui/obj_dialog.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "common/log/simple_log.h"
#include "ui/gtk_env.h"
#include "ui/skin_control.h"

// The GTK signal handlers of the dialog's window; a friend, so they reach the private state.
class ObjDialogView {
 public:
  static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer self) {
    auto* d = static_cast<ObjDialog*>(self);
    // The window's own background is erased by GTK first; the picture goes on top, unscaled.
    d->background_.Draw(cr, 0, 0);
    return FALSE;
  }

  // A window manager's close request (Alt+F4, the close button) is the window's WM_CLOSE: the
  // window's own rule decides, as for a WM_CLOSE posted by another program.
  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<ObjDialog*>(self)->handle_.Send(WM_CLOSE, 0, 0);
    return TRUE;  // the dialog decides when its window goes
  }

  // A window manager may place a new window by a rule of its own (openbox, busy with its own
  // start, put a popup in the screen's corner instead of over its owner): once the window stands on
  // the screen, the place the dialog chose is asked for once more. Only at the first showing, so a
  // window the clerk dragged elsewhere and shows again stays where it was put.
  static gboolean OnMap(GtkWidget* window, GdkEvent*, gpointer self) {
    auto* d = static_cast<ObjDialog*>(self);
    if (d->place_checked_) return FALSE;
    d->place_checked_ = true;
    if (d->pos_x_ < 0) return FALSE;  // no place of its own: where the window manager puts it
    GdkRectangle frame;
    gdk_window_get_frame_extents(gtk_widget_get_window(window), &frame);
    if (frame.x != d->pos_x_ || frame.y != d->pos_y_) {
      gtk_window_move(GTK_WINDOW(window), d->pos_x_, d->pos_y_);
    }
    return FALSE;
  }

  static gboolean OnButtonPress(GtkWidget* window, GdkEventButton* event, gpointer self) {
    auto* d = static_cast<ObjDialog*>(self);
    if (event->type != GDK_BUTTON_PRESS || event->button != 1) return FALSE;
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(window), &ox, &oy);
    d->press_root_x_ = static_cast<int>(event->x_root);
    d->press_root_y_ = static_cast<int>(event->y_root);
    d->press_time_ = event->time;
    d->OnLButtonDown(static_cast<int>(event->x_root) - ox, static_cast<int>(event->y_root) - oy);
    return TRUE;
  }

  static gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self) {
    auto* d = static_cast<ObjDialog*>(self);
    DialogKey key;
    key.keyval = event->keyval;
    key.unicode = gdk_keyval_to_unicode(event->keyval);
    key.vk = VirtualKey(event->keyval);
    if (d->PreTranslateKey(key)) return TRUE;
    if (key.unicode >= 0x20 && key.unicode != 0x7F && d->OnChar(key.unicode)) return TRUE;
    if (key.vk == 13) {
      d->OnOK();
      return TRUE;
    }
    if (key.vk == 27) {
      d->OnCancel();
      return TRUE;
    }
    return FALSE;  // on to the focused control
  }

  static int VirtualKey(unsigned kv) {
    switch (kv) {
      case GDK_KEY_Tab:
      case GDK_KEY_ISO_Left_Tab:
        return 9;
      case GDK_KEY_Return:
      case GDK_KEY_KP_Enter:
        return 13;
      case GDK_KEY_Escape:
        return 27;
      case GDK_KEY_space:
        return 32;
      default:
        break;
    }
    if (kv >= GDK_KEY_0 && kv <= GDK_KEY_9) return '0' + static_cast<int>(kv - GDK_KEY_0);
    if (kv >= GDK_KEY_KP_0 && kv <= GDK_KEY_KP_9) return 96 + static_cast<int>(kv - GDK_KEY_KP_0);
    if (kv >= GDK_KEY_a && kv <= GDK_KEY_z) return 'A' + static_cast<int>(kv - GDK_KEY_a);
    if (kv >= GDK_KEY_A && kv <= GDK_KEY_Z) return 'A' + static_cast<int>(kv - GDK_KEY_A);
    return 0;
  }
};

ObjDialog::ObjDialog(std::string class_name)
    : class_name_(std::move(class_name)), alive_(std::make_shared<ObjDialog*>(this)) {}

ObjDialog::~ObjDialog() {
  alive_.reset();
  // The derived part is gone: a virtual call here would reach only the base, so none is made.
  if (open_) ReleaseWindow(false);
}

LRESULT ObjDialog::HandleProc(void* self, UINT msg, WPARAM wparam, LPARAM lparam) {
  return static_cast<ObjDialog*>(self)->WindowProc(msg, wparam, lparam);
}

bool ObjDialog::MakeWindow(ObjDialog* owner) {
  if (!invisible_ && !ui::EnsureGtk()) return false;
  if (!handle_.Create(class_name_, this, &ObjDialog::HandleProc)) {
    g_Log.WriteLog(LOG_WARN, "[ObjDialog::MakeWindow] no window handle for class [%s]",
                   class_name_.c_str());
    return false;
  }
  open_ = true;
  ended_ = false;
  has_owner_ = owner != nullptr;
  if (!invisible_) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(window_);
    gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    gtk_window_set_title(GTK_WINDOW(window_), ui::ToGtk(title_).c_str());
    if (owner && owner->window_) {
      // The owner's popup: a window manager keeps it above its owner and never lets it slip
      // behind another window; without one, RaiseOwned keeps it there.
      gtk_window_set_transient_for(GTK_WINDOW(window_), GTK_WINDOW(owner->window_));
      gtk_window_set_keep_above(GTK_WINDOW(window_), TRUE);
      owner_ = owner;
      owner->owned_.push_back(this);
    }
    fixed_ = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(window_), fixed_);
    gtk_widget_add_events(window_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    g_signal_connect(fixed_, "draw", G_CALLBACK(ObjDialogView::OnDraw), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(ObjDialogView::OnDelete), this);
    g_signal_connect(window_, "button-press-event", G_CALLBACK(ObjDialogView::OnButtonPress), this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(ObjDialogView::OnKeyPress), this);
    place_checked_ = false;
    g_signal_connect(window_, "map-event", G_CALLBACK(ObjDialogView::OnMap), this);
    if (size_w_ > 0) SetWindowSize(size_w_, size_h_);
    if (pos_x_ >= 0) gtk_window_move(GTK_WINDOW(window_), pos_x_, pos_y_);
    if (topmost_) gtk_window_set_keep_above(GTK_WINDOW(window_), TRUE);
    if (modal_) gtk_window_set_modal(GTK_WINDOW(window_), TRUE);
  }
  OnInitDialog();
  if (window_ && open_ && !ended_) {
    PlaceBeforeShow();
    gtk_widget_show_all(window_);
    // Controls hidden before the window appeared stay hidden.
    for (SkinControl* c : controls_) c->ShowWindow(c->IsWindowVisible());
    // A size only known now (no SetWindowSize) centres once the window has it.
    if (center_ && size_w_ <= 0) CenterWindow();
    // Above the owner even when the owner was raised while this window was being made.
    if (owner_) gdk_window_raise(gtk_widget_get_window(window_));
  }
  return true;
}

void ObjDialog::PlaceBeforeShow() {
  // MoveWindow (not followed by CenterWindow) is a place of the dialog's own choosing.
  const bool placed = pos_x_ >= 0 && !center_;
  if (placed) {
    gtk_window_move(GTK_WINDOW(window_), pos_x_, pos_y_);
  } else if (has_owner_ || center_) {
    // An owner without a window of its own (a program's hidden main dialog) has the screen.
    CenterWindow();
  }
}

void ObjDialog::RaiseOwned() {
  for (ObjDialog* popup : owned_) {
    if (!popup->window_ || !gtk_widget_get_visible(popup->window_)) continue;
    gdk_window_raise(gtk_widget_get_window(popup->window_));
    popup->RaiseOwned();
  }
}

void ObjDialog::TearDown() {
  if (!open_) return;
  OnDestroy();
  ReleaseWindow(true);
}

void ObjDialog::ReleaseWindow(bool notify) {
  if (!open_) return;
  if (owner_) {
    auto& siblings = owner_->owned_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    owner_ = nullptr;
  }
  for (ObjDialog* popup : owned_) popup->owner_ = nullptr;
  owned_.clear();
  for (SkinControl* c : controls_) c->Detach();
  controls_.clear();
  if (window_) {
    gtk_widget_destroy(window_);
    g_object_unref(window_);
    window_ = nullptr;
    fixed_ = nullptr;
  }
  if (notify) {
    handle_.Destroy();
  } else {
    handle_.DestroyQuietly();
  }
  background_ = ui::Picture();
  open_ = false;
  modal_ = false;
}

int ObjDialog::DoModal(ObjDialog* owner) {
  if (open_) {
    g_Log.WriteLog(LOG_INFO, "Dialog Duplicate!! ignore");
    return -1;
  }
  modal_ = true;
  if (!MakeWindow(owner)) {
    modal_ = false;
    g_Log.WriteLog(LOG_WARN, "[ObjDialog::DoModal] the window could not be made; closed");
    return IDCANCEL;
  }
  const int code = ended_ ? end_code_ : handle_.RunModal();
  TearDown();
  return code;
}

bool ObjDialog::Create(ObjDialog* owner) {
  if (open_) {
    g_Log.WriteLog(LOG_INFO, "Dialog Duplicate!! ignore");
    return false;
  }
  if (!MakeWindow(owner)) {
    g_Log.WriteLog(LOG_WARN, "[ObjDialog::Create] the window could not be made");
    return false;
  }
  return true;
}

void ObjDialog::DestroyWindow() {
  if (!open_) return;
  if (modal_) {
    EndDialog(-1);  // DoModal takes the window down when its run returns
    return;
  }
  TearDown();
}

void ObjDialog::EndDialog(int code) {
  if (!open_) return;
  ended_ = true;
  end_code_ = code;
  if (modal_) {
    handle_.EndModal(code);
  } else if (window_) {
    gtk_widget_hide(window_);
  }
}

bool ObjDialog::OnInitDialog() {
  handle_.Post(WM_OBJDLG_TOP, 0, 0);
  return true;
}

void ObjDialog::OnCommand(int id) {
  if (id == IDOK) OnOK();
  if (id == IDCANCEL) OnCancel();
}

void ObjDialog::OnLButtonDown(int, int) {
  if (!m_bDragEnabled || !window_) return;
  gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, press_root_x_, press_root_y_, press_time_);
}

LRESULT ObjDialog::WindowProc(UINT msg, WPARAM, LPARAM) {
  switch (msg) {
    case WM_OBJDLG_TOP:
      BringToTop();
      return 0;
    case WM_OBJDLG_NOTOPMOST:
      SetTopMost(false);
      return 0;
    case WM_CLOSE:
      OnCancel();
      return 0;
    default:
      return 0;
  }
}

bool ObjDialog::SetBackground(int number) {
  ui::Picture picture = ui::Picture::Load(number);
  background_ = picture;
  if (fixed_) gtk_widget_queue_draw(window_);
  if (picture.empty()) {
    g_Log.WriteLog(LOG_WARN, "[ObjDialog::SetBackground] picture %d missing", number);
    return false;
  }
  return true;
}

void ObjDialog::RedrawChildArea(SkinControl* child) {
  if (!fixed_ || !child) return;
  int x, y, w, h;
  child->GetRect(&x, &y, &w, &h);
  // Two pixels more on every side cover a control's frame (the edit's border).
  gtk_widget_queue_draw_area(fixed_, x - 2, y - 2, w + 4, h + 4);
  child->Invalidate();
}

void ObjDialog::SetWindowSize(int width, int height) {
  size_w_ = width;
  size_h_ = height;
  if (!window_) return;
  gtk_widget_set_size_request(fixed_, width, height);
  gtk_window_resize(GTK_WINDOW(window_), width, height);
  gtk_widget_queue_draw(window_);
}

void ObjDialog::MoveWindow(int x, int y) {
  pos_x_ = x;
  pos_y_ = y;
  center_ = false;
  if (window_) gtk_window_move(GTK_WINDOW(window_), x, y);
}

void ObjDialog::CenterWindow() {
  center_ = true;
  if (!window_) return;
  if (owner_ && owner_->window_ && gtk_widget_get_realized(owner_->window_)) {
    // Where the owner stands on the screen as the X server has it (its frame, when a window
    // manager framed it), not where it last asked to be.
    GdkRectangle frame;
    gdk_window_get_frame_extents(gtk_widget_get_window(owner_->window_), &frame);
    CentreOn(frame.x, frame.y, frame.width, frame.height);
    return;
  }
  GdkDisplay* display = gtk_widget_get_display(window_);
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  CentreOn(area.x, area.y, area.width, area.height);
}

void ObjDialog::CentreOn(int x, int y, int width, int height) {
  int w = size_w_, h = size_h_;
  if (w <= 0) gtk_window_get_size(GTK_WINDOW(window_), &w, &h);
  pos_x_ = x + (width - w) / 2;
  pos_y_ = y + (height - h) / 2;
  // Never off the screen: an owner near an edge gets its popup as close to centred as fits.
  GdkDisplay* display = gtk_widget_get_display(window_);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x + width / 2, y + height / 2);
  if (monitor) {
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    pos_x_ = std::max(area.x, std::min(pos_x_, area.x + area.width - w));
    pos_y_ = std::max(area.y, std::min(pos_y_, area.y + area.height - h));
  }
  gtk_window_move(GTK_WINDOW(window_), pos_x_, pos_y_);
}

bool ObjDialog::GetWindowRect(int* x, int* y, int* width, int* height) const {
  if (!window_) return false;
  gtk_window_get_position(GTK_WINDOW(window_), x, y);
  gtk_window_get_size(GTK_WINDOW(window_), width, height);
  return true;
}

void ObjDialog::ShowWindow(bool show) {
  if (!window_) return;
  if (show) {
    gtk_widget_show(window_);
  } else {
    gtk_widget_hide(window_);
  }
}

void ObjDialog::SetTopMost(bool topmost) {
  topmost_ = topmost;
  if (window_) gtk_window_set_keep_above(GTK_WINDOW(window_), topmost);
}

void ObjDialog::BringToTop() {
  if (window_ && gtk_widget_get_visible(window_)) gtk_window_present(GTK_WINDOW(window_));
  RaiseOwned();
}

void ObjDialog::SetWindowText(const std::string& cp949_title) {
  title_ = cp949_title;
  if (window_) gtk_window_set_title(GTK_WINDOW(window_), ui::ToGtk(title_).c_str());
}

void ObjDialog::AddControl(SkinControl* control, int id, int x, int y, int width, int height) {
  if (std::find(controls_.begin(), controls_.end(), control) == controls_.end()) {
    controls_.push_back(control);
  }
  control->Attach(this, id, x, y, width, height);
}

void ObjDialog::RemoveControl(SkinControl* control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

SkinControl* ObjDialog::GetDlgItem(int id) const {
  for (SkinControl* c : controls_) {
    if (c->GetDlgCtrlID() == id) return c;
  }
  return nullptr;
}

namespace skin_host {

GtkWidget* Container(const ObjDialog* dialog) { return dialog->container(); }

std::weak_ptr<ObjDialog*> AliveToken(const ObjDialog* dialog) { return dialog->alive_token(); }

void RemoveControl(ObjDialog* dialog, SkinControl* control) { dialog->RemoveControl(control); }

}  // namespace skin_host
