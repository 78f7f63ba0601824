// The receipt of a finished approval or cancel as the bytes the printer gets: the frame (title,
// shop, body, issue time, cut) around the approval or cancel body of a card or TMONEY trade.
// One element per write to the port, so a printer that stops taking bytes cuts the receipt at a
// line, never inside a printer command.
//
// Safe anywhere (pure function).
#ifndef VELKA_POS_PRINTER_RECEIPT_BUILDER_H_
#define VELKA_POS_PRINTER_RECEIPT_BUILDER_H_

#include <string>
#include <vector>

#include "pos/base/result_record.h"

namespace pos {

struct ReceiptInput {
  bool cancel = false;          // the cancel receipt (negative amounts) instead of the approval
  ResultRecord result;          // the run's result as the console read it
  std::string held_amount;      // the amount the console held for the trade
  std::string register_number;  // registernumber of VELKA_SHOPINFO.ini
  std::string issued_at;        // "yyyy-mm-dd hh:mm:ss", local time
  int paper = 0;                // PRT_PAPER: line width in bytes
};

// The whole end block: five line feeds, the cut, zero bytes up to this size.
inline constexpr size_t kReceiptEndBlockBytes = 256;

std::vector<std::string> ReceiptWrites(const ReceiptInput& input);

}  // namespace pos

#endif  // VELKA_POS_PRINTER_RECEIPT_BUILDER_H_
