// The skinned controls on a real window under Xvfb, driven with real pointer and key input:
// hover and the over picture, the press that follows the pointer, clicks, check boxes and radio
// groups, the embossed disabled caption, the focus rectangle, the static text's alignment and
// background, the edit field's border by focus and hover, and the transparent picture. What a
// person sees: rounded buttons show the window around their corners, every state looks different
// at a glance, and the focus mark follows the rounded face.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>

#include "resources/pictures/picture_store.h"
#include "tests/gui/gui_harness.h"
#include "tests/gui/test_dialog.h"
#include "ui/bitmap_ex.h"
#include "ui/ex_edit.h"
#include "ui/font_static.h"
#include "ui/gtk_env.h"
#include "ui/x_skin_button.h"

using guitest::PumpUntil;
using ui::ButtonKind;
using ui::PictureSlot;

namespace {

bool Near(unsigned a, unsigned b, int tolerance = 4) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
        tolerance)
      return false;
  }
  return true;
}

// 0xRRGGBB of a COLORREF.
unsigned Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// A modeless test window that the fixture opens and closes around each test.
class Controls : public testing::Test {
 protected:
  static void SetUpTestSuite() { pictures::AddPictureResource(pictures::PictureSamples()); }

  void Open(int picture = 212) {
    dialog_.picture = picture;
    dialog_.width = 520;
    dialog_.height = 384;
    dialog_.x = 60;
    dialog_.y = 60;
    ASSERT_TRUE(dialog_.Create());
    ASSERT_TRUE(guitest::WaitShown(dialog_));
  }
  void TearDown() override {
    guitest::Xdo({"mouseup", "1"});  // a failed test may have left the button down
    guitest::MoveMouse({1200, 1000});
    dialog_.DestroyWindow();
  }
  // The pixel of the window at a point of a control.
  unsigned ControlPixel(const SkinControl& c, int dx, int dy) {
    GdkPixbuf* shot = guitest::Snapshot(dialog_);
    int x, y, w, h;
    c.GetRect(&x, &y, &w, &h);
    const unsigned p = guitest::PixelAt(shot, x + dx, y + dy);
    g_object_unref(shot);
    return p;
  }
  unsigned PicturePixel(int number, int x, int y) {
    ui::Picture p = ui::Picture::Load(number);
    return p.empty() ? 0xFFFFFFFF : guitest::PixelAt(p.pixbuf(), x, y);
  }

  TestDialog dialog_;
};

}  // namespace

TEST_F(Controls, HoverShowsTheOverPictureAndFallsBackToNormalWithoutOne) {
  CxSkinButton with, without;
  with.ApplySkinPictures(9010, 9011, 9012, 9013);
  without.ApplySkinPictures(9010, 9011, 4242, 9013);
  Open();
  dialog_.AddControl(&with, 1001, 40, 100, 160, 48);
  dialog_.AddControl(&without, 1002, 240, 100, 160, 48);
  guitest::PumpFor(50);
  const int px = 20, py = 24;  // a point of the face, away from the caption
  EXPECT_TRUE(Near(ControlPixel(with, px, py), PicturePixel(9010, px, py)));

  ASSERT_TRUE(guitest::MoveMouse(guitest::ControlCenter(with)));
  ASSERT_TRUE(PumpUntil([&] { return with.state().hover(); }));
  EXPECT_EQ(with.CurrentPlan().picture, PictureSlot::kOver);
  EXPECT_TRUE(Near(ControlPixel(with, px, py), PicturePixel(9012, px, py)));

  ASSERT_TRUE(guitest::MoveMouse(guitest::ControlCenter(without)));
  ASSERT_TRUE(PumpUntil([&] { return without.state().hover() && !with.state().hover(); }));
  EXPECT_EQ(without.CurrentPlan().picture, PictureSlot::kNormal);
  EXPECT_TRUE(Near(ControlPixel(without, px, py), PicturePixel(9010, px, py)));
  EXPECT_TRUE(Near(ControlPixel(with, px, py), PicturePixel(9010, px, py)));
}

