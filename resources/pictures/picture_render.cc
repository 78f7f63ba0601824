// Rendering of the picture table: rounded faces with a soft lower edge for buttons, cards and
// text for backgrounds, all in the one palette and the Nanum face.
#include "resources/pictures/picture_render.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "resources/pictures/picture_palette.h"

namespace pictures {
namespace {

using namespace palette;

// Splits a 0xRRGGBB value into its three bytes and scales each to cairo's 0..1 range: kPrimary
// 0x3A5BE8 gives red 0x3A/255, about 0.227.
void SetRgb(cairo_t* cr, Rgb c) {
  cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                       (c & 0xFF) / 255.0);
}

// Clamps the radius to half the width and height so the four arcs never overlap; a 116x38 face
// asked for radius 19 becomes a full pill.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  r = std::min({r, w / 2, h / 2});
  // Starts a fresh sub-path so the first arc is not joined by a line to a point left over from an
  // earlier path.
  cairo_new_sub_path(cr);
  // Corners are traced clockwise from the top right, each a quarter turn, and close_path joins the
  // last arc back to the first.
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Draws `text` in the box (x, y, w, h), aligned as asked: vertically centred, or with its baseline
// on the row `baseline` when that is above 0 (so texts of different sizes stand on one line).
void DrawText(cairo_t* cr, const std::string& text, double x, double y, double w, double h,
              double px, bool bold, Rgb colour, Align align, int baseline = 0) {
  // An empty caption draws nothing, so glyph-only buttons get just their glyph.
  if (text.empty()) return;
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, kFace);
  pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  // Absolute size makes `px` a height in pixels on the surface, scaled into Pango units.
  pango_font_description_set_absolute_size(font, px * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  // The layout copies the description, so it can be freed at once.
  pango_font_description_free(font);
  pango_layout_set_text(layout, text.c_str(), -1);
  int tw = 0, th = 0;
  pango_layout_get_pixel_size(layout, &tw, &th);
  double tx = x;
  if (align == Align::kCenter) tx = x + (w - tw) / 2.0;
  if (align == Align::kRight) tx = x + w - tw;
  // Centred by default: a 36 px box holding 30 px of text puts the text's top 3 px below `y`.
  double ty = y + (h - th) / 2.0;
  // The layout's top is moved so its first baseline lands on the row; the baseline comes in Pango
  // units, hence the division. Baseline 140 with a 17 px layout baseline puts the top at 123.
  if (baseline > 0) ty = baseline - pango_layout_get_baseline(layout) / double(PANGO_SCALE);
  SetRgb(cr, colour);
  // Rounding puts the text's origin on a whole pixel.
  cairo_move_to(cr, std::round(tx), std::round(ty));
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

// The colours and rim width of one button state; a border_width of 0 makes RenderButton fill the
// face without a stroke.
struct Face {
  Rgb fill, border, ink;
  double border_width;
};

// Each state differs from the normal face at a glance: over tints the face and its rim, down
// darkens it (and the face sits down on its lower edge), disabled is flat and grey.
Face FaceOf(Style style, State state) {
  // Disabled comes before the style, so every style, primary included, gets the same grey face
  // with a 1 px rim.
  if (state == State::kDisabled) return {kDisabled, kDisabledLine, kDisabledInk, 1};
  const bool down = state == State::kDown, over = state == State::kOver;
  switch (style) {
    case Style::kPrimary:
      // Solid faces have white ink and a width of 0, so their border colour is never drawn.
      return {down ? kPrimaryDown : over ? kPrimaryOver : kPrimary, 0, 0xFFFFFF, 0};
    case Style::kDanger:
      return {down ? kDangerDown : over ? kDangerOver : kDanger, 0, 0xFFFFFF, 0};
    case Style::kOutline:
      return {down ? kPrimarySoftDown : over ? kPrimarySoftOver : kCard, kPrimary, kPrimary, 2};
    case Style::kOutlineDanger:
      return {down ? kDangerSoftDown : over ? kDangerSoft : kCard, kDanger, kDanger, 2};
    case Style::kKey:
      if (down) return {kPrimarySoftDown, kPrimary, kPrimary, 2};
      if (over) return {kNeutralOver, kNeutralOverLine, kInk, 1.5};
      return {kCard, kCardLine, kInk, 1.5};
    case Style::kGhost:
      if (down) return {kNeutralDown, kNeutralDownLine, kInk, 1};
      if (over) return {kNeutralOver, kNeutralOverLine, kInkSoft, 1};
      return {kGhost, kCardLine, kInkSoft, 1};
    // A badge looks the same in every state.
    case Style::kBadge:
      return {kPrimarySoft, 0, kPrimary, 0};
    // Neutral and any style not listed above take the neutral faces.
    case Style::kNeutral:
    default:
      if (down) return {kNeutralDown, kNeutralDownLine, kInk, 1.5};
      if (over) return {kNeutralOver, kNeutralOverLine, kInk, 1.5};
      return {kCard, kCardLine, kInk, 1.5};
  }
}

// Each channel keeps 82 %; on a white back that is about 209 of 255.
double Darken(double channel) { return channel * 0.82; }

// The lower edge is a darker shade of whatever the button stands on, not a fixed colour.
void ShadowColour(cairo_t* cr, Rgb back) {
  cairo_set_source_rgb(cr, Darken(((back >> 16) & 0xFF) / 255.0),
                       Darken(((back >> 8) & 0xFF) / 255.0), Darken((back & 0xFF) / 255.0));
}

void DrawGlyph(cairo_t* cr, Glyph glyph, double cx, double cy, double size, Rgb ink) {
  SetRgb(cr, ink);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // Glyphs are centred on (cx, cy) and scaled by `size`; any other glyph value draws nothing.
  if (glyph == Glyph::kClose) {
    const double a = size * 0.2;
    // The cross's arms reach 0.2 of `size` from the centre, and the line grows with the size but
    // never goes below 1.6 px: size 60 gives arms of 12 and a width of 4.2.
    cairo_set_line_width(cr, std::max(1.6, size * 0.07));
    cairo_move_to(cr, cx - a, cy - a);
    cairo_line_to(cr, cx + a, cy + a);
    cairo_move_to(cr, cx + a, cy - a);
    cairo_line_to(cr, cx - a, cy + a);
    cairo_stroke(cr);
  } else if (glyph == Glyph::kBackspace) {
    // A left-pointing key outline with a cross inside.
    const double w = size * 0.42, h = size * 0.28;
    cairo_set_line_width(cr, 2.4);
    // The tip lies 0.55 w left of the centre, the shoulders at 0.2 w, and the body runs to 0.55 w
    // on the right; the 68 px backspace key gives w of about 28.6 and h of about 19.
    cairo_move_to(cr, cx - w * 0.55, cy);
    cairo_line_to(cr, cx - w * 0.2, cy - h / 2);
    cairo_line_to(cr, cx + w * 0.55, cy - h / 2);
    cairo_line_to(cr, cx + w * 0.55, cy + h / 2);
    cairo_line_to(cr, cx - w * 0.2, cy + h / 2);
    cairo_close_path(cr);
    cairo_stroke(cr);
    // The inner cross sits 0.18 w right of the centre, so it is centred in the body and clear of
    // the tip.
    const double c = h * 0.22, mx = cx + w * 0.18;
    cairo_move_to(cr, mx - c, cy - c);
    cairo_line_to(cr, mx + c, cy + c);
    cairo_move_to(cr, mx + c, cy - c);
    cairo_line_to(cr, mx - c, cy + c);
    cairo_stroke(cr);
  }
}

// A white track with a coloured half: the left half when on, the right half when off.
void RenderSwitch(const PictureDef& p, cairo_t* cr) {
  const bool on = p.style == Style::kSwitchOn;
  const double w = p.width, h = p.height;
  SetRgb(cr, p.back);
  cairo_paint(cr);
  // The track takes its shape from ButtonFace, so it matches the .face outline written beside the
  // picture.
  const FaceOutline face = ButtonFace(p);
  RoundedRect(cr, face.x, face.y, face.width, face.height, face.radius);
  SetRgb(cr, kCard);
  cairo_fill_preserve(cr);
  SetRgb(cr, kCardLine);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  // The highlighted half.
  const double half = (w - 8) / 2;
  // For 118x40 the half is 55 wide and 32 high with radius 16, starting at x 4 when on and at 59
  // when off.
  RoundedRect(cr, on ? 4 : 4 + half, 4, half, h - 8, (h - 8) / 2);
  SetRgb(cr, on ? kPrimary : kInkSoft);
  cairo_fill(cr);
  // The label on the coloured half is white and the other is soft grey, so the labels swap colours
  // with the state.
  DrawText(cr, "켜기", 4, 4, half, h - 8, p.font_px, true, on ? 0xFFFFFF : kInkSoft,
           Align::kCenter);
  DrawText(cr, "끄기", 4 + half, 4, half, h - 8, p.font_px, true, on ? kInkSoft : 0xFFFFFF,
           Align::kCenter);
}

void RenderAppIcon(const PictureDef& p, cairo_t* cr) {
  const double w = p.width, h = p.height;
  // A vertical gradient between the same values as kPrimaryOver and kPrimaryDown fills the whole
  // picture, matching ButtonFace's full-size outline for this style.
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(g, 0, 0x55 / 255.0, 0x73 / 255.0, 0xF0 / 255.0);
  cairo_pattern_add_color_stop_rgb(g, 1, 0x29 / 255.0, 0x42 / 255.0, 0xB8 / 255.0);
  cairo_set_source(cr, g);
  cairo_paint(cr);
  cairo_pattern_destroy(g);
  // The letter is 0.46 h tall in the band from 8 % to 64 % of the height, with the caption below
  // it from 62 % to 92 %.
  DrawText(cr, "V", 0, h * 0.08, w, h * 0.56, h * 0.46, true, 0xFFFFFF, Align::kCenter);
  DrawText(cr, p.caption, 0, h * 0.62, w, h * 0.3, p.font_px, true, 0xFFFFFF, Align::kCenter);
}

// Ghost and badge faces are fully rounded and stand on no lower edge.
bool Pill(const PictureDef& p) { return p.style == Style::kGhost || p.style == Style::kBadge; }

void RenderButton(const PictureDef& p, cairo_t* cr) {
  if (p.style == Style::kSwitchOn || p.style == Style::kSwitchOff) return RenderSwitch(p, cr);
  if (p.style == Style::kAppIcon) return RenderAppIcon(p, cr);
  const double w = p.width, h = p.height;
  SetRgb(cr, p.back);
  // The back colour fills the corners outside the rounded face.
  cairo_paint(cr);

  const FaceOutline face = ButtonFace(p);
  const double radius = face.radius, face_y = face.y, face_h = face.height;
  // A raised face sits 2 px above its lower edge; a pressed one sits down on it.
  const bool raised = p.state != State::kDown && p.state != State::kDisabled && !Pill(p);
  // The shadow is drawn first, 2 px below the face, so only its bottom 2 px shows: a 76 px button
  // has its face at 1..73 and its shadow at 3..75.
  if (raised) {
    RoundedRect(cr, 1, face_y + 2, w - 2, face_h, radius);
    ShadowColour(cr, p.back);
    cairo_fill(cr);
  }
  const Face f = FaceOf(p.style, p.state);
  // Drawn over the shadow with a 1 px margin on each side, at the y ButtonFace gives for this
  // state.
  RoundedRect(cr, 1, face_y, w - 2, face_h, radius);
  SetRgb(cr, f.fill);
  if (f.border_width > 0) {
    // fill_preserve keeps the path for the rim; the stroke is centred on it, so half the rim lies
    // outside the fill.
    cairo_fill_preserve(cr);
    SetRgb(cr, f.border);
    cairo_set_line_width(cr, f.border_width);
    cairo_stroke(cr);
  } else {
    cairo_fill(cr);
  }
  if (p.state == State::kDown) {
    // A thin inner shade along the top edge makes the press read at a glance.
    cairo_save(cr);
    // The clip keeps the 7 px shade, from 22 % black to clear, inside the rounded face; restore
    // drops the clip before the glyph and caption.
    RoundedRect(cr, 1, face_y, w - 2, face_h, radius);
    cairo_clip(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, face_y, 0, face_y + 7);
    cairo_pattern_add_color_stop_rgba(g, 0, 0, 0, 0, 0.22);
    cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0, 0);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    cairo_restore(cr);
  }
  if (p.glyph != Glyph::kNone) {
    // The glyph is sized by the picture's shorter side and centred on the face, not on the whole
    // picture.
    DrawGlyph(cr, p.glyph, w / 2, face_y + face_h / 2, std::min(w, h) * 1.0, f.ink);
  }
  // The caption is centred in the face inset 2 px at each side, so a pressed face carries its
  // caption down with it.
  DrawText(cr, p.caption, 2, face_y, w - 4, face_h, p.font_px, true, f.ink, Align::kCenter);
}

// Starts on white, then draws the elements in table order, each over the ones before.
void RenderBackground(const PictureDef& p, cairo_t* cr) {
  SetRgb(cr, kCard);
  cairo_paint(cr);
  for (const Element& e : p.elements) {
    switch (e.type) {
      case Element::Type::kFill:
        SetRgb(cr, e.fill);
        // A fill covers the whole picture; x, y and the size are ignored.
        cairo_paint(cr);
        break;
      case Element::Type::kCard:
        // Cards with radius 0, like popup frames, get no shadow.
        if (e.radius > 0) {
          // A soft shadow one and two pixels below the card.
          RoundedRect(cr, e.x, e.y + 2, e.w, e.h, e.radius);
          cairo_set_source_rgba(cr, 0.12, 0.16, 0.27, 0.06);
          cairo_fill(cr);
        }
        // The half-pixel inset and the 1 px smaller size put a 1 px rim on pixel centres, so the
        // rim is one pixel wide and stays inside the element's box.
        RoundedRect(cr, e.x + 0.5, e.y + 0.5, e.w - 1, e.h - 1, e.radius);
        SetRgb(cr, e.fill);
        cairo_fill_preserve(cr);
        if (e.stroke) {
          SetRgb(cr, e.stroke);
          cairo_set_line_width(cr, 1);
          cairo_stroke(cr);
        } else {
          // Without a stroke the kept path must be dropped, or it would carry into the next
          // element.
          cairo_new_path(cr);
        }
        break;
      case Element::Type::kBox:
        RoundedRect(cr, e.x, e.y, e.w, e.h, e.radius);
        SetRgb(cr, e.fill);
        cairo_fill(cr);
        break;
      case Element::Type::kLine:
        SetRgb(cr, e.fill);
        // A line is a filled rectangle 1 px tall; the element's height is not used.
        cairo_rectangle(cr, e.x, e.y, e.w, 1);
        cairo_fill(cr);
        break;
      case Element::Type::kText:
        DrawText(cr, e.text, e.x, e.y, e.w, e.h, e.font_px, e.bold, e.fill, e.align, e.baseline);
        break;
    }
  }
}

}  // namespace

