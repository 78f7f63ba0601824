// PopupConfirmDialog; see popup_confirm_dialog.h.
#include "ui/popup_confirm_dialog.h"

#include "ui/group_digits.h"

PopupConfirmDialog::PopupConfirmDialog() = default;

void PopupConfirmDialog::Amount(CFontStatic* text, int id, int x, int y, int w, int h,
                                long long value, COLORREF colour, unsigned align) {
  text->ConfigureTextFont("Verdana", 22, colour, CFontStatic::kBold | align);
  text->m_bBackColour = true;
  text->m_crBack = RGB(0xFF, 0xFF, 0xFF);
  AddControl(text, id, x, y, w, h);
  text->SetWindowText(ui::GroupDigits(value));
}

bool PopupConfirmDialog::OnInitDialog() {
  ObjDialog::OnInitDialog();
  SetWindowSize(610, 450);
  const COLORREF ink = RGB(0x23, 0x23, 0x23);
  if (m_nMode == kSplitSummary) {
    SetBackground(244);
    Amount(&m_stA, IDC_A, 276, 124, 150, 20, m_nA, ink, CFontStatic::kRight);
    Amount(&m_stB, IDC_B, 276, 157, 150, 30, m_nA, ink, CFontStatic::kRight);
    m_stC.ConfigureTextFont("Verdana", 22, ink, CFontStatic::kBold | CFontStatic::kCenter);
    m_stC.m_bBackColour = true;
    m_stC.m_crBack = RGB(0xFF, 0xFF, 0xFF);
    AddControl(&m_stC, IDC_C, 319, 211, 30, 20);
    m_stC.SetWindowText(std::to_string(m_nC));
    m_stList.ConfigureTextFont("Verdana", 22, RGB(0x33, 0x33, 0x33), CFontStatic::kCenter);
    m_stList.m_bBackColour = true;
    m_stList.m_crBack = RGB(0xF5, 0xF7, 0xFA);  // the list panel of the picture
    AddControl(&m_stList, IDC_LIST, 85, 270, 440, 50);
    m_stList.SetWindowText(m_strList);
    m_btnNo.ShowWindow(false);
    AddControl(&m_btnNo, IDC_NO, 149, 341, 150, 54);
    m_btnYes.ApplySkinPictures(214, 213, 214, 214);
    AddControl(&m_btnYes, IDC_YES, 165, 341, 280, 54);
  } else {
    SetBackground(204);
    Amount(&m_stA, IDC_A, 300, 124, 126, 30, m_nA, ink, CFontStatic::kRight);
    Amount(&m_stB, IDC_B, 300, 155, 126, 30, m_nB, ink, CFontStatic::kRight);
    Amount(&m_stC, IDC_C, 300, 210, 126, 30, m_nC, RGB(0xFA, 0x28, 0x28), CFontStatic::kRight);
    m_btnNo.ShowWindow(true);
    m_btnNo.ApplySkinPictures(208, 207, 208, 208);
    AddControl(&m_btnNo, IDC_NO, 149, 341, 150, 54);
    m_btnYes.ApplySkinPictures(206, 205, 206, 206);
    AddControl(&m_btnYes, IDC_YES, 311, 341, 150, 54);
  }
  return true;
}

void PopupConfirmDialog::OnCommand(int id) {
  if (id == IDC_YES) EndDialog(1);
  if (id == IDC_NO) EndDialog(0);
}

bool PopupConfirmDialog::PreTranslateKey(const DialogKey& key) {
  return key.vk == 9 || key.vk == 13 || key.vk == 27 || key.vk == 32;
}

bool PopupConfirmDialog::OnChar(uint32_t ch) {
  if (ch == 'X') {
    EndDialog(1);
    return true;
  }
  if (ch == 'Y') {
    EndDialog(0);
    return true;
  }
  return false;
}
