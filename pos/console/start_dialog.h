// StartDialog: the clerk's payment console (800x600). Placeholder until the console is built: it
// opens and can be closed.
#ifndef VELKA_POS_CONSOLE_START_DIALOG_H_
#define VELKA_POS_CONSOLE_START_DIALOG_H_

#include "ui/obj_dialog.h"

namespace pos {

class StartDialog : public ObjDialog {
 public:
  enum { IDD = 130 };
  // End codes: the console closed itself; it was closed while a trade was under way.
  enum { kEndClosed = 101, kEndInterrupted = 202 };

  StartDialog();

 protected:
  bool OnInitDialog() override;
};

}  // namespace pos

#endif  // VELKA_POS_CONSOLE_START_DIALOG_H_
