// StartProcessModel: the orchestrator's message model and its sender RequestJsonData_Velka, which
// carries every command except the payment session's two: the status check, the auxiliary
// commands, the send-only messages during a payment and the end report to the deploy-status
// service.
//
// Thread safety: used by the host program's thread only.
#ifndef VELKA_NFC_AGENT_START_PROCESS_MODEL_H_
#define VELKA_NFC_AGENT_START_PROCESS_MODEL_H_

#include <functional>
#include <string>

#include "nfc/agent/obj_model.h"

namespace nfc {

class CTLSClient;

// What the sender needs from the supervisor of the agent.
class AgentSupervisor {
 public:
  virtual ~AgentSupervisor() = default;
  // Moves the agent to the other port (32411 <-> 32421) and stores it.
  virtual void SwitchTlsPort() = 0;
  // Ends the agent process and its children (the agent could not be reached five times).
  virtual void ForceStopAgent() = 0;
  // Up to five attempts to reach the agent, `attempt` called with each number and true when it
  // got through; the last one on the other port, a pause after each failure, and the agent
  // stopped when all failed. True when an attempt got through.
  virtual bool ReachAgent(const std::function<bool(int attempt)>& attempt) = 0;
  // The address of the deploy-status service (with its path); empty when none is configured.
  virtual std::string DeployStatusAddress() = 0;
};

class StartProcessModel : public ObjModel {
 public:
  StartProcessModel(CTLSClient* client, AgentSupervisor* supervisor);

  void SetMode(int code) override { m_nCode = code; }
  bool SetModel(const std::string& text) override;
  void SetInterface(StartVelkaInterface*) override {}
  std::string GetModelData(int id) override;

  // Sends the request built since the last send as command `code`; 1 delivered (and for
  // request-and-answer commands answered with JSON), 0 failed.
  int RequestJsonData_Velka(int code);

 private:
  int SendOnly(int code, const std::string& text);

  CTLSClient* client_;
  AgentSupervisor* supervisor_;
  int m_nCode = 0;
  std::string m_strStatus;
  std::string m_strVelkaTRID;
};

// The JSON body of an agent's reply: the text after the first "Connection: close". False when the
// header is missing or starts the reply.
bool CutReplyBody(const std::string& reply, std::string* body);

}  // namespace nfc

#endif  // VELKA_NFC_AGENT_START_PROCESS_MODEL_H_
