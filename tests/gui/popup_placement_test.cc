// Where popups open, under Xvfb without a window manager and with a real one (openbox): every
// popup of the windows (the message popup, the split summary and the stop-split question, the
// wait dialog and the failure notice, a plain dialog that names no place) opens centred on its
// owner, transient for it, kept above, and above it in the stacking order; it stays above when
// the owner is raised; near a screen edge it stays on the screen; the contact card keeps its place
// at the owner's lower left, above the owner; a window without an owner is centred on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/msg/message_layer.h"
#include "tests/gui/gui_harness.h"
#include "tests/gui/test_dialog.h"
#include "ui/gtk_env.h"
#include "ui/popup_confirm_dialog.h"
#include "ui/popup_contact_help_dialog.h"
#include "ui/popup_dialog.h"
#include "ui/popup_wait_dialog.h"
// After the test framework: Xlib's macros are withdrawn at its end (so 0 stands for False and
// Success below).
#include "tests/gui/window_manager.h"

using guitest::PumpUntil;
using guitest::Script;

namespace {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

// Where the window is on the screen now, as the X server has it (its frame's outer corner when a
// window manager framed it; our windows have no decorations, so the frame is the window). A moment
// the server cannot answer (the frame being made) reads as no place at all, never as the corner.
Rect ScreenRect(const ObjDialog& d) {
  Rect r;
  r.x = r.y = -100000;
  GdkWindow* gw = gtk_widget_get_window(d.GetGtkWindow());
  guitest::ScreenCorner(d.GetGtkWindow(), &r.x, &r.y);
  r.w = gdk_window_get_width(gw);
  r.h = gdk_window_get_height(gw);
  return r;
}

std::string Show(const Rect& r) {
  return std::to_string(r.w) + "x" + std::to_string(r.h) + "+" + std::to_string(r.x) + "+" +
         std::to_string(r.y);
}

bool CentredOn(const Rect& popup, const Rect& owner) {
  const int dx = (popup.x + popup.w / 2) - (owner.x + owner.w / 2);
  const int dy = (popup.y + popup.h / 2) - (owner.y + owner.h / 2);
  return std::abs(dx) <= 1 && std::abs(dy) <= 1;
}

// The X properties a window manager reads: WM_TRANSIENT_FOR and _NET_WM_STATE_ABOVE.
struct Hints {
  unsigned long transient_for = 0;
  bool keep_above = false;
};

Hints HintsOf(const ObjDialog& d) {
  Hints hints;
  Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  const Window w = gdk_x11_window_get_xid(gtk_widget_get_window(d.GetGtkWindow()));
  Window parent = 0;
  if (XGetTransientForHint(dpy, w, &parent)) hints.transient_for = parent;
  const Atom state = XInternAtom(dpy, "_NET_WM_STATE", 0);
  const Atom above = XInternAtom(dpy, "_NET_WM_STATE_ABOVE", 0);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy, w, state, 0, 64, 0, XA_ATOM, &type, &format, &count, &after, &data) ==
          0 &&
      data != nullptr) {
    const Atom* atoms = reinterpret_cast<Atom*>(data);
    hints.keep_above = std::find(atoms, atoms + count, above) != atoms + count;
    XFree(data);
  }
  return hints;
}

unsigned long Xid(const ObjDialog& d) {
  return gdk_x11_window_get_xid(gtk_widget_get_window(d.GetGtkWindow()));
}

// What a popup's check saw once it was on the screen.
struct Seen {
  bool shown = false;
  Rect popup, owner;
  Hints hints;
  bool above = false;
  bool above_after_owner_raised = false;
};

// Looks at `popup` (shown, with `owner` open): its place, its hints, its stacking before and
// after the owner was raised. Waits (bounded) for a window manager that places asynchronously.
void Look(ObjDialog& popup, ObjDialog& owner, Seen* seen) {
  seen->shown = guitest::WaitShown(popup);
  if (!seen->shown) return;
  PumpUntil([&] { return CentredOn(ScreenRect(popup), ScreenRect(owner)); }, 3000);
  seen->popup = ScreenRect(popup);
  seen->owner = ScreenRect(owner);
  seen->hints = HintsOf(popup);
  seen->above =
      PumpUntil([&] { return guitest::IsAbove(popup.GetGtkWindow(), owner.GetGtkWindow()); }, 3000);
  // The owner asks to be on top (as the console's own start does): its popup stays above it.
  platform::SendMessage(owner.GetSafeHwnd(), WM_OBJDLG_TOP, 0, 0);
  guitest::PumpFor(150);
  seen->above_after_owner_raised =
      PumpUntil([&] { return guitest::IsAbove(popup.GetGtkWindow(), owner.GetGtkWindow()); }, 3000);
}

