// NfcPopupDialog; see nfc_popup_dialog.h.
#include "ui/nfc_popup_dialog.h"

NfcPopupDialog::NfcPopupDialog() : ObjDialog(kClassName) { m_btnOk.UseLibraryPictures(true); }

bool NfcPopupDialog::OnInitDialog() {
  // The base class posts the bring-to-top message, which runs once the dialog's loop is going.
  ObjDialog::OnInitDialog();
  SetWindowSize(520, 290);
  m_bDragEnabled = true;
  SetBackground(1006);
  m_btnOk.ApplySkinPictures(1007, 1008, 1007, 1007);
  // A 160 px button at x 180 has its centre at 260, the middle of the 520 px window.
  AddControl(&m_btnOk, IDOK, 180, 214, 160, 50);
  m_stText.ConfigureTextFont("Verdana", 20, RGB(0x23, 0x23, 0x23),
                             CFontStatic::kBold | CFontStatic::kCenter);
  m_stText.m_bBackColour = true;
  m_stText.m_crBack = RGB(0xFF, 0xFF, 0xFF);
  AddControl(&m_stText, IDC_TEXT, 30, 70, 460, 120);
  m_stText.SetWindowText(DisplayText());
  SetTopMost(true);
  return true;
}

bool NfcPopupDialog::OnChar(uint32_t ch) {
  // Anything other than 'Y', including lower-case 'y', returns false, so the key handler goes on
  // to its Enter and Escape checks.
  if (ch != 'Y') return false;
  SendCommand(IDOK);  // as if OK were pressed
  return true;
}
