// The report of an interrupted payment: a payment or cancel handed to the library whose end was
// never handled, because the console was closed during it (end code 202) or the program was
// killed or crashed (the pending-trade record is found at the next start). The clerk may charge
// the customer twice, so the trade is logged, reported to the messenger webhook of
// VELKA_SERVICE.ini with what happened, and shown to the clerk with its amount, its kind and the
// time it was requested. The webhook address carries an access token and is never logged.
//
// This part needs no window: it builds the texts and sends the message; the shell shows the popup
// (interrupted_trade_control.h).
//
// Thread safety: REQUIRES the user-interface thread (the settings holder is read there).
#ifndef VELKA_POS_SHELL_INTERRUPTED_TRADE_H_
#define VELKA_POS_SHELL_INTERRUPTED_TRADE_H_

#include <string>

#include "common/settings/pos_config.h"
#include "pos/console/pending_trade.h"
#include "pos/shell/interrupted_history.h"

namespace pos {

// The popup's first line (CP949).
extern const char kInterruptedTradeMessage[];

// The reason the message gives for a cause of interrupted_history.h: "결제 중 종료 버튼 수행" for a
// console closed during the trade, "결제 중 프로그램 종료" for a program that ended during it.
const char* InterruptReason(const std::string& cause);

// The message text: "(ENV_MODE)" and the reason of `cause`, trade method, shop and terminal,
// "KIOSK" or "POS", and the approval number of a cancel or the amount of an approval.
std::string InterruptedReportText(const CConfig& config, const PendingTrade& trade,
                                  const std::string& cause);

// The webhook message (JSON, three-blank indent, members in name order): botIconImage, botName
// "mTRN-notifier", text.
std::string InterruptedReportBody(const std::string& bot_icon, const std::string& text);

// The [SERVICE] key of the webhook address, by ENV_MODE as the library chooses it: "WEBHOOK_TEST"
// for "T", else "WEBHOOK_REAL".
const char* WebhookKeyFor(const std::string& env_mode);

// Writes "[Check Result Start !!!]" and "[결제 진행 중 종료 ] Result GO_RUNNING_END" with the
// trade, and posts the message to the webhook ("MSG 전송", or "MSG 전송 오류" when the address is
// missing or the server could not be reached). True when the message was handed to the server.
bool SendInterruptedReport(const std::string& program_folder, const CConfig& config,
                           const PendingTrade& trade, const std::string& cause);

// "2024-01-31 09:30:15" for "20240131093015"; any other text as it is.
std::string RequestTimeText(const std::string& requested_at);

// What the popup shows for `record` (CP949): kInterruptedTradeMessage; the trade ("결제 12,000원",
// or "취소 12,000원" and the approval number) and its request time; then what the clerk can do or
// what the network cancel answered.
std::string InterruptedPopupText(const InterruptedRecord& record);

// Whether a network cancel that ended with `res_cd` may be tried again: only when the agent could
// not be started ("C0004"), so nothing reached it. Any other answer may have reversed a trade.
bool NetworkCancelMayRetry(const std::string& res_cd);

}  // namespace pos

#endif  // VELKA_POS_SHELL_INTERRUPTED_TRADE_H_
