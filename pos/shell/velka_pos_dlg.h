// CVelkaPosDlg: the hidden main window of the console program. It owns the bridge library for the
// whole process, runs the start-up steps (library, daily run, interrupted-trade report, record
// clean-up, icon), brings the agent and the library up to the versions it needs (OnUpdate, with the
// library released meanwhile) and opens the payment console when the icon asks for it, reports a
// console that was closed during a trade, and ends the program.
//
// The window is never shown: it is an invisible dialog of the message layer, so the icon reaches it
// with WM_SHOW_CONSOLE and WM_EXIT_PROGRAM, and its modal run is the program's main loop.
//
// A trade the library still runs after its console closed keeps the library loaded (no update
// check releases it), and when its end arrives the console opens by itself and takes it, so a
// late approval is recorded, printed and shown like any other; a popup of the shell that says the
// payment went wrong goes from the screen first.
//
// Thread safety: REQUIRES the user-interface thread.
#ifndef VELKA_POS_SHELL_VELKA_POS_DLG_H_
#define VELKA_POS_SHELL_VELKA_POS_DLG_H_

#include <memory>
#include <string>

#include "platform/end_request.h"
#include "pos/console/pending_trade.h"
#include "pos/console/start_dialog.h"
#include "pos/shell/icon_dialog.h"
#include "pos/shell/interrupted_trade_control.h"
#include "ui/obj_dialog.h"
#include "ui/popup_dialog.h"

namespace pos {

class CVelkaPosDlg : public ObjDialog {
 public:
  enum { IDD = 102 };
  // The end code of the main window (the program then ends).
  enum { kEndProgram = 101 };
  // Posted to itself: the end of a trade arrived while no console was open.
  static constexpr UINT WM_TRADE_ENDED = 9030;

  CVelkaPosDlg();
  ~CVelkaPosDlg() override;

  // The icon window, null while the console runs or when it could not be made.
  const IconDialog* icon() const { return m_pIconDlg.get(); }

 protected:
  bool OnInitDialog() override;
  // A close message to the main window ends the program the orderly way.
  void OnCancel() override { ExitProgram(); }
  void OnOK() override {}
  LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) override;

 private:
  void OnLoadNfcLibrary();
  void ShowIcon();
  void OnShowConsole(int icon_x, int icon_y);
  // The trade receiver got an end with no console open (called inside its message).
  void OnTradeEndWithoutConsole();
  void OnTradeFinished();
  void OnTradeEnded();
  void OnUpdate();
  // `sent`: what the console sent last (its trade method, amount and cancel number).
  void CheckConsoleResult(int code, const PendingTrade& sent);
  // A trade interrupted by a kill or a crash, found at start-up: reported once, then kept in the
  // history of interrupted payments.
  void ReportPendingTrade();
  void ExitProgram();
  // The message popup, never stacked.
  void ShowMessage(const std::string& message);

  std::string m_strProgramFolder;
  std::string m_strApprovalFolder;
  std::unique_ptr<IconDialog> m_pIconDlg;
  std::unique_ptr<StartDialog> m_pConsole;
  PopupDialog m_dlgMessage;
  InterruptedTradeControl m_interrupted;
  // The history record of a trade whose console was closed while it ran, until its end is taken.
  std::string m_strClosedTradeRecord;
  // Where the icon was when it was clicked; it comes back there.
  int m_nIconX = 0, m_nIconY = 0;
  bool m_bConsoleOpen = false;
  // An end asked for while the console runs: the program ends when the console has closed.
  bool m_bExitPending = false;
  bool m_bEnded = false;
  // SIGTERM and SIGINT end the program through WM_EXIT_PROGRAM.
  platform::EndRequestWatch m_endRequests;
};

}  // namespace pos

#endif  // VELKA_POS_SHELL_VELKA_POS_DLG_H_
