// CPopupWaitDialog (520x384, picture 212, centred on its owner): in count-down mode (the default)
// three lines and "[NN 초 후에 닫힙니다.]" that WM_WAIT_COUNTDOWN updates (the owner counts); in
// failure mode two lines, the code line below them and a button that sets the result flag and
// ends with IDOK. The lines stand in the middle of the text area, as the message popup's text.
// The console shows the count-down modeless and the failure notice modally.
//
// Thread safety: REQUIRES the user-interface thread; other threads send WM_WAIT_COUNTDOWN through
// the message layer.
#ifndef VELKA_UI_POPUP_WAIT_DIALOG_H_
#define VELKA_UI_POPUP_WAIT_DIALOG_H_

#include <string>

#include "ui/font_static.h"
#include "ui/obj_dialog.h"
#include "ui/x_skin_button.h"

class CPopupWaitDialog : public ObjDialog {
 public:
  enum {
    IDD = 297,
    IDC_LINE1 = 1026,
    IDC_LINE2 = 1027,
    IDC_LINE3 = 1029,
    IDC_COUNT = 1030,
    IDC_BUTTON = 1028,
  };
  enum Mode { kFailure = 0, kCountDown = 1 };

  CPopupWaitDialog();

  // 0 switches to failure mode before the dialog opens; any other value leaves the mode.
  void SetMode(int mode) {
    if (mode == 0) m_nMode = kFailure;
  }
  int mode() const { return m_nMode; }
  // The three lines, CP949.
  void SetTexts(const std::string& first, const std::string& second, const std::string& third);
  // 1 once the failure notice's button was pressed.
  int result() const { return m_nResult; }

  // "[%02d 초 후에 닫힙니다.]" (CP949).
  static std::string CountDownText(int seconds);

 protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) override;

 private:
  void Line(CFontStatic* text, int id, int y, const std::string& value);

  int m_nMode = kCountDown;
  std::string m_strTexts[3];
  int m_nResult = 0;
  CFontStatic m_stLine1, m_stLine2, m_stLine3, m_stCount;
  CxSkinButton m_btnOk;
};

#endif  // VELKA_UI_POPUP_WAIT_DIALOG_H_
