// StartDialog: the window side of the trades. The end event is taken from the library and handed
// to the trade controller; the keypad, the cancel popup, the popups of an outcome, the receipt and
// the sounds are what the controller asks of its view.
#include <cstdint>
#include <cstring>

#include "common/log/simple_log.h"
#include "common/settings/pos_config.h"
#include "platform/msg/message_layer.h"
#include "pos/base/console_text.h"
#include "pos/console/amount_dialog.h"
#include "pos/console/cancel_popup_dialog.h"
#include "pos/console/receipt.h"
#include "pos/console/sounds.h"
#include "pos/console/start_dialog.h"
#include "pos/console/trade_receiver.h"

namespace pos {
namespace {

// Events of the library after the end event's number: 4 PinData, 5 EncPinData.
constexpr uintptr_t kEventPinData = 4;
constexpr uintptr_t kEventEncPinData = 5;

}  // namespace

void StartDialog::JoinTrade() {
  TradeReceiver& receiver = TheTradeReceiver();
  if (receiver.trade_under_way()) {
    // An earlier console was closed while the library still ran this trade: this one is busy
    // with it until its end, which it takes as its own.
    m_bWaitArmed = 1;
    m_trade.TakeOver(receiver.request());
  }
  receiver.Attach(GetSafeHwnd());
}

LRESULT StartDialog::OnCopyData(const COPYDATASTRUCT* cds) {
  if (cds == nullptr) return 1;
  if (!EventFromLibrary(cds)) return 1;
  std::string text;
  if (cds->lpData != nullptr && cds->cbData > 0) {
    const char* data = static_cast<const char*>(cds->lpData);
    text.assign(data, strnlen(data, cds->cbData));
  }
  // PIN data reaches no log line: the PinData and EncPinData events show only their length.
  const bool pin =
      cds->dwData == kCopyDataEnd + kEventPinData || cds->dwData == kCopyDataEnd + kEventEncPinData;
  g_Log.WriteLog(LOG_INFO, "[Start_Dialog::OnCopyData] Start - %s",
                 pin ? std::string(text.size(), '*').c_str() : ForLog(text).c_str());
  if (cds->dwData != kCopyDataEnd) return 1;
  m_trade.OnEndEvent(text);
  return 1;
}

bool StartDialog::AskAmount(const SplitTurn* split, std::string* amount) {
  AmountDialog keypad;
  keypad.SetWindowText("AmountDialog");
  if (split != nullptr)
    keypad.SetSplit(split->turn, split->total, split->remaining, split->previous);
  const bool confirmed = keypad.DoModal(this) == AmountDialog::kEndConfirmed;
  *amount = keypad.amount();
  return confirmed;
}

bool StartDialog::AskCancelKeys(std::string* date, std::string* number) {
  CancelPopupDialog cancel;
  cancel.SetWindowText("CancelPopupDialog");
  if (cancel.DoModal(this) != CancelPopupDialog::kEndConfirmed) return false;
  *date = cancel.cancel_date();
  *number = cancel.cancel_no();
  return true;
}

void StartDialog::ShowOutcome(const std::string& text) {
  // Its own popup: the shared one may be open, and this must never be skipped as a duplicate.
  m_dlgOutcome.SetMessage(text);
  m_dlgOutcome.SetCode("");
  m_dlgOutcome.DoModal(this);
}

void StartDialog::ShowSplitSummary(int total, int turns, const std::string& list) {
  m_dlgSummary.SetMode(PopupConfirmDialog::kSplitSummary);
  m_dlgSummary.SetAmounts(total, total, turns);
  m_dlgSummary.SetListText(list);
  m_dlgSummary.DoModal(this);
  if (m_dlgContact.IsOpen()) m_dlgContact.EndDialog(IDCANCEL);
}

void StartDialog::CloseWaitPopup() {
  if (m_pWaitDlg) CloseWaitDialog();
}

void StartDialog::DropFailureNotice() {
  if (!m_dlgFailure.IsOpen()) return;
  g_Log.WriteLog(LOG_INFO, "[VELKA POS] failure notice closed: the trade's end has come");
  // Hidden at once: its modal run ends only when this handling returns to it.
  m_dlgFailure.ShowWindow(false);
  m_dlgFailure.EndDialog(-1);
}

void StartDialog::PostSplitTurnResult(bool approved) {
  platform::PostMessage(GetSafeHwnd(), WM_SPLIT_TURN_RESULT, approved ? 1 : 0, 0);
}

void StartDialog::PostNextPayment() { platform::PostMessage(GetSafeHwnd(), WM_NEXT_PAYMENT, 0, 0); }

ReceiptOutcome StartDialog::PrintReceipt(const ResultRecord& result,
                                         const std::string& trade_method,
                                         const std::string& amount) {
  return pos::PrintReceipt(result, trade_method, amount);
}

void StartDialog::PlayResultSound(bool success) {
  pos::PlayResultSound(m_strProgramFolder, TheConfig().m_strAutoModeYN, success);
}

}  // namespace pos
