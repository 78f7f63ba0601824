// The console's reprint of the last receipt: its button in the console's header, beside the
// sales summary, and its press, which sends the kept receipt to the printer again byte for byte
// (receipt.h) and tells the clerk when that did not work. It is the clerk's answer to a printer
// that jammed on a receipt.
//
// Thread safety: REQUIRES the user-interface thread.
#ifndef VELKA_POS_CONSOLE_RECEIPT_REPRINT_H_
#define VELKA_POS_CONSOLE_RECEIPT_REPRINT_H_

#include <functional>
#include <string>

#include "ui/x_skin_button.h"

class ObjDialog;

namespace pos {

class ReceiptReprintButton {
 public:
  enum { IDC_REPRINT = 1009 };
  // The button's place on the console (800x600).
  static constexpr int kX = 171, kY = 106, kWidth = 118, kHeight = 33;

  // Puts the button on the console; its press reaches the console as command IDC_REPRINT.
  void Place(ObjDialog* console);
  // Prints the kept receipt again; `show` puts a message (CP949) before the clerk.
  void OnPress(const std::function<void(const std::string&)>& show);

 private:
  CxSkinButton m_btnReprint;
};

}  // namespace pos

#endif  // VELKA_POS_CONSOLE_RECEIPT_REPRINT_H_
