// The console's trade flow without its window: normal and split payment, the two cancels, the
// start of a run and the handling of its end event (the result, the approval records, the
// receipt, the outcome popup and the next step). The window (StartDialog) hands it the clerk's
// commands and the library's end events; it answers through TradeView, and reaches the library
// through TradeLibrary, so every path can run against fakes.
//
// The values of a trade (the amount from the keypad, the keys of the trade to cancel) are passed
// along inside the controller; what it sent last is kept for the receipt and for the report of a
// trade the console was closed on (SentCopies).
//
// Thread safety: REQUIRES the user-interface thread.
#ifndef VELKA_POS_CONSOLE_TRADE_CONTROLLER_H_
#define VELKA_POS_CONSOLE_TRADE_CONTROLLER_H_

#include <string>
#include <vector>

#include "pos/console/pending_trade.h"
#include "pos/console/receipt.h"
#include "pos/console/trade_run.h"

namespace pos {

// One turn of a split payment as the keypad shows it.
struct SplitTurn {
  int turn = 1;
  int total = 0;
  int remaining = 0;
  int previous = 0;  // paid in the turn before, 0 for none
};

// What the trade flow asks of the console's window. Modal calls return once the clerk answered.
class TradeView {
 public:
  virtual ~TradeView() = default;
  // The keypad: a normal amount (`split` null) or one turn of a split payment. True with the
  // digits (no separators) in *amount when the clerk confirmed.
  virtual bool AskAmount(const SplitTurn* split, std::string* amount) = 0;
  // The cancel popup: true with the approval date (yyyymmdd) and number when confirmed.
  virtual bool AskCancelKeys(std::string* date, std::string* number) = 0;
  // The shared message popup; false when it was already open (nothing shown).
  virtual bool ShowMessage(const std::string& message, const std::string& code) = 0;
  // The outcome popup of its own (never skipped as a duplicate).
  virtual void ShowOutcome(const std::string& text) = 0;
  // The summary of a finished split payment: `turns` turns paid `total`, `list` as shown.
  virtual void ShowSplitSummary(int total, int turns, const std::string& list) = 0;
  // The wait popup may open when the clerk closes the console during the trade that starts now.
  virtual void ArmWaitPopup() = 0;
  // The outcome is known: the wait popup and the failure notice go from the screen if shown.
  virtual void CloseWaitPopup() = 0;
  virtual void DropFailureNotice() = 0;
  virtual void CloseConsole() = 0;
  // Posted to the console, handled once the end event has returned to the library.
  virtual void PostSplitTurnResult(bool approved) = 0;
  virtual void PostNextPayment() = 0;
  virtual ReceiptOutcome PrintReceipt(const ResultRecord& result, const std::string& trade_method,
                                      const std::string& amount) = 0;
  virtual void PlayResultSound(bool success) = 0;
};

// The library calls of a run (TradeRun in the program).
class TradeLibrary {
 public:
  virtual ~TradeLibrary() = default;
  virtual std::string MissingExport() = 0;
  virtual TradeRun::StartResult Start(const std::string& approval_folder,
                                      const TradeRequest& request) = 0;
  virtual void Finish(const std::string& approval_folder) = 0;
  virtual std::string Get(const char* key) = 0;
  virtual bool SendASyncEnd() = 0;
};

// The loaded bridge library through TradeRun.
TradeLibrary& TheTradeLibrary();

class TradeController {
 public:
  // Neither is owned; both outlive the controller.
  TradeController(TradeView* view, TradeLibrary* library);
  TradeController(const TradeController&) = delete;
  TradeController& operator=(const TradeController&) = delete;

  // The program folder (records, sounds) and its approval folder (the pending record).
  void SetFolders(const std::string& program_folder, const std::string& approval_folder);

  // The clerk's commands.
  void OnNormalPayment();
  void OnSplitPayment();
  void OnCancelLastTrade();
  // Ignored while busy.
  void OnCancelByNumber();
  // The split turn's end was posted: the next turn, or the summary once all is paid.
  void OnSplitTurnResult(bool approved);
  // An earlier console was closed while the library ran the trade of `request`: this one is busy
  // with it until its end, which it takes as its own.
  void TakeOver(const TradeRequest& request);
  // The end event of a run (`text`, the trade method the library names). Ignored without a trade
  // under way.
  void OnEndEvent(const std::string& text);

  // The clerk was told the trade under way failed: its outcome gets a popup of its own.
  void MarkLate() { late_ = true; }
  // Automatic mode was switched on: the next payment asks for its amount once.
  void AskAmountOnce() { ask_amount_once_ = true; }

  bool busy() const { return busy_; }
  bool trade_under_way() const { return trade_under_way_; }
  bool split() const { return split_; }
  bool taken_over() const { return taken_over_; }
  const std::string& trade_method() const { return trade_method_; }
  // The trade method, amount and cancel number sent last (requested_at left empty).
  PendingTrade SentCopies() const;

 private:
  void AskSplitTurn();
  void StartRun();
  void OnApprovalResult();
  void OnCancelResult();
  bool SaveResult();
  void ShowOutcome(const std::string& headline, const std::string& second,
                   const std::string& approval_no, const std::string& amount);

  TradeView* view_;
  TradeLibrary* library_;
  std::string program_folder_;
  std::string approval_folder_;

  bool busy_ = false;
  bool trade_under_way_ = false;
  // The clerk was told the trade under way failed (the failure notice, or the close of an earlier
  // console during it).
  bool late_ = false;
  // The trade under way was taken over from an earlier console (and reported when it closed).
  bool taken_over_ = false;
  bool split_ = false;
  bool ask_amount_once_ = true;
  int total_ = 0, remain_ = 0, turn_ = 1, previous_ = 0;
  std::vector<std::string> turn_amounts_;
  std::string trade_method_;
  std::string last_code_;
  ResultRecord result_;

  // The trade being asked for or run: the amount (digits), and for a cancel its keys.
  std::string amount_;
  std::string cancel_service_type_;
  std::string cancel_date_;
  std::string cancel_no_;
  std::string cancel_amount_;
  // What was sent last, for the receipt and the report of an interrupted trade.
  std::string sent_trade_method_;
  std::string sent_cancel_no_;
};

}  // namespace pos

#endif  // VELKA_POS_CONSOLE_TRADE_CONTROLLER_H_
