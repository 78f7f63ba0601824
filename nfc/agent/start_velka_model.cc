// The payment session's model; see start_velka_model.h.
#include "nfc/agent/start_velka_model.h"

#include "common/log/simple_log.h"
#include "nfc/agent/command_codes.h"
#include "nfc/agent/log_mask.h"
#include "nfc/agent/message_text.h"
#include "nfc/exports/export_util.h"

namespace nfc {

void StartVelkaModel::SetInterface(StartVelkaInterface* session) {
  m_pInterface = session;
  m_pControl = nullptr;  // the session hands out its controller once it exists
}

std::string StartVelkaModel::GetModelData(int id) {
  if (id == kModelStatus) return m_strStatus;
  if (id == kModelVelkaTrid) return m_strVelkaTRID;
  return {};
}

bool StartVelkaModel::SetModel(const std::string& text) {
  const std::string received = ReceiveText(text);
  // The agent's answers carry payment data: outside the test environment the log keeps only
  // their scrambled form. Scrambling is undone by anyone who reads the log, so PIN data is hidden
  // first, in every environment.
  const std::string masked = MaskPinDataForLog(received);
  const std::string logged = IsTestEnvironment() ? masked : ScrambleLogText(masked);
  g_Log.WriteLog(LOG_DEBUG, "StartVelkaModel::SetModel RECV_DATA : [%s]", logged.c_str());
  if (!JsonReadData(received)) {
    g_Log.WriteLog(LOG_WARN, "StartVelkaModel::SetModel JsonReadData FAIL");
    return false;
  }
  if (m_nCode == kCmdStatus) {
    m_strStatus = RootText("Status");
    m_strVelkaTRID = RootText("VelkaTRID");
  } else if (m_nCode == kCmdVelkaRun || m_nCode == kCmdVelkaReConnect) {
    JsonParseToMap();
  }
  return true;
}

}  // namespace nfc
