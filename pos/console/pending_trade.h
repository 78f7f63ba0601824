// The record of a trade handed to the library and not ended yet. It is written before the run
// starts and removed once its end event has been handled, so a console that was closed, killed or
// crashed in the middle of a payment finds it at the next start and reports the interrupted trade:
// the clerk must check the payment before charging the customer again. The report moves it into
// the history of interrupted payments (pos/shell/interrupted_history.h). It holds no card data.
//
// The record is one small INI file in the approval folder, replaced atomically, so a crash leaves
// either the whole record or none.
//
// Thread safety: REQUIRES the user-interface thread.
#ifndef VELKA_POS_CONSOLE_PENDING_TRADE_H_
#define VELKA_POS_CONSOLE_PENDING_TRADE_H_

#include <string>

namespace pos {

// The record's one section.
inline constexpr char kPendingSection[] = "PENDING";

struct PendingTrade {
  std::string trade_method;  // "APPROVAL" or "CANCEL"
  std::string amount;        // the amount sent (digits)
  std::string approval_no;   // the approval number sent with a cancel, empty for an approval
  std::string requested_at;  // local time of the request, "%Y%m%d%H%M%S"
};

// <approval folder>/PENDING_TRADE.ini
std::string PendingTradePath(const std::string& approval_folder);

// Writes the record (creating the approval folder when missing); false when it could not be
// written, with the reason in the log.
bool WritePendingTrade(const std::string& approval_folder, const PendingTrade& trade);
// Reads the record; false when there is none (or it holds no trade method).
bool ReadPendingTrade(const std::string& approval_folder, PendingTrade* trade);
// Removes the record; true when none is left.
bool RemovePendingTrade(const std::string& approval_folder);

// The local time now as "%Y%m%d%H%M%S".
std::string PendingTradeStamp();

}  // namespace pos

#endif  // VELKA_POS_CONSOLE_PENDING_TRADE_H_
