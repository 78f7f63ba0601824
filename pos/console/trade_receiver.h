// The window the library reports a trade's events to (the window handed to NfcASyncRun). It is
// made with the first trade and lives as long as the program, so the end of a trade still finds
// a receiver after the console that started it has closed (the clerk closed it while the agent was
// still working): a late approval is then recorded, printed and shown like any other.
//
// While a console is open every event goes on to it. An end that arrives while none is open is
// kept, and the program is told, so that it opens the console, which takes the end as its own; a
// console that opens while a trade is under way takes that trade over (it is busy until the end).
//
// Any process of the user can send to this window (see platform/msg/message_layer.h), so it
// takes events only from the library loaded into this process; a message from another process
// is logged and dropped, whatever it claims to be.
//
// Thread safety: REQUIRES the user-interface thread (the window and its events belong to it).
#ifndef VELKA_POS_CONSOLE_TRADE_RECEIVER_H_
#define VELKA_POS_CONSOLE_TRADE_RECEIVER_H_

#include <functional>
#include <string>

#include "platform/msg/msg_types.h"
#include "pos/console/trade_run.h"

namespace pos {

class TradeReceiver {
 public:
  // The window's class in the message layer.
  static constexpr char kClassName[] = "VelkaPosTrade";

  TradeReceiver() = default;
  TradeReceiver(const TradeReceiver&) = delete;
  TradeReceiver& operator=(const TradeReceiver&) = delete;

  // The receiving window, made on first use; 0 (logged) when the message layer refuses it.
  HWND window();

  // A trade was handed to the library (`request`, its trade method "APPROVAL" or "CANCEL"); its
  // end has been taken; the library that ran it was released, so its end can no longer come.
  void TradeStarted(const TradeRequest& request);
  void TradeEnded();
  void Abandon();
  bool trade_under_way() const { return under_way_; }
  const std::string& trade_method() const { return request_.trade_method; }
  // The request of the last trade handed to the library: a console that takes the trade over
  // handles its end with these values.
  const TradeRequest& request() const { return request_; }
  // The end arrived while no console was open and waits for the next one.
  bool end_waiting() const { return end_waiting_; }

  // The console's window while it is open. Attaching hands it an end that waits (posted, so it
  // arrives once the console's start has returned to its loop).
  void Attach(HWND console);
  void Detach(HWND console);

  // Called when an end arrives and no console is open (the program opens one for it).
  void SetEndWithoutConsole(std::function<void()> handler) { on_orphan_end_ = std::move(handler); }
  // Called when a console has taken a trade's end (TradeEnded), while the library still holds the
  // result; not when the trade is abandoned.
  void SetTradeFinished(std::function<void()> handler) { on_finished_ = std::move(handler); }

  // Posted to the window by Attach.
  static constexpr UINT WM_DELIVER_END = 9031;

 private:
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  LRESULT OnCopyData(WPARAM wparam, const COPYDATASTRUCT* cds);
  void DeliverWaitingEnd();
  void Reset();

  HWND hwnd_ = 0;
  HWND console_ = 0;
  bool under_way_ = false;
  TradeRequest request_;
  bool end_waiting_ = false;
  std::string end_text_;
  std::function<void()> on_orphan_end_;
  std::function<void()> on_finished_;
};

// The program's one receiver.
TradeReceiver& TheTradeReceiver();

// Whether the WM_COPYDATA being handled (`cds`, not null) comes from the library loaded into this
// process; a message of another process is logged and must be dropped. REQUIRES: called from
// the window procedure that handles it.
bool EventFromLibrary(const COPYDATASTRUCT* cds);

}  // namespace pos

#endif  // VELKA_POS_CONSOLE_TRADE_RECEIVER_H_
