// CxSkinButton: a push, check or radio button drawn from pictures: normal, down, over and
// disabled faces, a caption centred on one line (embossed when disabled), a focus mark that
// follows the rounded face, and the press that follows the pointer (dragged off it is drawn
// raised, released off it sends no click). A click goes to the dialog as its command
// (ObjDialog::OnCommand with the control's id).
//
// Thread safety: REQUIRES the user-interface thread.
#ifndef VELKA_UI_X_SKIN_BUTTON_H_
#define VELKA_UI_X_SKIN_BUTTON_H_

#include <functional>
#include <string>

#include "ui/picture.h"
#include "ui/skin_button_state.h"
#include "ui/skin_control.h"

typedef struct _cairo cairo_t;

class CxSkinButton : public SkinControl {
 public:
  explicit CxSkinButton(ui::ButtonKind kind = ui::ButtonKind::kPush);
  ~CxSkinButton() override;

  // Frees all six pictures and loads the four given ones (a missing one stays empty); draws them
  // unscaled at the top-left corner, no focus rectangle, no border. A button set to the library's
  // pictures loads 1007 (normal, over, disabled) and 1008 (down) whatever it is given.
  void ApplySkinPictures(int normal, int down, int over, int disabled);
  void UseLibraryPictures(bool use) { library_pictures_ = use; }

  void SetButtonTextColour(COLORREF colour);
  void SetFocusMargin(int margin);
  void SetBorder(bool border);
  // 0 copy at the top-left corner, 1 stretch to the button, 2 tile.
  void SetDrawMode(int mode);
  void SetCaptionFont(const std::string& face, int height, bool bold);

  // BM_SETCHECK / BM_GETCHECK. A radio button that becomes checked clears the others of its group.
  void SetCheck(bool checked);
  bool GetCheck() const { return state_.checked(); }
  // Radio buttons with the same group number on one dialog form a group (0: none).
  void SetGroup(int group) { group_ = group; }
  int group() const { return group_; }

  // Called on a click besides the dialog's command (optional).
  void SetOnClick(std::function<void()> on_click) { on_click_ = std::move(on_click); }

  const ui::SkinButtonState& state() const { return state_; }
  ui::ButtonPaintPlan CurrentPlan() const;

 protected:
  GtkWidget* CreateWidget() override;
  void OnEnableChanged() override;

 private:
  friend class SkinButtonView;

  void Paint(cairo_t* cr, int width, int height) const;
  void Changed();
  void Click();
  void ClearGroup();
  const ui::Picture* PictureFor(ui::PictureSlot slot) const;
  // Where the face the button shows in this plan lies on the control (the normal picture's face
  // when the plan's picture records none; the whole control without a picture).
  ui::FaceShape FaceFor(const ui::ButtonPaintPlan& plan, int width, int height) const;

  ui::SkinButtonState state_;
  ui::Picture pictures_[6];
  ui::FaceShape faces_[6];  // where each picture's face lies, as the picture records it
  int draw_mode_ = 1;
  bool library_pictures_ = false;
  int group_ = 0;
  std::string font_face_ = "NanumSquareRound";
  int font_height_ = 18;
  bool font_bold_ = true;
  std::function<void()> on_click_;
};

#endif  // VELKA_UI_X_SKIN_BUTTON_H_
