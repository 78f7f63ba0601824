// The popups under Xvfb with real input: the message popup's text with and without a code, the
// confirmation popup's keys and buttons in both modes and where its amounts stand, the contact
// card's place and its closing on a click, the wait dialog's count-down through the message layer
// and its failure mode, and the library's error popup.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/msg/message_layer.h"
#include "resources/pictures/confirm_rows.h"
#include "tests/gui/gui_harness.h"
#include "tests/gui/test_dialog.h"
#include "ui/font_static.h"
#include "ui/gtk_env.h"
#include "ui/nfc_popup_dialog.h"
#include "ui/popup_confirm_dialog.h"
#include "ui/popup_contact_help_dialog.h"
#include "ui/popup_dialog.h"
#include "ui/popup_wait_dialog.h"

using guitest::PumpUntil;
using guitest::Script;

namespace {

std::string Text(const ObjDialog& d, int id) {
  SkinControl* c = d.GetDlgItem(id);
  return c ? c->GetWindowText() : "<no control " + std::to_string(id) + ">";
}

// Opens `d` modally, runs the steps once it is shown and focused, and returns the end code.
int RunModal(ObjDialog& d, Script& s, ObjDialog* owner = nullptr) {
  Script full;
  full.WaitFor("focused", [&] { return d.IsOpen() && guitest::FocusDialog(d); });
  int result = s.RunDuring(
      [&] {
        return full.RunDuring([&] { return d.DoModal(owner); }, [&] { d.DestroyWindow(); }, 15000);
      },
      [&] { d.DestroyWindow(); }, 15000);
  EXPECT_TRUE(s.completed()) << "stuck at: " << s.stuck_at();
  EXPECT_FALSE(s.timed_out() || full.timed_out()) << "the window did not end by itself";
  return result;
}

class Popups : public testing::Test {
 protected:
  void TearDown() override { guitest::Xdo({"mouseup", "1"}); }
};

}  // namespace

TEST_F(Popups, MessagePopupShowsTheMessageAloneOrWithTheCodeThreeLinesBelow) {
  const std::string message = ui::Cp949("직전 거래 내역이 없습니다.");
  struct Case {
    std::string code, shown;
  } cases[] = {{"", message}, {"C1025", message + "\r\n\r\n\r\n[C1025]"}};
  for (const Case& c : cases) {
    PopupDialog popup;
    popup.SetMessage(message);
    popup.SetCode(c.code);
    std::string shown;
    int w = 0, h = 0;
    Script s;
    s.Do("read", [&] {
       shown = Text(popup, PopupDialog::IDC_TEXT);
       int x, y;
       popup.GetWindowRect(&x, &y, &w, &h);
     }).Do("press OK", [&] { guitest::Click(guitest::ControlCenter(*popup.GetDlgItem(IDOK))); });
    EXPECT_EQ(RunModal(popup, s), IDOK);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(w, 520);
    EXPECT_EQ(h, 384);
  }
}

// A message breaks at blanks only (never inside a Korean word) and stands in the middle of its box.
TEST_F(Popups, MessagePopupKeepsKoreanWordsWholeAndCentresTheText) {
  PopupDialog popup;
  popup.SetMessage(
      ui::Cp949("결제 도중 오류가 발생했습니다. 결제내역 확인 후에 다음 결제를 진행해 주세요."));
  int top = -1, bottom = -1;
  std::vector<std::string> lines;
  Script s;
  s.Do("look", [&] {
     const auto* text = dynamic_cast<CFontStatic*>(popup.GetDlgItem(PopupDialog::IDC_TEXT));
     ASSERT_NE(text, nullptr);
     lines = text->LinesAt(450);
     GdkPixbuf* shot = guitest::Snapshot(popup);
     for (int y = 64; y < 64 + 154; ++y)
       for (int x = 35; x < 35 + 450; ++x)
         if (guitest::PixelAt(shot, x, y) < 0x808080) {
           if (top < 0) top = y;
           bottom = y;
         }
     g_object_unref(shot);
   }).Do("enter", [&] { guitest::Key("Return"); });
  EXPECT_EQ(RunModal(popup, s), IDOK);
  ASSERT_GE(lines.size(), 2u);
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    EXPECT_EQ(lines[i].back(), ' ') << "line " << i << " ends inside a word: " << lines[i];
  ASSERT_GE(top, 0);
  EXPECT_LT(std::abs((top - 64) - (64 + 153 - bottom)), 12) << top << ".." << bottom;

  // One word wider than the line is still broken, so nothing is cut off at the edge.
  CFontStatic text;
  text.ConfigureTextFont("Verdana", 20, RGB(0, 0, 0), CFontStatic::kCenter);
  std::string word;
  for (int i = 0; i < 40; ++i) word += "결";
  text.SetWindowText(ui::Cp949(word));
  EXPECT_GE(text.LinesAt(450).size(), 2u);
}

