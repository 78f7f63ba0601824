// The payment session's factory and controller; see start_velka_session.h.
#include "nfc/orchestration/start_velka_session.h"

#include "common/log/simple_log.h"
#include "common/settings/nfc_config.h"
#include "nfc/agent/command_codes.h"
#include "nfc/agent/log_mask.h"
#include "nfc/agent/start_process_model.h"
#include "nfc/agent/tls_client.h"
#include "nfc/app/nfc_app.h"
#include "nfc/orchestration/start_velka_dialog.h"

namespace nfc {

// Members are built in declaration order, so the dialog, control and model exist before the
// interface that holds their pointers.
StartVelkaFactory::StartVelkaFactory()
    : m_pDialog(std::make_unique<StartVelkaDialog>()),
      m_pControl(std::make_unique<StartVelkaControl>()),
      m_pModel(std::make_unique<StartVelkaModel>()),
      m_pInterface(std::make_unique<StartVelkaInterface>(m_pDialog.get(), m_pControl.get(),
                                                         m_pModel.get())) {
  // The dialog reads GetControl here, which the interface already holds.
  m_pDialog->SetInterface(m_pInterface.get());
  m_pControl->SetInterface(m_pInterface.get());
  m_pModel->SetInterface(m_pInterface.get());
}

StartVelkaFactory::~StartVelkaFactory() {
  // The explicit resets destroy the dialog and its window first and the interface last, the
  // reverse of the default order.
  m_pDialog.reset();
  m_pControl.reset();
  m_pModel.reset();
  m_pInterface.reset();
}

void StartVelkaControl::SetInterface(StartVelkaInterface* session) {
  m_pInterface = session;
  m_pModel = session->GetModel();
  m_pDialog = session->GetDialog();
}

void StartVelkaControl::SetJsonData(const std::string& key, const std::string& key2,
                                    const std::string& value, int value_type, int attach,
                                    int depth) {
  m_pModel->SetJsonData(key, key2, value, value_type, attach, depth);
}

std::string StartVelkaControl::GetModelData(int id) { return m_pModel->GetModelData(id); }

int StartVelkaControl::RequestJsonData_VelkaRun(HWND target_window, int code) {
  // The address is built from the configured port on every call.
  const std::string target = "https://127.0.0.1:" + TheConfig().tls_port();
  // The mode is set before GetJsonData, so the text is built for this command.
  m_pModel->SetMode(code);
  const std::string text = m_pModel->GetJsonData();
  // The request carries every field the host set, PIN data included: the agent gets it as it is,
  // the log only hidden.
  const std::string logged = MaskPinDataForLog(text);
  if (code == kCmdVelkaRun) {
    g_Log.WriteLog(LOG_INFO, "%s", "----------[결제 요청 전문 시작]----------");
    g_Log.WriteLog(LOG_DEBUG, "[VELKA_RUN] Send Data : %s", logged.c_str());
  } else {
    g_Log.WriteLog(LOG_INFO, "%s", "----------[결제 재연결 전문 시작]----------");
    g_Log.WriteLog(LOG_DEBUG, "[VELKA_RECONN] Send Data : %s", logged.c_str());
  }
  char line[64];
  snprintf(line, sizeof line, "Send   hwnd : [%02llX]",
           static_cast<unsigned long long>(target_window));
  g_Log.WriteLog(LOG_DEBUG, "[RequestJsonData_VelkaRun] - [%s]", line);
  // Any result other than 1 from StartReadThread counts as a failure to send.
  if (App().read_client().StartReadThread(target_window, target, text) != 1) {
    g_Log.WriteLog(LOG_WARN, "[SSL_Request_Send] Valid error : [%s]", logged.c_str());
    return 0;
  }
  return 1;
}

int StartVelkaControl::ResponseJsonData_VelkaRun(const std::string& text) {
  try {
    std::string body;
    // A reply with no body to cut out reads as a failure.
    if (!CutReplyBody(text, &body)) return 0;
    // A reconnect's answer is also read in the VelkaRun mode.
    m_pModel->SetMode(kCmdVelkaRun);
    return m_pModel->SetModel(body) ? 1 : 0;
  } catch (...) {
    g_Log.WriteLog(LOG_WARN, "[ResponseJsonData_VelkaRun] Unknown Exception Occured !! [%s]",
                   MaskPinDataForLog(text).c_str());
    return 0;
  }
}

}  // namespace nfc
