// InterruptedTradeDialog: the popup that tells the clerk a payment or cancel was interrupted
// (520x384, the message popup's picture 212): the text the controller gives (the trade, its
// amount and request time, what can be done) over 확인, and, while the controller offers it, a
// 망취소 button beside it. 망취소 shows "망취소 요청 중입니다." with no button, lets the window
// draw, then asks the controller to run the network cancel; its answer gives the new text and
// whether the button stays. 확인 (and Enter) ends the popup with IDOK; a close from outside does
// the same, the trade stays in the history as it is.
//
// The window runs no trade itself: the network cancel is the controller's callback.
//
// Thread safety: REQUIRES the user-interface thread.
#ifndef VELKA_POS_SHELL_INTERRUPTED_TRADE_DIALOG_H_
#define VELKA_POS_SHELL_INTERRUPTED_TRADE_DIALOG_H_

#include <functional>
#include <string>

#include "ui/font_static.h"
#include "ui/obj_dialog.h"
#include "ui/x_skin_button.h"

namespace pos {

class InterruptedTradeDialog : public ObjDialog {
 public:
  enum { IDC_TEXT = 2045, IDC_NETWORK_CANCEL = 2046 };

  // The answer of a network cancel: the popup's new text and whether 망취소 stays on offer.
  struct Settled {
    std::string text;
    bool offer_again = false;
  };

  InterruptedTradeDialog();
  ~InterruptedTradeDialog() override;

  // Both before the popup opens. `text` is CP949.
  void SetText(const std::string& text) { m_strText = text; }
  // An empty callback offers no network cancel.
  void SetNetworkCancel(std::function<Settled()> run) { m_fnNetworkCancel = std::move(run); }

  // Opens over `owner` (centred on it; on the screen when it has no place) and returns IDOK.
  int DoModal(ObjDialog* owner = nullptr);

  // What the popup shows now, and whether 망취소 is offered (tests, screenshots).
  std::string Text() const { return m_stText.GetWindowText(); }
  bool CancelOffered() const { return m_bOffer; }

 protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) override;
  // Enter, Esc and a close from outside all end with IDOK, except while the network cancel runs:
  // its answer comes first.
  void OnOK() override {
    if (!m_bRunning) EndDialog(IDOK);
  }
  void OnCancel() override { OnOK(); }

 private:
  // Places 확인 alone in the middle, or beside 망취소.
  void LayOut();
  void RunNetworkCancel();

  std::string m_strText;
  std::function<Settled()> m_fnNetworkCancel;
  bool m_bOffer = false;
  bool m_bRunning = false;
  CFontStatic m_stText;
  CxSkinButton m_btnOk, m_btnNetworkCancel;
};

}  // namespace pos

#endif  // VELKA_POS_SHELL_INTERRUPTED_TRADE_DIALOG_H_