TEST_F(Controls, DraggingOffAPressedButtonRaisesItAndReleasingOutsideSendsNoClick) {
  CxSkinButton b;
  b.ApplySkinPictures(9010, 9011, 9012, 9013);
  Open();
  dialog_.AddControl(&b, 1003, 40, 100, 160, 48);
  const guitest::Point on = guitest::ControlCenter(b);
  const guitest::Point off{on.x + 200, on.y + 120};
  ASSERT_TRUE(guitest::MoveMouse(on));
  ASSERT_TRUE(guitest::Xdo({"mousedown", "1"}));
  ASSERT_TRUE(PumpUntil([&] { return b.state().pressing(); }));
  EXPECT_TRUE(b.state().pushed());
  EXPECT_TRUE(Near(ControlPixel(b, 20, 24), PicturePixel(9011, 20, 24)));

  guitest::MoveMouse(off);
  ASSERT_TRUE(PumpUntil([&] { return !b.state().pushed(); }));
  EXPECT_TRUE(Near(ControlPixel(b, 20, 24), PicturePixel(9010, 20, 24)));  // raised again

  guitest::MoveMouse(on);
  ASSERT_TRUE(PumpUntil([&] { return b.state().pushed(); }));
  EXPECT_TRUE(Near(ControlPixel(b, 20, 24), PicturePixel(9011, 20, 24)));  // pressed again

  guitest::MoveMouse(off);
  ASSERT_TRUE(guitest::Xdo({"mouseup", "1"}));
  ASSERT_TRUE(PumpUntil([&] { return !b.state().pressing(); }));
  guitest::PumpFor(50);
  EXPECT_TRUE(dialog_.commands.empty());

  ASSERT_TRUE(guitest::Click(on));
  EXPECT_TRUE(PumpUntil([&] { return dialog_.commands.size() == 1; }));
  EXPECT_EQ(dialog_.commands, std::vector<int>{1003});
}

TEST_F(Controls, CheckBoxTogglesByClickAndSpace) {
  CxSkinButton check(ButtonKind::kCheck);
  check.ApplySkinPictures(9010, 9011, 9012, 9013);
  Open();
  dialog_.AddControl(&check, 1004, 40, 100, 160, 48);
  ASSERT_TRUE(guitest::Click(guitest::ControlCenter(check)));
  ASSERT_TRUE(PumpUntil([&] { return check.GetCheck(); }));
  EXPECT_EQ(check.CurrentPlan().picture, PictureSlot::kDown);  // a checked box shows pressed
  ASSERT_TRUE(guitest::FocusDialog(dialog_));
  check.SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return check.HasFocus(); }));
  ASSERT_TRUE(guitest::Key("space"));
  EXPECT_TRUE(PumpUntil([&] { return !check.GetCheck(); }));
  EXPECT_EQ(dialog_.commands.size(), 2u);
}

TEST_F(Controls, ARadioButtonCheckedByAClickUnchecksTheOthersOfItsGroup) {
  CxSkinButton r1(ButtonKind::kRadio), r2(ButtonKind::kRadio), r3(ButtonKind::kRadio);
  CxSkinButton other(ButtonKind::kRadio);  // another group keeps its check
  for (CxSkinButton* r : {&r1, &r2, &r3}) {
    r->SetGroup(1);
    r->ApplySkinPictures(9010, 9011, 9012, 9013);
  }
  other.SetGroup(2);
  Open();
  dialog_.AddControl(&r1, 1011, 20, 100, 150, 48);
  dialog_.AddControl(&r2, 1012, 180, 100, 150, 48);
  dialog_.AddControl(&r3, 1013, 340, 100, 150, 48);
  dialog_.AddControl(&other, 1014, 20, 200, 150, 48);
  other.SetCheck(true);
  r1.SetCheck(true);
  guitest::PumpFor(50);
  ASSERT_TRUE(guitest::Click(guitest::ControlCenter(r2)));
  ASSERT_TRUE(PumpUntil([&] { return r2.GetCheck() && !r1.GetCheck(); }));
  EXPECT_FALSE(r3.GetCheck());
  ASSERT_TRUE(guitest::Click(guitest::ControlCenter(r3)));
  ASSERT_TRUE(PumpUntil([&] { return r3.GetCheck() && !r2.GetCheck(); }));
  EXPECT_FALSE(r1.GetCheck());
  EXPECT_TRUE(other.GetCheck());
  // The pictures follow: the checked one pressed, the cleared ones normal.
  EXPECT_TRUE(Near(ControlPixel(r3, 20, 24), PicturePixel(9011, 20, 24)));
  EXPECT_TRUE(Near(ControlPixel(r2, 20, 24), PicturePixel(9010, 20, 24)));
}

