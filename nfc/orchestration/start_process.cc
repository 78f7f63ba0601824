// The run entry: agent status, the synchronous and asynchronous runs, result codes; see
// start_process.h.
#include "nfc/orchestration/start_process.h"

#include <cstdlib>
#include <ctime>

#include "common/log/simple_log.h"
#include "common/settings/nfc_config.h"
#include "nfc/agent/command_codes.h"
#include "nfc/agent/message_text.h"
#include "nfc/app/nfc_app.h"
#include "nfc/exports/field_stores.h"
#include "nfc/orchestration/result_codes.h"
#include "nfc/orchestration/session_state.h"
#include "nfc/orchestration/start_velka_dialog.h"
#include "nfc/orchestration/start_velka_session.h"

namespace nfc {

// Members are built in declaration order, so m_pAgent already holds the agent when m_Supervision
// takes its pointer. A null `agent` is replaced by a LocalAgentProcess, and the supervision gets
// this object as its AgentRunSteps.
StartProcess::StartProcess(CTLSClient* request_client, std::unique_ptr<AgentProcess> agent)
    : m_pAgent(agent != nullptr ? std::move(agent) : std::make_unique<LocalAgentProcess>()),
      m_Supervision(m_pAgent.get(), this),
      m_model(request_client, this) {
  srand(static_cast<unsigned>(time(nullptr)));
}

StartProcess::~StartProcess() = default;

void StartProcess::VelkaErrMsg(bool show, const std::string& prefix, const std::string& code,
                               const std::string& message) {
  // For example, prefix "C" and code "0004" store "C0004" with its message; the popup is shown
  // only when `show` is set.
  const std::string res_cd = prefix + code;
  SendData().SetResult(res_cd, message);
  g_Log.WriteLog(LOG_WARN, "[VelkaErrMsg][%s][%s]%s", show ? "POP" : "NON", res_cd.c_str(),
                 message.c_str());
  if (show) App().ShowErrorPopup(res_cd, message);
}

std::string StartProcess::BeginCommand(const char* cmd) {
  // The TRID is returned so that CheckStatus can match it against the answer's VelkaTRID.
  const std::string trid = MakeVelkaTRID();
  m_model.SetJsonData("Cmd", "", cmd, kJsonString, 0, 1);
  m_model.SetJsonData("VelkaTRID", "", trid, kJsonString, 0, 1);
  m_model.SetJsonData("VelkaMode", "", App().dll_version(), kJsonString, 0, 1);
  return trid;
}

void StartProcess::AddHostFields() {
  m_model.SetJsonData("PosProgName", "", pos_prog_name(), kJsonString, 0, 1);
  m_model.SetJsonData("PosProgVer", "", pos_prog_ver(), kJsonString, 0, 1);
}

std::string StartProcess::BeginStatus() { return BeginCommand("Status"); }

void StartProcess::DropRequest() { m_model.GetJsonData(); }

bool StartProcess::RequestStatus(std::string* res_trid, std::string* status) {
  if (m_model.RequestJsonData_Velka(kCmdStatus) != 1) return false;
  *res_trid = m_model.GetModelData(kModelVelkaTrid);
  *status = m_model.GetModelData(kModelStatus);
  return true;
}

int StartProcess::SendEnd() { return OnSendASyncEnd(); }

void StartProcess::ReportError(bool show, const char* code, const char* message) {
  VelkaErrMsg(show, kResultPrefix, code, message);
}

int StartProcess::RunModalSession() {
  // Any leftover asynchronous session is destroyed before the modal one, and the run is marked
  // synchronous before the dialog so that "VelkaRun" carries "N". m_pRunFactory is set only while
  // MainStart runs.
  m_pStartVelkaFactory.reset();  // a leftover asynchronous session
  g_strAsyncRunYN = "N";
  return m_pRunFactory->GetDialog()->DoModal();
}

bool StartProcess::OpenModelessSession(int pass) {
  m_pStartVelkaFactory.reset();
  g_Log.WriteLog(
      LOG_INFO, "[StartProcess::MainASyncStart] i = %d, FREE_RESOURCE(m_pStartVelkaFactory)", pass);
  // The previous factory is destroyed first. The new one stays owned here after this call, even
  // when its window cannot be created.
  m_pStartVelkaFactory = std::make_unique<StartVelkaFactory>();
  g_Log.WriteLog(LOG_INFO,
                 "[StartProcess::MainASyncStart] i = %d, m_pStartVelkaFactory is not null.", pass);
  g_strAsyncRunYN = "Y";
  if (!m_pStartVelkaFactory->GetDialog()->CreateModeless(m_hRunWindow)) {
    g_Log.WriteLog(LOG_WARN, "[StartProcess::MainASyncStart] session window could not be created");
    return false;
  }
  return true;
}

void StartProcess::NotifyRunEnd() {
  // Posts to the host window stored by MainASyncStart, with the request's end event ID and trade
  // method.
  App().JobAdd(m_hRunWindow, 0, RecvData().ASyncEndEventID, RecvData().TradeMethod);
}

int StartProcess::OnVelkaStatus() { return m_Supervision.CheckStatus(); }

void StartProcess::MainStart() {
  int nRet = 0;
  std::unique_ptr<StartVelkaFactory> factory;
  try {
    factory = std::make_unique<StartVelkaFactory>();
    g_Log.WriteLog(LOG_INFO, "[StartProcess::MainStart] Start !!");
    // The factory is published as a raw pointer for RunModalSession and is cleared before it is
    // destroyed, also after an exception. Any exception is logged and leaves nRet at 0. The popup
    // is shown unless ErrEndPopYN is exactly "N".
    m_pRunFactory = factory.get();
    nRet = m_Supervision.SyncRun(RecvData().ErrEndPopYN != "N");
  } catch (...) {
    g_Log.WriteLog(LOG_WARN, "[MainStart] Unknown Exception Occured !!");
  }
  m_pRunFactory = nullptr;
  factory.reset();
  g_Log.WriteLog(LOG_INFO, "[MainStart] nRet[%d] !!", nRet);
}

void StartProcess::MainASyncStart(HWND posWindow) {
  try {
    g_Log.WriteLog(LOG_INFO, "[StartProcess::MainASyncStart] Start !!");
    // Stored before the run, because OpenModelessSession and NotifyRunEnd use it.
    m_hRunWindow = posWindow;
    const int nRet = m_Supervision.AsyncRun(&g_bStartVelka);
    g_Log.WriteLog(LOG_INFO, "[StartProcess::MainASyncStart] End !! nRet[%d] !!", nRet);
  } catch (...) {
    g_Log.WriteLog(LOG_WARN, "[StartProcess::MainASyncStart] - Unknown Exception Occured !!");
  }
}

void StartProcess::ExcuteVelka() {
  static const StartLog kExecuteStart = {LOG_WARN, nullptr, "[DLL] Execute Failed !!", nullptr};
  // The result is reset to "0" first, so only a failed start leaves C0004 for the host. This start
  // path logs only its first failure, at warning level.
  SendData().Init();
  SendData().SetResult("0", "정상처리");
  CheckAgentFiles();
  g_Log.WriteLog(LOG_WARN, "[DLL] Execute Start !!");
  if (!m_Supervision.EnsureRunning(kExecuteStart))
    VelkaErrMsg(false, kResultPrefix, kCode0004, kMsg0004);
  RecvData().Init();
}

}  // namespace nfc
