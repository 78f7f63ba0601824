// CExEdit: a GtkEntry inside a frame that draws the state border; see ex_edit.h.
#include "ui/ex_edit.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "ui/gtk_env.h"
#include "ui/obj_dialog.h"

// The border lies two pixels around the field, so the frame is the field plus two on every side.
constexpr int kFrame = 2;

// The static GTK handlers of the field, a friend of CExEdit so they can reach its private state;
// each one gets the CExEdit as the data pointer that CreateWidget registered.
class ExEditView {
 public:
  // The frame's allocation is the entry plus the kFrame margin, so the border goes into that
  // margin around the entry.
  static gboolean OnFrameDraw(GtkWidget* w, cairo_t* cr, gpointer self) {
    static_cast<CExEdit*>(self)->PaintBorder(cr, gtk_widget_get_allocated_width(w),
                                             gtk_widget_get_allocated_height(w));
    return FALSE;  // then the field itself
  }
  static gboolean OnEnter(GtkWidget*, GdkEventCrossing* e, gpointer self) {
    auto* edit = static_cast<CExEdit*>(self);
    // An inferior crossing is the pointer moving between the entry and one of its own child
    // windows; ignoring it keeps hovered_ from flickering while the pointer stays over the field.
    if (e->detail == GDK_NOTIFY_INFERIOR) return FALSE;
    edit->hovered_ = true;
    edit->RedrawBorder();
    return FALSE;
  }
  static gboolean OnLeave(GtkWidget*, GdkEventCrossing* e, gpointer self) {
    auto* edit = static_cast<CExEdit*>(self);
    if (e->detail == GDK_NOTIFY_INFERIOR) return FALSE;
    edit->hovered_ = false;
    edit->RedrawBorder();
    return FALSE;
  }
  static gboolean OnFocusIn(GtkWidget*, GdkEvent*, gpointer self) {
    auto* edit = static_cast<CExEdit*>(self);
    edit->focused_ = true;
    edit->RedrawBorder();
    // The border state is updated before the owner hears of the focus; losing the focus only
    // redraws and does not notify.
    if (edit->on_focus_) edit->on_focus_();
    return FALSE;
  }
  static gboolean OnFocusOut(GtkWidget*, GdkEvent*, gpointer self) {
    auto* edit = static_cast<CExEdit*>(self);
    edit->focused_ = false;
    edit->RedrawBorder();
    return FALSE;
  }
  static gboolean OnPress(GtkWidget*, GdkEventButton* e, gpointer self) {
    auto* edit = static_cast<CExEdit*>(self);
    // Only a single left press is passed on, not the extra press of a double click; FALSE lets the
    // entry still place the caret.
    if (e->type == GDK_BUTTON_PRESS && e->button == 1 && edit->on_press_) edit->on_press_();
    return FALSE;
  }
  static void OnChanged(GtkEditable*, gpointer self) {
    auto* edit = static_cast<CExEdit*>(self);
    // text_ follows every change, so a later CreateWidget rebuilds the entry with the current
    // text.
    edit->text_ = ui::FromGtk(gtk_entry_get_text(GTK_ENTRY(edit->widget())));
    // A transparent field has the window's picture behind it.
    if (edit->transparent_ && edit->GetParent()) edit->GetParent()->RedrawChildArea(edit);
    // Text set by the code itself is flagged by setting_text_ and not reported here: SetWindowText
    // reports it once itself, and CreateWidget not at all.
    if (!edit->setting_text_ && edit->on_change_) edit->on_change_();
  }
};

// Detach runs here, while the object is still a CExEdit, so any virtual call it makes reaches
// CExEdit's overrides rather than the base class's.
CExEdit::~CExEdit() { Detach(); }

