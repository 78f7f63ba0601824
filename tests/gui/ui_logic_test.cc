// The toolkit-free parts of the controls: the image button's press, hover and check behaviour and
// its drawing plan, the edit border colours by state, and amount grouping.
#include <gtest/gtest.h>

#include "ui/ex_edit_border.h"
#include "ui/group_digits.h"
#include "ui/skin_button_state.h"

using ui::ButtonKind;
using ui::ButtonPaintPlan;
using ui::PictureSlot;
using ui::SkinButtonState;

namespace {

// Loads the normal, down and disabled pictures and the over picture only when `over` is true, so
// the tests can see which slot Plan falls back to when a picture is missing.
SkinButtonState WithPictures(ButtonKind kind, bool over) {
  SkinButtonState s(kind);
  s.set_has_picture(PictureSlot::kNormal, true);
  s.set_has_picture(PictureSlot::kDown, true);
  s.set_has_picture(PictureSlot::kDisabled, true);
  s.set_has_picture(PictureSlot::kOver, over);
  return s;
}

}  // namespace

// The hover flag follows the pointer whether or not an over picture is loaded; only the picture
// that Plan picks depends on it.
TEST(SkinButtonState, HoverShowsOverPictureOnlyWhenLoaded) {
  SkinButtonState with = WithPictures(ButtonKind::kPush, true);
  EXPECT_TRUE(with.MouseMove(true));
  EXPECT_EQ(with.Plan().picture, PictureSlot::kOver);
  SkinButtonState without = WithPictures(ButtonKind::kPush, false);
  without.MouseMove(true);
  EXPECT_TRUE(without.hover());
  EXPECT_EQ(without.Plan().picture, PictureSlot::kNormal);
  without.MouseLeave();
  EXPECT_FALSE(without.hover());
}

// The press clears hover. While held, moving off shows the normal picture and moving back on shows
// the down picture again. MouseMove returns true only when the picture changes.
TEST(SkinButtonState, DragOffAndBackFollowsThePointerAndReleaseOutsideSendsNoClick) {
  SkinButtonState s = WithPictures(ButtonKind::kPush, true);
  s.MouseMove(true);
  ASSERT_TRUE(s.LButtonDown());
  EXPECT_FALSE(s.hover());
  EXPECT_EQ(s.Plan().picture, PictureSlot::kDown);
  EXPECT_TRUE(s.MouseMove(false));
  EXPECT_EQ(s.Plan().picture, PictureSlot::kNormal);  // raised again, no hover while held
  EXPECT_FALSE(s.MouseMove(false));                   // no change, no redraw
  EXPECT_TRUE(s.MouseMove(true));
  EXPECT_EQ(s.Plan().picture, PictureSlot::kDown);
  s.MouseMove(false);
  bool click = true, became = true;
  // The first argument false means the release happened off the button, so no click is reported
  // and the press ends.
  s.LButtonUp(false, &click, &became);
  EXPECT_FALSE(click);
  EXPECT_FALSE(s.pressing());
  EXPECT_EQ(s.Plan().picture, PictureSlot::kNormal);
}

// Each case gives the kind, the check before the press, the check after a release inside, and
// whether that release newly checked the button. A check box toggles, a radio only ever checks,
// and a push button stays unchecked.
TEST(SkinButtonState, ReleaseByKindChangesTheCheckAsTheKindSays) {
  struct Case {
    ButtonKind kind;
    bool checked_before;
    bool checked_after;
    bool became_checked;
  } cases[] = {
      {ButtonKind::kPush, false, false, false}, {ButtonKind::kCheck, false, true, false},
      {ButtonKind::kCheck, true, false, false}, {ButtonKind::kRadio, false, true, true},
      {ButtonKind::kRadio, true, true, false},
  };
  for (const Case& c : cases) {
    SkinButtonState s(c.kind);
    bool became = false;
    // `became` is shared by SetCheck and the release. In these cases it ends true only for a radio
    // that goes from unchecked to checked.
    s.SetCheck(c.checked_before, &became);
    s.LButtonDown();
    bool click = false;
    s.LButtonUp(true, &click, &became);
    EXPECT_TRUE(click);
    // The kind's number is streamed so that a failing case names its kind.
    EXPECT_EQ(s.checked(), c.checked_after) << static_cast<int>(c.kind);
    EXPECT_EQ(became, c.became_checked) << static_cast<int>(c.kind);
  }
}

TEST(SkinButtonState, SetCheckNeverChecksAPushButtonAndReportsANewlyCheckedRadio) {
  SkinButtonState push(ButtonKind::kPush);
  bool became = true;
  push.SetCheck(true, &became);
  EXPECT_FALSE(push.checked());
  EXPECT_FALSE(became);
  SkinButtonState radio(ButtonKind::kRadio);
  radio.SetCheck(true, &became);
  EXPECT_TRUE(became);
  radio.SetCheck(true, &became);
  EXPECT_FALSE(became);  // already checked: the group is not cleared again
  EXPECT_TRUE(radio.Uncheck());
  EXPECT_FALSE(radio.checked());
}

