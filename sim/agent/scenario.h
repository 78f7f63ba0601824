// The simulated agent's script: what it answers to each message, loaded from a JSON scenario
// file (format in sim/README.md), and the state that moves through it (which Status answer is
// next, which payment run a "VelkaRun" starts, which event of a run comes next).
//
// A message that meets a fault which drops its answer (empty reply, no reply, a broken reply)
// does not use up the event it would have carried: the next message gets that event.
//
// Thread safety: Player is safe for concurrent use (one lock around each decision).
#ifndef VELKA_SIM_AGENT_SCENARIO_H_
#define VELKA_SIM_AGENT_SCENARIO_H_

#include <json/json.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace sim::agent {

// How one message is answered.
enum class ReplyKind {
  kAnswer,             // header block with "Connection: close", then the JSON answer
  kSendOnly,           // a send-only command: read and close, nothing written
  kEmptyReply,         // close at once without writing a byte
  kNoReply,            // write nothing and keep the connection until the client goes away
  kHeaderOnly,         // the header block and no body
  kNonJson,            // the header block and a body that is not JSON
  kNoConnectionClose,  // the JSON answer under a header block without "Connection: close"
  kCrash,              // the process ends at once, nothing written
  kBadRequest,         // the request could not be read as a framed JSON message
};

const char* ReplyKindName(ReplyKind kind);

// A WM_COPYDATA the agent sends to the session window named in ReqWinHandle before it answers.
struct CopyData {
  unsigned long dw_data = 0;
  std::string text;  // UTF-8; sent as CP949 with its terminating zero
};

struct Decision {
  ReplyKind kind = ReplyKind::kAnswer;
  Json::Value answer;         // kAnswer, kNoConnectionClose
  std::string non_json_body;  // kNonJson
  int stall_ms = 0;           // wait before answering
  int split_bytes = 0;        // > 0: the reply goes out in TLS records of this many bytes
  int split_gap_ms = 0;       // pause between those records
  int hold_ms = 60000;        // kNoReply: the longest the connection is held
  std::vector<CopyData> copydata;
  std::string copydata_window;  // ReqWinHandle of the session, "%02X"
  Json::Value shop_info;        // not null: write VELKA_SHOPINFO.ini with these keys
  bool exit_after_reply = false;
  std::string fault;  // name of the fault applied, "" when none
};

// The parsed scenario file.
struct Scenario {
  Json::Value doc;  // the whole file (an object)
  bool refuse_start = false;
  int exit_after = 0;  // end after answering this many messages (0: never)
};

// Reads a scenario file. False (with `*error`) when it cannot be read or is not a JSON object.
bool LoadScenario(const std::string& path, Scenario* out, std::string* error);
// The scenario used when no file is found: Status "Ready", one card payment that ends approved.
Scenario DefaultScenario();

class Player {
 public:
  explicit Player(Scenario scenario);

  // Replaces the scenario and starts its counters afresh (the file changed on disk).
  void Reset(Scenario scenario);

  // Decides the answer to one message. `request` is the parsed JSON (null when it did not
  // parse); `cmd` its Cmd. Advances the script.
  Decision Decide(const Json::Value& request, const std::string& cmd);

  int messages_seen() const;

 private:
  struct Session {
    size_t run = 0;         // index into "runs"
    size_t next_event = 0;  // index into the run's event list
    std::string window;     // ReqWinHandle of the VelkaRun
    Json::Value request;    // the VelkaRun request, for ${req:...} values
  };

  // The first fault in "faults" that matches this message, or null.
  const Json::Value* MatchFault(const std::string& cmd, int nth_of_cmd, int nth_overall) const;
  void AnswerStatus(const Json::Value& request, Decision* d);
  void AnswerRunEvent(const Json::Value& request, const std::string& cmd, bool consume,
                      Decision* d);
  void AnswerOther(const Json::Value& request, const std::string& cmd, Decision* d);
  std::vector<Json::Value> RunEvents(size_t run) const;

  mutable std::mutex mu_;
  Scenario scenario_;
  int messages_ = 0;
  std::map<std::string, int> per_cmd_;
  int status_answers_ = 0;
  size_t runs_started_ = 0;
  std::map<std::string, Session> sessions_;  // by VelkaTRID
};

// Replaces the placeholders in every string of `value`: "${now}" (yyyymmddhhmmss),
// "${trid}" (the VelkaTRID of the message or session), "${req:Key}" (a field of the request).
Json::Value Expand(const Json::Value& value, const std::string& trid, const Json::Value& request);

}  // namespace sim::agent

#endif  // VELKA_SIM_AGENT_SCENARIO_H_
