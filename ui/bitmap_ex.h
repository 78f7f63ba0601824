// CBitmapEx: a static picture drawn at its own size at the top-left corner with one colour left
// out (transparent), so the window's picture shows through there.
//
// Thread safety: REQUIRES the user-interface thread.
#ifndef VELKA_UI_BITMAP_EX_H_
#define VELKA_UI_BITMAP_EX_H_

#include "ui/picture.h"
#include "ui/skin_control.h"
#include "ui/ui_types.h"

typedef struct _cairo cairo_t;

class CBitmapEx : public SkinControl {
 public:
  // The fixed picture of the console's "BIZ" layout.
  static constexpr int kFixedPicture = 159;

  CBitmapEx() = default;
  ~CBitmapEx() override;

  // Loads picture 159 and keeps it. False (nothing drawn) when it is missing.
  bool LoadFixedPicture() { return LoadPicture(kFixedPicture); }
  bool LoadPicture(int number);
  void SetTransparentColour(COLORREF colour);
  COLORREF transparent_colour() const { return transparent_; }
  bool has_picture() const { return !keyed_.empty(); }

  void Paint(cairo_t* cr) const;

 protected:
  GtkWidget* CreateWidget() override;

 private:
  void Key();

  ui::Picture picture_;
  ui::Picture keyed_;  // the picture with the transparent colour cut out
  COLORREF transparent_ = RGB(0xFF, 0xFF, 0xFF);
};

#endif  // VELKA_UI_BITMAP_EX_H_
