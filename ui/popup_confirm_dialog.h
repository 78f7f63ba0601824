// PopupConfirmDialog (610x450): mode 0 asks whether to stop a split payment (total, paid and
// remaining amounts; "no" 1011 ends with 0, "stop" 1012 with 1); mode 1 sums up a finished split
// payment (total, number of turns and the list of turn amounts; 1012 ends with 1). The typed
// upper-case 'X' answers 1 and 'Y' answers 0; Tab, Enter, Esc and Space do nothing.
//
// Thread safety: REQUIRES the user-interface thread.
#ifndef VELKA_UI_POPUP_CONFIRM_DIALOG_H_
#define VELKA_UI_POPUP_CONFIRM_DIALOG_H_

#include <cstdint>
#include <string>

#include "ui/font_static.h"
#include "ui/obj_dialog.h"
#include "ui/x_skin_button.h"

class PopupConfirmDialog : public ObjDialog {
 public:
  enum {
    IDD = 209,
    IDC_A = 1014,
    IDC_B = 1015,
    IDC_C = 1016,
    IDC_LIST = 1017,
    IDC_NO = 1011,
    IDC_YES = 1012,
  };
  enum Mode { kStopSplit = 0, kSplitSummary = 1 };

  PopupConfirmDialog();

  void SetMode(int mode) { m_nMode = mode; }
  void SetAmounts(int32_t a, int32_t b, int32_t c) {
    m_nA = a;
    m_nB = b;
    m_nC = c;
  }
  // The turn amounts of mode 1, CP949.
  void SetListText(const std::string& list) { m_strList = list; }

 protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  bool PreTranslateKey(const DialogKey& key) override;
  bool OnChar(uint32_t ch) override;
  // A close from outside answers "no": the safe answer keeps the payment going.
  void OnCancel() override { EndDialog(0); }

 private:
  void Amount(CFontStatic* text, int id, int x, int y, int w, int h, int baseline,
              const std::string& value, COLORREF colour);

  int m_nMode = kStopSplit;
  int32_t m_nA = 0, m_nB = 0, m_nC = 0;
  std::string m_strList;
  CFontStatic m_stA, m_stB, m_stC, m_stList;
  CxSkinButton m_btnNo, m_btnYes;
};

#endif  // VELKA_UI_POPUP_CONFIRM_DIALOG_H_
