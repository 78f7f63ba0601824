// Image button behaviour and drawing plan; see skin_button_state.h.
#include "ui/skin_button_state.h"

namespace ui {

void SkinButtonState::set_has_picture(PictureSlot slot, bool has) {
  if (slot != PictureSlot::kNone) pictures_[static_cast<int>(slot)] = has;
}

bool SkinButtonState::has_picture(PictureSlot slot) const {
  return slot != PictureSlot::kNone && pictures_[static_cast<int>(slot)];
}

void SkinButtonState::set_enabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled) {
    hover_ = pressing_ = pushed_ = false;
  }
}

bool SkinButtonState::MouseMove(bool inside) {
  if (pressing_) {
    // While the button is held the push follows the pointer: off the button it is drawn raised.
    if (pushed_ == inside) return false;
    pushed_ = inside;
    return true;
  }
  if (hover_ || !inside) return false;
  hover_ = true;
  return true;
}

bool SkinButtonState::MouseLeave() {
  hover_ = false;
  return true;
}

bool SkinButtonState::LButtonDown() {
  if (!enabled_) return false;
  hover_ = false;
  pressing_ = true;
  pushed_ = true;
  return true;
}

bool SkinButtonState::LButtonUp(bool inside, bool* click, bool* became_checked) {
  *click = false;
  *became_checked = false;
  if (!pressing_) return false;
  if (inside) {
    if (kind_ == ButtonKind::kCheck) checked_ = !checked_;
    if (kind_ == ButtonKind::kRadio) {
      *became_checked = !checked_;
      checked_ = true;
    }
    *click = true;
  }
  pressing_ = false;
  pushed_ = false;
  return true;
}

bool SkinButtonState::SpaceKey(bool* became_checked) {
  *became_checked = false;
  if (!enabled_) return false;
  if (kind_ == ButtonKind::kCheck) {
    checked_ = !checked_;
    return true;
  }
  if (kind_ == ButtonKind::kRadio) {
    *became_checked = !checked_;
    checked_ = true;
    return true;
  }
  return false;
}

bool SkinButtonState::KillFocus() {
  focused_ = false;
  if (!pressing_) return true;
  pressing_ = false;
  pushed_ = false;
  return true;
}

bool SkinButtonState::SetCheck(bool value, bool* became_checked) {
  *became_checked = false;
  const bool was = checked_;
  checked_ = kind_ == ButtonKind::kPush ? false : value;
  if (kind_ == ButtonKind::kRadio && checked_ && !was) *became_checked = true;
  return true;
}

bool SkinButtonState::Uncheck() {
  const bool changed = checked_;
  checked_ = false;
  return changed;
}

ButtonPaintPlan SkinButtonState::Plan() const {
  ButtonPaintPlan plan;
  plan.text_inset = focus_margin + 2;
  const auto edge = [&](ButtonPaintPlan::Edge e) {
    return border ? e : ButtonPaintPlan::Edge::kNone;
  };
  if (!enabled_) {
    // Embossed caption: the light pass at its place (one pixel down-right when checked), the
    // gray pass one pixel up-left of that.
    plan.picture = has_picture(PictureSlot::kDisabled) ? PictureSlot::kDisabled : PictureSlot::kNone;
    plan.edge = edge(ButtonPaintPlan::Edge::kRaised);
    const int off = checked_ ? 1 : 0;
    plan.captions.push_back({off, off, syscolour::kHighlight});
    plan.captions.push_back({off - 1, off - 1, syscolour::kGrayText});
    return plan;
  }
  int off = 0;
  if (pushed_ || checked_) {
    plan.picture = has_picture(PictureSlot::kDown) ? PictureSlot::kDown : PictureSlot::kNone;
    plan.edge = edge(ButtonPaintPlan::Edge::kSunken);
    off = 1;
  } else {
    if (hover_ && has_picture(PictureSlot::kOver)) {
      plan.picture = PictureSlot::kOver;
    } else if (focused_ && has_picture(PictureSlot::kFocus)) {
      plan.picture = PictureSlot::kFocus;
    } else if (has_picture(PictureSlot::kNormal)) {
      plan.picture = PictureSlot::kNormal;
    }
    plan.edge = edge(ButtonPaintPlan::Edge::kRaised);
  }
  if (focused_ && focus_margin > 0) {
    plan.focus_rect = true;
    plan.focus_inset = focus_margin;
  }
  plan.captions.push_back({off, off, text_colour});
  return plan;
}

}  // namespace ui
