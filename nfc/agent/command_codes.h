// The numbered agent commands: each code selects the command, its log banner, its transport and
// how its answer is read. Also the numbers of the agent's events as the host program receives them.
#ifndef VELKA_NFC_AGENT_COMMAND_CODES_H_
#define VELKA_NFC_AGENT_COMMAND_CODES_H_

namespace nfc {

enum AgentCommand : int {
  kCmdStatus = 0,
  kCmdVelkaRun = 1,
  kCmdDailyRun = 2,
  kCmdDongleUpdateRun = 3,
  kCmdSendBarcode = 4,
  kCmdVelkaEnd = 5,
  kCmdVelkaReConnect = 6,
  kCmdNetworkCancel = 7,
  kCmdSendSignData = 8,
  kCmdSendPinData = 9,
  kCmdRegisterQuery = 10,
  kCmdSolutionStatus = 21,
};

// The event numbers added to the host's event base (ASyncEndEventID); 0 is the end of the session.
enum AgentEvent : int {
  kEventEnd = 0,
  kEventCardDetect = 1,
  kEventSelect = 2,
  kEventSignData = 3,
  kEventPinData = 4,
  kEventEncPinData = 5,
  kEventEtc = 6,
  kEventSignPadTimeOut = 7,
};

}  // namespace nfc

#endif  // VELKA_NFC_AGENT_COMMAND_CODES_H_
