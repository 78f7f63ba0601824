// StartVelkaDialog: the payment session window. It is a window of the message layer (class
// "VelkaNFCDLL") that is never shown, so a host without a display takes payments too. It sends
// "VelkaRun" when it starts, takes each agent answer from the read thread (UM_SSL_RECEIVE_MSG) as
// one event, hands the event to the host program's window through the job queue and asks for the
// next with "VelkaReConnect", until "End" or a failure ends the session.
//
// Thread safety: belongs to the host program's thread that started the run.
#ifndef VELKA_NFC_ORCHESTRATION_START_VELKA_DIALOG_H_
#define VELKA_NFC_ORCHESTRATION_START_VELKA_DIALOG_H_

#include <string>

#include "platform/msg/msg_types.h"

namespace nfc {

class StartVelkaInterface;
class StartVelkaControl;

// The only button code the session uses: end the session.
inline constexpr int GO_END = 101;

class StartVelkaDialog {
 public:
  StartVelkaDialog();
  virtual ~StartVelkaDialog();
  StartVelkaDialog(const StartVelkaDialog&) = delete;
  StartVelkaDialog& operator=(const StartVelkaDialog&) = delete;

  // Registers the window class "VelkaNFCDLL" of the library's session windows, with this class's
  // procedure as its only one (the library's dialogs take the ordinary dialog class).
  static bool RegisterClass();

  void SetInterface(StartVelkaInterface* session);
  // Asynchronous run: creates the window on the calling thread and starts the session; events go
  // to `pos_window`. False when the window could not be created.
  bool CreateModeless(HWND pos_window);
  // Synchronous run: creates the window, starts the session and waits in a modal loop until the
  // session has ended. Returns the modal result (1 ended, 0 failed to start, -1 no window).
  int DoModal();

  int OnInitDialog();
  int OnVelkaRun();
  void MakeVelkaRunData();
  void SetJsonData2Model(const std::string& key, const std::string& value, const std::string& key2,
                         int value_type, int attach, int depth);
  int OnVelkaReConnect();
  LRESULT Receive_SSL_Event(WPARAM wparam, LPARAM lparam);
  LRESULT OnCopyData(HWND sender, const COPYDATASTRUCT* data);
  void SelectButton(int code);
  void End();

 private:
  static LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  bool CreateSessionWindow();
  bool IsAsync() const;
  // Fails the session with code 0006 or 0007: the agent is stopped first.
  void FailWithAgentStop(const char* code, const char* message);
  // Asks the agent for the next event, or, while the host is behind with its notifications and
  // still taking them, waits for it on a short timer first (so a fast agent never overflows the
  // queue of a slow host).
  void AskNextEvent();
  void OnPaceTimer();

  StartVelkaInterface* m_pInterface = nullptr;
  StartVelkaControl* m_pControl = nullptr;
  std::string m_strVelkaTRID;
  HWND m_hWnd = 0;
  int m_nErrReConnectCnt = 0;
  HWND m_hPosWnd = 0;
  bool m_bModal = false;
  bool m_bEnded = false;
  bool m_bPacing = false;
};

}  // namespace nfc

#endif  // VELKA_NFC_ORCHESTRATION_START_VELKA_DIALOG_H_
