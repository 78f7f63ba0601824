// CBitmapEx: the picture with its transparent colour cut out; see bitmap_ex.h.
#include "ui/bitmap_ex.h"

#include <gtk/gtk.h>

#include <cstdlib>

namespace {

constexpr int kKeyTolerance = 6;

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer self) {
  static_cast<CBitmapEx*>(self)->Paint(cr);
  return TRUE;  // with no picture nothing is erased
}

}  // namespace

CBitmapEx::~CBitmapEx() { Detach(); }

GtkWidget* CBitmapEx::CreateWidget() {
  GtkWidget* w = gtk_drawing_area_new();
  g_signal_connect(w, "draw", G_CALLBACK(OnDraw), this);
  return w;
}

bool CBitmapEx::LoadPicture(int number) {
  picture_ = ui::Picture::Load(number);
  Key();
  return !picture_.empty();
}

void CBitmapEx::SetTransparentColour(COLORREF colour) {
  transparent_ = colour;
  Key();
}

void CBitmapEx::Key() {
  if (picture_.empty()) {
    keyed_ = ui::Picture();
    Invalidate();
    return;
  }
  // JPG pictures carry small errors around edges, so a pixel within a few steps of the colour
  // counts as that colour.
  GdkPixbuf* out = gdk_pixbuf_add_alpha(picture_.pixbuf(), FALSE, 0, 0, 0);
  const int w = gdk_pixbuf_get_width(out), h = gdk_pixbuf_get_height(out);
  const int stride = gdk_pixbuf_get_rowstride(out);
  guchar* pixels = gdk_pixbuf_get_pixels(out);
  const int key[3] = {GetRValue(transparent_), GetGValue(transparent_), GetBValue(transparent_)};
  for (int y = 0; y < h; ++y) {
    guchar* p = pixels + y * stride;
    for (int x = 0; x < w; ++x, p += 4) {
      if (std::abs(p[0] - key[0]) <= kKeyTolerance && std::abs(p[1] - key[1]) <= kKeyTolerance &&
          std::abs(p[2] - key[2]) <= kKeyTolerance) {
        p[3] = 0;
      }
    }
  }
  keyed_ = ui::Picture::Adopt(out);
  Invalidate();
}

void CBitmapEx::Paint(cairo_t* cr) const { keyed_.Draw(cr, 0, 0); }
