// The numbered agent commands: each code selects the command, its log banner, its transport and
// how its answer is read.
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

}  // namespace nfc

#endif  // VELKA_NFC_AGENT_COMMAND_CODES_H_
