// CancelPopupDialog: where the clerk types the approval date and number of the trade to cancel,
// as the customer's receipt prints them (800x600). The date starts as today's with dashes and
// gets its dashes put in while it is typed; the number has the focus and takes the keypad at
// start. Digits of the keyboard (main row and numeric pad) go through the keypad's own append.
// Confirming leaves the date (yyyymmdd) in cancel_date() and the number in cancel_no() and ends
// with kEndConfirmed; "back" ends with kEndClosed and leaves both empty.
//
// Thread safety: REQUIRES the user-interface thread.
#ifndef VELKA_POS_CONSOLE_CANCEL_POPUP_DIALOG_H_
#define VELKA_POS_CONSOLE_CANCEL_POPUP_DIALOG_H_

#include <string>

#include "ui/ex_edit.h"
#include "ui/obj_dialog.h"
#include "ui/popup_dialog.h"
#include "ui/x_skin_button.h"

namespace pos {

class CancelPopupDialog : public ObjDialog {
 public:
  enum { IDD = 2132 };
  enum { kEndConfirmed = 300, kEndClosed = 301 };
  enum {
    IDC_DATE = 1013,
    IDC_NUMBER = 1000,
    IDC_DELETE = 2066,
    IDC_BACK = 2008,
    IDC_CONFIRM = 2033,
  };
  // The keys "1" ... "9", "0", "00".
  static constexpr int kDigitIds[11] = {2043, 2055, 2057, 2058, 2059, 2060,
                                        2061, 2062, 2063, 2064, 2065};
  static constexpr const char* kDigitKeys[11] = {"1", "2", "3", "4", "5", "6",
                                                 "7", "8", "9", "0", "00"};

  CancelPopupDialog();
  ~CancelPopupDialog() override;

  // Opens the dialog over `owner` (centred on the screen without one) and returns kEndConfirmed
  // or kEndClosed; a dialog that could not be opened counts as "back".
  int DoModal(ObjDialog* owner = nullptr);

  // What the fields show now, and which one the keypad types into.
  std::string DateText() const { return m_edDate.GetWindowText(); }
  std::string NumberText() const { return m_edNumber.GetWindowText(); }
  bool TargetIsDate() const { return m_pTarget == &m_edDate; }
  // The confirmed trade to cancel; empty until the clerk confirmed.
  const std::string& cancel_date() const { return m_strCancelDate; }
  const std::string& cancel_no() const { return m_strCancelNo; }
  // The dialog's own message popup (tests and screenshots look at what it shows).
  const PopupDialog& message_popup() const { return m_popup; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override { OnConfirm(); }
  // A close from outside (the window's close) is "back".
  void OnCancel() override { OnBack(); }
  void OnCommand(int id) override;
  bool PreTranslateKey(const DialogKey& key) override;

 private:
  void LayOut();
  void Append(const std::string& digits);
  void Delete();
  void Replace(CExEdit* edit, const std::string& text);
  void OnConfirm();
  void OnBack();
  void ShowMessage(const std::string& message);

  // The date and number as last read from the fields.
  std::string m_strDate;
  std::string m_strNumber;
  std::string m_strCancelDate;
  std::string m_strCancelNo;
  // The field the keypad types into: the one that last got the focus or a press.
  CExEdit* m_pTarget = nullptr;

  CExEdit m_edDate, m_edNumber;
  CxSkinButton m_btnDigit[11];
  CxSkinButton m_btnDelete, m_btnBack, m_btnConfirm;
  PopupDialog m_popup;
};

}  // namespace pos

#endif  // VELKA_POS_CONSOLE_CANCEL_POPUP_DIALOG_H_
