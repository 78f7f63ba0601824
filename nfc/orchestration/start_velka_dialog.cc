// The payment session window; see start_velka_dialog.h.
#include "nfc/orchestration/start_velka_dialog.h"

#include <cstdio>

#include "common/log/simple_log.h"
#include "common/settings/nfc_config.h"
#include "nfc/agent/command_codes.h"
#include "nfc/agent/log_mask.h"
#include "nfc/agent/message_text.h"
#include "nfc/agent/obj_model.h"
#include "nfc/agent/tls_client.h"
#include "nfc/alarm/get_call_wait.h"
#include "nfc/app/library_windows.h"
#include "nfc/app/nfc_app.h"
#include "nfc/exports/field_stores.h"
#include "nfc/orchestration/result_codes.h"
#include "nfc/orchestration/session_state.h"
#include "nfc/orchestration/start_process.h"
#include "nfc/orchestration/start_velka_session.h"
#include "platform/msg/message_layer.h"

namespace nfc {
namespace {

// The host is behind when this many notifications wait; it still takes them when one was
// delivered within the keep-up time. A host that stopped answering gets the queue's own rule.
constexpr int kPaceWaiting = 5;
constexpr int kPaceKeepUpMs = 1000;
// Timer id on the session window; WndProc passes a WM_TIMER to OnPaceTimer only when it carries
// this id.
constexpr UINT_PTR kPaceTimer = 41;
// Delay of one paced wait: OnPaceTimer kills the timer on its first tick, so each wait is one 10
// ms shot, and AskNextEvent checks the queue again afterwards.
constexpr UINT kPaceTimerMs = 10;

constexpr char kClassName[] = "VelkaNFCDLL";
// Offset in WM_COPYDATA's dwData: OnCopyData ends the session when dwData equals it exactly, and
// otherwise passes dwData minus it to JobAdd as the event number, so 35003 becomes event 3.
constexpr uintptr_t kAgentEventBase = 35000;

// Pairs a ResEvent text from the agent's answer with the number JobAdd passes to the host window.
struct EventNumber {
  const char* name;
  int number;
};
// Events forwarded to the host program, in the order they are compared.
const EventNumber kEvents[] = {{"CardDetect", kEventCardDetect},
                               {"Select", kEventSelect},
                               {"SignData", kEventSignData},
                               {"SignPadTimeOut", kEventSignPadTimeOut},
                               {"PinData", kEventPinData},
                               {"EncPinData", kEventEncPinData},
                               {"ETC", kEventEtc}};

// Uppercase hex of the handle, at least two digits: handle 0x1A2B gives "1A2B", handle 5 gives
// "05". It is sent as ReqWinHandle.
std::string HandleText(HWND hwnd) {
  char buf[32];
  snprintf(buf, sizeof buf, "%02llX", static_cast<unsigned long long>(hwnd));
  return buf;
}

}  // namespace

// g_bStartVelka is cleared again by End and by the destructor.
StartVelkaDialog::StartVelkaDialog() { g_bStartVelka = true; }

StartVelkaDialog::~StartVelkaDialog() {
  g_Log.WriteLog(LOG_TRACE,
                 "[StartVelkaDialog::~StartVelkaDialog] ========== 결제 진행 다이얼로그 종료 !!==");
  g_bStartVelka = false;
  // The read thread is stopped here only for a session that never ended, because End already stops
  // it.
  if (m_hWnd != 0) {
    // A read still waiting for this session's agent answer must not outlive it.
    if (!m_bEnded) App().read_client().StopReadThread();
    // The object is detached before the window is destroyed, so a message delivered during
    // destruction finds self null in WndProc.
    platform::SetWindowUserData(m_hWnd, nullptr);
    platform::DestroyWindow(m_hWnd);
    m_hWnd = 0;
  }
}

bool StartVelkaDialog::RegisterClass() {
  // Reserved: the library's dialogs never register this class with their own procedure, so every
  // window of it is a session and the read thread's look-up by class finds only sessions.
  // Without the library's windows (the core on its own) the layer's registration is all there is.
  LibraryWindows* windows = GetLibraryWindows();
  // With the library's windows present, the class is reserved through them; otherwise the message
  // layer registers it directly.
  if (windows != nullptr)
    return windows->ReserveSessionClass(kClassName, &StartVelkaDialog::WndProc);
  return platform::RegisterWindowClass(kClassName, &StartVelkaDialog::WndProc);
}

// Must be called before any run: SetJsonData2Model and OnVelkaRun use m_pControl without a null
// check.
void StartVelkaDialog::SetInterface(StartVelkaInterface* session) {
  m_pInterface = session;
  m_pControl = session->GetControl();
}

// Only the exact text "Y" makes a run asynchronous. "y" or an empty value makes it synchronous,
// and a synchronous run passes true as VelkaErrMsg's first argument.
bool StartVelkaDialog::IsAsync() const { return g_strAsyncRunYN == "Y"; }

LRESULT StartVelkaDialog::WndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  // self is null until user data has been set on the window and again after the destructor clears
  // it, so every case checks it.
  auto* self = static_cast<StartVelkaDialog*>(platform::GetWindowUserData(hwnd));
  // An exception thrown from a handler is logged and answered with 0, so none leaves the window
  // procedure.
  try {
    switch (msg) {
      case UM_SSL_RECEIVE_MSG:
        return self != nullptr ? self->Receive_SSL_Event(wparam, lparam) : 0;
      case WM_COPYDATA:
        return self != nullptr ? self->OnCopyData(static_cast<HWND>(wparam),
                                                  reinterpret_cast<const COPYDATASTRUCT*>(lparam))
                               : 0;
      case WM_TIMER:
        if (self != nullptr && wparam == kPaceTimer) self->OnPaceTimer();
        return 0;
      case WM_CLOSE:  // the agent or the host closing the session window ends a modal run
        // Result 2 tells a closed window apart from End's 1 in DoModal's result. A modeless window
        // ignores WM_CLOSE and stays, since DefWindowProc is not called.
        if (self != nullptr && self->m_bModal) platform::EndModalLoop(hwnd, 2);
        return 0;
      case WM_DESTROY:
        // Runs whether or not an object is still attached.
        ClearGetCallWait();
        return 0;
      default:
        return platform::DefWindowProc(hwnd, msg, wparam, lparam);
    }
  } catch (...) {
    g_Log.WriteLog(LOG_WARN, "[StartVelkaDialog::WndProc] Unknown Exception Occured !!!");
    return 0;
  }
}

