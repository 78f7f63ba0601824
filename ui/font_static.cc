// CFontStatic painting; see font_static.h.
#include "ui/font_static.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "ui/gtk_env.h"

namespace {

// U+2060 WORD JOINER: no line break on either side, drawn as nothing.
constexpr char kWordJoiner[] = "\xE2\x81\xA0";

// The three ranges are the Unicode blocks of precomposed Hangul syllables, Hangul Jamo and Hangul
// Compatibility Jamo.
bool IsHangul(gunichar c) {
  return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF) ||
         (c >= 0x3130 && c <= 0x318F);
}

// Line breaking allows a break between any two Korean syllables; a reader expects Korean text
// broken at blanks, like words of other scripts. A word joiner between two characters of one word
// (no blank between them, one of them Korean) keeps the word whole; a word wider than the whole
// line is still broken, by the layout's fall-back to characters.
std::string KeepWordsWhole(const std::string& utf8) {
  // Invalid UTF-8 is returned unchanged, because stepping with g_utf8_next_char over bad bytes
  // could go wrong.
  if (!g_utf8_validate(utf8.c_str(), static_cast<gssize>(utf8.size()), nullptr)) return utf8;
  std::string out;
  // Each joiner adds three bytes, so this is only a starting size; the string still grows if more
  // joiners are inserted.
  out.reserve(utf8.size() + utf8.size() / 2);
  // prev of 0 means no character has been seen yet, so no joiner is ever put before the first
  // character.
  gunichar prev = 0;
  for (const char* p = utf8.c_str(); *p != '\0'; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    // For "가나 다" the output is 가, joiner, 나, space, 다: no joiner goes next to the blank. "A가" also
    // gets a joiner, because one side being Hangul is enough.
    if (prev != 0 && !g_unichar_isspace(prev) && !g_unichar_isspace(c) &&
        (IsHangul(prev) || IsHangul(c)))
      out += kWordJoiner;
    out.append(p, g_utf8_next_char(p) - p);
    prev = c;
  }
  return out;
}

gboolean OnDraw(GtkWidget* w, cairo_t* cr, gpointer self) {
  static_cast<CFontStatic*>(self)->Paint(cr, gtk_widget_get_allocated_width(w),
                                         gtk_widget_get_allocated_height(w));
  // Returning TRUE stops any later draw handlers, so Paint alone draws the control.
  return TRUE;
}

}  // namespace

CFontStatic::~CFontStatic() { Detach(); }

GtkWidget* CFontStatic::CreateWidget() {
  // No mouse events of its own: a press on the text reaches the dialog's body.
  GtkWidget* w = gtk_drawing_area_new();
  // The handler reaches this object through the user-data pointer, so every redraw reads the
  // settings current at that moment.
  g_signal_connect(w, "draw", G_CALLBACK(OnDraw), this);
  return w;
}

void CFontStatic::ConfigureTextFont(const std::string& face, int height, COLORREF colour,
                                    unsigned flags) {
  face_ = face;
  height_ = height;
  colour_ = colour;
  // Flags only switch styles on. A second call with kItalic after one with kBold leaves the text
  // bold and italic.
  if (flags & kBold) bold_ = true;
  if (flags & kItalic) italic_ = true;
  if (flags & kUnderline) underline_ = true;
  if (flags & kStrikeOut) strike_out_ = true;
  if (flags & kAntialias) antialias_ = true;
  // kCenter wins over kRight: flags 32|128 give centred text.
  align_ = (flags & kCenter) ? Align::kCenter : (flags & kRight) ? Align::kRight : Align::kLeft;
  Invalidate();
}

void CFontStatic::SetBaseline(int offset) {
  baseline_ = offset;
  Invalidate();
}

void CFontStatic::SetVerticalCentre(bool on) {
  vcentre_ = on;
  Invalidate();
}

PangoLayout* CFontStatic::MakeLayout(cairo_t* cr, int w) const {
  // A weight given by SetWeight overrides the bold flag.
  const int weight = weight_ ? weight_ : bold_ ? PANGO_WEIGHT_HEAVY : PANGO_WEIGHT_NORMAL;
  PangoLayout* layout = pango_cairo_create_layout(cr);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options,
                                   antialias_ ? CAIRO_ANTIALIAS_SUBPIXEL : CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
  cairo_font_options_destroy(options);
  // The layout must be told that its context changed, or it keeps the font options it had before.
  pango_layout_context_changed(layout);
  PangoFontDescription* font = ui::MakeFont(face_, height_, weight, italic_);
  pango_layout_set_font_description(layout, font);
  // The layout keeps its own copy of the description, so this one is freed at once.
  pango_font_description_free(font);
  PangoAttrList* attrs = pango_attr_list_new();
  if (underline_) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (strike_out_) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);
  pango_layout_set_width(layout, w * PANGO_SCALE);
  // Lines break at word boundaries, and fall back to characters only when one word is wider than
  // `w`.
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_alignment(layout, align_ == Align::kCenter  ? PANGO_ALIGN_CENTER
                                     : align_ == Align::kRight ? PANGO_ALIGN_RIGHT
                                                               : PANGO_ALIGN_LEFT);
  // text_ is CP949; it becomes UTF-8 first, and the joiners are added afterwards.
  const std::string utf8 = KeepWordsWhole(ui::ToGtk(text_));
  pango_layout_set_text(layout, utf8.c_str(), -1);
  return layout;
}

void CFontStatic::Paint(cairo_t* cr, int w, int h) const {
  // The background is filled before the empty-text check, so a control with no text is still
  // cleared.
  if (!m_bTransparent) {
    ui::SetSourceColour(cr, m_bBackColour ? m_crBack : ui::syscolour::kButtonFace);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
  }
  if (text_.empty()) return;
  PangoLayout* layout = MakeLayout(cr, w);
  ui::SetSourceColour(cr, colour_);
  // The clip keeps wrapped lines that run past the control's height from drawing outside it.
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_clip(cr);
  double top = 0;
  if (baseline_ > 0) {
    // If baseline_ is 20 and the layout's first baseline is 15 px, top becomes 5. A negative
    // result simply loses the top under the clip.
    top = baseline_ - pango_layout_get_baseline(layout) / double(PANGO_SCALE);
  } else if (vcentre_) {
    int text_h = 0;
    pango_layout_get_pixel_size(layout, nullptr, &text_h);
    // With h 120 and a 50 px block, top is 35. A block taller than the control starts at 0.
    top = std::max(0, (h - text_h) / 2);
  }
  // Rounding puts the text on a whole pixel row.
  cairo_move_to(cr, 0, std::round(top));
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

std::vector<std::string> CFontStatic::LinesAt(int width) const {
  std::vector<std::string> lines;
  // A 1x1 image surface only supplies a cairo context for measuring; nothing is drawn on it.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = MakeLayout(cr, width);
  const char* text = pango_layout_get_text(layout);
  for (GSList* l = pango_layout_get_lines_readonly(layout); l != nullptr; l = l->next) {
    const auto* line = static_cast<PangoLayoutLine*>(l->data);
    // start_index and length are byte offsets into the layout's text, which still contains the
    // joiners.
    std::string piece(text + line->start_index, line->length);
    std::string plain;
    for (size_t i = 0; i < piece.size(); ++i) {
      if (piece.compare(i, sizeof kWordJoiner - 1, kWordJoiner) == 0) {
        // Skipping 2 bytes here, plus the loop's ++i, passes the 3-byte joiner, so the returned
        // lines match the caller's text without them.
        i += sizeof kWordJoiner - 2;
        continue;
      }
      plain += piece[i];
    }
    lines.push_back(plain);
  }
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return lines;
}