// A disabled button draws its caption twice to look embossed: the highlight colour at its place,
// then gray one pixel up and left. Checking it moves both one pixel down and right.
TEST(SkinButtonState, DisabledCaptionIsEmbossedAndCheckedShiftsItDownRight) {
  SkinButtonState s = WithPictures(ButtonKind::kCheck, true);
  s.set_enabled(false);
  ButtonPaintPlan plan = s.Plan();
  EXPECT_EQ(plan.picture, PictureSlot::kDisabled);
  ASSERT_EQ(plan.captions.size(), 2u);
  EXPECT_EQ(plan.captions[0].colour, ui::syscolour::kHighlight);
  EXPECT_EQ(plan.captions[0].dx, 0);
  EXPECT_EQ(plan.captions[0].dy, 0);
  EXPECT_EQ(plan.captions[1].colour, ui::syscolour::kGrayText);
  EXPECT_EQ(plan.captions[1].dx, -1);
  EXPECT_EQ(plan.captions[1].dy, -1);

  bool became;
  s.SetCheck(true, &became);
  plan = s.Plan();
  EXPECT_EQ(plan.captions[0].dx, 1);  // highlight one pixel down and right
  EXPECT_EQ(plan.captions[0].dy, 1);
  EXPECT_EQ(plan.captions[1].dx, 0);  // gray at its place
  EXPECT_EQ(plan.captions[1].dy, 0);

  // With no pictures at all, Plan picks no picture for a disabled button.
  SkinButtonState bare(ButtonKind::kPush);  // no disabled picture: the button face
  bare.set_enabled(false);
  EXPECT_EQ(bare.Plan().picture, PictureSlot::kNone);
}

// A focused button gets no focus rectangle while focus_margin is 0. With a margin of 3 and the
// button pressed, the rectangle is inset by 3, the text by 5, and the caption moves one pixel down
// and right.
TEST(SkinButtonState, PressedOrCheckedCaptionMovesByOnePixelAndFocusRectNeedsAMargin) {
  SkinButtonState s = WithPictures(ButtonKind::kPush, false);
  s.text_colour = 0x123456;
  s.set_focused(true);
  ButtonPaintPlan plan = s.Plan();
  EXPECT_FALSE(plan.focus_rect);
  ASSERT_EQ(plan.captions.size(), 1u);
  EXPECT_EQ(plan.captions[0].colour, 0x123456u);
  EXPECT_EQ(plan.captions[0].dx, 0);
  s.focus_margin = 3;
  s.LButtonDown();
  plan = s.Plan();
  EXPECT_TRUE(plan.focus_rect);
  EXPECT_EQ(plan.focus_inset, 3);
  EXPECT_EQ(plan.text_inset, 5);
  EXPECT_EQ(plan.captions[0].dx, 1);
  EXPECT_EQ(plan.captions[0].dy, 1);
}

// KillFocus while the button is held ends the press, so a release inside the button afterwards
// reports no click.
TEST(SkinButtonState, LosingFocusWhileHeldEndsThePress) {
  SkinButtonState s = WithPictures(ButtonKind::kPush, false);
  s.LButtonDown();
  s.KillFocus();
  EXPECT_FALSE(s.pressing());
  bool click = true, became;
  s.LButtonUp(true, &click, &became);
  EXPECT_FALSE(click);
}

// Enabled, hover picks the colours, and focus changes them only together with hover: focused and
// unfocused look the same without hover. Disabled is gray whatever the other flags are.
TEST(EditBorder, ColoursByState) {
  struct Case {
    bool enabled, hovered, focused;
    COLORREF inner, outer;
  } cases[] = {
      {true, true, true, 0x3366FF, 0x84A3FF},  {true, true, false, 0x58B000, 0x20BD7A},
      {true, false, true, 0x996666, 0xCAAEAE}, {true, false, false, 0x996666, 0xCAAEAE},
      {false, true, true, 0x606060, 0x808080}, {false, false, false, 0x606060, 0x808080},
  };
  for (const Case& c : cases) {
    const ui::EditBorder b = ui::EditBorderFor(c.enabled, c.hovered, c.focused);
    // The three flags are streamed so that a failing case can be told apart.
    EXPECT_EQ(b.inner, c.inner) << c.enabled << c.hovered << c.focused;
    EXPECT_EQ(b.outer, c.outer) << c.enabled << c.hovered << c.focused;
  }
}

// Covers zero, the first four-digit value, negatives keeping their sign before the first group,
// and both 32-bit int limits passed as long long.
TEST(GroupDigits, GroupsByThree) {
  struct Case {
    long long value;
    const char* text;
  } cases[] = {{0, "0"},
               {5, "5"},
               {999, "999"},
               {1000, "1,000"},
               {12345, "12,345"},
               {12345678, "12,345,678"},
               {-1200, "-1,200"},
               {2147483647, "2,147,483,647"},
               {-2147483648LL, "-2,147,483,648"}};
  for (const Case& c : cases) EXPECT_EQ(ui::GroupDigits(c.value), c.text);
}