bool StartVelkaDialog::CreateSessionWindow() {
  // The registration result is not checked here; only a failed CreateWindow makes this return
  // false.
  RegisterClass();
  m_hWnd = platform::CreateWindow(kClassName, this);
  return m_hWnd != 0;
}

bool StartVelkaDialog::CreateModeless(HWND pos_window) {
  // Stored before the window is made, because a failed start calls End, and an asynchronous End
  // sends its event to this window.
  m_hPosWnd = pos_window;
  if (!CreateSessionWindow()) return false;
  // A failed start has already been reported through VelkaErrMsg and End inside OnInitDialog; its
  // return value is not used here.
  OnInitDialog();
  return true;
}

int StartVelkaDialog::DoModal() {
  // Set first so that End and WM_CLOSE know a modal loop has to be ended.
  m_bModal = true;
  if (!CreateSessionWindow()) return -1;
  if (OnInitDialog() == 0) return 0;
  // If End already ran during the start, there was no loop for EndModalLoop to end, so 1 is
  // returned directly instead of entering a loop nobody would end.
  if (m_bEnded) return 1;
  // The loop returns 1 when End ends it and 2 when WM_CLOSE does.
  return platform::RunModalLoop(m_hWnd);
}

int StartVelkaDialog::OnInitDialog() {
  g_Log.WriteLog(
      LOG_INFO,
      "[StartVelkaDialog::OnInitDialog] ========== 결제 진행 다이얼로그 시작 !!===========");
  g_Log.WriteLog(LOG_INFO, "[StartVelkaDialog::OnInitDialog] 벨카 다이얼로그 활성화 !!!");
  const int rc = OnVelkaRun();
  // 1 means the request was sent. The two status codes get an error message, and any other value
  // ends the session without one.
  if (rc == 1) return 1;
  if (rc == kStatusNotStartable)
    StartProcess::VelkaErrMsg(!IsAsync(), kResultPrefix, kCode0004, kMsg0004);
  else if (rc == kStatusRequestFailed)
    StartProcess::VelkaErrMsg(!IsAsync(), kResultPrefix, kCode0005, kMsg0005);
  End();
  return 0;
}