TEST_F(Controls, DisabledButtonShowsItsCaptionEmbossed) {
  CxSkinButton plain(ButtonKind::kCheck), checked(ButtonKind::kCheck);
  for (CxSkinButton* b : {&plain, &checked}) {
    b->ApplySkinPictures(9010, 9011, 9012, 9013);
    b->SetWindowText(ui::Cp949("결제"));
    b->SetCaptionFont("Verdana", 26, true);
    b->EnableWindow(false);
  }
  checked.SetCheck(true);
  Open();
  dialog_.AddControl(&plain, 1021, 40, 100, 160, 48);
  dialog_.AddControl(&checked, 1022, 40, 200, 160, 48);
  guitest::PumpFor(50);
  GdkPixbuf* shot = guitest::Snapshot(dialog_);
  // Pixels of the caption in the light colour and in gray; their boxes.
  struct Box {
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1, n = 0;
    void Add(int x, int y) {
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
      ++n;
    }
  };
  auto scan = [&](int top, Box* light, Box* gray) {
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 160; ++x) {
        const unsigned p = guitest::PixelAt(shot, 40 + x, top + y);
        if (Near(p, 0xFFFFFF, 3)) light->Add(x, y);
        if (Near(p, Rgb(ui::syscolour::kGrayText), 12)) gray->Add(x, y);
      }
    }
  };
  Box light, gray, light_c, gray_c;
  scan(100, &light, &gray);
  scan(200, &light_c, &gray_c);
  ASSERT_GT(light.n, 10);
  ASSERT_GT(gray.n, 10);
  // The gray pass lies up and left of the light one: gray starts first, light ends last.
  EXPECT_LT(gray.x0, light.x0);
  EXPECT_LT(gray.y0, light.y0);
  EXPECT_GT(light.x1, gray.x1);
  EXPECT_GT(light.y1, gray.y1);
  // Checked: the same caption exactly one pixel down and right (the face around it is plain).
  int same = 0, differ = 0;
  for (int y = gray.y0 - 2; y <= light.y1 + 2; ++y) {
    for (int x = gray.x0 - 2; x <= light.x1 + 2; ++x) {
      const unsigned a = guitest::PixelAt(shot, 40 + x, 100 + y);
      const unsigned b = guitest::PixelAt(shot, 40 + x + 1, 200 + y + 1);
      (a == b ? same : differ)++;
    }
  }
  EXPECT_EQ(differ, 0) << same;
  EXPECT_EQ(light_c.x1, light.x1 + 1);
  EXPECT_EQ(gray_c.y0, gray.y0 + 1);
  g_object_unref(shot);
  // Disabled buttons take no clicks.
  ASSERT_TRUE(guitest::Click(guitest::ControlCenter(plain)));
  guitest::PumpFor(80);
  EXPECT_TRUE(dialog_.commands.empty());
  EXPECT_FALSE(plain.GetCheck());
}

TEST_F(Controls, FocusRectangleIsDrawnInsideTheMargin) {
  CxSkinButton b;
  b.ApplySkinPictures(9010, 9011, 9012, 9013);
  b.SetFocusMargin(4);
  Open();
  dialog_.AddControl(&b, 1031, 40, 100, 160, 48);
  ASSERT_TRUE(guitest::FocusDialog(dialog_));
  auto dark_on_row = [&](int row) {
    int dark = 0;
    GdkPixbuf* shot = guitest::Snapshot(dialog_);
    for (int x = 10; x < 150; ++x) {
      if (guitest::PixelAt(shot, 40 + x, 100 + row) < 0x404040) ++dark;
    }
    g_object_unref(shot);
    return dark;
  };
  EXPECT_EQ(dark_on_row(4), 0);  // no rectangle without focus
  b.SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return b.state().focused(); }));
  const int dark = dark_on_row(4);
  EXPECT_EQ(dark_on_row(5), 0);  // only on the inset line
  EXPECT_GT(dark, 40);           // a dotted line: about every other pixel
  EXPECT_LT(dark, 110);
}

