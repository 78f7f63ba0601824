// The orchestrator's model and sender; see start_process_model.h.
#include "nfc/agent/start_process_model.h"

#include "common/log/simple_log.h"
#include "common/settings/nfc_config.h"
#include "nfc/agent/command_codes.h"
#include "nfc/agent/log_mask.h"
#include "nfc/agent/message_text.h"
#include "nfc/agent/tls_client.h"

namespace nfc {
namespace {

// One row per command: the banner goes to the log at info level and the request line at debug
// level. `format` wraps the banner, and only the status row prefixes the class name.
struct Banner {
  int code;
  const char* format;  // of the banner line
  const char* banner;
  const char* request;  // the request line
};

// Looked up by command code in LogRequest. A code without a row, other than kCmdSolutionStatus,
// logs nothing at all.
const Banner kBanners[] = {
    {kCmdStatus, "StartProcessModel:: %s", "----------[상태 요청 전문 시작]----------",
     "[STATUS] Send Data : %s"},
    {kCmdVelkaRun, "%s", "----------[결제 요청 전문 시작]----------", "[VELKA_RUN] Send Data : %s"},
    {kCmdDailyRun, "%s", "----------[개점 업무 전문 시작]----------", "[DAILY_RUN] Send Data : %s"},
    {kCmdDongleUpdateRun, "%s", "----------[동글 업데이트 전문 시작]----------",
     "[DONGLE_UPDATE_RUN] Send Data : %s"},
    {kCmdSendBarcode, "%s", "----------[바코드 전송 전문 시작]----------",
     "[SEND BARCODE] Send Data : %s"},
    {kCmdVelkaEnd, "%s", "----------[종료 전송 전문 시작]----------",
     "[SEND VELKA END] Send Data : %s"},
    {kCmdNetworkCancel, "%s", "----------[망취소 요청 전문 시작]----------",
     "[NETWORK_CANCEL] Send Data : %s"},
    {kCmdSendSignData, "%s", "----------[서명데이터 전송 전문 시작]----------",
     "[SEND SIGNDATA] Send Data : %s"},
    {kCmdSendPinData, "%s", "----------[핀데이터 전송 전문 시작]----------",
     "[SEND PINDATA] Send Data : %s"},
    {kCmdRegisterQuery, "%s", "----------[가맹점 등록 요청 전문 시작]----------",
     "[REGISTER_QUERYL] Send Data : %s"},
};

// The text is masked before any branch, so every request line written here has its PIN data
// hidden. Only the solution-status branch appends `target` to the banner line.
void LogRequest(int code, const std::string& text, const std::string& target) {
  const std::string logged = MaskPinDataForLog(text);
  if (code == kCmdSolutionStatus) {
    g_Log.WriteLog(LOG_TRACE, "%s%s", "----------[Dll End 전송 전문 시작]----------",
                   target.c_str());
    g_Log.WriteLog(LOG_DEBUG, "[SEND DLL END] Send Data : %s", logged.c_str());
    return;
  }
  for (const Banner& b : kBanners) {
    if (b.code != code) continue;
    g_Log.WriteLog(LOG_INFO, b.format, b.banner);
    g_Log.WriteLog(LOG_DEBUG, b.request, logged.c_str());
    return;
  }
}

// The port is read on every call. After the supervisor switches ports, the next call already
// addresses the new one.
std::string AgentTarget() { return "https://127.0.0.1:" + TheConfig().tls_port(); }

}  // namespace

// `body` begins right after the header's own text, so it still carries the line breaks that end
// the header block. For example, "...Connection: close\r\n\r\n{..}" gives "\r\n\r\n{..}".
bool CutReplyBody(const std::string& reply, std::string* body) {
  static const std::string kClose = "Connection: close";
  std::size_t at = reply.find(kClose);
  if (at == std::string::npos || at == 0) return false;
  *body = reply.substr(at + kClose.size());
  return true;
}

StartProcessModel::StartProcessModel(CTLSClient* client, AgentSupervisor* supervisor)
    : client_(client), supervisor_(supervisor) {}

// Both values come from the last answer to a status command; any other id gives an empty string.
std::string StartProcessModel::GetModelData(int id) {
  if (id == kModelStatus) return m_strStatus;
  if (id == kModelVelkaTrid) return m_strVelkaTRID;
  return {};
}

// `m_nCode` is the code that SetMode stored before the request, so it decides what is kept. Status
// keeps two root texts, network cancel and register query fill the response store, and the other
// codes are only parsed.
bool StartProcessModel::SetModel(const std::string& text) {
  const std::string received = ReceiveText(text);
  g_Log.WriteLog(LOG_DEBUG, "StartProcessModel::SetModel RECV_DATA : [%s]",
                 MaskPinDataForLog(received).c_str());
  if (!JsonReadData(received)) {
    g_Log.WriteLog(LOG_WARN, "JsonReadData FAIL");
    return false;
  }
  if (m_nCode == kCmdStatus) {
    m_strStatus = RootText("Status");
    m_strVelkaTRID = RootText("VelkaTRID");
  } else if (m_nCode == kCmdNetworkCancel || m_nCode == kCmdRegisterQuery) {
    JsonParseToMap();
  }
  return true;
}

// The solution status goes to the deploy-status service with POST framing and a 3000 ms time-out.
// Everything else goes to the agent with GET framing, VelkaEnd with 3000 ms and the rest with 1000
// ms.
int StartProcessModel::SendOnly(int code, const std::string& text) {
  if (code == kCmdSolutionStatus) {
    const std::string address = supervisor_->DeployStatusAddress();
    LogRequest(code, text, address);
    // With no address the message is dropped and 0 returned, with no connection attempted.
    if (address.empty()) {
      g_Log.WriteLog(LOG_WARN,
                     "[StartProcessModel::RequestJsonData_Velka] no deploy-status address set");
      return 0;
    }
    return client_->SSL_Request_SendOnly(address, text, 3000, false);
  }
  LogRequest(code, text, "");
  return client_->SSL_Request_SendOnly(AgentTarget(), text, code == kCmdVelkaEnd ? 3000 : 1000,
                                       true);
}

// Send-only codes return before SetMode, so `m_nCode` keeps the code of the last request that
// expected an answer.
int StartProcessModel::RequestJsonData_Velka(int code) {
  std::string reply;
  try {
    const std::string text = GetJsonData();
    if (code == kCmdSendBarcode || code == kCmdVelkaEnd || code == kCmdSendSignData ||
        code == kCmdSendPinData || code == kCmdSolutionStatus)
      return SendOnly(code, text);

    std::string target = AgentTarget();
    // Registration is given two minutes to answer; every other command gets thirty seconds.
    const int timeout = code == kCmdRegisterQuery ? 120000 : 30000;
    LogRequest(code, text, target);
    SetMode(code);
    // ReachAgent may switch the port before its last attempt, so the lambda rereads the target
    // each time. An attempt counts as through only when SSL_Request returns 1.
    const bool connected = supervisor_->ReachAgent([&](int attempt) {
      target = AgentTarget();  // the last attempt goes to the other port
      if (client_->SSL_Request(target, text, &reply, timeout) == 1) return true;
      g_Log.WriteLog(LOG_WARN,
                     "[StartProcessModel::RequestJsonData_Velka] SSL_Request : TLSPort[%s] Valid "
                     "error Cnt[%d] : [%s]",
                     TheConfig().tls_port().c_str(), attempt + 1, MaskPinDataForLog(reply).c_str());
      return false;
    });
    if (!connected) return 0;
    g_Log.WriteLog(LOG_DEBUG, "[SSL_Request] Receive Success");
    std::string body;
    if (!CutReplyBody(reply, &body)) return 0;
    // The result is 1 only when an attempt got through, the body was found and SetModel parsed it.
    return SetModel(body) ? 1 : 0;
  } catch (...) {
    g_Log.WriteLog(LOG_WARN, "[SSL_Request] Unknown Exception Occured !! [%s]",
                   MaskPinDataForLog(reply).c_str());
    return 0;
  }
}

}  // namespace nfc
