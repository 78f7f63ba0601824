// CExEdit: a one-line edit field with its own font and colours and a two-line border (drawn just
// outside the field) whose colours show focus and hover; a transparent field draws no border and
// no background, so its text sits on the window's picture.
//
// Thread safety: REQUIRES the user-interface thread.
#ifndef VELKA_UI_EX_EDIT_H_
#define VELKA_UI_EX_EDIT_H_

#include <functional>
#include <string>

#include "ui/ex_edit_border.h"
#include "ui/skin_control.h"

typedef struct _cairo cairo_t;

class CExEdit : public SkinControl {
 public:
  CExEdit() = default;
  ~CExEdit() override;

  // Settings; BuildEditFont applies the font ones.
  void SetPointSize(int tenths) { point_tenths_ = tenths; }
  void SetTextColour(COLORREF colour);
  void SetBackColour(COLORREF colour);
  void SetBold(bool bold) { bold_ = bold; }
  void SetItalic(bool italic) { italic_ = italic; }
  void SetUnderline(bool underline) { underline_ = underline; }
  void SetFaceName(const std::string& face) { face_ = face.substr(0, 31); }
  void SetCharSet(int charset) { charset_ = charset; }
  void SetTransparent(bool transparent);
  void BuildEditFont();

  // Longest text in characters (0: no limit).
  void SetLimitText(int limit);
  void SetWindowText(const std::string& cp949) override;
  std::string GetWindowText() const override;

  // Notifications: the text changed; the field got the focus; a left press on the field.
  void SetOnChange(std::function<void()> fn) { on_change_ = std::move(fn); }
  void SetOnFocus(std::function<void()> fn) { on_focus_ = std::move(fn); }
  void SetOnLButtonDown(std::function<void()> fn) { on_press_ = std::move(fn); }

  bool hovered() const { return hovered_; }
  bool focused() const { return focused_; }
  ui::EditBorder CurrentBorder() const;
  void PaintBorder(cairo_t* cr, int width, int height) const;

 protected:
  GtkWidget* CreateWidget() override;
  GtkWidget* PlacedWidget() const override { return frame_; }
  void PlacedRect(int* x, int* y, int* width, int* height) const override;
  void OnPlaced(int width, int height) override;
  void OnEnableChanged() override;
  void OnDetach() override;

 private:
  friend class ExEditView;
  void ApplyStyle();
  void RedrawBorder();

  GtkWidget* frame_ = nullptr;
  void* css_ = nullptr;  // GtkCssProvider of this field
  int point_tenths_ = 200;
  COLORREF text_colour_ = 0x000000;
  COLORREF back_colour_ = 0xE7E498;
  bool bold_ = false, italic_ = false, underline_ = false;
  std::string face_ = "Verdana";
  int charset_ = 1;
  bool focused_ = false, hovered_ = false;
  bool transparent_ = false;
  int limit_ = 0;
  bool setting_text_ = false;
  std::function<void()> on_change_, on_focus_, on_press_;
};

#endif  // VELKA_UI_EX_EDIT_H_