// Opens `popup` modally over `owner`, looks at it and ends it.
Seen LookModal(ObjDialog& popup, ObjDialog& owner) {
  Seen seen;
  Script s;
  s.WaitFor("open", [&] { return popup.IsOpen() && popup.GetGtkWindow() != nullptr; })
      .Do("look", [&] { Look(popup, owner, &seen); })
      .Do("end", [&] { popup.DestroyWindow(); });
  s.RunDuring([&] { return popup.DoModal(&owner); }, [&] { popup.DestroyWindow(); }, 20000);
  EXPECT_TRUE(s.completed()) << "stuck at: " << s.stuck_at();
  return seen;
}

struct PopupCase {
  std::string name;
  std::function<Seen(ObjDialog& owner)> open;
};

std::vector<PopupCase> Cases() {
  std::vector<PopupCase> cases;
  cases.push_back({"message popup", [](ObjDialog& owner) {
                     PopupDialog popup;
                     popup.SetMessage(ui::Cp949("직전 거래 내역이 없습니다."));
                     return LookModal(popup, owner);
                   }});
  cases.push_back({"split summary", [](ObjDialog& owner) {
                     PopupConfirmDialog summary;
                     summary.SetMode(PopupConfirmDialog::kSplitSummary);
                     summary.SetAmounts(30000, 30000, 3);
                     summary.SetListText("10,000 / 10,000 / 10,000");
                     return LookModal(summary, owner);
                   }});
  cases.push_back({"stop-split question", [](ObjDialog& owner) {
                     PopupConfirmDialog question;
                     question.SetMode(PopupConfirmDialog::kStopSplit);
                     question.SetAmounts(30000, 10000, 20000);
                     return LookModal(question, owner);
                   }});
  cases.push_back({"failure notice", [](ObjDialog& owner) {
                     CPopupWaitDialog notice;
                     notice.SetMode(0);
                     notice.SetTexts(ui::Cp949("VELKA 결제가 실패 되었습니다!"), "", "C9010");
                     return LookModal(notice, owner);
                   }});
  cases.push_back({"wait dialog (modeless)", [](ObjDialog& owner) {
                     CPopupWaitDialog wait;
                     wait.SetTexts(ui::Cp949("결제가 진행 중입니다."), "", "");
                     Seen seen;
                     if (!wait.Create(&owner)) return seen;
                     Look(wait, owner, &seen);
                     wait.DestroyWindow();
                     return seen;
                   }});
  cases.push_back({"a dialog that names no place", [](ObjDialog& owner) {
                     TestDialog plain;
                     plain.x = -1;
                     plain.width = 300;
                     plain.height = 200;
                     return LookModal(plain, owner);
                   }});
  return cases;
}

// Every popup, over an owner in the middle of the screen and over one near its lower right edge.
void CheckEveryPopup(const std::string& wm) {
  struct OwnerPlace {
    int x, y;
    bool near_edge;
  } places[] = {{200, 150, false}, {1100, 900, true}};
  for (const OwnerPlace& place : places) {
    TestDialog owner;
    owner.width = 800;
    owner.height = 600;
    owner.x = place.x;
    owner.y = place.y;
    ASSERT_TRUE(owner.Create());
    ASSERT_TRUE(guitest::WaitShown(owner));
    // The popups open over an owner that stands still, as a clerk's console does, and are
    // judged against where it stands. A window manager places a new ordinary window by its own
    // rule (openbox may put it in a corner) and follows a move the window asks for once it is
    // shown: the owner asks again, and has settled once it stands there, or (near the edge, where
    // it may be kept inside) has not moved for half a second.
    owner.MoveWindow(place.x, place.y);
    if (!PumpUntil(
            [&] {
              const Rect now = ScreenRect(owner);
              return now.x == place.x && now.y == place.y;
            },
            3000)) {
      Rect last = ScreenRect(owner);
      ASSERT_TRUE(PumpUntil(
          [&] {
            guitest::PumpFor(500);
            const Rect now = ScreenRect(owner);
            const bool still = now.x == last.x && now.y == last.y;
            last = now;
            return still;
          },
          10000));
    }
    for (const PopupCase& c : Cases()) {
      SCOPED_TRACE(c.name + " (" + wm + (place.near_edge ? ", owner near the edge)" : ")"));
      const Seen seen = c.open(owner);
      ASSERT_TRUE(seen.shown);
      if (place.near_edge) {
        // As close to centred as fits: wholly on the 1280x1024 screen.
        EXPECT_GE(seen.popup.x, 0) << Show(seen.popup);
        EXPECT_GE(seen.popup.y, 0) << Show(seen.popup);
        EXPECT_LE(seen.popup.x + seen.popup.w, 1280) << Show(seen.popup);
        EXPECT_LE(seen.popup.y + seen.popup.h, 1024) << Show(seen.popup);
      } else {
        EXPECT_TRUE(CentredOn(seen.popup, seen.owner))
            << "popup " << Show(seen.popup) << " owner " << Show(seen.owner);
      }
      EXPECT_EQ(seen.hints.transient_for, Xid(owner));
      EXPECT_TRUE(seen.hints.keep_above);
      EXPECT_TRUE(seen.above) << "the popup opened behind its owner";
      EXPECT_TRUE(seen.above_after_owner_raised) << "raising the owner hid its popup";
    }
    owner.DestroyWindow();
  }
}

