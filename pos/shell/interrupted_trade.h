// The report of an interrupted payment: a payment or cancel handed to the library whose end was
// never handled, because the console was closed during it (end code 202) or the program was
// killed or crashed (the pending-trade record is found at the next start). The clerk may charge
// the customer twice, so the trade is logged, reported to the messenger webhook of
// VELKA_SERVICE.ini and shown to the clerk. The webhook address carries an access token and is
// never logged.
//
// This part needs no window: it builds the texts and sends the message; the shell shows the popup.
//
// Thread safety: REQUIRES the user-interface thread (the settings holder is read there).
#ifndef VELKA_POS_SHELL_INTERRUPTED_TRADE_H_
#define VELKA_POS_SHELL_INTERRUPTED_TRADE_H_

#include <string>

#include "common/settings/pos_config.h"
#include "pos/console/pending_trade.h"

namespace pos {

// The popup the clerk gets (CP949).
extern const char kInterruptedTradeMessage[];

// The message text: "(ENV_MODE)결제 중 종료 버튼 수행", trade method, shop and terminal, "KIOSK" or
// "POS", and the approval number of a cancel or the amount of an approval.
std::string InterruptedReportText(const CConfig& config, const PendingTrade& trade);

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
                           const PendingTrade& trade);

}  // namespace pos

#endif  // VELKA_POS_SHELL_INTERRUPTED_TRADE_H_
