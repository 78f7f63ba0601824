// The floating icon of the running console program, driven with real input on a private Xvfb: a
// click opens the console and the icon comes back where it was; a drag moves it without opening;
// a double click opens one console; a right click or Alt+F4 ends the program; the picture follows
// ICON_SIZE exactly; another window that covers the icon does not stay above it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/pos/pos_program.h"

// After the test framework: Xlib's macros (None, Bool) would break its templates.
#include <X11/Xlib.h>

namespace {

using ::testing::HasSubstr;

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class Icon : public ::testing::Test {
 protected:
  void StartProgram(const posprog::ShopOptions& options = posprog::ShopOptions()) {
    pos_ = std::make_unique<posprog::PosProgram>(options);
    ASSERT_TRUE(pos_->ok()) << pos_->error();
    ASSERT_TRUE(pos_->Start()) << pos_->error();
    ASSERT_NE(pos_->WaitWindow("IconDialog"), 0u) << pos_->LogUtf8();
  }
  posprog::Rect IconRect() {
    posprog::Rect r;
    EXPECT_TRUE(pos_->WindowRect("IconDialog", &r));
    return r;
  }
  // Closes the console with Esc (its close when nothing is under way).
  void CloseConsole() {
    ASSERT_TRUE(pos_->Key("StartDialog", "Escape"));
    ASSERT_TRUE(pos_->WaitWindowGone("StartDialog")) << pos_->LogUtf8();
  }

  std::unique_ptr<posprog::PosProgram> pos_;
};

TEST_F(Icon, DragMovesClickOpensAndTheIconComesBackWhereItWasClicked) {
  StartProgram();
  const posprog::Rect start = IconRect();
  EXPECT_EQ(start.x, 0);
  EXPECT_EQ(start.y, 0);

  ASSERT_TRUE(pos_->Drag("IconDialog", 20, 20, 300, 200));
  ASSERT_TRUE(posprog::PosProgram::WaitFor([&] { return IconRect().x != start.x; }, 5000));
  EXPECT_FALSE(
      posprog::PosProgram::WaitFor([&] { return !pos_->Windows("StartDialog").empty(); }, 1500))
      << "a drag must not open the console";
  const posprog::Rect moved = IconRect();
  EXPECT_NEAR(moved.x, start.x + 300, 2);
  EXPECT_NEAR(moved.y, start.y + 200, 2);

  ASSERT_TRUE(pos_->Click("IconDialog", 20, 20));
  ASSERT_NE(pos_->WaitWindow("StartDialog"), 0u) << pos_->LogUtf8();
  EXPECT_TRUE(pos_->Windows("IconDialog").empty()) << "the icon hides while the console runs";
  CloseConsole();
  ASSERT_NE(pos_->WaitWindow("IconDialog"), 0u) << pos_->LogUtf8();
  const posprog::Rect back = IconRect();
  EXPECT_EQ(back.x, moved.x);
  EXPECT_EQ(back.y, moved.y);
  const std::string log = pos_->LogUtf8();
  EXPECT_THAT(log, HasSubstr("[ 메인 아이콘 종료 ! ]"));
  EXPECT_THAT(log, HasSubstr("[OnUpdate] 버전 확인."));
  EXPECT_THAT(log, HasSubstr("[Rcv Event - 결제창 종료]"));
  EXPECT_THAT(log, HasSubstr("[아이콘 close call]"));

  // Again: a second opening works the same way.
  ASSERT_TRUE(pos_->Click("IconDialog", 20, 20));
  ASSERT_NE(pos_->WaitWindow("StartDialog"), 0u) << pos_->LogUtf8();
  CloseConsole();
  ASSERT_NE(pos_->WaitWindow("IconDialog"), 0u);
}

TEST_F(Icon, DoubleClickOpensOneConsole) {
  StartProgram();
  ASSERT_TRUE(pos_->DoubleClick("IconDialog", 20, 20));
  ASSERT_NE(pos_->WaitWindow("StartDialog"), 0u) << pos_->LogUtf8();
  EXPECT_EQ(pos_->Windows("StartDialog").size(), 1u);
  CloseConsole();
  ASSERT_NE(pos_->WaitWindow("IconDialog"), 0u);
  EXPECT_FALSE(
      posprog::PosProgram::WaitFor([&] { return !pos_->Windows("StartDialog").empty(); }, 1500))
      << "the second click of the double click opened a second console";
  EXPECT_EQ(Count(pos_->LogUtf8(), "[OnUpdate] 버전 확인."), 1);
}

TEST_F(Icon, RightClickEndsTheProgram) {
  StartProgram();
  ASSERT_TRUE(pos_->Click("IconDialog", 20, 20, 3));
  EXPECT_EQ(pos_->WaitExit(15000), 0);
  EXPECT_THAT(pos_->LogUtf8(), HasSubstr("[CVelkaPosDlg::SelectButton] DLL FreeLibrary."));
  EXPECT_THAT(pos_->LogUtf8(), HasSubstr("[ 메인 아이콘 종료 ## ]"));
}

TEST_F(Icon, AltF4EndsTheProgram) {
  StartProgram();
  ASSERT_TRUE(pos_->Key("IconDialog", "alt+F4"));
  EXPECT_EQ(pos_->WaitExit(15000), 0);
  EXPECT_THAT(pos_->LogUtf8(), HasSubstr("[IconDialog] close request"));
}

// What a window manager sends when the user closes a window (its close button, its Alt+F4).
TEST_F(Icon, CloseRequestEndsTheProgram) {
  StartProgram();
  const unsigned long icon = pos_->Windows("IconDialog").back();
  Display* dpy = XOpenDisplay(posprog::EnsureDisplay().c_str());
  ASSERT_NE(dpy, nullptr);
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = icon;
  event.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy, icon, False, NoEventMask, &event);
  XFlush(dpy);
  XCloseDisplay(dpy);
  EXPECT_EQ(pos_->WaitExit(15000), 0);
  EXPECT_THAT(pos_->LogUtf8(), HasSubstr("[IconDialog] close request"));
  EXPECT_THAT(pos_->LogUtf8(), HasSubstr("[CVelkaPosDlg::SelectButton] DLL FreeLibrary."));
}

