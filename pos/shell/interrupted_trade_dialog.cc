// InterruptedTradeDialog; see interrupted_trade_dialog.h.
#include "pos/shell/interrupted_trade_dialog.h"

#include "common/log/simple_log.h"
#include "platform/msg/message_layer.h"

namespace pos {
namespace {

// The network cancel starts once the "requesting" text has been drawn.
constexpr UINT_PTR kRunTimer = 1;
// The delay lets the "requesting" text paint before the blocking cancel call holds the window's
// thread.
constexpr UINT kRunDelayMs = 150;

// Used both for centring over the owner and for SetWindowSize, so the two always agree.
constexpr int kWidth = 520, kHeight = 384;

// What the popup shows, on one log line: support reads what the clerk was told.
void LogShown(const std::string& text) {
  // Drops CR and turns each LF into " / ", so "A\r\nB" is logged as "A / B".
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') continue;
    line += text[i] == '\n' ? std::string(" / ") : std::string(1, text[i]);
  }
  g_Log.WriteLog(LOG_INFO, "[InterruptedTradeDialog] %s", line.c_str());
}

}  // namespace

InterruptedTradeDialog::InterruptedTradeDialog() { SetWindowText("InterruptedTradeDialog"); }

InterruptedTradeDialog::~InterruptedTradeDialog() = default;

int InterruptedTradeDialog::DoModal(ObjDialog* owner) {
  int x, y, w, h;
  // Centres over the owner: an owner at x 0 and 1024 wide gives x = 0 + (1024 - 520) / 2 = 252.
  // CenterWindow is used when there is no owner, its rect fails, or its size is zero.
  if (owner != nullptr && owner->GetWindowRect(&x, &y, &w, &h) && w > 0 && h > 0) {
    MoveWindow(x + (w - kWidth) / 2, y + (h - kHeight) / 2);
  } else {
    CenterWindow();
  }
  // The offer comes from whether a callback was set before the popup opened.
  m_bOffer = static_cast<bool>(m_fnNetworkCancel);
  m_bRunning = false;
  const int code = ObjDialog::DoModal(owner);
  // Ended from outside before a pressed 망취소 ran: it never runs.
  m_bRunning = false;
  // Any code but -1 is reported as IDOK.
  return code == -1 ? -1 : IDOK;
}

bool InterruptedTradeDialog::OnInitDialog() {
  ObjDialog::OnInitDialog();
  SetWindowSize(kWidth, kHeight);
  SetBackground(212);
  m_stText.ConfigureTextFont("Verdana", 17, RGB(0x23, 0x23, 0x23), CFontStatic::kCenter);
  m_stText.m_bBackColour = true;
  m_stText.m_crBack = RGB(0xFF, 0xFF, 0xFF);
  m_stText.SetVerticalCentre(true);
  AddControl(&m_stText, IDC_TEXT, 35, 64, 450, 200);
  m_stText.SetWindowText(m_strText);
  LogShown(m_strText);
  m_btnOk.ApplySkinPictures(214, 213, 214, 214);
  m_btnNetworkCancel.ApplySkinPictures(338, 339, 338, 338);
  LayOut();
  BringToTop();
  return true;
}

// 망취소 is added in both cases and only shown while offered; 확인 moves from beside it (x 205) to the
// centre, where x 120 = (520 - 280) / 2.
void InterruptedTradeDialog::LayOut() {
  if (m_bOffer) {
    AddControl(&m_btnNetworkCancel, IDC_NETWORK_CANCEL, 35, 281, 150, 54);
    AddControl(&m_btnOk, IDOK, 205, 281, 280, 54);
  } else {
    AddControl(&m_btnNetworkCancel, IDC_NETWORK_CANCEL, 35, 281, 150, 54);
    AddControl(&m_btnOk, IDOK, 120, 281, 280, 54);
  }
  // While the cancel runs, both buttons are hidden, and OnOK ignores Enter and Esc.
  m_btnNetworkCancel.ShowWindow(m_bOffer && !m_bRunning);
  m_btnOk.ShowWindow(!m_bRunning);
}

void InterruptedTradeDialog::OnCommand(int id) {
  if (id == IDC_NETWORK_CANCEL) {
    // Ignores a press when nothing is offered or a cancel is already under way, so one press runs
    // one cancel.
    if (!m_bOffer || m_bRunning) return;
    g_Log.WriteLog(LOG_INFO, "[VELKA POS] 망취소 BUTTON 입력");
    m_bRunning = true;
    m_stText.SetWindowText("망취소 요청 중입니다. 잠시만 기다려 주세요.");
    LayOut();
    // If the timer cannot be set, the cancel runs at once, and the "requesting" text may not be
    // drawn yet.
    if (platform::SetTimer(GetSafeHwnd(), kRunTimer, kRunDelayMs) == 0) RunNetworkCancel();
    return;
  }
  ObjDialog::OnCommand(id);
}

LRESULT InterruptedTradeDialog::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  // The timer is killed first so it fires only once.
  if (msg == WM_TIMER && wparam == kRunTimer) {
    platform::KillTimer(GetSafeHwnd(), kRunTimer);
    RunNetworkCancel();
    return 0;
  }
  return ObjDialog::WindowProc(msg, wparam, lparam);
}

void InterruptedTradeDialog::RunNetworkCancel() {
  // DoModal clears the flag after an outside close, so a late timer does nothing.
  if (!m_bRunning) return;
  const Settled settled = m_fnNetworkCancel();
  m_bRunning = false;
  // The answer decides whether 망취소 stays: false removes the button for good.
  m_bOffer = settled.offer_again;
  m_stText.SetWindowText(settled.text);
  LogShown(settled.text);
  LayOut();
}

}  // namespace pos
