// StartDialog: the clerk's payment console (800x600): a payment half (normal and split payment), a
// cancel half (by approval date and number, or the last trade), the sales summary, help page,
// failure report and customer-centre buttons, and the close button.
//
// Every payment and cancel is handed to the bridge library as an asynchronous run; its end comes
// back as WM_COPYDATA with dwData 1000 and the trade method as text, and the console turns it into
// the next step: another payment in automatic mode, the next turn of a split payment, or its own
// end. A trade handed to the library is recorded in the approval folder until its end event has
// been handled. The console ends with kEndClosed, or with kEndInterrupted when it was closed while
// a trade it had handed to the library had not ended (the shell then reports the interrupted
// payment).
//
// The library reports to the trade receiver (trade_receiver.h), which outlives the console: a
// console closed during a trade leaves the trade with it, and the next console (opened by the
// clerk, or by the shell when the end arrives) takes the trade over and handles its end as any
// other. An outcome that comes after the clerk was told the trade failed is shown on its own
// popup, and the failure notice goes from the screen when the end arrives. Events are taken only
// from the library inside this process; a message from another process is logged and dropped.
//
// A record of an approval or cancel that cannot be written is shown on a popup with the approval
// number and the amount, so the clerk can write them down.
//
// Results arrive as messages sent by the library's job thread, so they can arrive while a modal
// child runs its loop: an end event is handled only for a trade under way and only once, and the
// shared message popup is never stacked ("Dialog Duplicate!! ignore").
//
// The trade flow itself is the TradeController (trade_controller.h); the console is its view.
//
// Thread safety: REQUIRES the user-interface thread.
#ifndef VELKA_POS_CONSOLE_START_DIALOG_H_
#define VELKA_POS_CONSOLE_START_DIALOG_H_

#include <memory>
#include <string>
#include <vector>

#include "pos/console/receipt_reprint.h"
#include "pos/console/trade_controller.h"
#include "ui/bitmap_ex.h"
#include "ui/font_static.h"
#include "ui/obj_dialog.h"
#include "ui/popup_confirm_dialog.h"
#include "ui/popup_contact_help_dialog.h"
#include "ui/popup_dialog.h"
#include "ui/popup_wait_dialog.h"
#include "ui/x_skin_button.h"

namespace pos {

class StartDialog : public ObjDialog, private TradeView {
 public:
  enum { IDD = 130 };
  // End codes: the console closed itself; it was closed while a trade was under way.
  enum { kEndClosed = 101, kEndInterrupted = 202 };
  // Posted to the console: wParam 1 the split turn was approved, 0 it was not.
  static constexpr UINT WM_SPLIT_TURN_RESULT = 9028;
  // Posted to the console by itself: start the next payment of automatic mode once the end event
  // that asked for it has returned to the library.
  static constexpr UINT WM_NEXT_PAYMENT = 9029;
  // dwData of the end of a run (the console's event base).
  static constexpr uintptr_t kCopyDataEnd = 1000;
  static constexpr UINT_PTR kWaitTimer = 8;

  enum {
    IDC_PAY = 2033,
    IDC_SPLIT = 2037,
    IDC_CANCEL = 2034,
    IDC_LAST_CANCEL = 2036,
    IDC_SALES = 1002,
    IDC_HELP = 1003,
    IDC_LOGSEND = 1007,
    IDC_CONTACT = 1008,
    IDC_CLOSE = 2035,
    IDC_AUTO_MODE = 1006,
    IDC_SHOP_NAME = 1022,
    IDC_SHOP_KEY = 1023,
    IDC_AUTO_MODE_LABEL = 1024,
    IDC_BIZ_LEFT = 1004,
    IDC_BIZ_RIGHT = 1005,
  };

  StartDialog();
  ~StartDialog() override;

