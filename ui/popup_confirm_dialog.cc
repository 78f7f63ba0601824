// PopupConfirmDialog; see popup_confirm_dialog.h.
#include "ui/popup_confirm_dialog.h"

#include "resources/pictures/confirm_rows.h"
#include "ui/group_digits.h"

PopupConfirmDialog::PopupConfirmDialog() = default;

// An amount on its row of the picture: right-aligned to the amount column and standing on the
// row's baseline, so it lines up with the row's label and unit whatever the font sizes.
void PopupConfirmDialog::Amount(CFontStatic* text, int id, int x, int y, int w, int h, int baseline,
                                const std::string& value, COLORREF colour) {
  text->ConfigureTextFont("Verdana", 22, colour, CFontStatic::kBold | CFontStatic::kRight);
  text->m_bBackColour = true;
  text->m_crBack = RGB(0xFF, 0xFF, 0xFF);
  text->SetBaseline(baseline - y);
  AddControl(text, id, x, y, w, h);
  text->SetWindowText(value);
}

bool PopupConfirmDialog::OnInitDialog() {
  namespace rows = pictures::confirm_rows;
  ObjDialog::OnInitDialog();
  SetWindowSize(610, 450);
  const COLORREF ink = RGB(0x23, 0x23, 0x23);
  if (m_nMode == kSplitSummary) {
    SetBackground(244);
    // The three values share one column ending where the units start; the boxes are tall
    // enough for the font (digits and the comma's tail are never cut).
    const int x = 276, w = rows::kAmountRight - x;
    Amount(&m_stA, IDC_A, x, 124, w, 30, rows::kSummary[0], ui::GroupDigits(m_nA), ink);
    Amount(&m_stB, IDC_B, x, 157, w, 30, rows::kSummary[1], ui::GroupDigits(m_nA), ink);
    Amount(&m_stC, IDC_C, x, 211, w, 30, rows::kSummary[2], std::to_string(m_nC), ink);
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
    const int x = 300, w = rows::kAmountRight - x;
    Amount(&m_stA, IDC_A, x, 124, w, 30, rows::kStopSplit[0], ui::GroupDigits(m_nA), ink);
    Amount(&m_stB, IDC_B, x, 155, w, 30, rows::kStopSplit[1], ui::GroupDigits(m_nB), ink);
    Amount(&m_stC, IDC_C, x, 210, w, 30, rows::kStopSplit[2], ui::GroupDigits(m_nC),
           RGB(0xFA, 0x28, 0x28));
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
