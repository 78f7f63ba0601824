// Test support: a scripted stand-in for the agent program and the messages of a run, so the
// supervision rules run in microseconds. Each step takes the next scripted outcome and writes
// one line into actions(); a step the script did not foresee writes "unscripted <step>".
#ifndef VELKA_TESTS_SUPPORT_FAKE_AGENT_H_
#define VELKA_TESTS_SUPPORT_FAKE_AGENT_H_

#include <deque>
#include <string>
#include <vector>

#include "nfc/orchestration/agent_process.h"
#include "nfc/orchestration/agent_supervision.h"

namespace velka_test {

// One answer to "Status": none at all, one with another TRID, or one with its status.
struct StatusAnswer {
  bool answered = true;
  bool own_trid = true;
  std::string status;
};
inline StatusAnswer Answer(const std::string& status) { return {true, true, status}; }
inline StatusAnswer NoAnswer() { return {false, true, ""}; }
inline StatusAnswer ForeignTrid() { return {true, false, "Ready"}; }

struct AgentScript {
  std::deque<bool> alive;             // IsAlive, in order
  std::deque<bool> starts;            // Start, in order
  std::deque<StatusAnswer> statuses;  // RequestStatus, in order
  std::deque<int> ends;               // SendEnd results, in order
  std::deque<bool> reaches;           // attempts to reach the agent, in order
  int modal_result = 1;               // what the modal session returns
  bool modeless_opens = true;         // whether the session window can be made
};

class FakeAgent : public nfc::AgentProcess, public nfc::AgentRunSteps {
 public:
  explicit FakeAgent(AgentScript script) : script_(std::move(script)) {}

  const std::vector<std::string>& actions() const { return actions_; }
  const std::string& port() const { return port_; }
  // Whether every scripted outcome was used.
  bool ScriptUsed() const {
    return script_.alive.empty() && script_.starts.empty() && script_.statuses.empty() &&
           script_.ends.empty() && script_.reaches.empty();
  }

  // One attempt of the sender to reach the agent (number `n`) on the current port.
  bool Attempt(int n) {
    bool ok = false;
    if (!Next(&script_.reaches, &ok, "attempt")) return false;
    actions_.push_back("attempt " + std::to_string(n) + " on " + port_ + (ok ? " ok" : " failed"));
    return ok;
  }

  // AgentProcess
  bool IsAlive() override {
    bool alive = false;
    if (!Next(&script_.alive, &alive, "alive")) return false;
    actions_.push_back(alive ? "alive" : "not alive");
    return alive;
  }
  bool Start() override {
    bool ok = false;
    if (!Next(&script_.starts, &ok, "start")) return false;
    actions_.push_back("start " + port_ + (ok ? " ok" : " failed"));
    return ok;
  }
  void SwitchPort() override {
    port_ = port_ != "32411" ? "32411" : "32421";
    actions_.push_back("switch port");
  }
  void CloseWindow() override { actions_.push_back("close window"); }
  void End(int pause_ms) override { actions_.push_back("end process " + std::to_string(pause_ms)); }
  void ForceStop() override { actions_.push_back("force stop"); }
  void Pause(int ms) override { actions_.push_back("pause " + std::to_string(ms)); }

  // AgentRunSteps
  std::string BeginStatus() override {
    trid_ = "TRID" + std::to_string(++requests_);
    actions_.push_back("begin status");
    return trid_;
  }
  void DropRequest() override { actions_.push_back("drop request"); }
  bool RequestStatus(std::string* res_trid, std::string* status) override {
    StatusAnswer answer;
    if (!Next(&script_.statuses, &answer, "status")) return false;
    if (!answer.answered) {
      actions_.push_back("status: no answer");
      return false;
    }
    *res_trid = answer.own_trid ? trid_ : "FOREIGN";
    *status = answer.status;
    actions_.push_back("status: " + (answer.own_trid ? answer.status : "foreign TRID"));
    return true;
  }
  int SendEnd() override {
    int result = 0;
    if (!Next(&script_.ends, &result, "VelkaEnd")) return 0;
    actions_.push_back(result == 1 ? "VelkaEnd taken" : "VelkaEnd refused");
    return result;
  }
  void ReportError(bool show, const char* code, const char* message) override {
    actions_.push_back(std::string("error C") + code + (show ? " POP" : " NON"));
  }
  int RunModalSession() override {
    actions_.push_back("modal session");
    return script_.modal_result;
  }
  bool OpenModelessSession(int pass) override {
    actions_.push_back("modeless session " + std::to_string(pass) +
                       (script_.modeless_opens ? "" : " failed"));
    return script_.modeless_opens;
  }
  void NotifyRunEnd() override { actions_.push_back("notify end"); }

 private:
  template <typename T>
  bool Next(std::deque<T>* queue, T* out, const char* step) {
    if (queue->empty()) {
      actions_.push_back(std::string("unscripted ") + step);
      return false;
    }
    *out = queue->front();
    queue->pop_front();
    return true;
  }

  AgentScript script_;
  std::vector<std::string> actions_;
  std::string port_ = "32411";
  std::string trid_;
  int requests_ = 0;
};

}  // namespace velka_test

#endif  // VELKA_TESTS_SUPPORT_FAKE_AGENT_H_
