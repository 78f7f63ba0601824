// AgentSupervision: the rules that get the local agent running and ready before a run: the one
// start path (start, then the other port, then give up), the status check, and the two runs'
// retries (a "VelkaEnd" and one more check, then the agent is closed and ended). It decides and
// logs; the agent program and the messages to it are handed in, the real ones by StartProcess,
// fakes by the tests, so every rule can be checked without processes or connections.
//
// Thread safety: none (external synchronization); used from the host program's thread.
#ifndef VELKA_NFC_ORCHESTRATION_AGENT_SUPERVISION_H_
#define VELKA_NFC_ORCHESTRATION_AGENT_SUPERVISION_H_

#include <atomic>
#include <functional>
#include <string>

namespace nfc {

class AgentProcess;

// What a run sends to the agent and hands to the host program; the model, the session factory
// and the response store in the library.
class AgentRunSteps {
 public:
  virtual ~AgentRunSteps() = default;
  // Prepares a "Status" request (Cmd, a fresh VelkaTRID, VelkaMode) and returns its TRID.
  virtual std::string BeginStatus() = 0;
  // Drops the prepared request without sending it.
  virtual void DropRequest() = 0;
  // Sends the prepared request; false when no answer could be read. Sets the answer's VelkaTRID
  // and Status.
  virtual bool RequestStatus(std::string* res_trid, std::string* status) = 0;
  // Sends "VelkaEnd"; 1 when the agent took it.
  virtual int SendEnd() = 0;
  // Sets the result code ("C" + code) and message for the host program; `show` pops it up.
  virtual void ReportError(bool show, const char* code, const char* message) = 0;
  // The synchronous run's modal session; returns its result.
  virtual int RunModalSession() = 0;
  // The asynchronous run's session window (pass `pass` of the run, for the log); false when the
  // window could not be created.
  virtual bool OpenModelessSession(int pass) = 0;
  // Tells the host program's window that the asynchronous run ended (event 0).
  virtual void NotifyRunEnd() = 0;
};

// The log lines of one caller's start path; a null text writes no line.
struct StartLog {
  int level;
  const char* not_running;   // before the first start
  const char* first_failed;  // after the first start failed, before the port switch
  const char* both_failed;   // after the start on the other port failed too
};

class AgentSupervision {
 public:
  AgentSupervision(AgentProcess* agent, AgentRunSteps* steps) : agent_(agent), steps_(steps) {}

  // The agent runs, or was started on this port or else on the other one. False when both
  // starts failed.
  bool EnsureRunning(const StartLog& log);
  // The sender's attempts to reach the agent: up to five, `attempt` called with each number
  // (0 to 4) and true when it got through; before the last one the agent is moved to the other
  // port, after each failure a pause of 1000 ms, and when all five failed the agent is stopped
  // by force and a pause of 500 ms follows. True when an attempt got through.
  bool ReachAgent(const std::function<bool(int attempt)>& attempt);
  // The status check of every run: the agent started when it does not run, asked for "Status",
  // its answer judged. One of the status results of result_codes.h.
  int CheckStatus();
  // The synchronous run: up to two checks with a "VelkaEnd" between them, then the modal session,
  // or the failure reported (shown when `popup`) and, after the second failed check, the agent
  // closed and ended. Returns the session's result or the last check's.
  int SyncRun(bool popup);
  // The asynchronous run: an unfinished session (`*start_velka`) ended first, up to two checks
  // with an accepted "VelkaEnd" between them, then the session window; a failure reported without
  // a popup and with the end notification. Returns the last check's result.
  int AsyncRun(std::atomic<bool>* start_velka);

 private:
  AgentProcess* agent_;
  AgentRunSteps* steps_;
};

}  // namespace nfc

#endif  // VELKA_NFC_ORCHESTRATION_AGENT_SUPERVISION_H_
