// The values the console's dialogs hand to each other and to the trade run: the amount of the next
// payment, the keys of the trade to cancel, and the two copies the receipt prints. Plain CP949
// texts, process-wide as the console has one of each.
//
// Thread safety: REQUIRES the user-interface thread.
#ifndef VELKA_POS_CONSOLE_HELD_VALUES_H_
#define VELKA_POS_CONSOLE_HELD_VALUES_H_

#include <string>

namespace pos {

struct HeldValues {
  // Decimal digits without separators; empty when the clerk closed the amount dialog.
  std::string amount;
  // The trade to cancel: approval date (yyyymmdd, or the stored TradeDate after a look-up),
  // approval number and approval amount.
  std::string cancel_date;
  std::string cancel_no;
  std::string cancel_amount;
  // Kept for the receipt: the trade method of the last run and the approval number of the last
  // cancel as it was sent.
  std::string receipt_trade_method;
  std::string receipt_cancel_no;
};

HeldValues& Held();

}  // namespace pos

#endif  // VELKA_POS_CONSOLE_HELD_VALUES_H_
