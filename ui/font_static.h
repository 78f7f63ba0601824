// CFontStatic: a static text with its own font, colour and alignment, on a background colour, the
// button face, or nothing (transparent, over the window's picture). Text wraps at blanks; a Korean
// word is kept whole, as a reader expects.
//
// Thread safety: REQUIRES the user-interface thread.
#ifndef VELKA_UI_FONT_STATIC_H_
#define VELKA_UI_FONT_STATIC_H_

#include <string>
#include <vector>

#include "ui/skin_control.h"
#include "ui/ui_types.h"

typedef struct _cairo cairo_t;
typedef struct _PangoLayout PangoLayout;

class CFontStatic : public SkinControl {
 public:
  // Flag bits of ConfigureTextFont.
  enum : unsigned {
    kBold = 1,
    kItalic = 2,
    kUnderline = 4,
    kStrikeOut = 8,
    kAntialias = 16,
    kCenter = 32,
    kRight = 128,
  };
  enum class Align { kLeft, kCenter, kRight };

  CFontStatic() = default;
  ~CFontStatic() override;

  // Face, height (pixels, cell height) and colour; set flag bits switch bold, italic, underline,
  // strike-out and antialiasing on (clear bits leave them); the alignment is replaced: 32 centre,
  // else 128 right, else left.
  void ConfigureTextFont(const std::string& face, int height, COLORREF colour, unsigned flags);

  // Set directly by the owning window; Invalidate() after changing them.
  bool m_bBackColour = false;
  COLORREF m_crBack = RGB(0xFF, 0xFF, 0xFF);
  bool m_bTransparent = false;

  bool bold() const { return bold_; }
  bool italic() const { return italic_; }
  bool underline() const { return underline_; }
  bool strike_out() const { return strike_out_; }
  bool antialias() const { return antialias_; }
  Align alignment() const { return align_; }
  COLORREF text_colour() const { return colour_; }
  const std::string& face() const { return face_; }
  int height() const { return height_; }
  void SetWeight(int weight) { weight_ = weight; }
  // Puts the first line's baseline `offset` pixels below the control's top, so the text stands on
  // the same row as a label of another size drawn beside it; 0 (the default) starts the text at
  // the top, as a static does.
  void SetBaseline(int offset);
  int baseline() const { return baseline_; }
  // Centres the text block between the control's top and bottom (a message in a box); off by
  // default. A baseline set with SetBaseline wins.
  void SetVerticalCentre(bool on);

  void Paint(cairo_t* cr, int width, int height) const;
  // The lines the text is drawn in at `width` pixels (UTF-8), as Paint breaks them: a Korean word
  // is never broken, lines break at blanks unless one word alone is wider than the control.
  std::vector<std::string> LinesAt(int width) const;

 protected:
  GtkWidget* CreateWidget() override;

 private:
  bool bold_ = false, italic_ = false, underline_ = false, strike_out_ = false, antialias_ = false;
  Align align_ = Align::kLeft;
  COLORREF colour_ = RGB(0, 0, 0);
  std::string face_ = "MS Sans Serif";
  int height_ = 8;
  int weight_ = 0;  // 0: from the bold flag (heaviest when bold, normal otherwise)
  int baseline_ = 0;
  bool vcentre_ = false;

  PangoLayout* MakeLayout(cairo_t* cr, int width) const;
};

#endif  // VELKA_UI_FONT_STATIC_H_
