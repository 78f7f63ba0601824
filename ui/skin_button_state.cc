// Image button behaviour and drawing plan; see skin_button_state.h.
#include "ui/skin_button_state.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace ui {

std::vector<std::pair<int, int>> DottedOutline(int left, int top, int right, int bottom,
                                               int radius) {
  std::vector<std::pair<int, int>> dots;
  // An inverted box gives an empty result.
  if (right < left || bottom < top) return dots;
  // The radius is held to half the shorter side so opposite arcs never cross; a box 0..10 by 0..4
  // with radius 9 gets r = 2.
  const int r = std::clamp(radius, 0, std::min(right - left, bottom - top) / 2);
  // The outline in order, clockwise from the top edge; arcs are stepped finely and each pixel
  // is kept once.
  std::vector<std::pair<int, int>> path;
  // A point equal to the one just added is skipped, so the shared end pixels of edges and arcs,
  // and the repeated samples of a zero-radius arc, appear once in a row.
  const auto add = [&](int x, int y) {
    if (path.empty() || path.back() != std::pair{x, y}) path.emplace_back(x, y);
  };
  const auto arc = [&](int cx, int cy, double from) {
    // Eight steps per unit of radius keep neighbouring rounded samples on touching pixels; radius
    // 0 still takes one step, both samples landing on the corner.
    const int steps = std::max(1, 8 * r);
    for (int i = 0; i <= steps; ++i) {
      const double a = from + (M_PI / 2) * i / steps;
      add(static_cast<int>(std::lround(cx + r * std::cos(a))),
          static_cast<int>(std::lround(cy + r * std::sin(a))));
    }
  };
  // Clockwise: top edge left to right, top-right arc, right edge downward, bottom-right arc,
  // bottom edge leftward, bottom-left arc, left edge upward, top-left arc.
  for (int x = left + r; x <= right - r; ++x) add(x, top);
  arc(right - r, top + r, -M_PI / 2);
  for (int y = top + r; y <= bottom - r; ++y) add(right, y);
  arc(right - r, bottom - r, 0);
  for (int x = right - r; x >= left + r; --x) add(x, bottom);
  arc(left + r, bottom - r, M_PI / 2);
  for (int y = bottom - r; y >= top + r; --y) add(left, y);
  arc(left + r, top + r, M_PI);
  std::set<std::pair<int, int>> seen;
  // Every other path entry gives the dotted look; the set drops a pixel reached again. Box 0..2 by
  // 0..2, radius 0: the path is (0,0),(1,0),(2,0),(2,1),(2,2),(1,2),(0,2),(0,1),(0,0); even
  // entries keep four corners, the closing (0,0) is dropped.
  for (size_t i = 0; i < path.size(); i += 2) {
    if (seen.insert(path[i]).second) dots.push_back(path[i]);
  }
  return dots;
}

void SkinButtonState::set_has_picture(PictureSlot slot, bool has) {
  // kNone is ignored, so its value -1 never indexes the array.
  if (slot != PictureSlot::kNone) pictures_[static_cast<int>(slot)] = has;
}

bool SkinButtonState::has_picture(PictureSlot slot) const {
  return slot != PictureSlot::kNone && pictures_[static_cast<int>(slot)];
}

void SkinButtonState::set_enabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled) {
    // Disabling also ends any press, so a later release finds pressing_ false and gives no click.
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
  // Hover only turns on here; MouseLeave and LButtonDown clear it, so moves outside never redraw.
  if (hover_ || !inside) return false;
  hover_ = true;
  return true;
}

bool SkinButtonState::MouseLeave() {
  hover_ = false;
  // Reports a redraw even when hover was already off.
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
  // A release with no press in progress, as after KillFocus or disabling, changes nothing and
  // gives no click.
  if (!pressing_) return false;
  if (inside) {
    if (kind_ == ButtonKind::kCheck) checked_ = !checked_;
    if (kind_ == ButtonKind::kRadio) {
      *became_checked = !checked_;
      checked_ = true;
    }
    *click = true;
  }
  // A release outside still ends the press, without a click.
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
  // Push buttons ignore Space here.
  return false;
}

bool SkinButtonState::KillFocus() {
  focused_ = false;
  // True even when only focus changed, since the plan's focus mark and focus picture depend on it.
  if (!pressing_) return true;
  pressing_ = false;
  pushed_ = false;
  return true;
}

bool SkinButtonState::SetCheck(bool value, bool* became_checked) {
  *became_checked = false;
  const bool was = checked_;
  // Push buttons never keep a check, whatever value is asked.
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
  // A focus margin of 3 gives a text inset of 5.
  plan.text_inset = focus_margin + 2;
  const auto edge = [&](ButtonPaintPlan::Edge e) {
    return border ? e : ButtonPaintPlan::Edge::kNone;
  };
  if (!enabled_) {
    // Embossed caption: the light pass at its place (one pixel down-right when checked), the
    // gray pass one pixel up-left of that.
    plan.picture =
        has_picture(PictureSlot::kDisabled) ? PictureSlot::kDisabled : PictureSlot::kNone;
    plan.edge = edge(ButtonPaintPlan::Edge::kRaised);
    plan.sunken = checked_;
    // Checked: highlight pass at (1,1), gray at (0,0); unchecked: (0,0) and (-1,-1).
    const int off = checked_ ? 1 : 0;
    plan.captions.push_back({off, off, syscolour::kHighlight});
    plan.captions.push_back({off - 1, off - 1, syscolour::kGrayText});
    return plan;
  }
  int off = 0;
  // Without a down picture the plan falls back to kNone, the face colour, not to the normal
  // picture.
  if (pushed_ || checked_) {
    plan.picture = has_picture(PictureSlot::kDown) ? PictureSlot::kDown : PictureSlot::kNone;
    plan.edge = edge(ButtonPaintPlan::Edge::kSunken);
    off = 1;
  } else {
    // Priority is over, then focus, then normal; with none of them the face colour is used.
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
