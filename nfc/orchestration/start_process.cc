// The supervisor of the local agent and the entry of every run; see start_process.h.
#include "nfc/orchestration/start_process.h"

#include <cstdlib>
#include <ctime>

#include "common/log/simple_log.h"
#include "common/settings/nfc_config.h"
#include "nfc/app/nfc_app.h"
#include "nfc/exports/field_stores.h"
#include "nfc/orchestration/result_codes.h"
#include "platform/module_path.h"

namespace nfc {
namespace {

constexpr char kNoAgentLink[] = "agent channel not available in this build";

// The file name of the host program that loaded us.
std::string ExecutableName() {
  std::string path = platform::ProgramFile();
  return path.substr(path.rfind('/') + 1);
}

}  // namespace

StartProcess::StartProcess() { srand(static_cast<unsigned>(time(nullptr))); }

void StartProcess::VelkaErrMsg(bool show, const std::string& prefix, const std::string& code,
                               const std::string& message) {
  const std::string res_cd = prefix + code;
  SendData().SetResult(res_cd, message);
  g_Log.WriteLog(LOG_WARN, "[VelkaErrMsg][%s][%s]%s", show ? "POP" : "NON", res_cd.c_str(),
                 message.c_str());
  if (show) App().ShowErrorPopup(res_cd, message);
}

int StartProcess::OnVelkaStatus() {
  g_Log.WriteLog(LOG_WARN, "[StartProcess::OnVelkaStatus] %s", kNoAgentLink);
  return kStatusNotStartable;
}

void StartProcess::MainStart() {
  g_Log.WriteLog(LOG_INFO, "[StartProcess::MainStart] Start !!");
  int nRet = OnVelkaStatus();
  if (nRet == kStatusNotStartable)
    VelkaErrMsg(RecvData().ErrEndPopYN != "N", kResultPrefix, kCode0004, kMsg0004);
  g_Log.WriteLog(LOG_INFO, "[MainStart] nRet[%d] !!", nRet);
}

void StartProcess::MainASyncStart(VELKA_HWND posWindow) {
  g_Log.WriteLog(LOG_INFO, "[StartProcess::MainASyncStart] Start !!");
  int nRet = OnVelkaStatus();
  if (nRet == kStatusNotStartable) {
    g_Log.WriteLog(LOG_DEBUG, "[StartProcess::MainASyncStart] %s", kMsg0004);
    VelkaErrMsg(false, kResultPrefix, kCode0004, kMsg0004);
    // The host learns that the run ended from the end notification and reads ResCd/ResMsg.
    App().JobAdd(posWindow, 0, RecvData().ASyncEndEventID, RecvData().TradeMethod);
  }
  g_Log.WriteLog(LOG_INFO, "[StartProcess::MainASyncStart] End !! nRet[%d] !!", nRet);
}

void StartProcess::CheckAgentFiles() {
  CConfig& cfg = TheConfig();
  if (!platform::FileExists(cfg.BasePath("Velka.exe"))) {
    g_Log.WriteLog(LOG_INFO, "Velka.exe Not Found !! Try Download...");
    g_Log.WriteLog(LOG_WARN, "[CheckAgentFiles] package installer not available in this build");
  } else if (!platform::FileExists(cfg.BasePath("VelkaUpdate.exe")) ||
             !platform::FileExists(cfg.BasePath("VelkaNfcLib.dll"))) {
    g_Log.WriteLog(LOG_INFO, "VelkaUpdate.exe or VelkaNfcLib.dll Not Found !! Try Download...");
    g_Log.WriteLog(LOG_WARN, "[CheckAgentFiles] package installer not available in this build");
  }
}

void StartProcess::IdentifyHostProgram() {
  std::string name = ExecutableName();
  m_strPosProgName = name.empty() ? "Unknown" : name;
  std::string version;
  if (TheConfig().GetFileVersionText(m_strPosProgName, &version, true))
    m_strPosProgVer = version;
}

void StartProcess::ExcuteVelka() {
  SendData().Init();
  SendData().SetResult("0", "정상처리");
  CheckAgentFiles();
  g_Log.WriteLog(LOG_WARN, "[DLL] Execute Start !!");
  g_Log.WriteLog(LOG_WARN, "[DLL] Execute Failed !! (%s)", kNoAgentLink);
  VelkaErrMsg(false, kResultPrefix, kCode0004, kMsg0004);
  RecvData().Init();
}

void StartProcess::ForegroundVelka() {
  g_Log.WriteLog(LOG_WARN, "[ForegroundVelka] %s", kNoAgentLink);
}

void StartProcess::SetForegroundWindowForce(VELKA_HWND window) {
  g_Log.WriteLog(LOG_TRACE, "[SetForegroundWindowForce] window [%02llX] is not one of ours",
                 static_cast<unsigned long long>(window));
}

void StartProcess::NfcDailyRunStart() {
  g_Log.WriteLog(LOG_INFO, "==========개점업무처리 요청 !!===========");
  OnVelkaStatus();  // not ready: nothing is sent
  g_Log.WriteLog(LOG_INFO, "==========개점업무처리 종료 !!===========");
}

void StartProcess::FirmwareUpdateStart() {
  g_Log.WriteLog(LOG_INFO, "==========펌웨어 업데이트 요청 !!===========");
  OnVelkaStatus();
  g_Log.WriteLog(LOG_INFO, "==========펌웨어 업데이트 종료 !!===========");
}

int StartProcess::OnVelkaBarcode(const std::string& barcode) {
  g_Log.WriteLog(LOG_INFO, "DLLCALL - OnVelkaBarcode(%s) - IsProcessAlive FAIL", barcode.c_str());
  return kStatusNotStartable;
}

int StartProcess::OnSendSignData(const std::string&, const std::string&, const std::string&,
                                 const std::string&, const std::string&) {
  return kStatusNotStartable;
}

int StartProcess::OnSendPinData(const std::string&, const std::string&, const std::string&,
                                const std::string&) {
  return kStatusNotStartable;
}

int StartProcess::OnSendASyncEnd() { return kStatusNotStartable; }

int StartProcess::OnSendNetworkCancel() {
  VelkaErrMsg(false, kResultPrefix, kCode0004, kMsg0004);
  return 0;
}

int StartProcess::OnSendRegisterQuery() {
  VelkaErrMsg(false, kResultPrefix, kCode0004, kMsg0004);
  return 0;
}

}  // namespace nfc
