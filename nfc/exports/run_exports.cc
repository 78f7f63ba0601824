// The run and send exports: their outer frame (log lines, store handling, settings reload,
// snapshot of the request) around the work of the orchestrator.
#include <string>

#include "common/log/simple_log.h"
#include "common/settings/nfc_config.h"
#include "nfc/agent/log_mask.h"
#include "nfc/app/nfc_app.h"
#include "nfc/exports/export_util.h"
#include "nfc/exports/field_stores.h"
#include "nfc/include/VelkaNfc.h"
#include "nfc/orchestration/start_process.h"

namespace nfc {
namespace {

// Every export reaches the orchestrator through the application object on each call, and this file
// keeps no reference to it.
StartProcess& Orchestrator() { return App().start_process(); }

// NfcASyncRun and its misspelt twin differ only in their first and last log lines.
void AsyncRun(const char* start_line, const char* end_line, VELKA_HWND posWindow) {
  g_Log.WriteLog(LOG_INFO, "%s", start_line);
  // The response store is emptied first, so getters called during the run do not see fields from
  // the previous answer.
  SendData().Init();
  // Settings are reloaded at every run, before any of the orchestrator steps below read them.
  TheConfig().LoadSettings(true);
  // The snapshot is taken before any agent work, so the run works from the request as it stood at
  // this call, even if setters are called later.
  RecvData().Snapshot();
  Orchestrator().CheckAgentFiles();
  Orchestrator().IdentifyHostProgram();
  // Started only after the agent files are checked and the host program is identified. Reordering
  // these steps would start the run without them.
  Orchestrator().MainASyncStart(posWindow);
  g_Log.WriteLog(LOG_INFO, "%s", end_line);
}

// The daily opening and the firmware update share their frame.
void AuxiliaryRun(const char* start_line, const char* end_line, void (StartProcess::*work)()) {
  g_Log.WriteLog(LOG_INFO, "%s", start_line);
  SendData().Init();
  TheConfig().LoadSettings(true);
  Orchestrator().CheckAgentFiles();
  Orchestrator().IdentifyHostProgram();
  (Orchestrator().*work)();
  // Resets the request store after the work, so the next request starts from the defaults instead
  // of this one's keys.
  RecvData().Init();
  g_Log.WriteLog(LOG_INFO, "%s", end_line);
}

// Logs before the call, so the log line carries no result. The orchestrator's return value is
// passed through unchanged.
int SendASyncEnd(const char* line) {
  g_Log.WriteLog(LOG_INFO, "%s", line);
  return Orchestrator().OnSendASyncEnd();
}

}  // namespace
}  // namespace nfc

