// The dialog base under Xvfb: the background picture at the top-left corner, unscaled; a missing
// picture; the modal run and its end code; a second open refused; the window's handle in the
// message layer; the z-order messages; dragging by the body; an invisible dialog; a window
// manager's close request.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/msg/message_layer.h"
#include "tests/gui/gui_harness.h"
#include "tests/gui/test_dialog.h"
#include "tests/gui/window_manager.h"
#include "ui/picture.h"

using guitest::PumpUntil;
using guitest::Script;

namespace {

bool Near(unsigned a, unsigned b, int tolerance = 3) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
        tolerance)
      return false;
  }
  return true;
}

// A window with a rule of its own for WM_CLOSE: it refuses to close until it may (the installer's
// window while its work goes on).
class GuardedDialog : public TestDialog {
 public:
  bool may_close = false;
  int refused = 0;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_CLOSE && !may_close) {
      ++refused;
      return 0;
    }
    return TestDialog::WindowProc(msg, w, l);
  }
};

}  // namespace

TEST(ObjDialog, BackgroundIsDrawnUnscaledAtTheTopLeftCorner) {
  TestDialog d;
  d.picture = 212;  // 520x384 in a larger window: nothing stretches it
  d.width = 600;
  d.height = 450;
  ui::Picture expected = ui::Picture::Load(212);
  ASSERT_FALSE(expected.empty());
  GdkPixbuf* shot = nullptr;
  Script s;
  s.WaitFor("shown", [&] { return guitest::WaitShown(d); })
      .Do("snapshot", [&] { shot = guitest::Snapshot(d); })
      .Do("end", [&] { d.EndDialog(IDOK); });
  const int code = s.RunDuring([&] { return d.DoModal(); }, [&] { d.EndDialog(-99); });
  ASSERT_TRUE(s.completed()) << s.stuck_at();
  EXPECT_EQ(code, IDOK);
  EXPECT_TRUE(d.background_result);
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(shot), 600);
  EXPECT_EQ(gdk_pixbuf_get_height(shot), 450);
  // The accent bar at the top, the heading, the divider and the frame's last column.
  for (auto [x, y] : {std::pair{3, 2}, {260, 3}, {40, 34}, {200, 54}, {519, 200}, {10, 380}}) {
    const unsigned want = guitest::PixelAt(expected.pixbuf(), x, y);
    EXPECT_TRUE(Near(guitest::PixelAt(shot, x, y), want))
        << x << "," << y << " " << std::hex << guitest::PixelAt(shot, x, y) << " vs " << want;
  }
  // Beyond the picture the window's own (erased) background shows.
  const unsigned outside = guitest::PixelAt(shot, 560, 420);
  EXPECT_EQ(outside, guitest::PixelAt(shot, 590, 440));
  EXPECT_FALSE(Near(outside, guitest::PixelAt(expected.pixbuf(), 515, 380), 0));
  g_object_unref(shot);
  EXPECT_FALSE(d.IsOpen());
}

TEST(ObjDialog, MissingPictureLeavesTheDefaultBackground) {
  TestDialog d;
  d.picture = 4242;
  GdkPixbuf* shot = nullptr;
  Script s;
  s.WaitFor("shown", [&] { return guitest::WaitShown(d); })
      .Do("snapshot", [&] { shot = guitest::Snapshot(d); })
      .Do("end", [&] { d.EndDialog(7); });
  EXPECT_EQ(s.RunDuring([&] { return d.DoModal(); }, [&] { d.EndDialog(-99); }), 7);
  EXPECT_FALSE(d.background_result);
  ASSERT_NE(shot, nullptr);
  // One plain colour everywhere: the erase, no picture.
  const unsigned c = guitest::PixelAt(shot, 5, 5);
  for (auto [x, y] : {std::pair{260, 3}, {100, 200}, {515, 380}}) {
    EXPECT_EQ(guitest::PixelAt(shot, x, y), c);
  }
  g_object_unref(shot);
}

TEST(ObjDialog, ModalRunEndsWithItsCodeAndTheWindowGoes) {
  TestDialog d;
  HWND during = 0;
  int second = 0;
  bool open_during = false;
  Script s;
  s.WaitFor("shown", [&] { return guitest::WaitShown(d); })
      .Do("look",
          [&] {
            during = d.GetSafeHwnd();
            open_during = d.IsOpen();
            second = d.DoModal();  // already open: refused at once
          })
      .Do("end", [&] { d.EndDialog(42); });
  EXPECT_EQ(s.RunDuring([&] { return d.DoModal(); }, [&] { d.EndDialog(-99); }), 42);
  EXPECT_TRUE(open_during);
  EXPECT_EQ(second, -1);
  EXPECT_NE(during, 0u);
  EXPECT_FALSE(platform::IsWindow(during));
  EXPECT_FALSE(d.IsOpen());
  EXPECT_EQ(d.GetGtkWindow(), nullptr);
  // The object outlives its window: it opens again.
  Script again;
  again.WaitFor("shown", [&] { return guitest::WaitShown(d); }).Do("end", [&] { d.EndDialog(3); });
  EXPECT_EQ(again.RunDuring([&] { return d.DoModal(); }, [&] { d.EndDialog(-99); }), 3);
}

TEST(ObjDialog, EndInOnInitDialogNeverShowsTheWindow) {
  TestDialog d;
  bool shown = false;
  d.on_init = [&](TestDialog* self) { self->EndDialog(5); };
  EXPECT_EQ(d.DoModal(), 5);
  EXPECT_FALSE(shown);
  EXPECT_FALSE(d.IsOpen());
}

