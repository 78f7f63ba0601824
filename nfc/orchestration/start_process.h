// StartProcess: the supervisor of the local agent and the entry of every run. It checks that the
// agent runs and is ready before a payment, reports every failure of a run as a result code
// (VelkaErrMsg), and carries the auxiliary commands.
//
// This build has no channel to the agent yet: the agent cannot be started or asked, so every run
// ends the way a run ends when the agent cannot be started ("C0004"), and every message to the
// agent reports that the agent is not running. Nothing here pretends to succeed.
//
// Thread safety: used from the host program's thread only.
#ifndef VELKA_NFC_ORCHESTRATION_START_PROCESS_H_
#define VELKA_NFC_ORCHESTRATION_START_PROCESS_H_

#include <string>

#include "nfc/include/VelkaNfc.h"

namespace nfc {

class StartProcess {
 public:
  StartProcess();
  virtual ~StartProcess() = default;

  void MainStart();
  void MainASyncStart(VELKA_HWND posWindow);
  int OnVelkaStatus();

  void CheckAgentFiles();
  void IdentifyHostProgram();
  void ExcuteVelka();
  void ForegroundVelka();
  void SetForegroundWindowForce(VELKA_HWND window);

  void NfcDailyRunStart();
  void FirmwareUpdateStart();
  int OnVelkaBarcode(const std::string& barcode);
  int OnSendSignData(const std::string& result, const std::string& sign_len,
                     const std::string& sign_data, const std::string& sign_path,
                     const std::string& sign_etc);
  int OnSendPinData(const std::string& result, const std::string& pin_len,
                    const std::string& pin_data, const std::string& pin_etc);
  int OnSendASyncEnd();
  int OnSendNetworkCancel();
  int OnSendRegisterQuery();

  // Sets the response store's fall-back result to prefix + code and message and logs it; with
  // `show` a synchronous run also shows the error popup.
  static void VelkaErrMsg(bool show, const std::string& prefix, const std::string& code,
                          const std::string& message);

  const std::string& pos_prog_name() const { return m_strPosProgName; }
  const std::string& pos_prog_ver() const { return m_strPosProgVer; }

 private:
  std::string m_strPosProgName = "Unknown";
  std::string m_strPosProgVer = "0.0.0.0";
};

}  // namespace nfc

#endif  // VELKA_NFC_ORCHESTRATION_START_PROCESS_H_
