// StartProcess: the auxiliary agent commands (daily opening, firmware update, the messages sent
// during a payment, network cancel, registration query) and the end report at unload.
#include "common/log/simple_log.h"
#include "common/settings/nfc_config.h"
#include "nfc/agent/command_codes.h"
#include "nfc/exports/field_stores.h"
#include "nfc/orchestration/result_codes.h"
#include "nfc/orchestration/start_process.h"

namespace nfc {
namespace {

// The log text shared by every failed send in this file.
constexpr char kSendFail[] = "RequestJsonData_Velka FAIL";

}  // namespace

void StartProcess::NfcDailyRunStart() {
  g_Log.WriteLog(LOG_INFO, "==========개점업무처리 요청 !!===========");
  // The status check starts the agent when needed and has already sent or dropped its own prepared
  // request, so this command's fields are begun only afterwards. When the agent is not ready,
  // nothing is sent and no result code is set here.
  const int status = OnVelkaStatus();
  if (status == kStatusReady) {
    BeginCommand("DailyRun");
    AddHostFields();
    if (m_model.RequestJsonData_Velka(kCmdDailyRun) != 1)
      g_Log.WriteLog(LOG_WARN, "[NfcDailyRunStart] %s", kSendFail);
  }
  g_Log.WriteLog(LOG_INFO, "==========개점업무처리 종료 !!===========");
}

void StartProcess::FirmwareUpdateStart() {
  g_Log.WriteLog(LOG_INFO, "==========펌웨어 업데이트 요청 !!===========");
  const int status = OnVelkaStatus();
  if (status == kStatusReady) {
    BeginCommand("DongleUpdateRun");
    AddHostFields();
    if (m_model.RequestJsonData_Velka(kCmdDongleUpdateRun) != 1)
      g_Log.WriteLog(LOG_WARN, "[FirmwareUpdateStart] %s", kSendFail);
  }
  g_Log.WriteLog(LOG_INFO, "==========펌웨어 업데이트 종료 !!===========");
}

// Returns 1 on success, kStatusNotStartable (-1004) when the agent does not run, and
// kStatusRequestFailed (-1000) when the send fails. No result code is set for the host, and the
// agent is never started here.
int StartProcess::OnVelkaBarcode(const std::string& barcode) {
  BeginCommand("SendBarcode");
  m_model.SetJsonData("Barcode", "", barcode, kJsonString, 0, 1);
  // The fields are set before the alive check, so for a dead agent the prepared request has to be
  // taken out of the model with GetJsonData.
  if (!IsAgentAlive()) {
    m_model.GetJsonData();  // not sent
    g_Log.WriteLog(LOG_INFO, "DLLCALL - OnVelkaBarcode(%s) - IsProcessAlive FAIL", barcode.c_str());
    return kStatusNotStartable;
  }
  g_Log.WriteLog(LOG_INFO, "DLLCALL - OnVelkaBarcode(%s) - IsProcessAlive SUCCESS",
                 barcode.c_str());
  if (m_model.RequestJsonData_Velka(kCmdSendBarcode) == 1) {
    g_Log.WriteLog(LOG_INFO, "DLLCALL - OnVelkaBarcode(%s) - RequestJsonData_Velka SUCCESS",
                   barcode.c_str());
    return 1;
  }
  g_Log.WriteLog(LOG_WARN, "[OnVelkaBarcode] %s", kSendFail);
  return kStatusRequestFailed;
}

int StartProcess::OnSendSignData(const std::string& result, const std::string& sign_len,
                                 const std::string& sign_data, const std::string& sign_path,
                                 const std::string& sign_etc) {
  BeginCommand("SendSignData");
  m_model.SetJsonData("Result", "", result, kJsonString, 0, 1);
  m_model.SetJsonData("SignLen", "", sign_len, kJsonString, 0, 1);
  m_model.SetJsonData("SignData", "", sign_data, kJsonString, 0, 1);
  m_model.SetJsonData("SignPath", "", sign_path, kJsonString, 0, 1);
  m_model.SetJsonData("SignEtc", "", sign_etc, kJsonString, 0, 1);
  // Same pattern as OnVelkaBarcode: when the agent does not run, the five fields are discarded
  // unsent.
  if (!IsAgentAlive()) {
    m_model.GetJsonData();
    return kStatusNotStartable;
  }
  if (m_model.RequestJsonData_Velka(kCmdSendSignData) == 1) return 1;
  g_Log.WriteLog(LOG_WARN, "[OnSendSignData] %s", kSendFail);
  return kStatusRequestFailed;
}

int StartProcess::OnSendPinData(const std::string& result, const std::string& pin_len,
                                const std::string& pin_data, const std::string& pin_etc) {
  BeginCommand("SendPinData");
  m_model.SetJsonData("Result", "", result, kJsonString, 0, 1);
  m_model.SetJsonData("PinLen", "", pin_len, kJsonString, 0, 1);
  m_model.SetJsonData("PinData", "", pin_data, kJsonString, 0, 1);
  m_model.SetJsonData("PinEtc", "", pin_etc, kJsonString, 0, 1);
  if (!IsAgentAlive()) {
    m_model.GetJsonData();
    return kStatusNotStartable;
  }
  if (m_model.RequestJsonData_Velka(kCmdSendPinData) == 1) return 1;
  g_Log.WriteLog(LOG_WARN, "[OnSendPinData] %s", kSendFail);
  return kStatusRequestFailed;
}

// Its 1 is what the supervision's SendEnd passes on, and only then do the runs pause 500 ms.
int StartProcess::OnSendASyncEnd() {
  BeginCommand("VelkaEnd");
  if (!IsAgentAlive()) {
    m_model.GetJsonData();
    return kStatusNotStartable;
  }
  if (m_model.RequestJsonData_Velka(kCmdVelkaEnd) == 1) return 1;
  g_Log.WriteLog(LOG_WARN, "[OnSendASyncEnd] %s", kSendFail);
  return kStatusRequestFailed;
}

bool StartProcess::EnsureAgentRunning() {
  // With all texts null, this start path writes no log lines.
  if (m_Supervision.EnsureRunning({LOG_DEBUG, nullptr, nullptr, nullptr})) return true;
  VelkaErrMsg(false, kResultPrefix, kCode0004, kMsg0004);
  return false;
}

// Unlike the commands above, this one starts the agent when needed and returns 0 or 1 instead of
// status codes: 1 only when the stored ResCd after the request is exactly "0". A failed start
// leaves C0004 for the host, and a failed send leaves C0010.
int StartProcess::OnSendNetworkCancel() {
  BeginCommand("VelkaNetworkCancel");
  AddHostFields();
  if (!EnsureAgentRunning()) {
    m_model.GetJsonData();
    return 0;
  }
  if (m_model.RequestJsonData_Velka(kCmdNetworkCancel) != 1) {
    g_Log.WriteLog(LOG_WARN, "[OnSendASyncEnd] %s", kSendFail);
    VelkaErrMsg(false, kResultPrefix, kCode0010, kMsg0010);
    return 0;
  }
  return SendData().GetDataCopy("ResCd") == "0" ? 1 : 0;
}

int StartProcess::OnSendRegisterQuery() {
  BeginCommand("VelkaRegisterQuery");
  AddHostFields();
  if (!EnsureAgentRunning()) {
    m_model.GetJsonData();
    return 0;
  }
  if (m_model.RequestJsonData_Velka(kCmdRegisterQuery) != 1) {
    g_Log.WriteLog(LOG_WARN, "[OnSendRegisterQuery] %s", kSendFail);
    VelkaErrMsg(false, kResultPrefix, kCode0010, kMsg0010);
    return 0;
  }
  // ResCd is read once, so the logged code and the returned result agree.
  const std::string res_cd = SendData().GetDataCopy("ResCd");
  g_Log.WriteLog(LOG_DEBUG, "[OnSendRegisterQuery] Result [%s - %s]", res_cd.c_str(),
                 SendData().GetDataCopy("ResMsg").c_str());
  return res_cd == "0" ? 1 : 0;
}

// Unlike the other commands, this one neither begins with Cmd, VelkaTRID and VelkaMode nor checks
// the agent first. The settings are reloaded so the registration number and TID sent are current,
// and a failed send is only logged.
void StartProcess::OnEndSend() {
  g_Log.WriteLog(LOG_TRACE, "[StartProcess::OnEndSend] Start !! ");
  TheConfig().LoadSettings(true);
  CConfig& cfg = TheConfig();
  m_model.SetJsonData("solutionStatus", "", "END", kJsonString, 0, 1);
  m_model.SetJsonData("registrationNumber", "", cfg.register_number(), kJsonString, 0, 1);
  m_model.SetJsonData("posTid", "", cfg.van_pos_tid(), kJsonString, 0, 1);
  if (m_model.RequestJsonData_Velka(kCmdSolutionStatus) != 1)
    g_Log.WriteLog(LOG_WARN, "[StartProcess::OnEndSend] %s", "RequestJsonData  FAIL");
  g_Log.WriteLog(LOG_TRACE, "[StartProcess::OnEndSend] End Send");
}

}  // namespace nfc
