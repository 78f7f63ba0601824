// The cancel entry under Xvfb: today's date with dashes and the cursor in the number field at
// opening, the keypad and the keyboard's digits (main row and numeric pad) typing through the same
// append with the dashes put in, the field that takes the keypad following focus and presses, Esc
// and Space swallowed, letters reaching the field unfiltered, the two popups, the end codes, the
// held cancel keys, the log line's masked number, and a screenshot.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/log/simple_log.h"
#include "pos/console/cancel_popup_dialog.h"
#include "tests/pos/dialogs_fixture.h"
#include "ui/gtk_env.h"
#include "ui/skin_control.h"

using dialogs_test::Click;
using dialogs_test::IsShown;
using dialogs_test::PopupText;
using dialogs_test::PressLater;
using dialogs_test::RunModal;
using dialogs_test::Text;
using guitest::Script;
using pos::CancelPopupDialog;

namespace {

constexpr int kDigit[10] = {2064, 2043, 2055, 2057, 2058, 2059, 2060, 2061, 2062, 2063};

std::string Today(const char* format) {
  const std::time_t now = std::time(nullptr);
  struct tm tm {};
  localtime_r(&now, &tm);
  char text[16];
  std::strftime(text, sizeof text, format, &tm);
  return text;
}

std::string Date(const CancelPopupDialog& d) { return d.DateText(); }
std::string Number(const CancelPopupDialog& d) { return d.NumberText(); }

// Hands the script and the dialog's DoModal call to RunModal and returns the end code that DoModal
// gives, so each test runs its whole script inside this one call and checks the results after it.
int Open(CancelPopupDialog& d, Script& s) {
  return RunModal(d, s, [&] { return d.DoModal(); });
}

// Sends the named keys one after another, in the order given, through guitest::Key.
void Keys(const std::vector<std::string>& keys) {
  for (const std::string& k : keys) guitest::Key(k);
}

class CancelDialogTest : public testing::Test {
 protected:
  // Releases mouse button 1 after every test, so that a press left down by one test's steps does
  // not carry into the next.
  void TearDown() override { guitest::Xdo({"mouseup", "1"}); }
};

TEST_F(CancelDialogTest, OpensWithTodayAndTakesTheNumberFromTheKeypad) {
  CancelPopupDialog d;
  std::string date_at_open, number_at_open;
  bool number_focused = false, target_number = false;
  int w = 0, h = 0;
  Script s;
  // This step runs before any digit is clicked, so it records the fields, the cursor and the
  // window size exactly as the dialog opened.
  s.Do("look", [&] {
    date_at_open = Date(d);
    number_at_open = Number(d);
    number_focused = dialogs_test::HasCursor(d, CancelPopupDialog::IDC_NUMBER);
    target_number = !d.TargetIsDate();
    // Only the width and height are checked; the position is read and not used.
    int x, y;
    d.GetWindowRect(&x, &y, &w, &h);
  });
  for (int digit : {1, 2, 3, 4, 5, 6, 7, 8}) {
    // kDigit is indexed by the digit, so kDigit[3] is the command that types "3".
    s.Do("click " + std::to_string(digit), [&d, digit] { Click(d, kDigit[digit]); });
  }
  s.WaitFor("number typed", [&] { return Number(d) == "12345678"; })
      .Do("look", [&] { EXPECT_TRUE(dialogs_test::SaveShot(d, "cancel_popup_dialog")); })
      .Do("Enter", [&] {
        // The dialog is given focus first so that Return reaches it rather than another window.
        guitest::FocusDialog(d);
        guitest::Key("Return");
      });
  EXPECT_EQ(Open(d, s), CancelPopupDialog::kEndConfirmed);
  EXPECT_EQ(date_at_open, Today("%Y-%m-%d"));
  EXPECT_EQ(number_at_open, "");
  EXPECT_TRUE(number_focused) << "the cursor starts in the number field";
  EXPECT_TRUE(target_number);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  // The dialog shows the date with dashes but holds it as digits only, for example 2024-01-05
  // becomes 20240105.
  EXPECT_EQ(d.cancel_date(), Today("%Y%m%d"));
  EXPECT_EQ(d.cancel_no(), "12345678");
}

TEST_F(CancelDialogTest, KeyboardDigitsOfBothBlocksTypeTheDateWithItsDashes) {
  CancelPopupDialog d;
  std::vector<std::string> dates;
  std::string number;
  bool target_date = false, target_back = false;
  Script s;
  s.Do("number by the main row and the numeric pad",
       [&] {
         // A main-row digit and a numeric-pad digit are mixed to show that both append to the same
         // field: "3", "KP_4", "5" leave "345".
         Keys({"3", "KP_4", "5"});
       })
      .WaitFor("number typed", [&] { return Number(d) == "345"; })
      .Do("into the date field", [&] { Click(d, CancelPopupDialog::IDC_DATE); })
      .WaitFor("date is the target", [&] { return d.TargetIsDate(); })
      .Do("clear by the keypad",
          [&] {
            target_date = d.TargetIsDate();
            // Today's date has ten characters, so ten deletes are enough to empty it; the next
            // WaitFor confirms the field is empty.
            for (int i = 0; i < 10; ++i) Click(d, CancelPopupDialog::IDC_DELETE);
          })
      .WaitFor("date empty", [&] { return Date(d).empty(); })
      .Do("2024",
          [&] {
            Keys({"2", "0", "KP_2", "4"});
          })
      .WaitFor("2024", [&] { return Date(d) == "2024"; })
      .Do("0", [&] { guitest::Key("KP_0"); })
      .WaitFor("2024-0", [&] { return Date(d) == "2024-0"; })
      .Do("1", [&] { guitest::Key("1"); })
      .WaitFor("2024-01", [&] { return Date(d) == "2024-01"; })
      .Do("0", [&] { guitest::Key("0"); })
      .WaitFor("2024-01-0", [&] { return Date(d) == "2024-01-0"; })
      .Do("5", [&] { guitest::Key("KP_5"); })
      .WaitFor("2024-01-05", [&] { return Date(d) == "2024-01-05"; })
      .Do("one more digit",
          [&] {
            // These two digits change nothing, so no condition can be waited for; the PumpFor(200)
            // step that follows gives them time to be handled before the field is read.
            Keys({"9", "KP_9"});
          })
      .Do("settle", [&] { guitest::PumpFor(200); })
      .Do("read",
          [&] {
            // The date is read only once, after the refused digits, so the single entry must still
            // be the full date.
            dates.push_back(Date(d));
            number = Number(d);
          })
      .Do("back to the number", [&] { Click(d, CancelPopupDialog::IDC_NUMBER); })
      .WaitFor("number is the target", [&] { return !d.TargetIsDate(); })
      .Do("6", [&] { Click(d, kDigit[6]); })
      .WaitFor("3456", [&] { return Number(d) == "3456"; })
      .Do("confirm", [&] {
        target_back = !d.TargetIsDate();
        Click(d, CancelPopupDialog::IDC_CONFIRM);
      });
  EXPECT_EQ(Open(d, s), CancelPopupDialog::kEndConfirmed);
  EXPECT_TRUE(target_date);
  EXPECT_TRUE(target_back);
  ASSERT_EQ(dates.size(), 1u);
  EXPECT_EQ(dates[0], "2024-01-05") << "a full date takes no more digits";
  EXPECT_EQ(number, "345") << "digits typed for the date never reach the number";
  EXPECT_EQ(d.cancel_date(), "20240105");
  EXPECT_EQ(d.cancel_no(), "3456");
}

TEST_F(CancelDialogTest, WrongEntriesShowTheirPopupAndStay) {
  const char* const kReceiptHint = "VELKA 영수증에 표기된\r\n\r\n8자리 승인번호를 입력해주세요.";
  const char* const kEmptyField = "비어있는 항목이 있습니다.";
  // number_after is what the number field holds once the popup is closed. A number longer than
  // eight digits is emptied, while the empty-date case keeps its "123".
  struct Case {
    const char* date;  // nullptr: today's, as the dialog opens
    const char* number;
    const char* message;
    const char* number_after;
  } cases[] = {
      {nullptr, "123456789", kReceiptHint, ""},
      {nullptr, "12345678901234567890", kReceiptHint, ""},
      {nullptr, "", kEmptyField, ""},
      {"", "123", kEmptyField, "123"},
  };
  for (const Case& c : cases) {
    CancelPopupDialog d;
    const PopupDialog& popup = d.message_popup();
    std::string message, number_after;
    bool number_focused = false;
    Script s;
    s.Do("fill",
         [&] {
           if (c.date) {
             // The date is set directly on the control, without the keypad; an empty string leaves
             // the date field blank.
             d.GetDlgItem(CancelPopupDialog::IDC_DATE)->SetWindowText(c.date);
           }
           // Each character of the case's number is turned into a digit index, so "123" sends
           // kDigit[1], kDigit[2] and kDigit[3]. Every case uses digits only.
           for (const char* p = c.number; *p; ++p) d.SendCommand(kDigit[*p - '0']);
         })
        .Do("confirm", [&] { PressLater(d, CancelPopupDialog::IDC_CONFIRM); })
        .WaitFor("popup", [&] { return IsShown(popup); })
        .Do("read",
            [&] {
              message = PopupText(popup);
              // The screen is saved only for the first case, which is recognised by its address in
              // the table.
              if (&c == &cases[0]) {
                EXPECT_TRUE(dialogs_test::SaveScreen("cancel_popup_dialog_popup_screen"));
              }
            })
        .Do("OK", [&] { Click(popup, IDOK); })
        .WaitFor("popup gone", [&] { return !popup.IsOpen(); })
        .Do("read",
            [&] {
              // Focus goes back to the dialog after the popup closes, before the cursor position
              // is read.
              guitest::FocusDialog(d);
              number_after = Number(d);
              number_focused = dialogs_test::HasCursor(d, CancelPopupDialog::IDC_NUMBER);
            })
        .Do("back", [&] { Click(d, CancelPopupDialog::IDC_BACK); });
    EXPECT_EQ(Open(d, s), CancelPopupDialog::kEndClosed);
    // The popup text is compared in Cp949, the encoding the dialog's strings are held in.
    EXPECT_EQ(message, ui::Cp949(c.message)) << c.number;
    EXPECT_EQ(number_after, c.number_after) << c.number;
    // Only the too-long-number cases empty the field, so the cursor is checked only for them.
    if (std::string(c.message) == kReceiptHint) {
      EXPECT_TRUE(number_focused) << "the emptied number field has the cursor";
    }
    EXPECT_EQ(d.cancel_date(), "") << "nothing is taken over";
    EXPECT_EQ(d.cancel_no(), "");
  }
}

TEST_F(CancelDialogTest, EscAndSpaceAreSwallowedLettersReachTheFieldBackTakesNothing) {
  CancelPopupDialog d;
  std::string date, number;
  bool open = false;
  Script s;
  s.Do("1", [&] { guitest::Key("1"); })
      .WaitFor("1", [&] { return Number(d) == "1"; })
      .Do("Esc, Space and a letter",
          [&] {
            // Escape and space leave the field as it is, while "a" is appended, so "1" becomes
            // "1a".
            Keys({"Escape", "space", "a"});
          })
      .WaitFor("letter typed", [&] { return Number(d) == "1a"; })
      .Do("into the date field", [&] { Click(d, CancelPopupDialog::IDC_DATE); })
      .WaitFor("date is the target", [&] { return d.TargetIsDate(); })
      .Do("end, backspace, a letter",
          [&] {
            // The date field starts as today's ten characters. End and BackSpace drop the last
            // digit, and "x" takes its place, giving nine characters of today followed by x.
            Keys({"End", "BackSpace", "x"});
          })
      .WaitFor("letter typed", [&] { return Date(d).size() == 10 && Date(d).back() == 'x'; })
      .Do("read",
          [&] {
            date = Date(d);
            number = Number(d);
            open = d.IsOpen();
          })
      .Do("back", [&] { Click(d, CancelPopupDialog::IDC_BACK); });
  EXPECT_EQ(Open(d, s), CancelPopupDialog::kEndClosed);
  EXPECT_TRUE(open) << "Esc does not close the dialog";
  EXPECT_EQ(number, "1a") << "Space types nothing; a letter goes after what the keypad typed";
  EXPECT_EQ(date, Today("%Y-%m-%d").substr(0, 9) + "x");
  EXPECT_EQ(d.cancel_date(), "") << "nothing is taken over";
  EXPECT_EQ(d.cancel_no(), "");
}

TEST_F(CancelDialogTest, HandTypedDateIsHandedOnAsDigitsAndTheLogMasksTheNumber) {
  // mkdtemp replaces the XXXXXX in place, so after the call folder holds the path of the new
  // directory.
  char folder[] = "/tmp/velka-dialogs-log-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  g_Log.StartLog(folder, "VelkaPOS_");
  CancelPopupDialog d;
  Script s;
  s.Do("fill", [&] {
     // The date is set by hand without leading zeros; it is logged as typed but held normalised as
     // 20240105.
     d.GetDlgItem(CancelPopupDialog::IDC_DATE)->SetWindowText("2024-1-5");
     // The digits are sent in reverse order, 8 down to 1, so the number is 87654321 and its masked
     // form can be checked.
     for (int digit : {8, 7, 6, 5, 4, 3, 2, 1}) d.SendCommand(kDigit[digit]);
   }).Do("confirm", [&] { Click(d, CancelPopupDialog::IDC_CONFIRM); });
  EXPECT_EQ(Open(d, s), CancelPopupDialog::kEndConfirmed);
  // The file path is read while the log is still running, and the log is stopped before the file
  // is opened, so the file can be read in full.
  const std::string log_path = g_Log.CurrentFilePath();
  g_Log.Stop();
  EXPECT_EQ(d.cancel_date(), "20240105");
  EXPECT_EQ(d.cancel_no(), "87654321");
  // The file is read in binary because the expected lines are Cp949 bytes.
  std::ifstream in(log_path, std::ios::binary);
  std::stringstream log;
  log << in.rdbuf();
  EXPECT_NE(log.str().find(ui::Cp949("[VELKA POS] 거래 취소 Dialog")), std::string::npos);
  // Only the first two and last two digits of the number appear in the log: 87654321 is written as
  // 87****21.
  EXPECT_NE(log.str().find(ui::Cp949("[VELKA POS] 거래 취소 날짜[2024-1-5] 승인번호[87****21]")),
            std::string::npos)
      << log.str();
  EXPECT_EQ(log.str().find("87654321"), std::string::npos) << "no whole approval number in the log";
  std::error_code ec;
  // The error_code overload is used so that a failed cleanup does not throw at the end of the
  // test.
  std::filesystem::remove_all(folder, ec);
}

}  // namespace