TEST_F(Popups, MessagePopupEndsWithOkOnEnterAndIsNotOpenedTwice) {
  PopupDialog popup;
  popup.SetMessage("x");
  int second = 0;
  bool exists = false;
  Script s;
  s.Do("second open", [&] {
     exists = popup.IsOpen() && platform::IsWindow(popup.GetSafeHwnd());
     second = popup.DoModal();
   }).Do("enter", [&] { guitest::Key("Return"); });
  EXPECT_EQ(RunModal(popup, s), IDOK);
  EXPECT_TRUE(exists);
  EXPECT_EQ(second, -1);
  EXPECT_FALSE(popup.IsOpen());
}

TEST_F(Popups, StopSplitQuestionAnswersByKeysAndIgnoresEnterEscTabAndSpace) {
  struct Case {
    std::vector<std::string> keys;
    int result;
  } cases[] = {
      {{"Y"}, 0},
      {{"X"}, 1},
      {{"Return", "Escape", "Tab", "space", "y", "x", "X"}, 1},
      {{"Return", "Escape", "Y"}, 0},
  };
  for (const Case& c : cases) {
    PopupConfirmDialog confirm;
    confirm.SetMode(PopupConfirmDialog::kStopSplit);
    confirm.SetAmounts(30000, 10000, 20000);
    std::string a, b, rem;
    bool no_visible = false;
    Script s;
    s.Do("read", [&] {
      a = Text(confirm, PopupConfirmDialog::IDC_A);
      b = Text(confirm, PopupConfirmDialog::IDC_B);
      rem = Text(confirm, PopupConfirmDialog::IDC_C);
      no_visible = confirm.GetDlgItem(PopupConfirmDialog::IDC_NO)->IsWindowVisible();
    });
    for (size_t i = 0; i < c.keys.size(); ++i) {
      const std::string key = c.keys[i];
      s.Do("key " + key, [key] { guitest::Key(key); });
      // Every key but the last must leave the popup open.
      if (i + 1 < c.keys.size()) {
        s.WaitFor("still open after " + key, [&confirm] {
          guitest::PumpFor(60);
          return confirm.IsOpen();
        });
      }
    }
    EXPECT_EQ(RunModal(confirm, s), c.result) << c.keys.back();
    EXPECT_EQ(a, "30,000");
    EXPECT_EQ(b, "10,000");
    EXPECT_EQ(rem, "20,000");
    EXPECT_TRUE(no_visible);
  }
}

TEST_F(Popups, StopSplitButtonsEndWithTheirAnswers) {
  for (auto [id, result] :
       {std::pair{int(PopupConfirmDialog::IDC_NO), 0}, {int(PopupConfirmDialog::IDC_YES), 1}}) {
    PopupConfirmDialog confirm;
    confirm.SetMode(PopupConfirmDialog::kStopSplit);
    Script s;
    s.Do("click",
         [&, id = id] { guitest::Click(guitest::ControlCenter(*confirm.GetDlgItem(id))); });
    EXPECT_EQ(RunModal(confirm, s), result) << id;
  }
}

