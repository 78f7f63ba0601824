// The run entry: agent status, the synchronous and asynchronous runs, result codes; see
// start_process.h.
#include "nfc/orchestration/start_process.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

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

StartProcess::StartProcess(CTLSClient* request_client) : m_model(request_client, this) {
  srand(static_cast<unsigned>(time(nullptr)));
}

StartProcess::~StartProcess() = default;

void StartProcess::Pause(int ms) const {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void StartProcess::VelkaErrMsg(bool show, const std::string& prefix, const std::string& code,
                               const std::string& message) {
  const std::string res_cd = prefix + code;
  SendData().SetResult(res_cd, message);
  g_Log.WriteLog(LOG_WARN, "[VelkaErrMsg][%s][%s]%s", show ? "POP" : "NON", res_cd.c_str(),
                 message.c_str());
  if (show) App().ShowErrorPopup(res_cd, message);
}

std::string StartProcess::BeginCommand(const char* cmd) {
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

int StartProcess::OnVelkaStatus() {
  const std::string trid = BeginCommand("Status");
  if (!IsAgentAlive()) {
    g_Log.WriteLog(LOG_DEBUG, "[StartProcess::OnVelkaStatus] 실행중이 아님. 1차시도...");
    if (!ExcuteProcess("Velka.exe", TheConfig().tls_port())) {
      g_Log.WriteLog(LOG_DEBUG, "[StartProcess::OnVelkaStatus] 1차 실행 실패. 2차시도...");
      SwitchTlsPort();
      if (!ExcuteProcess("Velka.exe", TheConfig().tls_port())) {
        g_Log.WriteLog(LOG_DEBUG, "[StartProcess::OnVelkaStatus] 2차 까지 실패.");
        m_model.GetJsonData();  // nothing is sent: the request is dropped
        return kStatusNotStartable;
      }
    }
  }
  if (m_model.RequestJsonData_Velka(kCmdStatus) != 1) {
    g_Log.WriteLog(LOG_WARN, "[OnVelkaStatus] %s", "RequestJsonData_Velka FAIL");
    return kStatusRequestFailed;
  }
  const std::string res_trid = m_model.GetModelData(kModelVelkaTrid);
  if (res_trid != trid) {
    g_Log.WriteLog(LOG_WARN, "[OnVelkaStatus] TRID가 일치하지 않음 !! ReqTrid[%s] ResTrid[%s]",
                   trid.c_str(), res_trid.c_str());
    return kStatusTridMismatch;
  }
  const std::string status = m_model.GetModelData(kModelStatus);
  if (status == "Update") {
    g_Log.WriteLog(LOG_WARN, "[OnVelkaStatus] 업데이트 중입니다. !! [%s]", status.c_str());
    return kStatusUpdating;
  }
  if (status == "Ready") return kStatusReady;
  g_Log.WriteLog(LOG_WARN, "[OnVelkaStatus] VELKA 결제를 요청할수 있는 상태가 아님!! [%s]", status.c_str());
  return kStatusNotReady;
}

void StartProcess::MainStart() {
  int nRet = 0;
  std::unique_ptr<StartVelkaFactory> factory;
  try {
    factory = std::make_unique<StartVelkaFactory>();
    g_Log.WriteLog(LOG_INFO, "[StartProcess::MainStart] Start !!");
    const bool popup = RecvData().ErrEndPopYN != "N";
    for (int i = 0; i < 2;) {
      nRet = OnVelkaStatus();
      if (nRet == kStatusReady) {
        m_pStartVelkaFactory.reset();  // a leftover asynchronous session
        g_strAsyncRunYN = "N";
        nRet = factory->GetDialog()->DoModal();
        break;
      }
      if (nRet == kStatusNotStartable) {
        VelkaErrMsg(popup, kResultPrefix, kCode0004, kMsg0004);
        break;
      }
      if (nRet == kStatusUpdating) {
        VelkaErrMsg(popup, kResultPrefix, kCode0009, kMsg0009);
        break;
      }
      if (i == 0) {  // the agent may still hold an unfinished payment
        if (OnSendASyncEnd() == 1) Pause(500);
        i = 1;
        continue;
      }
      VelkaErrMsg(popup, kResultPrefix, kCode0005, kMsg0005);
      KillProcess("VelkaNFC");
      KillProcess("Velka.exe", 0);
      i = 2;
    }
  } catch (...) {
    g_Log.WriteLog(LOG_WARN, "[MainStart] Unknown Exception Occured !!");
  }
  factory.reset();
  g_Log.WriteLog(LOG_INFO, "[MainStart] nRet[%d] !!", nRet);
}

void StartProcess::MainASyncStart(HWND posWindow) {
  int nRet = 0;
  try {
    g_Log.WriteLog(LOG_INFO, "[StartProcess::MainASyncStart] Start !!");
    const char* code = nullptr;
    for (int i = 0; i < 2 && code == nullptr;) {
      g_Log.WriteLog(LOG_INFO, "[StartProcess::MainASyncStart] i = %d, g_bStartVelka = %s", i,
                     g_bStartVelka ? "TRUE" : "FALSE");
      if (g_bStartVelka) {  // the previous session never ended
        if (OnSendASyncEnd() == 1) Pause(500);
        g_bStartVelka = false;
      }
      nRet = OnVelkaStatus();
      g_Log.WriteLog(LOG_INFO, "[StartProcess::MainASyncStart] i = %d, OnVelkaStatus = %s", i,
                     nRet != 0 ? "TRUE" : "FALSE");
      if (nRet == kStatusReady) {
        m_pStartVelkaFactory.reset();
        g_Log.WriteLog(LOG_INFO, "[StartProcess::MainASyncStart] i = %d, FREE_RESOURCE(m_pStartVelkaFactory)", i);
        m_pStartVelkaFactory = std::make_unique<StartVelkaFactory>();
        g_Log.WriteLog(LOG_INFO, "[StartProcess::MainASyncStart] i = %d, m_pStartVelkaFactory is not null.", i);
        g_strAsyncRunYN = "Y";
        if (!m_pStartVelkaFactory->GetDialog()->CreateModeless(posWindow)) {
          g_Log.WriteLog(LOG_WARN, "[StartProcess::MainASyncStart] session window could not be created");
          code = kCode0005;
        }
        break;
      }
      if (nRet == kStatusNotStartable) {
        g_Log.WriteLog(LOG_DEBUG, "[StartProcess::MainASyncStart] %s", kMsg0004);
        code = kCode0004;
      } else if (nRet == kStatusUpdating) {
        g_Log.WriteLog(LOG_DEBUG, "[StartProcess::MainASyncStart] %s", kMsg0009);
        code = kCode0009;
      } else if (i == 0) {
        if (OnSendASyncEnd() == 1) {
          Pause(500);
          i = 1;
        } else {
          code = kCode0005;
        }
      } else {
        KillProcess("VelkaNFC");
        KillProcess("Velka.exe", 0);
        code = kCode0005;
      }
    }
    if (code != nullptr) {
      const std::string c = code;
      const char* message = c == kCode0004 ? kMsg0004 : c == kCode0009 ? kMsg0009 : kMsg0005;
      if (c == kCode0005)
        g_Log.WriteLog(LOG_DEBUG, "[StartProcess::MainASyncStart] %s", kMsg0005);
      VelkaErrMsg(false, kResultPrefix, c, message);
      // The host learns that the run ended from the end notification and reads ResCd/ResMsg.
      App().JobAdd(posWindow, 0, RecvData().ASyncEndEventID, RecvData().TradeMethod);
    }
    g_Log.WriteLog(LOG_INFO, "[StartProcess::MainASyncStart] End !! nRet[%d] !!", nRet);
  } catch (...) {
    g_Log.WriteLog(LOG_WARN, "[StartProcess::MainASyncStart] - Unknown Exception Occured !!");
  }
}

void StartProcess::ExcuteVelka() {
  SendData().Init();
  SendData().SetResult("0", "정상처리");
  CheckAgentFiles();
  g_Log.WriteLog(LOG_WARN, "[DLL] Execute Start !!");
  if (IsAgentAlive() || ExcuteProcess("Velka.exe", TheConfig().tls_port())) {
    RecvData().Init();
    return;
  }
  g_Log.WriteLog(LOG_WARN, "[DLL] Execute Failed !!");
  SwitchTlsPort();
  if (ExcuteProcess("Velka.exe", TheConfig().tls_port())) {
    RecvData().Init();
    return;
  }
  VelkaErrMsg(false, kResultPrefix, kCode0004, kMsg0004);
  RecvData().Init();
}

}  // namespace nfc
