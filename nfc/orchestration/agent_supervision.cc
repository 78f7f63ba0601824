// The supervision rules of the local agent; see agent_supervision.h.
#include "nfc/orchestration/agent_supervision.h"

#include "common/log/simple_log.h"
#include "nfc/orchestration/agent_process.h"
#include "nfc/orchestration/result_codes.h"

namespace nfc {
namespace {

// The pause after an accepted "VelkaEnd", so the agent has let its payment go.
constexpr int kEndPauseMs = 500;
// The sender's attempts, the pause after a failed one, and the pause after the forced stop.
constexpr int kReachAttempts = 5;
// At worst ReachAgent sleeps 5 × 1000 + 500 = 5500 ms in pauses, on top of the attempts
// themselves, because the retry pause also follows the fifth failure.
constexpr int kReachRetryPauseMs = 1000;
constexpr int kForceStopPauseMs = 500;

// The text goes in as a "%s" argument, so a '%' in a log text is printed and not read as a format;
// a null text, which StartLog allows, writes nothing.
void LogStep(int level, const char* text) {
  if (text != nullptr) g_Log.WriteLog(level, "%s", text);
}

// Compares the code's characters, not its pointer: 0004 and 0009 get their own messages, and any
// other code gets the 0005 message. `code` must not be null, because it is turned into a
// std::string.
const char* MessageOf(const char* code) {
  const std::string c = code;
  return c == kCode0004 ? kMsg0004 : c == kCode0009 ? kMsg0009 : kMsg0005;
}

}  // namespace

// The port switch before the second start is not undone here, so after both starts fail the agent
// is left switched to the other port.
bool AgentSupervision::EnsureRunning(const StartLog& log) {
  if (agent_->IsAlive()) return true;
  LogStep(log.level, log.not_running);
  if (agent_->Start()) return true;
  LogStep(log.level, log.first_failed);
  agent_->SwitchPort();
  if (agent_->Start()) return true;
  LogStep(log.level, log.both_failed);
  return false;
}

bool AgentSupervision::ReachAgent(const std::function<bool(int attempt)>& attempt) {
  for (int n = 0; n < kReachAttempts; ++n) {
    g_Log.WriteLog(LOG_DEBUG, "[StartProcessModel::RequestJsonData_Velka] do Running...[%d]", n);
    // The agent may be listening on the other port.
    if (n == kReachAttempts - 1) agent_->SwitchPort();
    if (attempt(n)) return true;
    agent_->Pause(kReachRetryPauseMs);
  }
  g_Log.WriteLog(LOG_WARN,
                 "[StartProcessModel::RequestJsonData_Velka] SSL_Request : Valid error - Kill "
                 "Processor");
  agent_->ForceStop();
  agent_->Pause(kForceStopPauseMs);
  return false;
}

int AgentSupervision::CheckStatus() {
  static const StartLog kStatusStart = {LOG_DEBUG,
                                        "[StartProcess::OnVelkaStatus] 실행중이 아님. 1차시도...",
                                        "[StartProcess::OnVelkaStatus] 1차 실행 실패. 2차시도...",
                                        "[StartProcess::OnVelkaStatus] 2차 까지 실패."};
  // The request is prepared before the agent is started, so its TRID is known for the comparison
  // below. Because it is already prepared, a failed start has to drop it unsent.
  const std::string trid = steps_->BeginStatus();
  if (!EnsureRunning(kStatusStart)) {
    steps_->DropRequest();  // nothing is sent
    return kStatusNotStartable;
  }
  std::string res_trid, status;
  if (!steps_->RequestStatus(&res_trid, &status)) {
    g_Log.WriteLog(LOG_WARN, "[OnVelkaStatus] %s", "RequestJsonData_Velka FAIL");
    return kStatusRequestFailed;
  }
  if (res_trid != trid) {
    g_Log.WriteLog(LOG_WARN, "[OnVelkaStatus] TRID가 일치하지 않음 !! ReqTrid[%s] ResTrid[%s]",
                   trid.c_str(), res_trid.c_str());
    return kStatusTridMismatch;
  }
  if (status == "Update") {
    g_Log.WriteLog(LOG_WARN, "[OnVelkaStatus] 업데이트 중입니다. !! [%s]", status.c_str());
    return kStatusUpdating;
  }
  if (status == "Ready") return kStatusReady;
  g_Log.WriteLog(LOG_WARN, "[OnVelkaStatus] VELKA 결제를 요청할수 있는 상태가 아님!! [%s]",
                 status.c_str());
  return kStatusNotReady;
}

int AgentSupervision::SyncRun(bool popup) {
  int nRet = 0;
  // i is advanced only by hand: 0 is the first check, 1 the second after a "VelkaEnd", and 2 ends
  // the loop after both fail. Trace: RequestFailed, then "VelkaEnd", then Ready gives the modal
  // session, whose result is returned.
  for (int i = 0; i < 2;) {
    nRet = CheckStatus();
    if (nRet == kStatusReady) {
      nRet = steps_->RunModalSession();
      break;
    }
    if (nRet == kStatusNotStartable || nRet == kStatusUpdating) {
      const char* code = nRet == kStatusNotStartable ? kCode0004 : kCode0009;
      steps_->ReportError(popup, code, MessageOf(code));
      break;
    }
    if (i == 0) {  // the agent may still hold an unfinished payment
      // The second check happens whether or not the agent took the "VelkaEnd"; only the 500 ms
      // pause depends on it.
      if (steps_->SendEnd() == 1) agent_->Pause(kEndPauseMs);
      i = 1;
      continue;
    }
    steps_->ReportError(popup, kCode0005, kMsg0005);
    agent_->CloseWindow();
    agent_->End(0);
    i = 2;
  }
  return nRet;
}

int AgentSupervision::AsyncRun(std::atomic<bool>* start_velka) {
  int nRet = 0;
  const char* code = nullptr;
  for (int i = 0; i < 2 && code == nullptr;) {
    g_Log.WriteLog(LOG_INFO, "[StartProcess::MainASyncStart] i = %d, g_bStartVelka = %s", i,
                   *start_velka ? "TRUE" : "FALSE");
    // The flag is cleared here, so within one call only the first pass can send this end.
    if (*start_velka) {  // the previous session never ended
      if (steps_->SendEnd() == 1) agent_->Pause(kEndPauseMs);
      *start_velka = false;
    }
    nRet = CheckStatus();
    g_Log.WriteLog(LOG_INFO, "[StartProcess::MainASyncStart] i = %d, OnVelkaStatus = %s", i,
                   nRet != 0 ? "TRUE" : "FALSE");
    if (nRet == kStatusReady) {
      // A window that cannot be opened is reported as 0005, but the agent is not closed, and the
      // call still returns kStatusReady.
      if (!steps_->OpenModelessSession(i)) code = kCode0005;
      break;
    }
    if (nRet == kStatusNotStartable) {
      g_Log.WriteLog(LOG_DEBUG, "[StartProcess::MainASyncStart] %s", kMsg0004);
      code = kCode0004;
    } else if (nRet == kStatusUpdating) {
      g_Log.WriteLog(LOG_DEBUG, "[StartProcess::MainASyncStart] %s", kMsg0009);
      code = kCode0009;
    } else if (i == 0) {
      // Unlike SyncRun, a refused "VelkaEnd" ends the run with 0005 at once, with no second check.
      if (steps_->SendEnd() == 1) {
        agent_->Pause(kEndPauseMs);
        i = 1;
      } else {
        code = kCode0005;
      }
    } else {
      agent_->CloseWindow();
      agent_->End(0);
      code = kCode0005;
    }
  }
  // Only a failure reaches the host as a result code. A run that opened its window sets no code
  // and sends no end notification here.
  if (code != nullptr) {
    if (std::string(code) == kCode0005)
      g_Log.WriteLog(LOG_DEBUG, "[StartProcess::MainASyncStart] %s", kMsg0005);
    steps_->ReportError(false, code, MessageOf(code));
    // The host learns that the run ended from the end notification and reads ResCd/ResMsg.
    steps_->NotifyRunEnd();
  }
  return nRet;
}

}  // namespace nfc
