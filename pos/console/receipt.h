// The receipts of the console's trades on the serial receipt printer ([VELKA_POS] PRT_PORT,
// PRT_BAUD and PRT_PAPER of VELKA_ENV.ini, read afresh for every receipt), and the reprint of the
// last one.
//
// A receipt never changes the outcome of its payment: without a printer configured, or with one
// that does not open, nothing is printed; a printer that stops taking bytes cuts the receipt
// short after at most one write's bound (about a second) instead of holding the console. Each
// case is logged, and the clerk is told of a receipt cut short (ReceiptNotice). Every receipt
// built is kept (receipt_store.h), so the clerk's answer to a jammed printer is the reprint,
// which sends the kept bytes again unchanged (the issue time included).
//
// Thread safety: REQUIRES the user-interface thread.
#ifndef VELKA_POS_CONSOLE_RECEIPT_H_
#define VELKA_POS_CONSOLE_RECEIPT_H_

#include <string>
#include <vector>

#include "pos/console/trade_run.h"

namespace pos {

// The paper widths a receipt is laid out for; wider settings are taken as the widest.
inline constexpr int kMaxReceiptPaper = 255;

enum class ReceiptOutcome {
  kPrinted,    // every byte went to the printer
  kNoPrinter,  // PRT_PORT, PRT_BAUD or PRT_PAPER empty, or PRT_PORT names no device
  kNotOpened,  // the printer's port did not open
  kCutShort,   // the printer stopped taking bytes: part of the receipt is lost
  kNoneKept,   // reprint only: no receipt kept (or the kept file is damaged)
};

// Prints the receipt of the trade the console ran last (`trade_method` "APPROVAL" gives the
// approval receipt, any other the cancel receipt) from `result`, the `amount` it sent and the
// shop's registration (registernumber; merchantName when the agent's answer has no
// MerchantName), and keeps it for a reprint.
ReceiptOutcome PrintReceipt(const ResultRecord& result, const std::string& trade_method,
                            const std::string& amount);

// Sends the kept last receipt to the printer again, byte for byte.
ReceiptOutcome ReprintLastReceipt();

// What the clerk is told (CP949) after a trade's receipt (`reprint` false) or a reprint; empty
// when there is nothing to tell. A trade's receipt that is missing because no printer is set up
// or it does not open is not told (a shop may print no receipts); one cut short is.
std::string ReceiptNotice(ReceiptOutcome outcome, bool reprint);

}  // namespace pos

#endif  // VELKA_POS_CONSOLE_RECEIPT_H_