  // What the console is doing, for the shell's log and for tests.
  bool busy() const { return m_trade.busy(); }
  // A trade was handed to the library and its end event has not been handled.
  bool trade_under_way() const { return m_trade.trade_under_way(); }
  bool split() const { return m_trade.split(); }
  const TradeController& trade() const { return m_trade; }
  const PopupDialog& message_popup() const { return m_dlgMessage; }
  const CPopupWaitDialog* wait_dialog() const { return m_pWaitDlg.get(); }
  const CPopupWaitDialog& failure_notice() const { return m_dlgFailure; }
  // The popup of a trade's outcome that the clerk must see: a late outcome, or records that could
  // not be written.
  const PopupDialog& outcome_popup() const { return m_dlgOutcome; }
  const PopupConfirmDialog& split_summary() const { return m_dlgSummary; }
  const PopupContactHelpDialog& contact_card() const { return m_dlgContact; }

 protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  // Esc, Alt+F4 and WM_CLOSE close the console as its close button does.
  void OnCancel() override { OnClose(); }
  // The console has no default button: Enter (a scanner in keyboard mode sends one) does nothing.
  void OnOK() override {}
  LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) override;
  void OnDestroy() override;

 private:
  // Window (start_dialog.cc).
  void InitConsole();
  void PlaceShopTexts();
  void PlaceAutoModeSwitch(bool auto_mode);
  // Takes over a trade that an earlier console left under way, and joins the trade receiver.
  void JoinTrade();
  void OnClose();
  void OnCloseWhileBusy();
  void OnTimer(UINT_PTR id);
  void CloseWaitDialog();
  void OnAutoMode();
  void OnHelpPage();
  void OnContactCard();
  void OnSalesSummary();
  void OnFailureReport();
  // Shows the shared message popup, or only logs "Dialog Duplicate!! ignore" when it is open.
  // False when it was already open.
  bool ShowMessage(const std::string& message) { return ShowMessage(message, ""); }
  std::string EnvValue(const char* key, const char* fallback) const;

  // Trades (start_dialog_trade.cc): the end event goes to the controller; the rest is its view.
  LRESULT OnCopyData(const COPYDATASTRUCT* cds);
  bool AskAmount(const SplitTurn* split, std::string* amount) override;
  bool AskCancelKeys(std::string* date, std::string* number) override;
  bool ShowMessage(const std::string& message, const std::string& code) override;
  void ShowOutcome(const std::string& text) override;
  void ShowSplitSummary(int total, int turns, const std::string& list) override;
  void ArmWaitPopup() override { m_bWaitArmed = 1; }
  void CloseWaitPopup() override;
  // The failure notice goes from the screen: the trade's end has come.
  void DropFailureNotice() override;
  void CloseConsole() override;
  void PostSplitTurnResult(bool approved) override;
  void PostNextPayment() override;
  ReceiptOutcome PrintReceipt(const ResultRecord& result, const std::string& trade_method,
                              const std::string& amount) override;
  void PlayResultSound(bool success) override;

  // Controls.
  CxSkinButton m_btnPay, m_btnSplit, m_btnCancel, m_btnLastCancel, m_btnSales, m_btnHelp,
      m_btnLogsend, m_btnContact, m_btnClose, m_btnAutoMode;
  CFontStatic m_stShopName, m_stShopKey, m_stAutoMode;
  ReceiptReprintButton m_reprint;
  CBitmapEx m_bmpBizLeft, m_bmpBizRight;

  // Child windows.
  PopupDialog m_dlgMessage;
  PopupDialog m_dlgOutcome;
  CPopupWaitDialog m_dlgFailure;
  PopupConfirmDialog m_dlgSummary;
  PopupContactHelpDialog m_dlgContact;
  std::unique_ptr<CPopupWaitDialog> m_pWaitDlg;

  std::string m_strProgramFolder;
  std::string m_strApprovalFolder;

  TradeController m_trade{this, &TheTradeLibrary()};
  int m_nWaitTicks = 0;
  int m_bWaitArmed = 1;
};

}  // namespace pos

#endif  // VELKA_POS_CONSOLE_START_DIALOG_H_
