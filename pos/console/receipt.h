// The receipts of the console's trades on the serial receipt printer ([VELKA_POS] PRT_PORT,
// PRT_BAUD and PRT_PAPER of VELKA_ENV.ini, read afresh for every receipt).
//
// A receipt never changes the outcome of its payment: without a printer configured, or with one
// that does not open, nothing is printed; a printer that stops taking bytes cuts the receipt
// short after at most one write's bound (about a second) instead of holding the console. Each
// case is logged.
//
// Thread safety: REQUIRES the user-interface thread.
#ifndef VELKA_POS_CONSOLE_RECEIPT_H_
#define VELKA_POS_CONSOLE_RECEIPT_H_

#include "pos/console/trade_run.h"

namespace pos {

// The paper widths a receipt is laid out for; wider settings are taken as the widest.
inline constexpr int kMaxReceiptPaper = 255;

// Prints the receipt of the trade the console ran last (its held trade method: "APPROVAL" gives
// the approval receipt, any other the cancel receipt) from `result`, the held amount and the
// shop's registernumber. 1 when the whole receipt was sent, 0 otherwise.
int PrintReceipt(const ResultRecord& result);

}  // namespace pos

#endif  // VELKA_POS_CONSOLE_RECEIPT_H_
