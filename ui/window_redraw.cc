// Redrawing a dialog's whole window through the toolkit; see window_redraw.h.
#include "ui/window_redraw.h"

#include <gtk/gtk.h>

#include "ui/obj_dialog.h"

namespace ui {

void RedrawWindow(const ObjDialog& dialog) {
  if (dialog.GetGtkWindow() != nullptr) gtk_widget_queue_draw(dialog.GetGtkWindow());
}

}  // namespace ui
