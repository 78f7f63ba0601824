// Text measuring with Pango on a scratch cairo surface; see text_measure.h.
#include "ui/text_measure.h"

#include <pango/pangocairo.h>

#include "ui/gtk_env.h"

namespace ui {

// The weights given to TextPixelWidth go to MakeFont unchanged, so the header's constants must
// equal Pango's own weight values.
static_assert(kWeightNormal == PANGO_WEIGHT_NORMAL && kWeightBold == PANGO_WEIGHT_BOLD);

int TextPixelWidth(const std::string& cp949, const char* face, int height, int weight) {
  // The 1×1 surface only supplies a cairo context for the layout; the measured width does not
  // depend on its size.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = MakeFont(face, height, weight, false);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  const std::string utf8 = ToGtk(cp949);
  // Length -1 makes Pango read the converted text up to its terminating NUL.
  pango_layout_set_text(layout, utf8.c_str(), -1);
  int width = 0, h = 0;
  pango_layout_get_pixel_size(layout, &width, &h);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return width;
}

}  // namespace ui
