// PopupContactHelpDialog; see popup_contact_help_dialog.h.
#include "ui/popup_contact_help_dialog.h"

PopupContactHelpDialog::PopupContactHelpDialog() = default;

bool PopupContactHelpDialog::OnInitDialog() {
  ObjDialog::OnInitDialog();
  SetBackground(334);
  SetWindowSize(312, 159);
  MoveWindow(m_nLeft + 35, m_nTop + 382);
  // The number sits in the band the picture leaves free, white on the card's colour.
  m_stNumber.ConfigureTextFont("Verdana", 34, RGB(0xFF, 0xFF, 0xFF), CFontStatic::kBold);
  m_stNumber.m_bTransparent = true;
  AddControl(&m_stNumber, IDC_NUMBER, 24, 50, 264, 44);
  m_stNumber.SetWindowText(m_strNumber);
  return true;
}
