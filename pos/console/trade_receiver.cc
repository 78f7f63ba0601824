// The receiver of a trade's events; see trade_receiver.h.
#include "pos/console/trade_receiver.h"

#include <cstring>

#include "common/log/simple_log.h"
#include "common/no_destructor.h"
#include "platform/msg/message_layer.h"
#include "pos/base/console_text.h"

namespace pos {
namespace {

// The end of a run: the console's event base with event 0.
constexpr uintptr_t kEndEvent = 1000;

}  // namespace

// Used by both this receiver and the console: only a message sent from inside this process passes,
// and anything else is logged with its dwData and sender and refused.
bool EventFromLibrary(const COPYDATASTRUCT* cds) {
  if (platform::MessageFromThisProcess()) return true;
  // The library runs inside this process; whatever another process claims, it is not the trade.
  g_Log.WriteLog(
      LOG_WARN, "[VELKA POS] event dwData[%lu] from process %d, not from the library: dropped",
      static_cast<unsigned long>(cds->dwData), static_cast<int>(platform::MessageSenderProcess()));
  return false;
}

// Built on first use and never destroyed, so a kept end and the trade's request outlive every
// console.
TradeReceiver& TheTradeReceiver() {
  static NoDestructor<TradeReceiver> receiver;
  return *receiver;
}

// A window that still exists is reused; otherwise one is made with this object as its user data,
// which Proc reads back. On failure 0 is returned, and the next call tries again.
HWND TradeReceiver::window() {
  if (hwnd_ != 0 && platform::IsWindow(hwnd_)) return hwnd_;
  platform::RegisterWindowClass(kClassName, &TradeReceiver::Proc);
  hwnd_ = platform::CreateWindow(kClassName, this);
  if (hwnd_ == 0)
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] the trade's receiving window could not be made");
  return hwnd_;
}

// Reset first, so an end kept from an earlier run can never be handed to the console as this
// trade's end.
void TradeReceiver::TradeStarted(const TradeRequest& request) {
  Reset();
  under_way_ = true;
  request_ = request;
}

void TradeReceiver::Reset() {
  under_way_ = false;
  end_waiting_ = false;
  end_text_.clear();
}

// on_finished_ runs only for a trade that was under way, so a repeated call does nothing.
void TradeReceiver::TradeEnded() {
  const bool was_under_way = under_way_;
  Reset();
  if (was_under_way && on_finished_) on_finished_();
}

void TradeReceiver::Abandon() {
  if (under_way_)
    g_Log.WriteLog(LOG_WARN,
                   "[VELKA POS] the library is released while a %s is under way: its end can no "
                   "longer arrive",
                   request_.trade_method.c_str());
  Reset();
}

// A kept end is posted, not sent, so the console gets it only after its current handling returns.
// Without a receiving window nothing is posted, and the end stays kept.
void TradeReceiver::Attach(HWND console) {
  console_ = console;
  if (end_waiting_ && hwnd_ != 0) platform::PostMessage(hwnd_, WM_DELIVER_END, 0, 0);
}

// Only the console that is attached can detach; a newer one stays attached.
void TradeReceiver::Detach(HWND console) {
  if (console_ == console) console_ = 0;
}

LRESULT TradeReceiver::Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto* self = static_cast<TradeReceiver*>(platform::GetWindowUserData(hwnd));
  // Messages that arrive before the user data is set go to the default handling.
  if (self == nullptr) return platform::DefWindowProc(hwnd, msg, wparam, lparam);
  switch (msg) {
    case WM_COPYDATA:
      return self->OnCopyData(wparam, reinterpret_cast<const COPYDATASTRUCT*>(lparam));
    case WM_DELIVER_END:
      self->DeliverWaitingEnd();
      return 0;
    case WM_CLOSE:
      return 0;  // lives as long as the program; a close from outside changes nothing
    default:
      return platform::DefWindowProc(hwnd, msg, wparam, lparam);
  }
}

LRESULT TradeReceiver::OnCopyData(WPARAM wparam, const COPYDATASTRUCT* cds) {
  if (cds == nullptr) return 1;
  if (!EventFromLibrary(cds)) return 1;
  // With a live console, the event goes straight to it and the console answers; none of the checks
  // below apply.
  if (console_ != 0 && platform::IsWindow(console_)) {
    return platform::SendMessage(console_, WM_COPYDATA, wparam, reinterpret_cast<LPARAM>(cds));
  }
  std::string text;
  if (cds->lpData != nullptr && cds->cbData > 0) {
    const char* data = static_cast<const char*>(cds->lpData);
    text.assign(data, strnlen(data, cds->cbData));
  }
  // Only the first end of a trade under way is kept. A second end while one waits, or any other
  // event, is dropped.
  if (cds->dwData != kEndEvent || !under_way_ || end_waiting_) {
    g_Log.WriteLog(LOG_INFO, "[VELKA POS] event dwData[%lu] with no console open: ignored",
                   static_cast<unsigned long>(cds->dwData));
    return 1;
  }
  end_waiting_ = true;
  end_text_ = text;
  g_Log.WriteLog(LOG_WARN,
                 "[VELKA POS] the end of the %s [%s] arrived after the console closed: kept for "
                 "the console",
                 request_.trade_method.c_str(), ForLog(text).c_str());
  if (on_orphan_end_) on_orphan_end_();
  return 1;
}

void TradeReceiver::DeliverWaitingEnd() {
  if (!end_waiting_ || console_ == 0 || !platform::IsWindow(console_)) return;
  // Cleared before sending, so a nested delivery cannot hand the same end over twice.
  end_waiting_ = false;
  const std::string text = end_text_;
  // The size counts the terminating zero of the copied text.
  COPYDATASTRUCT cds{kEndEvent, static_cast<uint32_t>(text.size() + 1),
                     const_cast<char*>(text.c_str())};
  platform::SendMessage(console_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
}

}  // namespace pos
