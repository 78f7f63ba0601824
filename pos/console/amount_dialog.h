// AmountDialog: the on-screen keypad on which the clerk types the amount of a payment (800x600).
// Normal mode asks for the amount of a normal payment, or the total of a split payment; split
// mode asks for one turn of a split payment and shows the total, the remainder and the turn.
// Confirming leaves the amount (digits, no separators) in amount() and ends with kEndConfirmed;
// closing ends with kEndClosed (in split mode only after the clerk confirmed stopping the split
// payment) and leaves amount() empty.
//
// Thread safety: REQUIRES the user-interface thread.
#ifndef VELKA_POS_CONSOLE_AMOUNT_DIALOG_H_
#define VELKA_POS_CONSOLE_AMOUNT_DIALOG_H_

#include <string>

#include "ui/font_static.h"
#include "ui/obj_dialog.h"
#include "ui/popup_confirm_dialog.h"
#include "ui/popup_dialog.h"
#include "ui/x_skin_button.h"

namespace pos {

class AmountDialog : public ObjDialog {
 public:
  enum { IDD = 2127 };
  enum { kEndConfirmed = 100, kEndClosed = 101 };
  enum {
    IDC_CONFIRM = 2033,
    IDC_DELETE = 2066,
    IDC_CLOSE = 2035,
    IDC_ADD_1000 = 2037,
    IDC_ADD_10000 = 2038,
    IDC_REMAINDER = 2034,
    IDC_PREVIOUS = 2036,
    IDC_AMOUNT = 1006,
    IDC_TOTAL = 1007,
    IDC_REMAINING = 1008,
    IDC_TURN = 1009,
  };
  // The keys "1" ... "9", "0", "00", "000".
  static constexpr int kDigitIds[12] = {2043, 2055, 2057, 2058, 2059, 2060,
                                        2061, 2062, 2063, 2064, 2065, 2039};
  static constexpr const char* kDigitKeys[12] = {"1", "2", "3", "4", "5",  "6",
                                                 "7", "8", "9", "0", "00", "000"};

  AmountDialog();
  ~AmountDialog() override;

  // Split mode for the next DoModal: turn `turn` of a split payment of `total` with `remaining`
  // still to pay and `previous` paid in the turn before (0 for none). Normal mode when not called.
  void SetSplit(int turn, int total, int remaining, int previous);

  // Opens the keypad over `owner` (centred on the screen without one) and returns kEndConfirmed
  // or kEndClosed; a keypad that could not be opened counts as closed.
  int DoModal(ObjDialog* owner = nullptr);

  bool split() const { return m_bSplit; }
  // The confirmed amount (digits, no separators); empty until the clerk confirmed one.
  const std::string& amount() const { return m_strAmount; }
  // The amount as shown (grouped with ",", or empty).
  std::string AmountText() const { return m_stAmount.GetWindowText(); }
  // The dialog's own popups (tests and screenshots look at what they show).
  const PopupDialog& message_popup() const { return m_popup; }
  const PopupConfirmDialog& stop_split_popup() const { return m_confirm; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override { OnConfirm(); }
  // A close from outside (the window's close) is the close button.
  void OnCancel() override { OnClose(); }
  void OnCommand(int id) override;
  bool PreTranslateKey(const DialogKey& key) override;

 private:
  void LayOut();
  void ShowAmount(const std::string& text);
  void OnConfirm();
  void OnClose();
  void ShowMessage(const std::string& message);
  // Places a popup of the given size over the middle of this dialog.
  void CentreOver(ObjDialog* popup, int width, int height);

  bool m_bSplit = false;
  int m_nTotal = 0;
  int m_nRemain = 0;
  int m_nPrevAmount = 0;
  int m_nTurn = 1;
  std::string m_strAmount;

  CxSkinButton m_btnDigit[12];
  CxSkinButton m_btnConfirm, m_btnDelete, m_btnClose;
  CxSkinButton m_btnAdd1000, m_btnAdd10000, m_btnRemainder, m_btnPrevious;
  CFontStatic m_stAmount, m_stTotal, m_stRemaining, m_stTurn;
  PopupDialog m_popup;
  PopupConfirmDialog m_confirm;
};

}  // namespace pos

#endif  // VELKA_POS_CONSOLE_AMOUNT_DIALOG_H_
