// PopupContactHelpDialog: the customer-centre card (312x159, picture 334) placed at the owner's
// left + 35 and top + 382. The telephone number is a setting, so the card draws it over the
// picture. A left press anywhere on the card ends it with IDOK.
//
// Thread safety: REQUIRES the user-interface thread.
#ifndef VELKA_UI_POPUP_CONTACT_HELP_DIALOG_H_
#define VELKA_UI_POPUP_CONTACT_HELP_DIALOG_H_

#include <string>

#include "ui/font_static.h"
#include "ui/obj_dialog.h"

class PopupContactHelpDialog : public ObjDialog {
 public:
  enum { IDD = 103, IDC_NUMBER = 1001 };

  PopupContactHelpDialog();

  // The owner window's left and top edge.
  void SetOwnerPosition(int left, int top) {
    m_nLeft = left;
    m_nTop = top;
  }
  // The customer-centre telephone number (CP949, from the settings); empty shows none.
  void SetContactNumber(const std::string& number) { m_strNumber = number; }

 protected:
  bool OnInitDialog() override;
  void OnLButtonDown(int x, int y) override { EndDialog(IDOK); }

 private:
  int m_nLeft = 0, m_nTop = 0;
  std::string m_strNumber;
  CFontStatic m_stNumber;
};

#endif  // VELKA_UI_POPUP_CONTACT_HELP_DIALOG_H_
