// PopupDialog; see popup_dialog.h.
#include "ui/popup_dialog.h"

PopupDialog::PopupDialog() = default;

std::string PopupDialog::DisplayText() const {
  // An empty code leaves the message exactly as set, with no brackets and no trailing line breaks.
  if (m_strCode.empty()) return m_strMessage;
  // Message "A" with code "E1" gives "A\r\n\r\n\r\n[E1]": three CRLF pairs put the bracketed code
  // three lines below the message.
  return m_strMessage + "\r\n\r\n\r\n[" + m_strCode + "]";
}

bool PopupDialog::OnInitDialog() {
  ObjDialog::OnInitDialog();
  SetWindowSize(520, 384);
  SetBackground(212);
  m_stText.ConfigureTextFont("Verdana", 20, RGB(0x23, 0x23, 0x23), CFontStatic::kCenter);
  m_stText.m_bBackColour = true;
  m_stText.m_crBack = RGB(0xFF, 0xFF, 0xFF);
  m_stText.SetVerticalCentre(true);  // a short message stands in the middle of its box
  AddControl(&m_stText, IDC_TEXT, 35, 64, 450, 154);
  m_btnOk.ApplySkinPictures(214, 213, 214, 214);
  AddControl(&m_btnOk, IDOK, 120, 281, 280, 54);
  // DisplayText is read once here, so SetMessage or SetCode calls made after the popup opens do
  // not change the shown text.
  m_stText.SetWindowText(DisplayText());
  BringToTop();
  return true;
}