TEST_F(Controls, StaticTextAlignsAndFillsItsBackgroundUnlessTransparent) {
  CFontStatic left, centre, right, face, transparent;
  const std::string text = ui::Cp949("가나다");
  left.ConfigureTextFont("Verdana", 24, RGB(0, 0, 0), CFontStatic::kBold);
  centre.ConfigureTextFont("Verdana", 24, RGB(0, 0, 0), CFontStatic::kCenter);
  right.ConfigureTextFont("Verdana", 24, RGB(0, 0, 0), CFontStatic::kRight);
  for (CFontStatic* s : {&left, &centre, &right}) {
    s->m_bBackColour = true;
    s->m_crBack = RGB(0xFF, 0xFF, 0xFF);
  }
  face.ConfigureTextFont("Verdana", 24, RGB(0, 0, 0), 0);  // no colour set: the button face
  transparent.ConfigureTextFont("Verdana", 24, RGB(0, 0, 0), 0);
  transparent.m_bTransparent = true;
  Open(204);
  dialog_.AddControl(&left, 1041, 40, 60, 300, 30);
  dialog_.AddControl(&centre, 1042, 40, 100, 300, 30);
  dialog_.AddControl(&right, 1043, 40, 140, 300, 30);
  dialog_.AddControl(&face, 1044, 40, 180, 300, 30);
  dialog_.AddControl(&transparent, 1045, 0, 0, 300, 30);
  for (CFontStatic* s : {&left, &centre, &right}) s->SetWindowText(text);
  guitest::PumpFor(60);
  GdkPixbuf* shot = guitest::Snapshot(dialog_);
  auto ink = [&](int top, int* x0, int* x1) {
    *x0 = 1000;
    *x1 = -1;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 300; ++x)
        if (guitest::PixelAt(shot, 40 + x, top + y) < 0x606060) {
          *x0 = std::min(*x0, x);
          *x1 = std::max(*x1, x);
        }
  };
  int l0, l1, c0, c1, r0, r1;
  ink(60, &l0, &l1);
  ink(100, &c0, &c1);
  ink(140, &r0, &r1);
  EXPECT_LT(l0, 4);
  EXPECT_GT(r1, 295);
  EXPECT_LT(std::abs((c0 + c1) / 2 - 150), 4);
  EXPECT_GT(l1 - l0, c1 - c0);  // bold is wider than the regular centre line
  EXPECT_EQ(guitest::PixelAt(shot, 40 + 299, 61), 0xFFFFFFu);
  EXPECT_EQ(guitest::PixelAt(shot, 40 + 299, 181), Rgb(ui::syscolour::kButtonFace));
  // The transparent one leaves the picture's accent bar (red, top 6 rows) visible.
  ui::Picture bg = ui::Picture::Load(204);
  EXPECT_TRUE(Near(guitest::PixelAt(shot, 100, 2), guitest::PixelAt(bg.pixbuf(), 100, 2)));
  g_object_unref(shot);
  // Flags switch on and never off; the alignment is replaced.
  left.ConfigureTextFont("Verdana", 20, RGB(0, 0, 0), CFontStatic::kItalic | CFontStatic::kRight);
  EXPECT_TRUE(left.bold());
  EXPECT_TRUE(left.italic());
  EXPECT_EQ(left.alignment(), CFontStatic::Align::kRight);
  left.ConfigureTextFont("Verdana", 20, RGB(0, 0, 0), CFontStatic::kCenter | CFontStatic::kRight);
  EXPECT_EQ(left.alignment(), CFontStatic::Align::kCenter);
  left.ConfigureTextFont("Verdana", 20, RGB(0, 0, 0), 0);
  EXPECT_EQ(left.alignment(), CFontStatic::Align::kLeft);
  EXPECT_TRUE(left.bold());
}