GtkWidget* CExEdit::CreateWidget() {
  GtkWidget* entry = gtk_entry_new();
  // GTK's own frame is turned off because the border is drawn by frame_ instead.
  gtk_entry_set_has_frame(GTK_ENTRY(entry), FALSE);
  gtk_widget_add_events(entry, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK |
                                   GDK_BUTTON_PRESS_MASK | GDK_POINTER_MOTION_MASK);
  frame_ = gtk_fixed_new();
  // Taking a reference on the frame keeps it alive independently of its parent; OnDetach drops it.
  g_object_ref_sink(frame_);
  gtk_fixed_put(GTK_FIXED(frame_), entry, kFrame, kFrame);
  g_signal_connect(frame_, "draw", G_CALLBACK(ExEditView::OnFrameDraw), this);
  g_signal_connect(entry, "enter-notify-event", G_CALLBACK(ExEditView::OnEnter), this);
  g_signal_connect(entry, "leave-notify-event", G_CALLBACK(ExEditView::OnLeave), this);
  g_signal_connect(entry, "focus-in-event", G_CALLBACK(ExEditView::OnFocusIn), this);
  g_signal_connect(entry, "focus-out-event", G_CALLBACK(ExEditView::OnFocusOut), this);
  g_signal_connect(entry, "button-press-event", G_CALLBACK(ExEditView::OnPress), this);
  g_signal_connect(entry, "changed", G_CALLBACK(ExEditView::OnChanged), this);
  // The provider is kept in css_ so ApplyStyle can reload it; its priority is above application
  // level so these rules win over application-wide CSS.
  GtkCssProvider* css = gtk_css_provider_new();
  css_ = css;
  gtk_style_context_add_provider(gtk_widget_get_style_context(entry), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  setting_text_ = true;
  gtk_entry_set_text(GTK_ENTRY(entry), ui::ToGtk(text_).c_str());
  setting_text_ = false;
  // A limit of 0 gives GTK no maximum length.
  gtk_entry_set_max_length(GTK_ENTRY(entry), limit_);
  return entry;
}

void CExEdit::OnPlaced(int width, int height) {
  if (widget()) gtk_widget_set_size_request(widget(), width, height);
  // Style can only apply once the provider exists, so it is applied again on every placement.
  ApplyStyle();
}

void CExEdit::OnDetach() {
  if (css_) g_object_unref(css_);
  css_ = nullptr;
  if (frame_) g_object_unref(frame_);
  frame_ = nullptr;
  focused_ = hovered_ = false;
}

// The placed rectangle is the field grown by kFrame on each side: a field at (10, 20) of 100x24
// puts the frame at (8, 18), 104x28.
void CExEdit::PlacedRect(int* x, int* y, int* width, int* height) const {
  GetRect(x, y, width, height);
  *x -= kFrame;
  *y -= kFrame;
  *width += 2 * kFrame;
  *height += 2 * kFrame;
}

// A disabled field takes the grey pair of EditBorderFor, so the border must be redrawn.
void CExEdit::OnEnableChanged() { RedrawBorder(); }

void CExEdit::SetTextColour(COLORREF colour) {
  text_colour_ = colour;
  ApplyStyle();
}

void CExEdit::SetBackColour(COLORREF colour) {
  back_colour_ = colour;
  ApplyStyle();
}

void CExEdit::SetTransparent(bool transparent) {
  transparent_ = transparent;
  ApplyStyle();
}

// The font setters in the header only store values; this reapplies the whole style with them.
void CExEdit::BuildEditFont() { ApplyStyle(); }

// Font and colours go to the field as CSS: the point size in tenths, weight 700 or 400.
void CExEdit::ApplyStyle() {
  // Without a widget there is no provider; the settings stay stored and are applied by OnPlaced.
  if (!css_) return;
  char css[512];
  // For example point_tenths_ 200 gives "20.0pt"; the caret takes the text colour.
  std::snprintf(css, sizeof css,
                "entry { font-family: \"%s\"; font-size: %.1fpt; font-weight: %d;"
                " font-style: %s; text-decoration-line: %s; color: %s; caret-color: %s;"
                " background: %s; border: none; box-shadow: none; border-radius: 0;"
                " padding: 0 4px; min-height: 0; }",
                ui::FontFamilyFor(face_).c_str(), point_tenths_ / 10.0, bold_ ? 700 : 400,
                italic_ ? "italic" : "normal", underline_ ? "underline" : "none",
                ui::CssColour(text_colour_).c_str(), ui::CssColour(text_colour_).c_str(),
                transparent_ ? "transparent" : ui::CssColour(back_colour_).c_str());
  // Loading replaces the provider's previous rules; a length of -1 reads up to the NUL, and parse
  // errors are not reported.
  gtk_css_provider_load_from_data(GTK_CSS_PROVIDER(css_), css, -1, nullptr);
  // Turning transparency on or off shows or hides the border, so it is redrawn.
  RedrawBorder();
}

void CExEdit::SetLimitText(int limit) {
  limit_ = limit;
  if (widget()) gtk_entry_set_max_length(GTK_ENTRY(widget()), limit);
}

void CExEdit::SetWindowText(const std::string& cp949) {
  text_ = cp949;
  if (!widget()) return;
  // Replacing the whole text is one change for the owner.
  setting_text_ = true;
  gtk_entry_set_text(GTK_ENTRY(widget()), ui::ToGtk(cp949).c_str());
  setting_text_ = false;
  // Position -1 puts the caret after the last character.
  gtk_editable_set_position(GTK_EDITABLE(widget()), -1);
  // The owner is told even when the new text equals the old; with no widget the early return means
  // no notification.
  if (on_change_) on_change_();
}

std::string CExEdit::GetWindowText() const {
  // Before CreateWidget the stored copy is the text.
  if (!widget()) return text_;
  return ui::FromGtk(gtk_entry_get_text(GTK_ENTRY(widget())));
}

ui::EditBorder CExEdit::CurrentBorder() const {
  return ui::EditBorderFor(IsWindowEnabled(), hovered_, focused_);
}

void CExEdit::RedrawBorder() {
  if (frame_) gtk_widget_queue_draw(frame_);
}

// Coordinates at .5 put each one-pixel line on a pixel row: with w = 104 the outer line takes
// columns 0 and 103, the inner one columns 1 and 102.
void CExEdit::PaintBorder(cairo_t* cr, int w, int h) const {
  if (transparent_) return;
  const ui::EditBorder b = CurrentBorder();
  cairo_set_line_width(cr, 1);
  ui::SetSourceColour(cr, b.outer);
  cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
  cairo_stroke(cr);
  ui::SetSourceColour(cr, b.inner);
  cairo_rectangle(cr, 1.5, 1.5, w - 3, h - 3);
  cairo_stroke(cr);
}
