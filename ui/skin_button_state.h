// The behaviour of the image button, free of any toolkit: its kind, check state, hover and press
// tracking, and the drawing plan for its current state (which picture, where the caption goes and
// in which colours, the focus mark's dots along the rounded face). CxSkinButton feeds it the mouse
// and key events and paints the plan.
//
// Thread safety: a plain value; REQUIRES external synchronization.
#ifndef VELKA_UI_SKIN_BUTTON_STATE_H_
#define VELKA_UI_SKIN_BUTTON_STATE_H_

#include <utility>
#include <vector>

#include "ui/ui_types.h"

namespace ui {

enum class ButtonKind { kPush = 0, kCheck = 2, kRadio = 4 };

// The six picture slots of a button.
enum class PictureSlot { kNone = -1, kNormal, kDown, kDisabled, kMask, kOver, kFocus };

struct CaptionPass {
  int dx = 0, dy = 0;  // offset of the text rectangle
  COLORREF colour = 0;
};

struct ButtonPaintPlan {
  PictureSlot picture = PictureSlot::kNone;  // kNone: fill with the button face colour
  enum class Edge { kNone, kRaised, kSunken } edge = Edge::kNone;
  bool focus_rect = false;
  int focus_inset = 0;
  // A disabled button that is checked: its face is drawn sunk in (a shade along its top edge), so
  // it never looks like the plain disabled one.
  bool sunken = false;
  int text_inset = 2;                 // left and right narrowing of the text rectangle
  std::vector<CaptionPass> captions;  // drawn in this order
};

// Where the face of a button picture lies: its box (inclusive pixels) and the radius of its
// rounded corners.
struct FaceShape {
  int left = 0, top = 0, right = -1, bottom = -1;
  int radius = 0;
  bool empty() const { return right < left || bottom < top; }
};

// The pixels of a dotted outline (every other pixel, as a focus rectangle is drawn) of the
// rectangle left..right x top..bottom (inclusive) with corners rounded by `radius`; each pixel
// once. Radius 0 gives the square outline. Pure; safe anywhere.
std::vector<std::pair<int, int>> DottedOutline(int left, int top, int right, int bottom,
                                               int radius);

class SkinButtonState {
 public:
  explicit SkinButtonState(ButtonKind kind = ButtonKind::kPush) : kind_(kind) {}

  ButtonKind kind() const { return kind_; }
  void set_kind(ButtonKind kind) { kind_ = kind; }

  // Which picture slots hold a picture.
  void set_has_picture(PictureSlot slot, bool has);
  bool has_picture(PictureSlot slot) const;

  bool checked() const { return checked_; }
  bool hover() const { return hover_; }
  bool pressing() const { return pressing_; }
  // The visual push (selected) state: pressed and the pointer over the button.
  bool pushed() const { return pushed_; }
  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  bool focused() const { return focused_; }
  void set_focused(bool focused) { focused_ = focused; }

  int focus_margin = 0;
  bool border = false;
  COLORREF text_colour = syscolour::kButtonText;

  // Events; each returns true when the look changed (a redraw is due).
  bool MouseMove(bool inside);
  bool MouseLeave();
  bool LButtonDown();
  // Release; *click is set when the owner gets the click (released over the button). A check box
  // toggles and a radio button becomes checked; *became_checked tells the radio's group to clear.
  bool LButtonUp(bool inside, bool* click, bool* became_checked);
  // Space on a check box or radio button.
  bool SpaceKey(bool* became_checked);
  bool KillFocus();
  // BM_SETCHECK: push buttons never keep a check. *became_checked as above.
  bool SetCheck(bool value, bool* became_checked);
  // WM_SKIN_UNCHECK from a radio button of the group.
  bool Uncheck();

  ButtonPaintPlan Plan() const;

 private:
  ButtonKind kind_;
  bool pictures_[6] = {};
  bool checked_ = false;
  bool hover_ = false;
  bool pressing_ = false;
  bool pushed_ = false;
  bool enabled_ = true;
  bool focused_ = false;
};

}  // namespace ui

#endif  // VELKA_UI_SKIN_BUTTON_STATE_H_