TEST_F(Controls, EditBorderShowsFocusOnlyWhileThePointerIsOverIt) {
  CExEdit edit, other;
  edit.SetPointSize(140);
  edit.BuildEditFont();
  Open();
  dialog_.AddControl(&edit, 1051, 60, 100, 300, 30);
  dialog_.AddControl(&other, 1052, 60, 200, 300, 30);
  ASSERT_TRUE(guitest::FocusDialog(dialog_));
  guitest::MoveMouse(guitest::DialogPoint(dialog_, 450, 350));
  auto border = [&](unsigned* inner, unsigned* outer) {
    GdkPixbuf* shot = guitest::Snapshot(dialog_);
    *inner = guitest::PixelAt(shot, 60 - 1, 115);
    *outer = guitest::PixelAt(shot, 60 - 2, 115);
    g_object_unref(shot);
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    bool hovered, focused;
    ui::EditBorder want;
  } steps[] = {
      {"focused, pointer away", [&] { edit.SetFocus(); }, false, true, {0x996666, 0xCAAEAE}},
      {"focused, pointer over",
       [&] { guitest::MoveMouse(guitest::ControlCenter(edit)); },
       true,
       true,
       {0x3366FF, 0x84A3FF}},
      {"not focused, pointer over", [&] { other.SetFocus(); }, true, false, {0x58B000, 0x20BD7A}},
      {"pointer away",
       [&] { guitest::MoveMouse(guitest::DialogPoint(dialog_, 450, 350)); },
       false,
       false,
       {0x996666, 0xCAAEAE}},
      {"disabled", [&] { edit.EnableWindow(false); }, false, false, {0x606060, 0x808080}},
  };
  for (const Step& s : steps) {
    s.act();
    ASSERT_TRUE(PumpUntil([&] {
      return edit.hovered() == s.hovered && edit.focused() == s.focused;
    })) << s.what;
    guitest::PumpFor(40);
    unsigned inner, outer;
    border(&inner, &outer);
    EXPECT_EQ(inner, Rgb(s.want.inner)) << s.what << std::hex << " " << inner;
    EXPECT_EQ(outer, Rgb(s.want.outer)) << s.what << std::hex << " " << outer;
  }
}

TEST_F(Controls, EditTakesTypedTextAndATransparentOneDrawsNoBorder) {
  CExEdit edit, clear;
  int changes = 0;
  edit.SetOnChange([&] { ++changes; });
  edit.SetLimitText(5);
  clear.SetTransparent(true);
  clear.SetTextColour(RGB(0xFF, 0xFF, 0xFF));
  Open(210);
  dialog_.AddControl(&edit, 1061, 80, 245, 300, 30);
  dialog_.AddControl(&clear, 1062, 80, 399, 300, 30);
  dialog_.SetWindowSize(800, 600);
  ASSERT_TRUE(guitest::FocusDialog(dialog_));
  edit.SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return edit.focused(); }));
  ASSERT_TRUE(guitest::Xdo({"type", "--delay", "20", "1234567"}));
  ASSERT_TRUE(PumpUntil([&] { return edit.GetWindowText() == "12345"; })) << edit.GetWindowText();
  EXPECT_GE(changes, 5);
  clear.SetWindowText("2024");
  EXPECT_EQ(clear.GetWindowText(), "2024");
  guitest::PumpFor(50);
  GdkPixbuf* shot = guitest::Snapshot(dialog_);
  ui::Picture bg = ui::Picture::Load(210);
  // Left of the transparent field the dark box of the picture shows, not a border.
  EXPECT_TRUE(Near(guitest::PixelAt(shot, 78, 420), guitest::PixelAt(bg.pixbuf(), 78, 420)));
  EXPECT_TRUE(Near(guitest::PixelAt(shot, 79, 420), guitest::PixelAt(bg.pixbuf(), 79, 420)));
  g_object_unref(shot);
}

