// The toolkit push button with a text label; see plain_button.h.
#include "ui/plain_button.h"

#include <gtk/gtk.h>

#include <utility>

#include "ui/gtk_env.h"
#include "ui/obj_dialog.h"

bool PlainButton::Place(ObjDialog* dialog, const std::string& label, int x, int y, int width,
                        int height, std::function<void()> on_click) {
  if (dialog == nullptr || dialog->container() == nullptr) return false;
  on_click_ = std::move(on_click);
  button_ = gtk_button_new_with_label(ui::ToGtk(label).c_str());
  gtk_widget_set_size_request(button_, width, height);
  // The GtkFixed takes the button as its child, so the button goes away with the dialog's window.
  gtk_fixed_put(GTK_FIXED(dialog->container()), button_, x, y);
  // The handler receives `this`, so the object must stay at this address while the button exists.
  g_signal_connect(button_, "clicked", G_CALLBACK(&PlainButton::OnClicked), this);
  gtk_widget_show(button_);
  return true;
}

void PlainButton::SetEnabled(bool enabled) {
  if (button_ != nullptr) gtk_widget_set_sensitive(button_, enabled ? TRUE : FALSE);
}

void PlainButton::OnClicked(GtkWidget*, void* self) {
  auto* button = static_cast<PlainButton*>(self);
  // An empty callback makes a click do nothing.
  if (button->on_click_) button->on_click_();
}