TEST(PopupPlacement, EveryPopupOpensCentredOnItsOwnerAndAboveItWithoutAWindowManager) {
  ASSERT_EQ(guitest::RunningWindowManager(), "");
  CheckEveryPopup("no window manager");
}

TEST(PopupPlacement, EveryPopupOpensCentredOnItsOwnerAndAboveItUnderAWindowManager) {
  guitest::WindowManagerProcess wm;
  std::string error;
  ASSERT_TRUE(wm.Start(&error)) << error;
  CheckEveryPopup(guitest::RunningWindowManager());
  wm.Stop();
  EXPECT_EQ(guitest::RunningWindowManager(), "");
}

// The contact card keeps its place at the owner's lower left (left + 35, top + 382), above it.
TEST(PopupPlacement, TheContactCardStandsAtTheOwnersLowerLeftAboveIt) {
  TestDialog owner;
  owner.width = 800;
  owner.height = 600;
  owner.x = 100;
  owner.y = 50;
  ASSERT_TRUE(owner.Create());
  ASSERT_TRUE(guitest::WaitShown(owner));
  PopupContactHelpDialog card;
  card.SetOwnerPosition(100, 50);
  Seen seen;
  Script s;
  s.WaitFor("open", [&] { return card.IsOpen() && card.GetGtkWindow() != nullptr; })
      .Do("look",
          [&] {
            seen.shown = guitest::WaitShown(card);
            seen.popup = ScreenRect(card);
            seen.hints = HintsOf(card);
            seen.above = guitest::IsAbove(card.GetGtkWindow(), owner.GetGtkWindow());
          })
      .Do("end", [&] { card.DestroyWindow(); });
  s.RunDuring([&] { return card.DoModal(&owner); }, [&] { card.DestroyWindow(); });
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.popup.x, 135);
  EXPECT_EQ(seen.popup.y, 432);
  EXPECT_EQ(seen.hints.transient_for, Xid(owner));
  EXPECT_TRUE(seen.above);
  owner.DestroyWindow();
}

// A window without an owner that asks to be centred is centred on the screen; one opened by a
// program's hidden main dialog (an owner without a window) is too.
TEST(PopupPlacement, AWindowWithoutAVisibleOwnerIsCentredOnTheScreen) {
  TestDialog hidden;
  hidden.SetInvisible(true);
  ASSERT_TRUE(hidden.Create());
  for (bool owned : {false, true}) {
    SCOPED_TRACE(owned ? "owner without a window" : "no owner");
    TestDialog d;
    d.x = -1;
    d.width = 400;
    d.height = 300;
    if (!owned) d.on_init = [](TestDialog* self) { self->CenterWindow(); };
    ASSERT_TRUE(d.Create(owned ? &hidden : nullptr));
    ASSERT_TRUE(guitest::WaitShown(d));
    const Rect r = ScreenRect(d);
    EXPECT_EQ(r.x, (1280 - 400) / 2) << Show(r);
    EXPECT_EQ(r.y, (1024 - 300) / 2) << Show(r);
    EXPECT_EQ(HintsOf(d).transient_for, 0u);
    d.DestroyWindow();
  }
  hidden.DestroyWindow();
}

}  // namespace