void StartVelkaDialog::SetJsonData2Model(const std::string& key, const std::string& value,
                                         const std::string& key2, int value_type, int attach,
                                         int depth) {
  try {
    // The control takes key2 before value, so the two arguments swap places here.
    m_pControl->SetJsonData(key, key2, value, value_type, attach, depth);
  } catch (...) {
    g_Log.WriteLog(LOG_WARN,
                   "[StartVelkaDialog::SetJsonData2Model] Unknown Exception Occured !! [%s]",
                   key.c_str());
  }
}

void StartVelkaDialog::MakeVelkaRunData() {
  // A new TRID is made for each run; OnVelkaReConnect sends this same TRID again.
  m_strVelkaTRID = MakeVelkaTRID();
  const StartProcess& sp = App().start_process();
  SetJsonData2Model("Cmd", "VelkaRun", "", kJsonString, 0, 1);
  SetJsonData2Model("VelkaTRID", m_strVelkaTRID, "", kJsonString, 0, 1);
  SetJsonData2Model("VelkaMode", App().dll_version(), "", kJsonString, 0, 1);
  SetJsonData2Model("AsyncRunYN", g_strAsyncRunYN, "", kJsonString, 0, 1);
  // m_hWnd must already exist; OnVelkaRun runs only after CreateSessionWindow succeeded.
  SetJsonData2Model("ReqWinHandle", HandleText(m_hWnd), "", kJsonString, 0, 1);
  SetJsonData2Model("PosProgName", sp.pos_prog_name(), "", kJsonString, 0, 1);
  SetJsonData2Model("PosProgVer", sp.pos_prog_ver(), "", kJsonString, 0, 1);
  // The request map is applied after the fixed fields, so a key repeated there is set a second
  // time, last.
  for (const auto& [key, value] : RecvData().request_map())
    SetJsonData2Model(key, value, "", kJsonString, 0, 1);
}

int StartVelkaDialog::OnVelkaRun() {
  MakeVelkaRunData();
  StartProcess& sp = App().start_process();
  // The agent is started only when it is not already running; it counts as not startable only if
  // that start fails.
  if (!sp.IsAgentAlive() && !sp.ExcuteProcess("Velka.exe", TheConfig().tls_port()))
    return kStatusNotStartable;
  // On success the answer arrives later at m_hWnd as UM_SSL_RECEIVE_MSG.
  if (m_pControl->RequestJsonData_VelkaRun(m_hWnd, kCmdVelkaRun) == 1) return 1;
  g_Log.WriteLog(LOG_WARN, "[StartVelkaDialog::OnVelkaRun] %s", "RequestJsonData_Velka FAIL");
  return kStatusRequestFailed;
}

int StartVelkaDialog::OnVelkaReConnect() {
  // Only Cmd and VelkaTRID are set here, in the same model the run used.
  SetJsonData2Model("Cmd", "VelkaReConnect", "", kJsonString, 0, 1);
  SetJsonData2Model("VelkaTRID", m_strVelkaTRID, "", kJsonString, 0, 1);
  if (m_pControl->RequestJsonData_VelkaRun(m_hWnd, kCmdVelkaReConnect) == 1) return 1;
  g_Log.WriteLog(LOG_WARN, "[StartVelkaDialog::OnVelkaReConnect] %s", "RequestJsonData_Velka FAIL");
  return kStatusRequestFailed;
}

