// The receipts of the console's trades. Receipt printing comes with its own release; until then a
// finished trade only notes in the log that no printer is configured.
//
// Thread safety: REQUIRES the user-interface thread.
#ifndef VELKA_POS_CONSOLE_RECEIPT_H_
#define VELKA_POS_CONSOLE_RECEIPT_H_

namespace pos {

// The receipt of an approval (`cancel` false) or of a cancel.
void PrintReceipt(bool cancel);

}  // namespace pos

#endif  // VELKA_POS_CONSOLE_RECEIPT_H_
