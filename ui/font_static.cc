// CFontStatic painting; see font_static.h.
#include "ui/font_static.h"

#include <gtk/gtk.h>

#include <cmath>

#include "ui/gtk_env.h"

namespace {

gboolean OnDraw(GtkWidget* w, cairo_t* cr, gpointer self) {
  static_cast<CFontStatic*>(self)->Paint(cr, gtk_widget_get_allocated_width(w),
                                         gtk_widget_get_allocated_height(w));
  return TRUE;
}

}  // namespace

CFontStatic::~CFontStatic() { Detach(); }

GtkWidget* CFontStatic::CreateWidget() {
  // No mouse events of its own: a press on the text reaches the dialog's body.
  GtkWidget* w = gtk_drawing_area_new();
  g_signal_connect(w, "draw", G_CALLBACK(OnDraw), this);
  return w;
}

void CFontStatic::ConfigureTextFont(const std::string& face, int height, COLORREF colour,
                                    unsigned flags) {
  face_ = face;
  height_ = height;
  colour_ = colour;
  if (flags & kBold) bold_ = true;
  if (flags & kItalic) italic_ = true;
  if (flags & kUnderline) underline_ = true;
  if (flags & kStrikeOut) strike_out_ = true;
  if (flags & kAntialias) antialias_ = true;
  align_ = (flags & kCenter) ? Align::kCenter : (flags & kRight) ? Align::kRight : Align::kLeft;
  Invalidate();
}

void CFontStatic::SetBaseline(int offset) {
  baseline_ = offset;
  Invalidate();
}

void CFontStatic::Paint(cairo_t* cr, int w, int h) const {
  if (!m_bTransparent) {
    ui::SetSourceColour(cr, m_bBackColour ? m_crBack : ui::syscolour::kButtonFace);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
  }
  if (text_.empty()) return;
  const int weight = weight_ ? weight_ : bold_ ? PANGO_WEIGHT_HEAVY : PANGO_WEIGHT_NORMAL;
  PangoLayout* layout = pango_cairo_create_layout(cr);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options,
                                   antialias_ ? CAIRO_ANTIALIAS_SUBPIXEL : CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
  cairo_font_options_destroy(options);
  pango_layout_context_changed(layout);
  PangoFontDescription* font = ui::MakeFont(face_, height_, weight, italic_);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  PangoAttrList* attrs = pango_attr_list_new();
  if (underline_) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (strike_out_) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);
  pango_layout_set_width(layout, w * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_alignment(layout, align_ == Align::kCenter  ? PANGO_ALIGN_CENTER
                                     : align_ == Align::kRight ? PANGO_ALIGN_RIGHT
                                                               : PANGO_ALIGN_LEFT);
  const std::string utf8 = ui::ToGtk(text_);
  pango_layout_set_text(layout, utf8.c_str(), -1);
  ui::SetSourceColour(cr, colour_);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_clip(cr);
  const double top =
      baseline_ > 0 ? baseline_ - pango_layout_get_baseline(layout) / double(PANGO_SCALE) : 0;
  cairo_move_to(cr, 0, std::round(top));
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}
