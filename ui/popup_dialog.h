// PopupDialog: the console's message popup (520x384, picture 212): a message, or a message, three
// line breaks and "[code]", over one OK button. OK (and Enter) ends it with IDOK.
//
// Thread safety: REQUIRES the user-interface thread.
#ifndef VELKA_UI_POPUP_DIALOG_H_
#define VELKA_UI_POPUP_DIALOG_H_

#include <string>

#include "ui/font_static.h"
#include "ui/obj_dialog.h"
#include "ui/x_skin_button.h"

class PopupDialog : public ObjDialog {
 public:
  enum { IDD = 2125, IDC_TEXT = 2045 };

  PopupDialog();

  // Both CP949; the code may be empty.
  void SetMessage(const std::string& message) { m_strMessage = message; }
  void SetCode(const std::string& code) { m_strCode = code; }
  // The text the popup shows for the message and code it holds.
  std::string DisplayText() const;

 protected:
  bool OnInitDialog() override;

 private:
  std::string m_strCode;
  std::string m_strMessage;
  CFontStatic m_stText;
  CxSkinButton m_btnOk;
};

#endif  // VELKA_UI_POPUP_DIALOG_H_
