// CancelPopupDialog: the cancel entry window; the text logic is in cancel_entry.cc. See
// cancel_popup_dialog.h.
#include "pos/console/cancel_popup_dialog.h"

#include "common/log/simple_log.h"
#include "pos/base/console_text.h"
#include "pos/console/cancel_entry.h"

namespace pos {
namespace {

struct Key {
  int x, y;
  int normal, down;
};
// The keypad, in the order of kDigitIds: 1 2 3 / 4 5 6 / 7 8 9 / 0 00.
constexpr Key kKeys[11] = {
    {443, 146, 265, 266}, {543, 146, 267, 268}, {643, 146, 269, 270}, {443, 225, 271, 272},
    {543, 225, 273, 274}, {643, 225, 275, 276}, {443, 304, 277, 278}, {543, 304, 279, 280},
    {643, 304, 281, 282}, {443, 383, 283, 284}, {543, 383, 261, 262},
};

void Skin(CxSkinButton* button, int normal, int down) {
  button->ApplySkinPictures(normal, down, normal, normal);
}

// Both fields draw white text straight on the picture's dark boxes.
void Field(CExEdit* edit) {
  edit->SetTextColour(RGB(0xFF, 0xFF, 0xFF));
  edit->SetTransparent(true);
  edit->BuildEditFont();
}

}  // namespace

CancelPopupDialog::CancelPopupDialog() {
  SetWindowText("CancelPopupDialog");
  m_popup.SetWindowText("PopupDialog");
  Field(&m_edDate);
  Field(&m_edNumber);
  m_edDate.SetOnFocus([this] { m_pTarget = &m_edDate; });
  m_edNumber.SetOnFocus([this] { m_pTarget = &m_edNumber; });
  m_edDate.SetOnLButtonDown([this] { m_pTarget = &m_edDate; });
  m_edNumber.SetOnLButtonDown([this] { m_pTarget = &m_edNumber; });
}

CancelPopupDialog::~CancelPopupDialog() = default;

int CancelPopupDialog::DoModal(ObjDialog* owner) {
  int x, y, w, h;
  if (owner && owner->GetWindowRect(&x, &y, &w, &h)) {
    MoveWindow(x, y);  // the entry covers the console
  } else {
    CenterWindow();
  }
  const int code = ObjDialog::DoModal(owner);
  if (code == kEndConfirmed || code == kEndClosed) return code;
  // Not opened (no display, or already open): nothing was taken over.
  g_Log.WriteLog(LOG_WARN, "[CancelPopupDialog] entry not run (end %d): back", code);
  return kEndClosed;
}

bool CancelPopupDialog::OnInitDialog() {
  ObjDialog::OnInitDialog();
  m_bDragEnabled = true;
  g_Log.WriteLog(LOG_INFO, "[VELKA POS] 거래 취소 Dialog");
  SetBackground(210);
  SetWindowSize(800, 600);
  LayOut();
  m_edDate.SetWindowText(TodayWithDashes());
  m_edNumber.SetWindowText("");
  m_edDate.SetLimitText(static_cast<int>(kCancelDateLimit));
  m_edNumber.SetLimitText(static_cast<int>(kCancelNumberLimit));
  m_pTarget = &m_edNumber;
  m_edNumber.SetFocus();
  return false;
}

void CancelPopupDialog::LayOut() {
  AddControl(&m_edDate, IDC_DATE, 80, 245, 300, 30);
  AddControl(&m_edNumber, IDC_NUMBER, 80, 399, 300, 30);
  for (int i = 0; i < 11; ++i) {
    Skin(&m_btnDigit[i], kKeys[i].normal, kKeys[i].down);
    AddControl(&m_btnDigit[i], kDigitIds[i], kKeys[i].x, kKeys[i].y, 92, 71);
  }
  Skin(&m_btnDelete, 285, 286);
  AddControl(&m_btnDelete, IDC_DELETE, 643, 383, 92, 71);
  Skin(&m_btnBack, 196, 197);
  AddControl(&m_btnBack, IDC_BACK, 443, 462, 92, 61);
  Skin(&m_btnConfirm, 198, 195);
  AddControl(&m_btnConfirm, IDC_CONFIRM, 543, 462, 192, 61);
}

void CancelPopupDialog::OnCommand(int id) {
  for (int i = 0; i < 11; ++i) {
    if (id == kDigitIds[i]) {
      Append(kDigitKeys[i]);
      return;
    }
  }
  switch (id) {
    case IDC_DELETE:
      Delete();
      return;
    case IDC_CONFIRM:
      OnConfirm();
      return;
    case IDC_BACK:
      OnBack();
      return;
    default:
      return;
  }
}

bool CancelPopupDialog::PreTranslateKey(const DialogKey& key) {
  // Digits of the main row and of the numeric pad type as the keypad does, dashes and limits
  // included; Esc and Space are swallowed; Enter goes on to OnOK (confirm); every other key
  // reaches the field with the focus as it is.
  if (key.vk >= '0' && key.vk <= '9') {
    Append(std::string(1, static_cast<char>(key.vk)));
    return true;
  }
  if (key.vk >= 96 && key.vk <= 105) {
    Append(std::string(1, static_cast<char>('0' + key.vk - 96)));
    return true;
  }
  return key.vk == 27 || key.vk == 32;
}

void CancelPopupDialog::Append(const std::string& digits) {
  if (!m_pTarget) return;
  const std::string shown = m_pTarget->GetWindowText();
  const bool date = m_pTarget == &m_edDate;
  // A full field takes nothing and keeps its cursor where the clerk left it.
  if (Cp949Length(shown) >= (date ? kCancelDateLimit : kCancelNumberLimit)) return;
  Replace(m_pTarget, date ? CancelDateAppend(shown, digits) : CancelNumberAppend(shown, digits));
}

void CancelPopupDialog::Delete() {
  if (!m_pTarget) return;
  const std::string shown = m_pTarget->GetWindowText();
  Replace(m_pTarget, m_pTarget == &m_edDate ? CancelDateDelete(shown) : CancelNumberDelete(shown));
}

void CancelPopupDialog::Replace(CExEdit* edit, const std::string& text) {
  // Focus first: a field that takes the focus selects all its text, and a key typed then would
  // replace the whole entry. The new text comes after, with the cursor at its end.
  edit->SetFocus();
  edit->SetWindowText(text);
  RedrawChildArea(edit);  // drawn transparently over the box
}

void CancelPopupDialog::OnConfirm() {
  if (!IsOpen()) return;
  m_strDate = m_edDate.GetWindowText();
  m_strNumber = m_edNumber.GetWindowText();
  g_Log.WriteLog(LOG_INFO, "[VELKA POS] 거래 취소 날짜[%s] 승인번호[%s]", ForLog(m_strDate).c_str(),
                 MaskApprovalNo(ForLog(m_strNumber)).c_str());
  switch (CheckCancelEntry(m_strDate, m_strNumber)) {
    case CancelCheck::kNumberTooLong:
      ShowMessage("VELKA 영수증에 표기된\r\n\r\n8자리 승인번호를 입력해주세요.");
      Replace(&m_edNumber, "");
      return;
    case CancelCheck::kEmpty:
      ShowMessage("비어있는 항목이 있습니다.");
      return;
    case CancelCheck::kOk:
      break;
  }
  m_strCancelDate = NormaliseCancelDate(m_strDate);
  m_strCancelNo = m_strNumber;
  EndDialog(kEndConfirmed);
}

void CancelPopupDialog::OnBack() {
  if (!IsOpen()) return;
  m_strDate.clear();
  m_strNumber.clear();
  EndDialog(kEndClosed);
}

void CancelPopupDialog::ShowMessage(const std::string& message) {
  if (m_popup.IsOpen()) {
    g_Log.WriteLog(LOG_INFO, "Dialog Duplicate!! ignore");
    return;
  }
  m_popup.SetMessage(message);
  m_popup.SetCode("");
  int x, y, w, h;
  if (GetWindowRect(&x, &y, &w, &h)) m_popup.MoveWindow(x + (w - 520) / 2, y + (h - 384) / 2);
  m_popup.DoModal(this);
}

}  // namespace pos
