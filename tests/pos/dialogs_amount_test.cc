// The amount keypad under Xvfb: amounts typed by real clicks and by the keypad's commands, the
// eight-digit cap for every way of changing the amount, both modes' controls and pictures, the
// three popups, the stop-split question, the keys (Esc and Space
// swallowed, keyboard digits without effect, Enter confirms), the end codes and the held amount,
// and screenshots of both modes and the stop-split question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/msg/message_layer.h"
#include "pos/console/amount_dialog.h"
#include "pos/console/amount_entry.h"
#include "tests/pos/dialogs_fixture.h"
#include "ui/gtk_env.h"

using dialogs_test::Click;
using dialogs_test::IsShown;
using dialogs_test::PopupText;
using dialogs_test::PressLater;
using dialogs_test::RunModal;
using dialogs_test::Text;
using dialogs_test::Visible;
using guitest::Script;
using pos::AmountDialog;

namespace {

// Control ids of keypad keys as sent through Click and SendCommand; the tests below also use 2058
// and 2062 directly.
constexpr int kOne = 2043, kTwo = 2055, kThree = 2057, kFive = 2059, kSix = 2060, kSeven = 2061,
              kNine = 2063, kZero = 2064, kZeroZero = 2065, kThousands = 2039;

// The displayed text, with thousands separators.
std::string Shown(const AmountDialog& d) { return Text(d, AmountDialog::IDC_AMOUNT); }

// Runs the script while DoModal is running and returns the dialog's end code.
int Open(AmountDialog& d, Script& s) {
  return RunModal(d, s, [&] { return d.DoModal(); });
}

// Near-white pixels in a rectangle of the window: the amount is drawn in white on a dark box.
int WhitePixels(const AmountDialog& d, int x, int y, int w, int h) {
  GdkPixbuf* shot = guitest::Snapshot(d);
  // A failed snapshot gives -1, which fails both the zero check and the over-30 check rather than
  // passing them.
  if (!shot) return -1;
  int n = 0;
  for (int j = y; j < y + h; ++j) {
    for (int i = x; i < x + w; ++i) {
      // The mask keeps the top four bits of each channel, so a pixel counts only when every
      // channel is at least 0xF0 (240).
      if ((guitest::PixelAt(shot, i, j) & 0xF0F0F0) == 0xF0F0F0) ++n;
    }
  }
  // Releases the snapshot's reference once the pixels are counted.
  g_object_unref(shot);
  return n;
}

class AmountDialogTest : public testing::Test {
 protected:
  // Releases mouse button 1 after every test, so a click cut short by a failed step does not leave
  // it held.
  void TearDown() override { guitest::Xdo({"mouseup", "1"}); }
};

TEST_F(AmountDialogTest, NormalPaymentTypedByClicksOnTheKeypad) {
  AmountDialog d;
  EXPECT_EQ(d.amount(), "") << "a new keypad holds no amount";
  std::vector<std::string> shown;
  int x = -1, y = -1, w = 0, h = 0, white_empty = -1, white_typed = -1;
  bool layout = false;
  Script s;
  s.Do("layout",
       [&] {
         d.GetWindowRect(&x, &y, &w, &h);
         // The same 305 by 30 rectangle at (50, 245) is measured before typing and again after
         // 12,000 is shown.
         white_empty = WhitePixels(d, 50, 245, 305, 30);
         layout =
             Visible(d, AmountDialog::IDC_ADD_1000) && Visible(d, AmountDialog::IDC_ADD_10000) &&
             !Visible(d, AmountDialog::IDC_REMAINDER) && !Visible(d, AmountDialog::IDC_PREVIOUS) &&
             !Visible(d, AmountDialog::IDC_TOTAL) && !Visible(d, AmountDialog::IDC_REMAINING) &&
             !Visible(d, AmountDialog::IDC_TURN) && Visible(d, AmountDialog::IDC_AMOUNT);
       })
      .Do("1", [&] { Click(d, kOne); })
      .WaitFor("1 shown", [&] { return Shown(d) == "1"; })
      .Do("2", [&] { Click(d, kTwo); })
      .WaitFor("12 shown", [&] { return Shown(d) == "12"; })
      .Do("000", [&] { Click(d, kThousands); })
      .WaitFor("12,000 shown", [&] { return Shown(d) == "12,000"; })
      .Do("look",
          [&] {
            white_typed = WhitePixels(d, 50, 245, 305, 30);
            EXPECT_TRUE(dialogs_test::SaveShot(d, "amount_dialog_normal"));
          })
      .Do("confirm", [&] { Click(d, AmountDialog::IDC_CONFIRM); });
  // Confirm ends with kEndConfirmed and hands over the amount without separators.
  EXPECT_EQ(Open(d, s), AmountDialog::kEndConfirmed);
  EXPECT_EQ(d.amount(), "12000");
  EXPECT_TRUE(layout) << "normal mode shows +1,000/+10,000 and hides the split controls";
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_EQ(white_empty, 0) << "nothing is drawn in the empty amount box";
  EXPECT_GT(white_typed, 30) << "the amount is drawn in white in the box";
}

TEST_F(AmountDialogTest, KeypadCommandsLeaveTheGroupedAmount) {
  // Commands go through SendCommand rather than clicks. Traced cases: 0 or 00 on an empty entry
  // show nothing, while 000 shows "0". A ninth digit and 00 are ignored at eight digits. +10,000
  // adds, taking 12,345,678 to 12,355,678. Delete on 7 leaves "0" and on 91 leaves "9". +1,000
  // after 5 gives 1,005. In split mode Remainder replaces a typed 1 with 7,000, and a digit after
  // Previous appends, giving 30,005.
  struct Case {
    bool split;
    std::vector<int> ids;
    const char* shown;
  } cases[] = {
      {false, {kOne, kTwo, kThousands}, "12,000"},
      {false, {kZero}, ""},
      {false, {kZeroZero, kZero}, ""},
      {false, {kThousands}, "0"},
      {false, {kOne, kTwo, kThree, 2058, kFive, kSix, kSeven, 2062}, "12,345,678"},
      {false,
       {kOne, kTwo, kThree, 2058, kFive, kSix, kSeven, 2062, kNine, kZeroZero},
       "12,345,678"},
      {false,
       {kOne, kTwo, kThree, 2058, kFive, kSix, kSeven, 2062, AmountDialog::IDC_ADD_10000},
       "12,355,678"},
      {false, {kSeven, AmountDialog::IDC_DELETE}, "0"},
      {false, {kNine, kOne, AmountDialog::IDC_DELETE}, "9"},
      {false, {AmountDialog::IDC_ADD_1000, AmountDialog::IDC_ADD_10000}, "11,000"},
      {false, {kFive, AmountDialog::IDC_ADD_1000}, "1,005"},
      {true, {AmountDialog::IDC_REMAINDER}, "7,000"},
      {true, {AmountDialog::IDC_PREVIOUS}, "3,000"},
      {true, {kOne, AmountDialog::IDC_REMAINDER}, "7,000"},
      {true, {AmountDialog::IDC_PREVIOUS, kFive}, "30,005"},
  };
  for (const Case& c : cases) {
    AmountDialog d;
    // The arguments are turn, total, remaining and previous: Remainder shows the third, 7,000, and
    // Previous the fourth, 3,000.
    if (c.split) d.SetSplit(2, 10000, 7000, 3000);
    std::string shown;
    Script s;
    // d is captured by reference and id by value, since id changes on every pass of the loop.
    for (int id : c.ids) s.Do("command " + std::to_string(id), [&d, id] { d.SendCommand(id); });
    // DestroyWindow ends the modal loop with kEndClosed, so no amount is held.
    s.Do("read", [&] { shown = Shown(d); }).Do("end", [&] { d.DestroyWindow(); });
    EXPECT_EQ(Open(d, s), AmountDialog::kEndClosed);
    EXPECT_EQ(shown, c.shown) << "case ending in " << c.shown;
    EXPECT_EQ(d.amount(), "") << "a keypad that was not confirmed leaves no amount";
  }
}

// Every way of changing the amount, by real clicks, stops at the keypad's eight digits: what the
// display shows, and what confirming hands the console, is never more than 99,999,999.
TEST_F(AmountDialogTest, EveryWayOfChangingTheAmountStopsAtEightDigits) {
  const int kFour = 2058, kEight = 2062;
  // Eight nines, 99,999,999, is the cap.
  const std::vector<int> nines(8, kNine);
  // Copies the first list and appends the rest, so nines itself stays unchanged for the next case.
  auto keys = [](std::vector<int> first, std::initializer_list<int> then) {
    first.insert(first.end(), then);
    return first;
  };
  // A change that would pass the cap is dropped whole, not cut. For example, 99,990,000 plus
  // 10,000 would be 100,000,000, so only the following +1,000 lands, giving 99,991,000. 1,234,567
  // followed by 000 or 00 stays put, while a single 0 fits as 12,345,670. 99,999 takes 000 as
  // 99,999,000, but 999,999 does not.
  struct Case {
    const char* way;
    bool split;
    std::vector<int> ids;
    const char* shown;
  } cases[] = {
      {"+10,000 at the cap", false, keys(nines, {AmountDialog::IDC_ADD_10000}), "99,999,999"},
      {"+10,000 twice at the cap (100,019,999 was once sent)", false,
       keys(nines, {AmountDialog::IDC_ADD_10000, AmountDialog::IDC_ADD_10000}), "99,999,999"},
      {"+1,000 at the cap", false, keys(nines, {AmountDialog::IDC_ADD_1000}), "99,999,999"},
      {"+10,000 up to the cap, then past it",
       false,
       {kNine, kNine, kNine, kEight, kNine, kNine, kNine, kNine, AmountDialog::IDC_ADD_10000,
        AmountDialog::IDC_ADD_10000},
       "99,999,999"},
      {"+1,000 where +10,000 no longer fits",
       false,
       {kNine, kNine, kNine, kNine, kZero, kZero, kZero, kZero, AmountDialog::IDC_ADD_10000,
        AmountDialog::IDC_ADD_1000},
       "99,991,000"},
      {"+1,000 up to the cap, then past it",
       false,
       {kNine, kNine, kNine, kNine, kEight, kNine, kNine, kNine, AmountDialog::IDC_ADD_1000,
        AmountDialog::IDC_ADD_1000},
       "99,999,999"},
      {"a digit after eight", false, keys(nines, {kOne}), "99,999,999"},
      {"000 after seven digits",
       false,
       {kOne, kTwo, kThree, kFour, kFive, kSix, kSeven, kThousands},
       "1,234,567"},
      {"00 after seven digits",
       false,
       {kOne, kTwo, kThree, kFour, kFive, kSix, kSeven, kZeroZero},
       "1,234,567"},
      {"0 after seven digits",
       false,
       {kOne, kTwo, kThree, kFour, kFive, kSix, kSeven, kZero},
       "12,345,670"},
      {"000 after five digits",
       false,
       {kNine, kNine, kNine, kNine, kNine, kThousands},
       "99,999,000"},
      {"000 after six digits",
       false,
       {kNine, kNine, kNine, kNine, kNine, kNine, kThousands},
       "999,999"},
      {"the remainder of a total at the cap", true, {AmountDialog::IDC_REMAINDER}, "99,999,999"},
      {"the previous amount at the cap", true, {AmountDialog::IDC_PREVIOUS, kOne}, "99,999,999"},
  };
  for (const Case& c : cases) {
    AmountDialog d;
    // Total, remaining and previous are all at the cap, so Remainder and Previous each fill
    // 99,999,999, and a digit after that is dropped.
    if (c.split) d.SetSplit(2, 99999999, 99999999, 99999999);
    std::string shown;
    Script s;
    // Real clicks here, unlike the command test, so the button path is covered too.
    for (int id : c.ids) s.Do("click " + std::to_string(id), [&d, id] { Click(d, id); });
    // Waits for the expected text rather than a fixed delay, then confirms.
    s.WaitFor("settled", [&] { return Shown(d) == c.shown; })
        .Do("read", [&] { shown = Shown(d); })
        .Do("confirm", [&] { Click(d, AmountDialog::IDC_CONFIRM); });
    EXPECT_EQ(Open(d, s), AmountDialog::kEndConfirmed) << c.way;
    EXPECT_EQ(shown, c.shown) << c.way;
    const std::string held = d.amount();
    EXPECT_LE(held.size(), 8u) << c.way << ": " << held;
    // The held amount is the shown text without separators, and never more than eight characters.
    EXPECT_EQ(held, pos::StripSeparators(c.shown)) << c.way;
  }
}

TEST_F(AmountDialogTest, PopupsTellWhatIsWrongAndTheKeypadStaysOpen) {
  // Each case ends in a popup while the keypad stays open underneath. On turn 2 with 5,000
  // remaining, 6,000 and 50,001 both exceed the remainder and clear the entry. An empty or zero
  // entry and a missing previous amount keep what was shown. Turn 1 and turn 3 with previous 0
  // both give the no-previous popup.
  struct Case {
    int turn;  // 0: normal mode
    int previous;
    std::vector<int> keys;
    int press;
    const char* message;
    const char* shown_after;
  } cases[] = {
      {0, 0, {}, AmountDialog::IDC_CONFIRM, "금액을 입력해 주세요", ""},
      {0,
       0,
       {kSeven, AmountDialog::IDC_DELETE},
       AmountDialog::IDC_CONFIRM,
       "금액을 입력해 주세요",
       "0"},
      {2,
       5000,
       {kSix, kThousands},
       AmountDialog::IDC_CONFIRM,
       "남은 금액보다 결제할 금액이 큽니다.",
       ""},
      {2,
       5000,
       {kFive, kThousands, kOne},
       AmountDialog::IDC_CONFIRM,
       "남은 금액보다 결제할 금액이 큽니다.",
       ""},
      {1, 0, {kOne}, AmountDialog::IDC_PREVIOUS, "이전 거래가 없습니다.", "1"},
      {3, 0, {}, AmountDialog::IDC_PREVIOUS, "이전 거래가 없습니다.", ""},
  };
  for (const Case& c : cases) {
    AmountDialog d;
    // Every split case here has a total of 10,000 and 5,000 remaining.
    if (c.turn > 0) d.SetSplit(c.turn, 10000, 5000, c.previous);
    const PopupDialog& popup = d.message_popup();
    std::string message, shown_after;
    bool open_under_popup = false;
    Script s;
    for (int id : c.keys) s.Do("key", [&d, id] { d.SendCommand(id); });
    s.Do("press", [&] { PressLater(d, c.press); })
        .WaitFor("popup", [&] { return IsShown(popup); })
        .Do("read",
            [&] {
              message = PopupText(popup);
              open_under_popup = d.IsOpen();
              // Only the third case saves a screenshot, picked by comparing addresses.
              if (&c == &cases[2]) {
                EXPECT_TRUE(dialogs_test::SaveScreen("amount_dialog_popup_screen"));
              }
            })
        .Do("OK", [&] { Click(popup, IDOK); })
        .WaitFor("popup gone", [&] { return !popup.IsOpen(); })
        .Do("read", [&] { shown_after = Shown(d); })
        .Do("end", [&] { d.DestroyWindow(); });
    EXPECT_EQ(Open(d, s), AmountDialog::kEndClosed);
    // The expected text goes through ui::Cp949 before it is compared with the popup's.
    EXPECT_EQ(message, ui::Cp949(c.message));
    EXPECT_TRUE(open_under_popup);
    EXPECT_EQ(shown_after, c.shown_after) << c.message;
    // None of these cases confirms, so no amount is held.
    EXPECT_EQ(d.amount(), "");
  }
}

TEST_F(AmountDialogTest, SplitTurnShowsItsFiguresAndTakesTheWholeRemainder) {
  AmountDialog d;
  // Turn 2, total 30,000, remaining 5,000, previous 10,000. Typing exactly the remaining 5,000 is
  // accepted, unlike 6,000 in the popup test.
  d.SetSplit(2, 30000, 5000, 10000);
  std::string total, remaining, turn;
  bool layout = false;
  Script s;
  s.Do("layout",
       [&] {
         total = Text(d, AmountDialog::IDC_TOTAL);
         remaining = Text(d, AmountDialog::IDC_REMAINING);
         turn = Text(d, AmountDialog::IDC_TURN);
         layout =
             !Visible(d, AmountDialog::IDC_ADD_1000) && !Visible(d, AmountDialog::IDC_ADD_10000) &&
             Visible(d, AmountDialog::IDC_REMAINDER) && Visible(d, AmountDialog::IDC_PREVIOUS) &&
             Visible(d, AmountDialog::IDC_TOTAL) && Visible(d, AmountDialog::IDC_TURN);
       })
      .Do("5", [&] { Click(d, kFive); })
      .Do("000", [&] { Click(d, kThousands); })
      .WaitFor("5,000 shown", [&] { return Shown(d) == "5,000"; })
      .Do("look", [&] { EXPECT_TRUE(dialogs_test::SaveShot(d, "amount_dialog_split")); })
      .Do("confirm", [&] { Click(d, AmountDialog::IDC_CONFIRM); });
  EXPECT_EQ(Open(d, s), AmountDialog::kEndConfirmed);
  EXPECT_EQ(d.amount(), "5000");
  EXPECT_TRUE(layout) << "split mode shows the remainder and previous buttons and the figures";
  EXPECT_EQ(total, "30,000");
  EXPECT_EQ(remaining, "5,000");
  EXPECT_EQ(turn, "2");
}

TEST_F(AmountDialogTest, EscAndSpaceAreSwallowedDigitsDoNothingAndEnterConfirms) {
  AmountDialog d;
  std::string after_keys;
  bool open_after_keys = false;
  Script s;
  s.Do("1", [&] { Click(d, kOne); })
      .WaitFor("1 shown", [&] { return Shown(d) == "1"; })
      .Do("keys",
          [&] {
            // Keyboard digits, keypad digits and BackSpace are sent as well; the shown "1" must
            // survive all of them.
            for (const char* k : {"Escape", "space", "5", "KP_5", "BackSpace"}) guitest::Key(k);
          })
      .Do("settle", [&] { guitest::PumpFor(200); })
      .Do("read",
          [&] {
            after_keys = Shown(d);
            open_after_keys = d.IsOpen();
          })
      .Do("Enter", [&] { guitest::Key("Return"); });
  // Return confirms with the one digit typed by click.
  EXPECT_EQ(Open(d, s), AmountDialog::kEndConfirmed);
  EXPECT_TRUE(open_after_keys) << "Esc does not close the keypad";
  EXPECT_EQ(after_keys, "1")
      << "Space does not press the focused key; keyboard digits type nothing";
  EXPECT_EQ(d.amount(), "1");
}

TEST_F(AmountDialogTest, CloseEndsANormalEntryWithoutAnAmount) {
  AmountDialog d;
  Script s;
  s.Do("9", [&] { Click(d, kNine); })
      .WaitFor("9 shown", [&] { return Shown(d) == "9"; })
      .Do("close", [&] { Click(d, AmountDialog::IDC_CLOSE); });
  // Closing in normal mode asks nothing and drops the typed 9.
  EXPECT_EQ(Open(d, s), AmountDialog::kEndClosed);
  EXPECT_EQ(d.amount(), "");
}

TEST_F(AmountDialogTest, ClosingASplitTurnAsksFirstAndNoKeepsTheEntry) {
  AmountDialog d;
  // Turn 3 of 30,000, with 10,000 remaining and 10,000 before it.
  d.SetSplit(3, 30000, 10000, 10000);
  const PopupConfirmDialog& ask = d.stop_split_popup();
  std::string a, b, c, kept;
  bool keypad_open = false;
  Script s;
  s.Do("3", [&] { d.SendCommand(kThree); })
      .Do("000", [&] { d.SendCommand(kThousands); })
      .Do("close", [&] { Click(d, AmountDialog::IDC_CLOSE); })
      .WaitFor("question", [&] { return IsShown(ask); })
      .Do("read",
          [&] {
            // The question shows 30,000, 20,000 and 10,000; B's 20,000 is here the total less the
            // remaining, and the typed 3,000 is not among them.
            a = Text(ask, PopupConfirmDialog::IDC_A);
            b = Text(ask, PopupConfirmDialog::IDC_B);
            c = Text(ask, PopupConfirmDialog::IDC_C);
            EXPECT_TRUE(dialogs_test::SaveShot(ask, "amount_dialog_stop_split"));
            EXPECT_TRUE(dialogs_test::SaveScreen("amount_dialog_stop_split_screen"));
          })
      .Do("no", [&] { Click(ask, PopupConfirmDialog::IDC_NO); })
      .WaitFor("question gone", [&] { return !ask.IsOpen(); })
      .Do("read",
          [&] {
            // Answering no closes only the question; the keypad stays open with 3,000.
            kept = Shown(d);
            keypad_open = d.IsOpen();
          })
      // The window's own close (from outside) asks the same question.
      .Do("close from outside", [&] { platform::PostMessage(d.GetSafeHwnd(), WM_CLOSE, 0, 0); })
      .WaitFor("question again", [&] { return IsShown(ask); })
      .Do("stop", [&] { Click(ask, PopupConfirmDialog::IDC_YES); });
  // Answering yes to the second question ends the keypad with kEndClosed and no amount.
  EXPECT_EQ(Open(d, s), AmountDialog::kEndClosed);
  EXPECT_EQ(a, "30,000");
  EXPECT_EQ(b, "20,000");
  EXPECT_EQ(c, "10,000");
  EXPECT_TRUE(keypad_open);
  EXPECT_EQ(kept, "3,000") << "answering no keeps the keypad with its entry";
  EXPECT_EQ(d.amount(), "");
}

// The console opens one keypad for the total and the same one again for the first turn.
TEST_F(AmountDialogTest, OneKeypadOpensForTheTotalThenForATurn) {
  // The same dialog object runs twice: first in normal mode for the total, then after SetSplit for
  // turn 1.
  AmountDialog d;
  Script total;
  total.Do("3", [&] { d.SendCommand(kThree); })
      .Do("0000",
          [&] {
            d.SendCommand(kZero);
            d.SendCommand(kThousands);
          })
      .Do("confirm", [&] { d.SendCommand(AmountDialog::IDC_CONFIRM); });
  ASSERT_EQ(Open(d, total), AmountDialog::kEndConfirmed);
  ASSERT_EQ(d.amount(), "30000");

  // Turn 1 of 30,000, with all of it remaining and no previous amount.
  d.SetSplit(1, 30000, 30000, 0);
  std::string at_open;
  bool layout = false;
  Script turn;
  turn.Do("look",
          [&] {
            at_open = Shown(d);
            layout =
                !Visible(d, AmountDialog::IDC_ADD_1000) && Visible(d, AmountDialog::IDC_REMAINDER);
          })
      .Do("1", [&] { d.SendCommand(kOne); })
      .Do("0000",
          [&] {
            d.SendCommand(kZero);
            d.SendCommand(kThousands);
          })
      .Do("confirm", [&] { d.SendCommand(AmountDialog::IDC_CONFIRM); });
  EXPECT_EQ(Open(d, turn), AmountDialog::kEndConfirmed);
  // The total confirmed in the first run does not carry over into the turn's display.
  EXPECT_EQ(at_open, "") << "the keypad opens empty again";
  EXPECT_TRUE(layout);
  EXPECT_EQ(d.amount(), "10000");
}

}  // namespace
