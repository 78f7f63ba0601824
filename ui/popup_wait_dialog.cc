// CPopupWaitDialog; see popup_wait_dialog.h.
#include "ui/popup_wait_dialog.h"

#include <cstdio>

#include "common/log/simple_log.h"
#include "ui/gtk_env.h"

CPopupWaitDialog::CPopupWaitDialog() = default;

void CPopupWaitDialog::SetTexts(const std::string& first, const std::string& second,
                                const std::string& third) {
  m_strTexts[0] = first;
  m_strTexts[1] = second;
  m_strTexts[2] = third;
}

std::string CPopupWaitDialog::CountDownText(int seconds) {
  static const std::string format = ui::Cp949("[%02d 초 후에 닫힙니다.]");
  char buf[64];
  std::snprintf(buf, sizeof buf, format.c_str(), seconds);
  return buf;
}

void CPopupWaitDialog::Line(CFontStatic* text, int id, int y, const std::string& value) {
  text->ConfigureTextFont("Verdana", 20, RGB(0x23, 0x23, 0x23), CFontStatic::kCenter);
  text->m_bBackColour = true;
  text->m_crBack = RGB(0xFF, 0xFF, 0xFF);
  AddControl(text, id, 5, y, 510, 30);
  text->SetWindowText(value);
}

namespace {

// The text block stands in the middle of the box the message popup gives its text (35,64
// 450x154, PopupDialog), between the title rule and the bottom button: three lines of the
// count-down, or two lines, a gap and the code of the failure notice.
constexpr int kLineHeight = 30;
constexpr int kBoxTop = 64, kBoxHeight = 154;
constexpr int kCodeGap = 20;
constexpr int kCountDownTop = kBoxTop + (kBoxHeight - 3 * kLineHeight) / 2;
constexpr int kFailureTop = kBoxTop + (kBoxHeight - 3 * kLineHeight - kCodeGap) / 2;

}  // namespace

bool CPopupWaitDialog::OnInitDialog() {
  ObjDialog::OnInitDialog();
  g_Log.WriteLog(LOG_DEBUG, "%s", ui::Cp949("CPopupWaitDialog 여기 들어오기는 할까?").c_str());
  SetWindowSize(520, 384);
  CenterWindow();  // on the owner's window
  SetBackground(212);
  const int top = m_nMode == kCountDown ? kCountDownTop : kFailureTop;
  Line(&m_stLine1, IDC_LINE1, top, m_strTexts[0]);
  Line(&m_stLine2, IDC_LINE2, top + kLineHeight, m_strTexts[1]);
  if (m_nMode == kCountDown) {
    Line(&m_stLine3, IDC_LINE3, top + 2 * kLineHeight, m_strTexts[2]);
    m_stCount.ConfigureTextFont("Verdana", 20, RGB(0x23, 0x23, 0x23),
                                CFontStatic::kBold | CFontStatic::kCenter);
    m_stCount.SetWeight(700);
    m_stCount.m_bBackColour = true;
    m_stCount.m_crBack = RGB(0xFF, 0xFF, 0xFF);
    m_stCount.ShowWindow(true);
    AddControl(&m_stCount, IDC_COUNT, 120, 281, 280, 54);
    m_stCount.SetWindowText(CountDownText(10));
    m_btnOk.ShowWindow(false);
    AddControl(&m_btnOk, IDC_BUTTON, 120, 281, 280, 54);
  } else {
    // The code belongs to the message above it, not to the button below.
    Line(&m_stLine3, IDC_LINE3, top + 2 * kLineHeight + kCodeGap, m_strTexts[2]);
    m_stCount.ShowWindow(false);
    AddControl(&m_stCount, IDC_COUNT, 120, 281, 280, 54);
    m_btnOk.ShowWindow(true);
    m_btnOk.ApplySkinPictures(214, 213, 214, 214);
    AddControl(&m_btnOk, IDC_BUTTON, 120, 281, 280, 54);
  }
  BringToTop();
  return true;
}

void CPopupWaitDialog::OnCommand(int id) {
  if (id == IDC_BUTTON) {
    m_nResult = 1;
    EndDialog(IDOK);
    return;
  }
  ObjDialog::OnCommand(id);
}

LRESULT CPopupWaitDialog::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_WAIT_COUNTDOWN) {
    g_Log.WriteLog(LOG_DEBUG, "%s", ui::Cp949("PopupWaitDialog 실행 됨").c_str());
    m_stCount.SetWindowText(CountDownText(static_cast<int>(lparam)));
    return 0;
  }
  return ObjDialog::WindowProc(msg, wparam, lparam);
}