TEST_F(Icon, EnterAndEscapeDoNotEndTheIcon) {
  StartProgram();
  ASSERT_TRUE(pos_->Key("IconDialog", "Escape"));
  ASSERT_TRUE(pos_->Key("IconDialog", "Return"));
  EXPECT_EQ(pos_->WaitExit(800), -1);
  EXPECT_EQ(pos_->Windows("IconDialog").size(), 1u);
}

TEST_F(Icon, PictureFollowsIconSizeExactly) {
  const struct {
    const char* value;  // nullptr: no key
    int size;
  } cases[] = {{nullptr, 72}, {"SMALL", 48},  {"small", 72}, {"Small", 72},
               {"LARGE", 72}, {" SMALL ", 48}};  // blanks around a value are not part of it
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(none)");
    posprog::ShopOptions options;
    if (c.value) options.velka_pos = {{"ICON_SIZE", c.value}};
    StartProgram(options);
    const posprog::Rect r = IconRect();
    EXPECT_EQ(r.width, c.size);
    EXPECT_EQ(r.height, c.size);
    pos_.reset();
  }
}

// Another program's window opened over the icon does not stay above it.
TEST_F(Icon, StaysAboveAWindowThatCoversIt) {
  StartProgram();
  const posprog::Rect icon = IconRect();
  Display* dpy = XOpenDisplay(posprog::EnsureDisplay().c_str());
  ASSERT_NE(dpy, nullptr);
  const Window cover =
      XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), icon.x, icon.y, 300, 300, 0, 0, 0x808080);
  XMapRaised(dpy, cover);
  XFlush(dpy);
  const unsigned long icon_id = pos_->Windows("IconDialog").back();
  // Children of the root come bottom first.
  auto icon_above = [&] {
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n);
    int at_icon = -1, at_cover = -1;
    for (unsigned i = 0; i < n; ++i) {
      if (children[i] == icon_id) at_icon = static_cast<int>(i);
      if (children[i] == cover) at_cover = static_cast<int>(i);
    }
    if (children) XFree(children);
    return at_icon > at_cover && at_cover >= 0;
  };
  EXPECT_TRUE(posprog::PosProgram::WaitFor(icon_above, 5000));
  // And once more after the cover was raised again.
  XRaiseWindow(dpy, cover);
  XFlush(dpy);
  EXPECT_TRUE(posprog::PosProgram::WaitFor(icon_above, 5000));
  XDestroyWindow(dpy, cover);
  XCloseDisplay(dpy);
}

}  // namespace
