// AmountDialog: the keypad window; the text logic is in amount_entry.cc. See amount_dialog.h.
#include "pos/console/amount_dialog.h"

#include "common/log/simple_log.h"
#include "pos/console/amount_entry.h"
#include "ui/group_digits.h"

namespace pos {
namespace {

// One keypad button: its top-left corner and the picture ids of its normal and pressed states.
struct Key {
  int x, y;
  int normal, down;
};
// The keypad, in the order of kDigitIds: 1 2 3 / 4 5 6 / 7 8 9 / 0 00 000.
constexpr Key kKeys[12] = {
    {443, 146, 265, 266}, {543, 146, 267, 268}, {643, 146, 269, 270}, {443, 224, 271, 272},
    {543, 224, 273, 274}, {643, 224, 275, 276}, {443, 302, 277, 278}, {543, 302, 279, 280},
    {643, 302, 281, 282}, {443, 380, 283, 284}, {543, 380, 261, 262}, {643, 380, 258, 259},
};

void Skin(CxSkinButton* button, int normal, int down) {
  // The normal picture also serves the two remaining states this call takes.
  button->ApplySkinPictures(normal, down, normal, normal);
}

void Amount(CFontStatic* text, int height, COLORREF colour) {
  text->ConfigureTextFont("Verdana", height, colour, CFontStatic::kRight);
  // Right-aligned, so the amount grows leftwards from the box's right edge.
  text->m_bTransparent = true;  // drawn over the picture's boxes
}

}  // namespace

AmountDialog::AmountDialog() {
  SetWindowText("AmountDialog");
  m_popup.SetWindowText("PopupDialog");
  m_confirm.SetWindowText("PopupConfirmDialog");
}

AmountDialog::~AmountDialog() = default;

// Must come before DoModal, since LayOut reads these values when the window is made; nothing here
// clears m_bSplit, so the object stays in split mode afterwards.
void AmountDialog::SetSplit(int turn, int total, int remaining, int previous) {
  m_bSplit = true;
  m_nTurn = turn;
  m_nTotal = total;
  m_nRemain = remaining;
  m_nPrevAmount = previous;
}

int AmountDialog::DoModal(ObjDialog* owner) {
  // Clearing first means a run that never reaches confirm leaves no amount from an earlier run.
  m_strAmount.clear();  // each run of the keypad gives its own amount, or none
  int x, y, w, h;
  if (owner && owner->GetWindowRect(&x, &y, &w, &h)) {
    MoveWindow(x, y);  // the keypad covers the console
  } else {
    CenterWindow();
  }
  const int code = ObjDialog::DoModal(owner);
  // Only these two end codes come from a keypad that ran; every other code is turned into
  // kEndClosed, so callers see just two results.
  if (code == kEndConfirmed || code == kEndClosed) return code;
  // Not opened (no display, or already open): nothing was entered.
  g_Log.WriteLog(LOG_WARN, "[AmountDialog] keypad not run (end %d): closed without an amount",
                 code);
  return kEndClosed;
}

bool AmountDialog::OnInitDialog() {
  ObjDialog::OnInitDialog();
  m_bDragEnabled = true;
  // The fixed 800 by 600 size is the frame every position in LayOut is measured in.
  SetWindowSize(800, 600);
  LayOut();
  if (m_bSplit) {
    g_Log.WriteLog(LOG_DEBUG,
                   "[AmountDialog] split turn %d total [%d] remaining [%d] previous [%d]", m_nTurn,
                   m_nTotal, m_nRemain, m_nPrevAmount);
  }
  return false;
}

void AmountDialog::LayOut() {
  // The background picture differs by mode: 199 for split, 170 for normal.
  SetBackground(m_bSplit ? 199 : 170);
  for (int i = 0; i < 12; ++i) {
    Skin(&m_btnDigit[i], kKeys[i].normal, kKeys[i].down);
    // Keys are 92 by 70, their columns 100 apart and their rows 78 apart.
    AddControl(&m_btnDigit[i], kDigitIds[i], kKeys[i].x, kKeys[i].y, 92, 70);
  }
  Skin(&m_btnConfirm, 287, 288);
  AddControl(&m_btnConfirm, IDC_CONFIRM, 443, 460, 192, 68);
  Skin(&m_btnDelete, 285, 286);
  AddControl(&m_btnDelete, IDC_DELETE, 643, 460, 92, 68);
  Skin(&m_btnClose, 335, 335);
  AddControl(&m_btnClose, IDC_CLOSE, 750, 26, 24, 24);

  // The buttons of the other mode are hidden from the start and stay hidden.
  Skin(&m_btnAdd1000, 254, 255);
  m_btnAdd1000.ShowWindow(!m_bSplit);
  AddControl(&m_btnAdd1000, IDC_ADD_1000, 135, 312, 130, 60);
  Skin(&m_btnAdd10000, 256, 257);
  m_btnAdd10000.ShowWindow(!m_bSplit);
  AddControl(&m_btnAdd10000, IDC_ADD_10000, 275, 312, 130, 60);
  Skin(&m_btnRemainder, 201, 202);
  m_btnRemainder.ShowWindow(m_bSplit);
  AddControl(&m_btnRemainder, IDC_REMAINDER, 135, 468, 130, 60);
  Skin(&m_btnPrevious, 203, 200);
  m_btnPrevious.ShowWindow(m_bSplit);
  AddControl(&m_btnPrevious, IDC_PREVIOUS, 275, 468, 130, 60);

  Amount(&m_stAmount, 32, RGB(0xFF, 0xFF, 0xFF));
  m_stAmount.SetWindowText("");
  // In split mode the amount box sits lower, below the total and the remaining amount.
  if (m_bSplit) {
    AddControl(&m_stAmount, IDC_AMOUNT, 50, 400, 300, 30);
  } else {
    AddControl(&m_stAmount, IDC_AMOUNT, 50, 245, 305, 30);
  }
  Amount(&m_stTotal, 27, RGB(0, 0, 0));
  Amount(&m_stRemaining, 27, RGB(0, 0, 0));
  m_stTurn.ConfigureTextFont("Verdana", 27, RGB(0xFA, 0x28, 0x28), 0);
  m_stTurn.m_bTransparent = true;
  for (CFontStatic* text : {&m_stTotal, &m_stRemaining, &m_stTurn}) text->ShowWindow(m_bSplit);
  AddControl(&m_stTotal, IDC_TOTAL, 100, 185, 276, 25);
  AddControl(&m_stRemaining, IDC_REMAINING, 100, 250, 276, 25);
  AddControl(&m_stTurn, IDC_TURN, 200, 340, 155, 25);
  // The split figures are written once, when the window is laid out; they do not change while it
  // is open.
  if (m_bSplit) {
    m_stTotal.SetWindowText(ui::GroupDigits(m_nTotal));
    m_stRemaining.SetWindowText(ui::GroupDigits(m_nRemain));
    m_stTurn.SetWindowText(std::to_string(m_nTurn));
  }
}

void AmountDialog::ShowAmount(const std::string& text) {
  // An unchanged text skips the transparent repaint.
  if (text == m_stAmount.GetWindowText()) return;
  m_stAmount.SetWindowText(text);
  RedrawChildArea(&m_stAmount);  // drawn transparently over the amount box
}

void AmountDialog::OnCommand(int id) {
  for (int i = 0; i < 12; ++i) {
    if (id != kDigitIds[i]) continue;
    const std::string shown = m_stAmount.GetWindowText();
    // This check only logs; AmountAppend below alone decides what the new text is.
    if (!shown.empty() && shown.size() < kAmountTextLimit &&
        LeadingAmount(StripSeparators(shown) + kDigitKeys[i]) > kMaxAmount) {
      // The one refusal whose reason the clerk cannot see on the display.
      g_Log.WriteLog(LOG_DEBUG, "[AmountDialog] key [%s] ignored: the amount would pass %s",
                     kDigitKeys[i], ui::GroupDigits(kMaxAmount).c_str());
    }
    ShowAmount(AmountAppend(shown, kDigitKeys[i]));
    return;
  }
  switch (id) {
    case IDC_DELETE:
      ShowAmount(AmountDelete(m_stAmount.GetWindowText()));
      return;
    case IDC_ADD_1000:
    case IDC_ADD_10000: {
      // The add buttons are hidden in split mode, and a command from them is still refused there.
      if (m_bSplit) return;  // normal mode only
      const std::string shown = m_stAmount.GetWindowText();
      const std::string next = AmountAdd(shown, id == IDC_ADD_1000 ? 1000 : 10000);
      // AmountAdd returning the same text is taken as a refusal, worth a log line.
      if (next == shown) {
        g_Log.WriteLog(LOG_DEBUG, "[AmountDialog] add ignored: the amount would pass %s",
                       ui::GroupDigits(kMaxAmount).c_str());
      }
      ShowAmount(next);
      return;
    }
    case IDC_REMAINDER:
      // The whole remaining amount, grouped like the figures the keypad shows.
      if (m_bSplit) ShowAmount(ui::GroupDigits(m_nRemain));
      return;
    case IDC_PREVIOUS:
      if (!m_bSplit) return;
      // The first turn has no earlier payment, and a previous amount of 0 is treated the same way.
      if (m_nTurn == 1 || m_nPrevAmount == 0) {
        ShowMessage("이전 거래가 없습니다.");
      } else {
        ShowAmount(ui::GroupDigits(m_nPrevAmount));
      }
      return;
    case IDC_CONFIRM:
      OnConfirm();
      return;
    case IDC_CLOSE:
      OnClose();
      return;
    default:
      return;
  }
}

bool AmountDialog::PreTranslateKey(const DialogKey& key) {
  // Esc and Space never close or press anything here; Enter goes on to OnOK (confirm).
  return key.vk == 27 || key.vk == 32;
}

void AmountDialog::OnConfirm() {
  // A confirm that arrives when the dialog is not open does nothing.
  if (!IsOpen()) return;
  g_Log.WriteLog(LOG_DEBUG, "금액 입력 클릭됨");
  const std::string shown = m_stAmount.GetWindowText();
  // The remaining amount only matters in split mode.
  switch (CheckAmount(shown, m_bSplit, m_nRemain)) {
    case AmountCheck::kEmpty:
      ShowMessage("금액을 입력해 주세요");
      return;
    case AmountCheck::kOverRemainder:
      ShowMessage("남은 금액보다 결제할 금액이 큽니다.");
      // Too large an amount is cleared so the clerk types again; an empty one has nothing to
      // clear.
      ShowAmount("");
      return;
    case AmountCheck::kOk:
      break;
  }
  // The amount is set before EndDialog, so it is ready when DoModal returns kEndConfirmed.
  m_strAmount = StripSeparators(shown);
  EndDialog(kEndConfirmed);
  g_Log.WriteLog(LOG_DEBUG, "금액 입력 종료 됨");
}

void AmountDialog::OnClose() {
  if (!IsOpen()) return;
  if (m_bSplit) {
    m_confirm.SetMode(PopupConfirmDialog::kStopSplit);
    // Total, paid so far and remaining: a total of 30000 with 10000 remaining shows 30000, 20000
    // and 10000.
    m_confirm.SetAmounts(m_nTotal, m_nTotal - m_nRemain, m_nRemain);
    CentreOver(&m_confirm, 610, 450);
    // 0 is "no": the clerk goes on paying the split payment.
    if (m_confirm.DoModal(this) == 0) return;
    g_Log.WriteLog(LOG_TRACE, "[VELKA POS] 분할 결제중 종료");
  } else {
    g_Log.WriteLog(LOG_TRACE, "[VELKA POS] 일반 결제중 종료");
  }
  // A closed keypad always ends with no amount.
  m_strAmount.clear();
  EndDialog(kEndClosed);
}

void AmountDialog::ShowMessage(const std::string& message) {
  // Only one message popup at a time; a message asked for while one is open is dropped.
  if (m_popup.IsOpen()) {
    g_Log.WriteLog(LOG_INFO, "Dialog Duplicate!! ignore");
    return;
  }
  m_popup.SetMessage(message);
  m_popup.SetCode("");
  CentreOver(&m_popup, 520, 384);
  m_popup.DoModal(this);
}

void AmountDialog::CentreOver(ObjDialog* popup, int width, int height) {
  int x, y, w, h;
  // For an 800 by 600 keypad at (0, 0), a 520 by 384 popup goes to (140, 108); if the keypad's
  // rectangle cannot be read, the popup stays where it is.
  if (GetWindowRect(&x, &y, &w, &h)) popup->MoveWindow(x + (w - width) / 2, y + (h - height) / 2);
}

}  // namespace pos