FaceOutline ButtonFace(const PictureDef& p) {
  const int w = p.width, h = p.height;
  // Backgrounds and app icons have no separate face: the outline is the whole picture with radius
  // 0.
  if (p.kind != Kind::kButton || p.style == Style::kAppIcon) return {0, 0, w, h, 0};
  if (p.style == Style::kSwitchOn || p.style == Style::kSwitchOff) {
    // Switch tracks are inset 1 px and fully rounded: 118x40 gives {1, 1, 116, 38, 19}.
    return {1, 1, w - 2, h - 2, (h - 2) / 2};
  }
  const bool pill = Pill(p);
  // `drop` is the lower edge a raised face stands on; pills have none.
  const int drop = pill ? 0 : 2;
  const bool raised = p.state != State::kDown && p.state != State::kDisabled && !pill;
  const int face_h = h - 2 - drop;
  // Non-pill corners are 22 % of the height, rounded and capped at 14: height 76 gives 17, capped
  // to 14, and height 34 gives 7.
  const int radius = pill ? h / 2 : std::min(14, static_cast<int>(std::lround(h * 0.22)));
  // A raised face sits at y 1 above its edge, while pressed and disabled faces sit drop lower on
  // it. A 285x76 primary button gives {1, 1, 283, 72, 14} normal and {1, 3, 283, 72, 14} pressed;
  // the radius is clamped as in RoundedRect.
  return {1, raised ? 1 : 1 + drop, w - 2, face_h, std::min({radius, (w - 2) / 2, face_h / 2})};
}

void RenderPicture(const PictureDef& pic, cairo_t* cr) {
  // save/restore returns the caller's context with its own clip and source once the picture is
  // drawn.
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, pic.width, pic.height);
  cairo_clip(cr);
  if (pic.kind == Kind::kBackground) {
    RenderBackground(pic, cr);
  } else {
    RenderButton(pic, cr);
  }
  cairo_restore(cr);
}

}  // namespace pictures
