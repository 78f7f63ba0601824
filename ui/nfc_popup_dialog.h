// NfcPopupDialog: the bridge library's error popup (520x290, picture 1006, class "VelkaNFCDLL"):
// "[code]message" in a heavy centred font over the library's OK button, kept above all windows,
// dragged by its body. OK, Enter or a typed upper-case 'Y' ends it with IDOK.
//
// Thread safety: REQUIRES the thread that owns the library's windows.
#ifndef VELKA_UI_NFC_POPUP_DIALOG_H_
#define VELKA_UI_NFC_POPUP_DIALOG_H_

#include <string>

#include "ui/font_static.h"
#include "ui/obj_dialog.h"
#include "ui/x_skin_button.h"

class NfcPopupDialog : public ObjDialog {
 public:
  enum { IDD = 1004, IDC_TEXT = 1000 };
  static constexpr const char* kClassName = "VelkaNFCDLL";

  NfcPopupDialog();

  // The result code (such as "C0006") and its message, CP949.
  void SetResult(const std::string& code, const std::string& message) {
    m_strResCd = code;
    m_strResMsg = message;
  }
  // "[%s]%s" with the code and the message.
  std::string DisplayText() const { return "[" + m_strResCd + "]" + m_strResMsg; }

 protected:
  bool OnInitDialog() override;
  bool OnChar(uint32_t ch) override;

 private:
  std::string m_strResCd;
  std::string m_strResMsg;
  CFontStatic m_stText;
  CxSkinButton m_btnOk;
};

#endif  // VELKA_UI_NFC_POPUP_DIALOG_H_