void StartVelkaDialog::AskNextEvent() {
  const CJobWorker& worker = App().job_worker();
  // Example: with 7 waiting and a delivery 300 ms ago the request waits on the timer. With 7
  // waiting and no delivery within 1000 ms, it is sent at once.
  if (worker.Waiting() >= kPaceWaiting && worker.HostKeepsUp(kPaceKeepUpMs)) {
    // Logged only when a stretch of pacing begins, not on each tick.
    if (!m_bPacing) {
      g_Log.WriteLog(LOG_DEBUG,
                     "[StartVelkaDialog::AskNextEvent] host behind (%d waiting): next "
                     "event after its deliveries",
                     worker.Waiting());
    }
    // If SetTimer fails, the code falls through and asks at once instead of stalling the session.
    m_bPacing = platform::SetTimer(m_hWnd, kPaceTimer, kPaceTimerMs) != 0;
    if (m_bPacing) return;
  }
  m_bPacing = false;
  // Failing to send the next request ends the session with code 0006.
  if (OnVelkaReConnect() == kStatusRequestFailed) {
    g_Log.WriteLog(
        LOG_WARN,
        "[StartVelkaDialog::Receive_SSL_Event] ==========벨카 결제 실패 (응답없음) !!===========");
    FailWithAgentStop(kCode0006, kMsg0006);
  }
}

void StartVelkaDialog::OnPaceTimer() {
  // Killed first, so each SetTimer gives a single tick.
  platform::KillTimer(m_hWnd, kPaceTimer);
  // A tick after pacing stopped or after the session ended does nothing.
  if (!m_bPacing || m_bEnded) return;
  AskNextEvent();
}

void StartVelkaDialog::FailWithAgentStop(const char* code, const char* message) {
  StartProcess& sp = App().start_process();
  // The agent processes are stopped before the error is reported and the session is ended.
  sp.KillProcess("VelkaNFC");
  sp.KillProcess("Velka.exe", 0);
  StartProcess::VelkaErrMsg(!IsAsync(), kResultPrefix, code, message);
  End();
  g_Log.WriteLog(LOG_TRACE, "[StartVelkaDialog::SelectButton] SelectButton(%d) -> End()", GO_END);
}

LRESULT StartVelkaDialog::Receive_SSL_Event(WPARAM, LPARAM lparam) {
  g_Log.WriteLog(LOG_TRACE, "[StartVelkaDialog::Receive_SSL_Event] Receive_SSL_Event Start!!!");
  // Copy the answer at once: the next request empties the buffer it lives in.
  const std::string text =
      lparam != 0 ? *reinterpret_cast<const std::string*>(lparam) : std::string();
  if (m_bEnded) {  // an answer that arrives after the session ended is never an event
    g_Log.WriteLog(LOG_WARN,
                   "[StartVelkaDialog::Receive_SSL_Event] session already ended, answer ignored");
    return 0;
  }
  if (text.empty()) {
    // The count is checked before it is raised and is never reset by a good answer. Counts 0 to 3
    // allow four reconnects in the whole session; the fifth empty answer fails.
    if (m_nErrReConnectCnt <= 3) {
      // A reconnect that cannot even be sent fails the session at once and is not counted.
      if (OnVelkaReConnect() == 1) {
        ++m_nErrReConnectCnt;
        g_Log.WriteLog(
            LOG_INFO,
            "[StartVelkaDialog::Receive_SSL_Event] ==========벨카 재연결 성공 (%d) !!===========",
            m_nErrReConnectCnt);
        return 0;
      }
      g_Log.WriteLog(LOG_WARN,
                     "[StartVelkaDialog::Receive_SSL_Event] ==========벨카 결제 실패 (응답없음) "
                     "!!===========");
    } else {
      g_Log.WriteLog(LOG_WARN,
                     "[StartVelkaDialog::Receive_SSL_Event] ==========벨카 결제 실패 (재연결 "
                     "오류횟수 초과[%d]) !!===========",
                     m_nErrReConnectCnt);
    }
    FailWithAgentStop(kCode0006, kMsg0006);
    return 0;
  }
  // An answer that cannot be read ends the session with code 0007.
  if (m_pControl->ResponseJsonData_VelkaRun(text) == 0) {
    g_Log.WriteLog(LOG_WARN, "[StartVelkaDialog::Receive_SSL_Event] %s",
                   "ResponseJsonData_VelkaRun FAIL.");
    FailWithAgentStop(kCode0007, kMsg0007);
    return 0;
  }
  // Read from the response store that ResponseJsonData_VelkaRun filled; the masked copy below is
  // used only for the log.
  const std::string event = SendData().GetDataCopy("ResEvent");
  const std::string data = SendData().GetDataCopy("ResEventData");
  const std::string logged = LoggedEventData(event, data);
  g_Log.WriteLog(LOG_INFO, "[StartVelkaDialog::Receive_SSL_Event] ResEvent[%s] ResEventData[%s]",
                 event.c_str(), logged.c_str());
  // The first entry whose name matches is queued to the host, the next event is asked for, and the
  // method returns.
  for (const EventNumber& e : kEvents) {
    if (event != e.name) continue;
    App().JobAdd(m_hPosWnd, e.number, RecvData().ASyncEndEventID, data);
    AskNextEvent();
    return 0;
  }
  // Any event not in kEvents ends the session, an unknown name included; only "End" arms the alarm
  // first.
  if (event == "End") App().alarm().Arm();  // the host now has 5 s to pick up the result
  g_Log.WriteLog(LOG_WARN,
                 "[StartVelkaDialog::Receive_SSL_Event] strResEvent == %s, SelectButton(GO_END)",
                 event.c_str());
  SelectButton(GO_END);
  return 0;
}

