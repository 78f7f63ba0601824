// The table of every picture the windows show: number, size, kind, colours and Korean caption.
// The build-time tool renders each row to /velka/pic/<number>.jpg; nothing else declares a
// picture. Captions and texts are UTF-8 here (they are drawn, never handed to a window).
#ifndef VELKA_RESOURCES_PICTURES_PICTURE_TABLE_H_
#define VELKA_RESOURCES_PICTURES_PICTURE_TABLE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace pictures {

// 0xRRGGBB.
using Rgb = std::uint32_t;

enum class Kind {
  kButton,      // a rounded button face with a caption or a glyph
  kBackground,  // a window background built from elements
};

// The look of a button; the palette gives each its colours.
enum class Style {
  kPrimary,
  kDanger,
  kNeutral,
  kKey,
  kOutline,
  kOutlineDanger,
  kGhost,
  kSwitchOn,
  kSwitchOff,
  kBadge,
  kAppIcon,
};

enum class State { kNormal, kDown, kOver, kDisabled };

enum class Glyph { kNone, kClose, kBackspace, kChevron };

enum class Align { kLeft, kCenter, kRight };

struct Element {
  enum class Type { kFill, kCard, kBox, kText, kLine } type = Type::kFill;
  int x = 0, y = 0, w = 0, h = 0;
  int radius = 0;
  Rgb fill = 0;
  Rgb stroke = 0;  // 0 means no stroke for cards and boxes
  std::string text;
  double font_px = 16;
  bool bold = false;
  Align align = Align::kLeft;
  // Texts: when above 0, the row (from the picture's top) the text stands on, instead of being
  // centred in its box; a window that draws a value beside the text puts it on the same row.
  int baseline = 0;
};

struct PictureDef {
  int number = 0;
  int width = 0, height = 0;
  Kind kind = Kind::kButton;
  Style style = Style::kNeutral;
  State state = State::kNormal;
  Rgb back = 0;  // colour of the window behind the button's rounded corners
  std::string caption;
  double font_px = 20;
  Glyph glyph = Glyph::kNone;
  std::vector<Element> elements;  // backgrounds only
  // Pictures that exist only for the control gallery and its tests (an over and a disabled face);
  // the deliverables do not carry them.
  bool sample_only = false;
};

// Every row, in number order of appearance. Numbers are unique.
const std::vector<PictureDef>& PictureTable();

}  // namespace pictures

#endif  // VELKA_RESOURCES_PICTURES_PICTURE_TABLE_H_