TEST_F(Controls, BitmapLeavesItsTransparentColourOut) {
  CBitmapEx badge, none;
  EXPECT_TRUE(badge.LoadFixedPicture());
  Open(334);  // a coloured card behind the picture
  dialog_.SetWindowSize(312, 159);
  dialog_.AddControl(&badge, 1004, 200, 10, 64, 37);
  dialog_.AddControl(&none, 1005, 120, 110, 64, 37);
  guitest::PumpFor(50);
  GdkPixbuf* shot = guitest::Snapshot(dialog_);
  ui::Picture bg = ui::Picture::Load(334);
  ui::Picture pic = ui::Picture::Load(CBitmapEx::kFixedPicture);
  // The badge's white corner is left out: the card shows through; its inside is drawn.
  EXPECT_TRUE(Near(guitest::PixelAt(shot, 201, 11), guitest::PixelAt(bg.pixbuf(), 201, 11)));
  EXPECT_TRUE(Near(guitest::PixelAt(shot, 232, 28), guitest::PixelAt(pic.pixbuf(), 32, 18)));
  // With no picture nothing is drawn at all.
  EXPECT_TRUE(Near(guitest::PixelAt(shot, 150, 130), guitest::PixelAt(bg.pixbuf(), 150, 130)));
  g_object_unref(shot);
  EXPECT_FALSE(none.has_picture());
  EXPECT_FALSE(none.LoadPicture(4242));
}

namespace {

// Mean colour of a block of the window, and the distance between two such colours.
struct Colour {
  double c[3] = {0, 0, 0};
};
Colour MeanOf(GdkPixbuf* shot, int x0, int y0, int x1, int y1) {
  Colour m;
  int n = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const unsigned p = guitest::PixelAt(shot, x, y);
      for (int c = 0; c < 3; ++c) m.c[c] += (p >> (16 - 8 * c)) & 0xFF;
      ++n;
    }
  }
  for (double& c : m.c) c /= n;
  return m;
}
double Distance(const Colour& a, const Colour& b) {
  return std::sqrt(std::pow(a.c[0] - b.c[0], 2) + std::pow(a.c[1] - b.c[1], 2) +
                   std::pow(a.c[2] - b.c[2], 2));
}

}  // namespace

TEST_F(Controls, RoundedButtonsShowTheWindowAroundTheirCorners) {
  // The console's picture: buttons on its cards, on its header and on its page.
  struct Case {
    int picture, x, y;
  } cases[] = {{161, 70, 339}, {163, 445, 339}, {158, 638, 552}, {166, 720, 30}, {9010, 470, 545}};
  CxSkinButton buttons[5];
  Open(329);
  dialog_.SetWindowSize(800, 600);
  for (int i = 0; i < 5; ++i) {
    const Case& c = cases[i];
    buttons[i].ApplySkinPictures(c.picture, c.picture, c.picture, c.picture);
    ui::Picture p = ui::Picture::Load(c.picture);
    dialog_.AddControl(&buttons[i], 1100 + i, c.x, c.y, p.width(), p.height());
  }
  guitest::PumpFor(80);
  GdkPixbuf* shot = guitest::Snapshot(dialog_);
  ui::Picture bg = ui::Picture::Load(329);
  for (const Case& c : cases) {
    ui::Picture p = ui::Picture::Load(c.picture);
    const int w = p.width(), h = p.height();
    // The button is drawn: the middle of its face is the picture's.
    EXPECT_TRUE(
        Near(guitest::PixelAt(shot, c.x + 6, c.y + h / 2), PicturePixel(c.picture, 6, h / 2), 8))
        << c.picture;
    // Each corner, outside the rounded face, shows the colour the window has there.
    for (auto [dx, dy] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}}) {
      const Colour on_screen = MeanOf(shot, c.x + std::max(0, dx - 1), c.y + std::max(0, dy - 1),
                                      c.x + std::min(w - 1, dx + 1), c.y + std::min(h - 1, dy + 1));
      Colour window;
      const unsigned bgp = guitest::PixelAt(bg.pixbuf(), c.x + dx, c.y + dy);
      for (int ch = 0; ch < 3; ++ch) window.c[ch] = (bgp >> (16 - 8 * ch)) & 0xFF;
      EXPECT_LT(Distance(on_screen, window), 10)
          << "picture " << c.picture << " corner " << dx << "," << dy;
    }
  }
  g_object_unref(shot);
}

