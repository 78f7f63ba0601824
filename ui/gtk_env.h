// The GTK side of ui/: starting GTK once, turning the system's CP949 texts and 0x00BBGGRR colours
// into what GTK, cairo and Pango take, and the one type face the windows are drawn with.
//
// Thread safety: GTK is single-threaded; every function here REQUIRES the user-interface thread
// (the thread that owns the windows), except the pure conversions marked as such.
#ifndef VELKA_UI_GTK_ENV_H_
#define VELKA_UI_GTK_ENV_H_

#include <string>
#include <string_view>

#include "ui/ui_types.h"

typedef struct _cairo cairo_t;
typedef struct _PangoFontDescription PangoFontDescription;

namespace ui {

// Starts GTK on first use (gtk_init_check). False when there is no display; the answer is kept,
// so a headless process asks the display server once. Logs the first failure.
bool EnsureGtk();

// Asks for the X11 display (XWayland on a Wayland desktop) before any other when GTK starts:
// windows placed by the program and kept above by the window manager need it. REQUIRES a call
// before EnsureGtk.
void PreferX11Display();

// CP949 -> UTF-8 for GTK, and back for text typed into a window. Pure; safe anywhere.
std::string ToGtk(std::string_view cp949);
std::string FromGtk(std::string_view utf8);
// A UTF-8 literal of our own source as a CP949 text (window texts and log lines are CP949).
std::string Cp949(std::string_view utf8);

void SetSourceColour(cairo_t* cr, COLORREF colour);
// "#rrggbb" for CSS.
std::string CssColour(COLORREF colour);

// The family every window text is drawn in. The layouts name Windows faces ("Verdana",
// "MS Sans Serif"); all of them stand for the product's one face, so Latin and Hangul match.
std::string FontFamilyFor(std::string_view face);

// A font of `height` pixels cell height (as the layouts give heights: ascent plus descent), of
// the given Pango weight. Caller frees with pango_font_description_free.
PangoFontDescription* MakeFont(std::string_view face, int height, int weight, bool italic);

}  // namespace ui

#endif  // VELKA_UI_GTK_ENV_H_