TEST_F(Popups, SplitSummaryShowsTheTotalTheTurnsAndTheListAndHidesTheNoButton) {
  PopupConfirmDialog confirm;
  confirm.SetMode(PopupConfirmDialog::kSplitSummary);
  confirm.SetAmounts(30000, 0, 3);
  confirm.SetListText("10,000 / 10,000 / 10,000");
  std::string a, b, turns, list;
  bool no_visible = true;
  int yes_x = 0, yes_w = 0;
  Script s;
  s.Do("read", [&] {
     a = Text(confirm, PopupConfirmDialog::IDC_A);
     b = Text(confirm, PopupConfirmDialog::IDC_B);
     turns = Text(confirm, PopupConfirmDialog::IDC_C);
     list = Text(confirm, PopupConfirmDialog::IDC_LIST);
     no_visible = confirm.GetDlgItem(PopupConfirmDialog::IDC_NO)->IsWindowVisible();
     int y, h;
     confirm.GetDlgItem(PopupConfirmDialog::IDC_YES)->GetRect(&yes_x, &y, &yes_w, &h);
   }).Do("ok", [&] {
    guitest::Click(guitest::ControlCenter(*confirm.GetDlgItem(PopupConfirmDialog::IDC_YES)));
  });
  EXPECT_EQ(RunModal(confirm, s), 1);
  EXPECT_EQ(a, "30,000");
  EXPECT_EQ(b, "30,000");  // the completed amount is the total
  EXPECT_EQ(turns, "3");
  EXPECT_EQ(list, "10,000 / 10,000 / 10,000");
  EXPECT_FALSE(no_visible);
  EXPECT_EQ(yes_x, 165);
  EXPECT_EQ(yes_w, 280);
}

TEST_F(Popups, ContactCardSitsBelowItsOwnerAndClosesOnAClickAnywhere) {
  TestDialog owner;
  owner.picture = 329;
  owner.width = 800;
  owner.height = 600;
  owner.x = 100;
  owner.y = 50;
  ASSERT_TRUE(owner.Create());
  ASSERT_TRUE(guitest::WaitShown(owner));
  int ox, oy, ow, oh;
  owner.GetWindowRect(&ox, &oy, &ow, &oh);
  // One click on the number text, one on the card's plain body.
  for (auto [px, py] : {std::pair{60, 70}, {290, 140}}) {
    PopupContactHelpDialog card;
    card.SetOwnerPosition(ox, oy);
    card.SetContactNumber("1588-0000");
    int x = 0, y = 0, w = 0, h = 0;
    Script s;
    s.WaitFor("placed", [&] {
       card.GetWindowRect(&x, &y, &w, &h);
       return x == ox + 35 && y == oy + 382;
     }).Do("click", [&, px = px, py = py] { guitest::Click(guitest::DialogPoint(card, px, py)); });
    EXPECT_EQ(RunModal(card, s, &owner), IDOK);
    EXPECT_EQ(x, 135);
    EXPECT_EQ(y, 432);
    EXPECT_EQ(w, 312);
    EXPECT_EQ(h, 159);
  }
  owner.DestroyWindow();
}