TEST_F(Controls, EveryStateLooksDifferentAtAGlance) {
  CxSkinButton normal, over, pressed(ButtonKind::kCheck), disabled,
      disabled_checked(ButtonKind::kCheck);
  CxSkinButton* all[] = {&normal, &over, &pressed, &disabled, &disabled_checked};
  for (CxSkinButton* b : all) {
    b->ApplySkinPictures(9010, 9011, 9012, 9013);
    b->SetWindowText(ui::Cp949("확인"));
  }
  pressed.SetCheck(true);  // a checked box is drawn pressed
  disabled.EnableWindow(false);
  disabled_checked.SetCheck(true);
  disabled_checked.EnableWindow(false);
  Open(9000);
  for (int i = 0; i < 5; ++i) {
    dialog_.AddControl(all[i], 1200 + i, 20 + (i % 3) * 170, 80 + (i / 3) * 70, 160, 48);
  }
  ASSERT_TRUE(guitest::MoveMouse(guitest::ControlCenter(over)));
  ASSERT_TRUE(PumpUntil([&] { return over.state().hover(); }));
  guitest::PumpFor(50);
  GdkPixbuf* shot = guitest::Snapshot(dialog_);
  // A band of the face near its top edge, left of the caption: where a pressed face shows its
  // shade.
  Colour look[5];
  for (int i = 0; i < 5; ++i) {
    int x, y, w, h;
    all[i]->GetRect(&x, &y, &w, &h);
    look[i] = MeanOf(shot, x + 14, y + 5, x + 34, y + 8);
  }
  g_object_unref(shot);
  const char* names[] = {"normal", "over", "pressed", "disabled", "disabled and checked"};
  const struct {
    int a, b;
    double at_least;
  } pairs[] = {{0, 1, 20}, {0, 2, 30}, {1, 2, 20}, {0, 3, 20}, {3, 4, 15}, {2, 4, 15}};
  for (const auto& p : pairs) {
    EXPECT_GE(Distance(look[p.a], look[p.b]), p.at_least) << names[p.a] << " / " << names[p.b];
  }
}

TEST_F(Controls, FocusMarkFollowsTheRoundedFaceAndShowsOnDarkFaces) {
  CxSkinButton light, dark;
  light.ApplySkinPictures(9010, 9011, 9012, 9013);
  dark.ApplySkinPictures(161, 160, 161, 161);  // the console's blue payment button
  for (CxSkinButton* b : {&light, &dark}) b->SetFocusMargin(4);
  Open();
  dialog_.AddControl(&light, 1301, 40, 60, 160, 48);
  dialog_.AddControl(&dark, 1302, 40, 160, 285, 76);
  ASSERT_TRUE(guitest::FocusDialog(dialog_));
  guitest::PumpFor(50);
  for (CxSkinButton* b : {&light, &dark}) {
    int x, y, w, h;
    b->GetRect(&x, &y, &w, &h);
    GdkPixbuf* before = guitest::Snapshot(dialog_);
    b->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return b->state().focused(); }));
    guitest::PumpFor(50);
    GdkPixbuf* after = guitest::Snapshot(dialog_);
    auto marked = [&](int dx, int dy) {
      return !Near(guitest::PixelAt(before, x + dx, y + dy),
                   guitest::PixelAt(after, x + dx, y + dy), 40);
    };
    int on_top = 0;
    for (int dx = 0; dx < w; ++dx) on_top += marked(dx, 4);
    EXPECT_GT(on_top, w / 4) << "a dotted line along the top, inset by the margin";
    const int l = 4, t = 4, r = w - 5, btm = h - 5;
    for (auto [cx, cy, sx, sy] :
         {std::array{l, t, 1, 1}, {r, t, -1, 1}, {l, btm, 1, -1}, {r, btm, -1, -1}}) {
      EXPECT_FALSE(marked(cx, cy)) << "the square corner stays clear at " << cx << "," << cy;
      // The mark turns through the corner on a curve instead.
      int curve = 0;
      for (int i = 1; i <= 8; ++i)
        for (int j = 1; j <= 8; ++j) curve += marked(cx + sx * i, cy + sy * j);
      EXPECT_GT(curve, 0) << "corner " << cx << "," << cy;
    }
    g_object_unref(before);
    g_object_unref(after);
  }
}
