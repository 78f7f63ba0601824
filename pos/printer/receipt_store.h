// The last receipt the console sent to the printer, kept as the exact bytes of each write in one
// file of the approval folder, so a receipt that a jammed printer lost can be printed again, also
// after the console was closed or the program restarted. Each receipt replaces the one before.
//
// The file is written through one atomic replace, so a crash leaves either the previous receipt
// or the new one, never half of one. Its layout: the line "VELKA RECEIPT 1", then for each write
// its length in decimal digits, a line end and the bytes as they are.
//
// Thread safety: REQUIRES the user-interface thread (the folder is the console's).
#ifndef VELKA_POS_PRINTER_RECEIPT_STORE_H_
#define VELKA_POS_PRINTER_RECEIPT_STORE_H_

#include <string>
#include <vector>

namespace pos {

// "LAST_RECEIPT.dat" in the approval folder.
std::string KeptReceiptPath(const std::string& approval_folder);

// Keeps `writes` as the last receipt. False with `*error` when the file could not be written (the
// previous receipt stays).
bool KeepReceipt(const std::string& approval_folder, const std::vector<std::string>& writes,
                 std::string* error);

enum class KeptReceipt {
  kFound,
  kNone,     // no receipt kept yet
  kDamaged,  // a file that is not a whole kept receipt
};

// The kept receipt's writes, byte for byte as KeepReceipt got them.
KeptReceipt LoadKeptReceipt(const std::string& approval_folder, std::vector<std::string>* writes);

// The file's content for `writes`, and its parse (false for anything else); exposed for tests.
std::string EncodeReceipt(const std::vector<std::string>& writes);
bool DecodeReceipt(const std::string& content, std::vector<std::string>* writes);

}  // namespace pos

#endif  // VELKA_POS_PRINTER_RECEIPT_STORE_H_
