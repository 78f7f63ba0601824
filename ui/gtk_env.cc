// GTK start-up, text and colour conversions; see gtk_env.h.
#include "ui/gtk_env.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "common/log/simple_log.h"
#include "platform/codepage.h"

namespace ui {

bool EnsureGtk() {
  static int state = 0;  // 0 not tried, 1 up, -1 no display
  if (state == 0) {
    // Null argc/argv means GTK parses no command-line options.
    state = gtk_init_check(nullptr, nullptr) ? 1 : -1;
    if (state < 0) {
      g_Log.WriteLog(LOG_WARN, "[ui::EnsureGtk] no display: windows are not created");
    }
  }
  return state > 0;
}

// "x11,*" tries X11 first and any other backend after it.
void PreferX11Display() { gdk_set_allowed_backends("x11,*"); }

std::string ToGtk(std::string_view cp949) { return platform::Cp949ToUtf8(cp949); }
std::string FromGtk(std::string_view utf8) { return platform::Utf8ToCp949(utf8); }
std::string Cp949(std::string_view utf8) { return platform::Utf8ToCp949(utf8); }

void SetSourceColour(cairo_t* cr, COLORREF c) {
  // cairo takes each channel from 0 to 1, so each byte is divided by 255.
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

std::string CssColour(COLORREF c) {
  // Eight bytes hold '#', six hex digits and the terminating NUL.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
  return buf;
}

std::string FontFamilyFor(std::string_view face) {
  // Faces starting with "Nanum" are kept as given; every other name maps to NanumSquareRound.
  if (face.substr(0, 5) == "Nanum") return std::string(face);
  return "NanumSquareRound";
}

PangoFontDescription* MakeFont(std::string_view face, int height, int weight, bool italic) {
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, FontFamilyFor(face).c_str());
  // The face's em is about 0.82 of its cell (ascent plus descent).
  const int px = height > 0 ? height : 13;
  // An absolute size is in device units, so the height is pixels, not points.
  pango_font_description_set_absolute_size(font, px * 0.82 * PANGO_SCALE);
  pango_font_description_set_weight(font, static_cast<PangoWeight>(weight));
  pango_font_description_set_style(font, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return font;
}

}  // namespace ui