TEST_F(Popups, CountDownOpensAtTenAndShowsWhatTheOwnerSends) {
  CPopupWaitDialog wait;
  wait.SetTexts(ui::Cp949("결제가 진행 중입니다. 잠시만 기다려 주세요."),
                ui::Cp949("알람창이 자주 발생한다면 고객센터로 연락해 주세요."),
                ui::Cp949("고객센터 : 1588-0000"));
  ASSERT_TRUE(wait.Create());
  ASSERT_TRUE(guitest::WaitShown(wait));
  const HWND hwnd = wait.GetSafeHwnd();
  EXPECT_EQ(Text(wait, CPopupWaitDialog::IDC_COUNT), ui::Cp949("[10 초 후에 닫힙니다.]"));
  EXPECT_FALSE(wait.GetDlgItem(CPopupWaitDialog::IDC_BUTTON)->IsWindowVisible());
  int x, y, w, h;
  // The three lines stand in the middle of the text area under the title rule (35,64 450x154,
  // as the message popup's text), not against the rule with the middle left empty.
  int top = 0, bottom = 0;
  wait.GetDlgItem(CPopupWaitDialog::IDC_LINE1)->GetRect(&x, &top, &w, &h);
  wait.GetDlgItem(CPopupWaitDialog::IDC_LINE3)->GetRect(&x, &y, &w, &h);
  bottom = y + h;
  EXPECT_LE(std::abs((top - 64) - (64 + 154 - bottom)), 1) << top << ".." << bottom;
  EXPECT_GT(top - 64, 20) << "the first line sits against the title rule";
  // Without an owner: centred on the 1280x1024 screen.
  wait.GetWindowRect(&x, &y, &w, &h);
  EXPECT_EQ(x, (1280 - 520) / 2);
  EXPECT_EQ(y, (1024 - 384) / 2);
  // The console's timer sends from its own thread of control; here a worker thread sends and the
  // window's thread answers while it pumps.
  for (int seconds : {9, 3}) {
    std::atomic<bool> done{false};
    std::thread sender([&] {
      platform::SendMessage(hwnd, WM_WAIT_COUNTDOWN, 0, seconds);
      done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    sender.join();
    char want[64];
    std::snprintf(want, sizeof want, "[%02d 초 후에 닫힙니다.]", seconds);
    EXPECT_EQ(Text(wait, CPopupWaitDialog::IDC_COUNT), ui::Cp949(want));
  }
  wait.DestroyWindow();
  EXPECT_FALSE(platform::IsWindow(hwnd));
}

TEST_F(Popups, FailureNoticeShowsTheCodeLowAndItsButtonSetsTheResult) {
  CPopupWaitDialog notice;
  notice.SetMode(5);  // any value but 0 leaves the count-down mode
  EXPECT_EQ(notice.mode(), CPopupWaitDialog::kCountDown);
  notice.SetMode(0);
  notice.SetTexts(ui::Cp949("VELKA 결제가 실패 되었습니다!"),
                  ui::Cp949("반드시 결제 내역을 확인하시고 다시 결제해 주세요."), "C9010");
  bool count_visible = true;
  int line2_bottom = 0, code_y = 0, code_bottom = 0, button_y = 0;
  std::string code;
  Script s;
  s.Do("read", [&] {
     count_visible = notice.GetDlgItem(CPopupWaitDialog::IDC_COUNT)->IsWindowVisible();
     int x, y, w, h;
     notice.GetDlgItem(CPopupWaitDialog::IDC_LINE2)->GetRect(&x, &y, &w, &h);
     line2_bottom = y + h;
     notice.GetDlgItem(CPopupWaitDialog::IDC_LINE3)->GetRect(&x, &code_y, &w, &h);
     code_bottom = code_y + h;
     notice.GetDlgItem(CPopupWaitDialog::IDC_BUTTON)->GetRect(&x, &button_y, &w, &h);
     code = Text(notice, CPopupWaitDialog::IDC_LINE3);
   }).Do("press", [&] {
    guitest::Click(guitest::ControlCenter(*notice.GetDlgItem(CPopupWaitDialog::IDC_BUTTON)));
  });
  EXPECT_EQ(RunModal(notice, s), IDOK);
  EXPECT_EQ(notice.result(), 1);
  EXPECT_FALSE(count_visible);
  // The code stands below the message it belongs to, apart from it, and well clear of the
  // button (it used to float just above the button).
  EXPECT_GT(code_y, line2_bottom);
  EXPECT_LT(code_y - line2_bottom, button_y - code_bottom) << code_y << " " << button_y;
  EXPECT_GE(button_y - code_bottom, 40);
  EXPECT_EQ(code, "C9010");
}

TEST_F(Popups, LibraryPopupShowsCodeAndMessageAndClosesWithUpperCaseY) {
  NfcPopupDialog popup;
  const std::string message = ui::Cp949("VELKA 결제 요청 오류! 결제를 처음부터 다시 진행하세요.");
  popup.SetResult("C0006", message);
  std::string shown;
  HWND found = 0, own = 0;
  bool topmost = false;
  int w = 0, h = 0;
  Script s;
  s.Do("read",
       [&] {
         shown = Text(popup, NfcPopupDialog::IDC_TEXT);
         found = platform::FindWindow(NfcPopupDialog::kClassName);
         own = popup.GetSafeHwnd();
         topmost = popup.IsTopMost();
         int x, y;
         popup.GetWindowRect(&x, &y, &w, &h);
       })
      .Do("lower-case y", [&] { guitest::Key("y"); })
      .WaitFor("still open",
               [&] {
                 guitest::PumpFor(80);
                 return popup.IsOpen();
               })
      .Do("upper-case Y", [&] { guitest::Key("Y"); });
  EXPECT_EQ(RunModal(popup, s), IDOK);
  EXPECT_EQ(shown, "[C0006]" + message);
  EXPECT_NE(own, 0u);
  EXPECT_EQ(found, own);
  EXPECT_TRUE(topmost);
  EXPECT_EQ(w, 520);
  EXPECT_EQ(h, 290);
}

namespace {

// Dark pixels of text (labels are grey, amounts black or red) on the popup's white.
bool Ink(unsigned p) { return std::min({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF}) < 170; }

// The lowest row of the box with at least `min_count` dark pixels, -1 when there is none.
int InkBottom(GdkPixbuf* shot, int x0, int x1, int y0, int y1, int min_count) {
  int bottom = -1;
  for (int y = y0; y <= y1; ++y) {
    int n = 0;
    for (int x = x0; x <= x1; ++x) n += Ink(guitest::PixelAt(shot, x, y));
    if (n >= min_count) bottom = y;
  }
  return bottom;
}

// The rightmost column of the box with a dark pixel, -1 when there is none.
int InkRight(GdkPixbuf* shot, int x0, int x1, int y0, int y1) {
  int right = -1;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (Ink(guitest::PixelAt(shot, x, y))) right = std::max(right, x);
  return right;
}

}  // namespace

// The picture draws each row's label and unit; the popup draws the amount between them. A person
// reads one line per row only when the amount's digits stand on the row the label stands on, and
// the amounts (and the number of turns) end in one column just before the units.
TEST_F(Popups, AmountsStandOnTheRowsOfTheirLabelsAndEndInOneColumn) {
  namespace rows = pictures::confirm_rows;
  struct Case {
    int mode;
    const int* baselines;
  } cases[] = {{PopupConfirmDialog::kStopSplit, rows::kStopSplit},
               {PopupConfirmDialog::kSplitSummary, rows::kSummary}};
  for (const Case& c : cases) {
    PopupConfirmDialog confirm;
    confirm.SetMode(c.mode);
    confirm.SetAmounts(1250000, 400000, 7);
    confirm.SetListText("400,000 / 850,000");
    ASSERT_TRUE(confirm.Create());
    ASSERT_TRUE(guitest::WaitShown(confirm));
    GdkPixbuf* shot = guitest::Snapshot(confirm);
    ASSERT_NE(shot, nullptr);
    int rights[3];
    for (int row = 0; row < 3; ++row) {
      const int base = c.baselines[row], y0 = base - 24, y1 = base + 6;
      const std::string where = "mode " + std::to_string(c.mode) + " row " + std::to_string(row);
      // Digits have no descent: their last row is the one just above the baseline. The last
      // digit is read, so the comma's tail does not count.
      const int digits = InkBottom(shot, rows::kAmountRight - 10, rows::kAmountRight, y0, y1, 2);
      ASSERT_GT(digits, 0) << where;
      EXPECT_NEAR(digits, base - 1, 1) << where;
      // The picture's label and unit stand on the same row (Hangul reaches a little below it).
      const int label = InkBottom(shot, 85, 265, y0, y1, 3);
      const int unit = InkBottom(shot, rows::kUnitX, rows::kUnitX + 30, y0, y1, 3);
      EXPECT_NEAR(label, base, 3) << where;
      EXPECT_NEAR(unit, base, 3) << where;
      rights[row] = InkRight(shot, 250, rows::kUnitX - 2, y0, y1);
    }
    g_object_unref(shot);
    for (int row = 1; row < 3; ++row) {
      EXPECT_NEAR(rights[row], rights[0], 2)
          << "mode " << c.mode << ": row " << row << " ends elsewhere than row 0";
    }
    EXPECT_LT(rights[0], rows::kUnitX);
    EXPECT_GT(rights[0], rows::kAmountRight - 6);
    confirm.DestroyWindow();
  }
}