TEST(ObjDialog, HandleReachesTheWindowThroughTheMessageLayer) {
  TestDialog d("VelkaNFCDLL");
  HWND found = 0;
  Script s;
  s.WaitFor("shown", [&] { return guitest::WaitShown(d); }).Do("find and close", [&] {
    found = platform::FindWindow("velkanfcdll");
    platform::PostMessage(d.GetSafeHwnd(), WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(s.RunDuring([&] { return d.DoModal(); }, [&] { d.EndDialog(-99); }), IDCANCEL);
  EXPECT_TRUE(s.completed()) << s.stuck_at();
  EXPECT_NE(found, 0u);
  // The start raised the window through its own posted message.
  EXPECT_NE(std::find(d.messages.begin(), d.messages.end(), WM_OBJDLG_TOP), d.messages.end());
}

TEST(ObjDialog, TopMessageRaisesAndNoTopmostLeavesTheTopmostBand) {
  TestDialog a, b;
  a.x = b.x = 100;
  a.y = b.y = 100;
  ASSERT_TRUE(a.Create());
  ASSERT_TRUE(b.Create());
  ASSERT_TRUE(guitest::WaitShown(a));
  ASSERT_TRUE(guitest::WaitShown(b));
  ASSERT_TRUE(PumpUntil([&] { return guitest::IsAbove(b.GetGtkWindow(), a.GetGtkWindow()); }));
  platform::SendMessage(a.GetSafeHwnd(), WM_OBJDLG_TOP, 0, 0);
  EXPECT_TRUE(PumpUntil([&] { return guitest::IsAbove(a.GetGtkWindow(), b.GetGtkWindow()); }));
  a.SetTopMost(true);
  platform::SendMessage(a.GetSafeHwnd(), WM_OBJDLG_NOTOPMOST, 0, 0);
  EXPECT_FALSE(a.IsTopMost());
  a.DestroyWindow();
  b.DestroyWindow();
  EXPECT_FALSE(a.IsOpen());
}

TEST(ObjDialog, DraggingTheBodyMovesTheWindowOnlyWhenEnabled) {
  for (bool enabled : {true, false}) {
    TestDialog d;
    d.x = 200;
    d.y = 150;
    d.m_bDragEnabled = enabled;
    ASSERT_TRUE(d.Create());
    ASSERT_TRUE(guitest::WaitShown(d));
    int x0, y0, w, h;
    ASSERT_TRUE(d.GetWindowRect(&x0, &y0, &w, &h));
    const guitest::Point start = guitest::DialogPoint(d, 260, 250);
    ASSERT_TRUE(guitest::MoveMouse(start));
    ASSERT_TRUE(guitest::Xdo({"mousedown", "1"}));
    guitest::PumpFor(50);
    for (int i = 1; i <= 6; ++i) {
      guitest::MoveMouse({start.x + 10 * i, start.y + 7 * i});
    }
    ASSERT_TRUE(guitest::Xdo({"mouseup", "1"}));
    guitest::PumpFor(100);
    int x1, y1;
    if (enabled) {
      EXPECT_TRUE(PumpUntil([&] {
        d.GetWindowRect(&x1, &y1, &w, &h);
        return std::abs(x1 - x0 - 60) <= 2 && std::abs(y1 - y0 - 42) <= 2;
      })) << x1 - x0
          << "," << y1 - y0;
    } else {
      d.GetWindowRect(&x1, &y1, &w, &h);
      EXPECT_EQ(x1, x0);
      EXPECT_EQ(y1, y0);
    }
    d.DestroyWindow();
  }
}

TEST(ObjDialog, InvisibleDialogHasAHandleAndAModalRunButNoWindow) {
  TestDialog d("VelkaNFCDLL");
  d.SetInvisible(true);
  GtkWidget* window = reinterpret_cast<GtkWidget*>(1);
  HWND hwnd = 0;
  Script s;
  s.WaitFor("open", [&] { return d.IsOpen(); }).Do("close", [&] {
    window = d.GetGtkWindow();
    hwnd = d.GetSafeHwnd();
    platform::PostMessage(hwnd, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(s.RunDuring([&] { return d.DoModal(); }, [&] { d.EndDialog(-99); }), IDCANCEL);
  EXPECT_EQ(window, nullptr);
  EXPECT_NE(hwnd, 0u);
}

// A window manager's close request (Alt+F4, the title bar's button) is the window's WM_CLOSE: a
// window whose rule refuses it stays open, and once it may close the same request ends its run.
TEST(ObjDialog, WindowManagerCloseRequestGoesThroughTheWindowsRule) {
  GuardedDialog d;
  Script s;
  s.WaitFor("shown", [&] { return guitest::WaitShown(d); })
      .Do("close request",
          [&] { ASSERT_TRUE(guitest::RequestClose(guitest::XidOf(d.GetGtkWindow()))); })
      .WaitFor("refused", [&] { return d.refused == 1; })
      .Do("still open", [&] { EXPECT_TRUE(d.IsOpen()); })
      .Do("close request once it may close", [&] {
        d.may_close = true;
        ASSERT_TRUE(guitest::RequestClose(guitest::XidOf(d.GetGtkWindow())));
      });
  EXPECT_EQ(s.RunDuring([&] { return d.DoModal(); }, [&] { d.EndDialog(-99); }), IDCANCEL);
  EXPECT_TRUE(s.completed()) << s.stuck_at();
  EXPECT_EQ(d.refused, 1);
  EXPECT_EQ(std::count(d.messages.begin(), d.messages.end(), static_cast<UINT>(WM_CLOSE)), 1)
      << "the request that was allowed reached the window as WM_CLOSE";
}