LRESULT StartVelkaDialog::OnCopyData(HWND, const COPYDATASTRUCT* data) {
  g_Log.WriteLog(LOG_DEBUG,
                 "[StartVelkaDialog::OnCopyData] ==========Receive Message !!===========");
  if (data == nullptr) return 0;
  std::string text;
  if (data->lpData != nullptr && data->cbData > 0) {
    const char* p = static_cast<const char*>(data->lpData);
    // strnlen stops at the first NUL or at cbData bytes, so the data needs no terminator.
    text.assign(p, strnlen(p, data->cbData));
  }
  // After the end, every message is only logged.
  if (m_bEnded) {
    g_Log.WriteLog(LOG_WARN,
                   "[StartVelkaDialog::OnCopyData] session already ended, message ignored");
  } else if (data->dwData == kAgentEventBase) {
    g_Log.WriteLog(LOG_WARN,
                   "[StartVelkaDialog::OnCopyData] ==========벨카 결제 실패 (비정상 윈도우메시지) "
                   "!!===========");
    End();
    g_Log.WriteLog(LOG_TRACE, "[StartVelkaDialog::SelectButton] SelectButton(%d) -> End()", GO_END);
  } else {
    g_Log.WriteLog(LOG_DEBUG, "[StartVelkaDialog::OnCopyData] Function JobAdd Call");
    // Example: dwData 35002 is queued as event 2.
    App().JobAdd(m_hPosWnd, static_cast<int>(data->dwData - kAgentEventBase),
                 RecvData().ASyncEndEventID, text);
  }
  g_Log.WriteLog(LOG_DEBUG,
                 "[StartVelkaDialog::OnCopyData] ==========End Receive Message !!===========");
  return 0;
}

void StartVelkaDialog::SelectButton(int code) {
  // Any code ends the session; it is only logged.
  End();
  g_Log.WriteLog(LOG_TRACE, "[StartVelkaDialog::SelectButton] SelectButton(%d) -> End()", code);
}

void StartVelkaDialog::End() {
  // A second call returns here, so only one end event ever reaches the host.
  if (m_bEnded) return;  // one end notification per session
  m_bEnded = true;
  const std::string trade_method = RecvData().TradeMethod;
  g_Log.WriteLog(LOG_TRACE, "[StartVelkaDialog::End] ========== 결제 진행 종료 !!==========(%s)",
                 trade_method.c_str());
  // Event 0 with the trade method as its data tells an asynchronous host that the run is over.
  if (IsAsync()) App().JobAdd(m_hPosWnd, 0, RecvData().ASyncEndEventID, trade_method);
  g_bStartVelka = false;
  // Nothing of this session may arrive after its end: a read still waiting is cut off.
  App().read_client().StopReadThread();
  // The synchronous run returns once its session has ended.
  if (m_bModal && m_hWnd != 0) platform::EndModalLoop(m_hWnd, 1);
}

}  // namespace nfc
