// StartProcess: the supervisor of the local agent and the entry of every run. It checks that the
// agent runs and is ready before a payment (starting it, on the other port at the second try),
// opens the payment session, reports every failure of a run as a result code (VelkaErrMsg), and
// carries the auxiliary commands (daily opening, firmware update, barcode, signature and PIN data,
// the end message, network cancel, registration query, the end report at unload).
//
// Thread safety: used from the host program's thread only.
#ifndef VELKA_NFC_ORCHESTRATION_START_PROCESS_H_
#define VELKA_NFC_ORCHESTRATION_START_PROCESS_H_

#include <memory>
#include <mutex>
#include <string>

#include "nfc/agent/start_process_model.h"
#include "nfc/orchestration/agent_process.h"
#include "nfc/orchestration/agent_supervision.h"
#include "platform/msg/msg_types.h"

namespace nfc {

class CTLSClient;
class StartVelkaFactory;

class StartProcess : public AgentSupervisor, private AgentRunSteps {
 public:
  // `request_client` carries the orchestrator's messages to the agent; `agent` is the agent
  // program it supervises (null: the real one of the base folder).
  explicit StartProcess(CTLSClient* request_client, std::unique_ptr<AgentProcess> agent = nullptr);
  ~StartProcess() override;

  void MainStart();
  void MainASyncStart(HWND posWindow);
  int OnVelkaStatus();

  // Starts <base folder>/<program> with `argument` in the base folder and waits (at most 10 s)
  // until it has a window or has ended. False when it could not be started.
  bool ExcuteProcess(const std::string& program, const std::string& argument);
  // Asks the top-level window of `window_class` to close, up to ten times 500 ms apart.
  void KillProcess(const std::string& window_class);
  // Ends the process `executable` (when it runs), then pauses `pause_ms`.
  void KillProcess(const std::string& executable, int pause_ms);
  bool IsAgentAlive();

  void CheckAgentFiles();
  void IdentifyHostProgram();
  void ExcuteVelka();
  void ForegroundVelka();
  void SetForegroundWindowForce(HWND window);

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
  // The end report to the deploy-status service (library unload); bounded by its time-out.
  void OnEndSend();

  // AgentSupervisor
  void SwitchTlsPort() override;
  void ForceStopAgent() override;
  bool ReachAgent(const std::function<bool(int attempt)>& attempt) override;
  std::string DeployStatusAddress() override;

  // Sets the response store's fall-back result to prefix + code and message and logs it; with
  // `show` (synchronous runs) also shows the error popup.
  static void VelkaErrMsg(bool show, const std::string& prefix, const std::string& code,
                          const std::string& message);

  // Copies: the alarm thread reads them while a run may identify the host again.
  std::string pos_prog_name() const;
  std::string pos_prog_ver() const;
  StartProcessModel& model() { return m_model; }

 private:
  // AgentRunSteps: what the supervision rules send and hand on.
  std::string BeginStatus() override;
  void DropRequest() override;
  bool RequestStatus(std::string* res_trid, std::string* status) override;
  int SendEnd() override;
  void ReportError(bool show, const char* code, const char* message) override;
  int RunModalSession() override;
  bool OpenModelessSession(int pass) override;
  void NotifyRunEnd() override;

  // Sets Cmd, a fresh VelkaTRID and VelkaMode; returns the TRID.
  std::string BeginCommand(const char* cmd);
  void AddHostFields();
  // Agent running, or started on this port or the other one; raises C0004 otherwise.
  bool EnsureAgentRunning();

  // Named programs of the base folder (the generic start and stop above).
  LocalAgentProcess m_Programs;
  std::unique_ptr<AgentProcess> m_pAgent;
  AgentSupervision m_Supervision;
  // The synchronous run's own factory, while MainStart runs.
  StartVelkaFactory* m_pRunFactory = nullptr;
  // The asynchronous run's host window, while MainASyncStart runs.
  HWND m_hRunWindow = 0;
  std::unique_ptr<StartVelkaFactory> m_pStartVelkaFactory;
  StartProcessModel m_model;
  mutable std::mutex host_mu_;
  std::string m_strPosProgName = "Unknown";
  std::string m_strPosProgVer = "0.0.0.0";
};

}  // namespace nfc

#endif  // VELKA_NFC_ORCHESTRATION_START_PROCESS_H_