extern "C" {

// Resets both stores and nothing else. Settings are reloaded only at the start of a run.
void NfcInit(void) {
  g_Log.WriteLog(LOG_INFO, "!!!!!!!!!!!!!!!!!!!!!!!!! NfcInit() !!!!!!!!!!!!!!!!!!!!!");
  nfc::RecvData().Init();
  nfc::SendData().Init();
}

// The synchronous run uses the same frame as AsyncRun, but it skips IdentifyHostProgram and calls
// MainStart instead of the asynchronous start.
void NfcRun(void) {
  g_Log.WriteLog(LOG_INFO, "DLLCALL(S) - NfcRun()");
  nfc::SendData().Init();
  nfc::TheConfig().LoadSettings(true);
  nfc::RecvData().Snapshot();
  nfc::Orchestrator().CheckAgentFiles();
  nfc::Orchestrator().MainStart();
  g_Log.WriteLog(LOG_INFO, "DLLCALL(E) - NfcRun()");
}

void NfcASyncRun(VELKA_HWND posWindow) {
  nfc::AsyncRun("DLLCALL(S) - NfcASyncRun()", "DLLCALL(E) - NfcASyncRun()", posWindow);
}

// Behaves exactly like NfcASyncRun; only its log lines differ.
void NfcAyncRun(VELKA_HWND posWindow) {
  nfc::AsyncRun("DLLCALL(S) - NfcAyncRun() - 함수명 오타 (NfcASyncRun 으로 변경)",
                "DLLCALL(E) - NfcAyncRun()", posWindow);
}

void NfcDailyRun(void) {
  nfc::AuxiliaryRun("DLLCALL(S) - NfcDaily_Run()", "DLLCALL(E) - NfcDaily_Run()",
                    &nfc::StartProcess::NfcDailyRunStart);
}

void DongleUpdateRun(void) {
  nfc::AuxiliaryRun("DLLCALL(S) - DongleUpdateRun()", "DLLCALL(E) - DongleUpdateRun()",
                    &nfc::StartProcess::FirmwareUpdateStart);
}

// Only logs and delegates. Neither store is reset and settings are not reloaded.
void ExcuteVelka(void) {
  g_Log.WriteLog(LOG_INFO, "DLLCALL(S) - ExcuteVelka()");
  nfc::Orchestrator().ExcuteVelka();
  g_Log.WriteLog(LOG_INFO, "DLLCALL(E) - ExcuteVelka()");
}

void ForegroundVelka(void) {
  g_Log.WriteLog(LOG_INFO, "DLLCALL(S) - ForegroundVelka()");
  nfc::Orchestrator().ForegroundVelka();
  g_Log.WriteLog(LOG_INFO, "DLLCALL(E) - ForegroundVelka()");
}

// Despite the Get prefix, this reads nothing. It asks the orchestrator to force the given window
// to the foreground.
void GetFocusPos(VELKA_HWND window) {
  g_Log.WriteLog(LOG_INFO, "DLLCALL(S) - GetFocusPos()");
  nfc::Orchestrator().SetForegroundWindowForce(window);
  g_Log.WriteLog(LOG_INFO, "DLLCALL(E) - GetFocusPos()");
}

void NfcSendSignData(const char* result, const char* signLen, const char* signData,
                     const char* signPath, const char* signEtc) {
  // Null arguments become empty texts before they are logged, because passing a null pointer to %s
  // is undefined behaviour.
  std::string r = nfc::Text(result), l = nfc::Text(signLen), d = nfc::Text(signData),
              p = nfc::Text(signPath), e = nfc::Text(signEtc);
  // All five sign values, the sign data included, are logged as given.
  g_Log.WriteLog(LOG_INFO, "DLLCALL - NfcSendSignData(%s,%s,%s,%s,%s)", r.c_str(), l.c_str(),
                 d.c_str(), p.c_str(), e.c_str());
  nfc::Orchestrator().OnSendSignData(r, l, d, p, e);
}

// PIN data never reaches the log in the clear: only its length shows, as asterisks.
void NfcSendPinData(const char* result, const char* pinLen, const char* pinData,
                    const char* pinEtc) {
  std::string r = nfc::Text(result), l = nfc::Text(pinLen), d = nfc::Text(pinData),
              e = nfc::Text(pinEtc);
  g_Log.WriteLog(LOG_INFO, "DLLCALL - NfcSendPinData(%s,%s,%s,%s)", r.c_str(), l.c_str(),
                 nfc::LoggedValue("PinData", d).c_str(), e.c_str());
  nfc::Orchestrator().OnSendPinData(r, l, d, e);
}

void NfcSendBarcode(const char* barcode) {
  std::string b = nfc::Text(barcode);
  g_Log.WriteLog(LOG_INFO, "DLLCALL - NfcSendBarcode(%s)", b.c_str());
  // When barcode_allowed is false, the barcode is only logged and then dropped.
  if (nfc::App().barcode_allowed()) {
    g_Log.WriteLog(LOG_WARN, "[Process_SendBarcode] %s", "OnVelkaBarcode START");
    nfc::Orchestrator().OnVelkaBarcode(b);
  } else {
    g_Log.WriteLog(LOG_WARN, "DLLCALL - 처리 할 수 없음   NfcSendBarcode : %s", "false");
  }
}

int NfcSendNetworkCancel(void) {
  // The call comes before the log line so that the line can show its result.
  int result = nfc::Orchestrator().OnSendNetworkCancel();
  g_Log.WriteLog(LOG_INFO, "DLLCALL - NfcSendNetworkCancel(%d)", result);
  return result;
}

int NfcSendASyncEnd(void) { return nfc::SendASyncEnd("DLLCALL - NfcSendASyncEnd()"); }

int NfcSendAyncEnd(void) {
  return nfc::SendASyncEnd("DLLCALL - NfcSendAyncEnd() - 함수명 오타 (NfcSendASyncEnd 으로 변경)");
}

int NfcRegisterQueryRun(void) {
  g_Log.WriteLog(LOG_INFO, "DLLCALL - NfcSendRegisterQuery 호출");
  // Identifies the host program before the query, as the run frames do.
  nfc::Orchestrator().IdentifyHostProgram();
  int result = nfc::Orchestrator().OnSendRegisterQuery();
  g_Log.WriteLog(LOG_INFO, "DLLCALL - NfcSendRegisterQuery Result [%d]", result);
  return result;
}

}  // extern "C"
