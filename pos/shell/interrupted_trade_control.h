// InterruptedTradeControl: what the shell does with a payment or cancel whose end the console
// never handled. At start-up (before the daily run or anything else of this start reaches the
// agent) a pending-trade record left by a program that was killed or crashed is reported to the
// messenger webhook ("결제 중 프로그램 종료"), moved into the history of interrupted payments
// (interrupted_history.h) and shown to the clerk with its amount, kind and request time. While
// the trade is an approval that is still the last run that reached the agent, the clerk may
// settle it with the library's network cancel (NfcSendASyncEnd first, so an agent still holding
// the payment open ends it, then NfcSendNetworkCancel); its answer is written beside the record.
// A console closed during a trade (end code 202) is reported the same way with the close
// button's reason; its run still belongs to the library, so no network cancel is offered then,
// and its pending record stays where it is until the trade's end has been handled: a program that
// ends before that finds it at the next start like any interrupted trade. The end that comes
// later is written beside the history record.
//
// Thread safety: REQUIRES the user-interface thread (the library and the windows live there).
#ifndef VELKA_POS_SHELL_INTERRUPTED_TRADE_CONTROL_H_
#define VELKA_POS_SHELL_INTERRUPTED_TRADE_CONTROL_H_

#include <string>

#include "pos/console/pending_trade.h"
#include "pos/shell/interrupted_history.h"
#include "pos/shell/interrupted_trade_dialog.h"
#include "ui/obj_dialog.h"

namespace pos {

class InterruptedTradeControl {
 public:
  InterruptedTradeControl() = default;

  // The pending record left by the last run of the program, if any: reported, kept in the
  // history, shown (modal over `owner`) and, when the clerk asks, settled. Returns when the clerk
  // has closed the popup.
  void HandleAtStart(const std::string& program_folder, const std::string& approval_folder,
                     ObjDialog* owner);
  // The console ended with a trade under way: its pending record (or, when none could be written,
  // `copies`, the console's own copies of the trade) is reported, copied into the history and
  // shown. Returns the history record ("" when it could not be written).
  std::string HandleConsoleClosed(const std::string& program_folder,
                                  const std::string& approval_folder, const PendingTrade& copies,
                                  ObjDialog* owner);
  // The trade of a console that was closed has ended after all: what the library holds as its
  // result (ResCd, ResMsg) is written beside the history record at `path`.
  static void RecordEndAfterClose(const std::string& path);

  // Ends the popup when it is open (the program is asked to end); the record stays as it is.
  void ClosePopup();

  // Whether the loaded library can run the network cancel (both exports present).
  static bool NetworkCancelAvailable();

 private:
  void Show(InterruptedRecord* record, bool offer, ObjDialog* owner);
  InterruptedTradeDialog::Settled NetworkCancel(InterruptedRecord* record);

  InterruptedTradeDialog m_dlgPopup;
};

}  // namespace pos

#endif  // VELKA_POS_SHELL_INTERRUPTED_TRADE_CONTROL_H_
