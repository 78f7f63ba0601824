// The shared part of the skinned controls; see skin_control.h.
#include "ui/skin_control.h"

#include <gtk/gtk.h>

// Detach comes first; the dialog's list is touched only while its token still locks.
SkinControl::~SkinControl() {
  Detach();
  if (auto alive = dialog_alive_.lock()) skin_host::RemoveControl(*alive, this);
}

void SkinControl::Attach(ObjDialog* dialog, int id, int x, int y, int width, int height) {
  id_ = id;
  x_ = x;
  y_ = y;
  w_ = width;
  h_ = height;
  dialog_ = dialog;
  // The token is taken whenever a dialog is given, even before its window opens.
  if (dialog) dialog_alive_ = skin_host::AliveToken(dialog);
  GtkWidget* container = dialog ? skin_host::Container(dialog) : nullptr;
  // Without an open window only the place and id are kept; a later Attach creates the widget.
  if (!container) return;
  if (!widget_) {
    widget_ = CreateWidget();
    // The sunk reference keeps the widget alive through gtk_container_remove in Detach until
    // g_object_unref.
    g_object_ref_sink(widget_);
    int px, py, pw, ph;
    PlacedRect(&px, &py, &pw, &ph);
    gtk_fixed_put(GTK_FIXED(container), PlacedWidget(), px, py);
    gtk_widget_set_size_request(PlacedWidget(), pw, ph);
    OnPlaced(width, height);
    // Enabled and visible settings made before attaching are applied here, before the widget is
    // shown.
    gtk_widget_set_sensitive(widget_, enabled_);
    OnEnableChanged();
    if (visible_) gtk_widget_show_all(PlacedWidget());
  } else {
    MoveWindow(x, y, width, height);
  }
}

void SkinControl::Detach() {
  if (!widget_) return;
  GtkWidget* placed = PlacedWidget();
  // Removal only when the widget still has a parent.
  if (GtkWidget* parent = gtk_widget_get_parent(placed)) {
    gtk_container_remove(GTK_CONTAINER(parent), placed);
  }
  OnDetach();
  // Clearing widget_ turns later Invalidate, SetFocus and ShowWindow calls into no-ops until the
  // next Attach.
  g_object_unref(widget_);
  widget_ = nullptr;
}

void SkinControl::PlacedRect(int* x, int* y, int* width, int* height) const {
  *x = x_;
  *y = y_;
  *width = w_;
  *height = h_;
}

void SkinControl::MoveWindow(int x, int y, int width, int height) {
  x_ = x;
  y_ = y;
  w_ = width;
  h_ = height;
  GtkWidget* container = dialog_ ? skin_host::Container(dialog_) : nullptr;
  // With no widget the new place is still stored and used by the next Attach.
  if (!widget_ || !container) return;
  int px, py, pw, ph;
  PlacedRect(&px, &py, &pw, &ph);
  gtk_fixed_move(GTK_FIXED(container), PlacedWidget(), px, py);
  gtk_widget_set_size_request(PlacedWidget(), pw, ph);
  OnPlaced(width, height);
}

void SkinControl::GetRect(int* x, int* y, int* width, int* height) const {
  *x = x_;
  *y = y_;
  *width = w_;
  *height = h_;
}

void SkinControl::ShowWindow(bool show) {
  // The flag is kept without a widget and applied when Attach creates one.
  visible_ = show;
  if (!widget_) return;
  if (show) {
    gtk_widget_show_all(PlacedWidget());
  } else {
    gtk_widget_hide(PlacedWidget());
  }
}

void SkinControl::EnableWindow(bool enable) {
  enabled_ = enable;
  if (widget_) gtk_widget_set_sensitive(widget_, enable);
  // OnEnableChanged runs even without a widget, so subclasses can keep their own state in step.
  OnEnableChanged();
  Invalidate();
}

void SkinControl::SetWindowText(const std::string& cp949) {
  text_ = cp949;
  // The text is stored first; OnTextChanged lets the subclass carry it to its widget.
  OnTextChanged();
  Invalidate();
}

void SkinControl::Invalidate() {
  if (widget_) gtk_widget_queue_draw(PlacedWidget());
}

void SkinControl::SetFocus() {
  if (widget_) gtk_widget_grab_focus(widget_);
}

bool SkinControl::HasFocus() const { return widget_ && gtk_widget_has_focus(widget_); }
