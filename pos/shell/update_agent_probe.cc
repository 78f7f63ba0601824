// Asking a newly started agent for its state; see update_agent_probe.h.
#include "pos/shell/update_agent_probe.h"

#include <json/json.h>

#include <chrono>
#include <memory>
#include <thread>

#include "common/file/file_swap.h"
#include "common/log/simple_log.h"
#include "common/net/request_control.h"
#include "platform/process.h"
#include "pos/shell/update_version.h"

namespace pos {
namespace {

using Clock = std::chrono::steady_clock;

// One connection's wait for the answer, and the pause between attempts while the agent starts.
constexpr int kAnswerWaitMs = 2000;
constexpr int kRetryPauseMs = 300;

// The agent's request framing: the JSON text inside the request line of a GET.
std::string StatusRequest(const std::string& trid) {
  // The request is one JSON object inside the array between JSON_DATA=[ and ]JSON_END; only Cmd
  // and the request's VelkaTRID are sent.
  const std::string json = "{\"Cmd\":\"Status\",\"VelkaTRID\":\"" + trid + "\"}";
  return "GET /?JSON_DATA=[" + json +
         "]JSON_END HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: Keep-Alive\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\n\r\n";
}

// The Status of an answer that echoes `trid`; false for anything else.
bool StatusAnswer(const std::string& answer, const std::string& trid, std::string* status) {
  // The JSON body starts after the blank line that ends the headers. An answer without that line
  // is refused.
  const std::size_t body = answer.find("\r\n\r\n");
  if (body == std::string::npos) return false;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  // The +4 skips the CRLF CRLF itself, so parsing starts at the first byte of the body.
  const char* begin = answer.data() + body + 4;
  if (!reader->parse(begin, answer.data() + answer.size(), &value, nullptr) || !value.isObject())
    return false;
  // An answer that echoes another VelkaTRID, or has a Status that is not a string, does not count.
  // Such an answer leads to the pause and another attempt.
  if (!value["Status"].isString() || value["VelkaTRID"] != Json::Value(trid)) return false;
  *status = value["Status"].asString();
  return true;
}

}  // namespace

bool WaitForAgentStatus(CQRXProcMan& processes, const std::string& tls_port, int wait_ms) {
  const std::string folder = processes.base_folder();
  // The VelkaTRID joins the backup stamp, "_UPDATE" and the last two digits of the process id. For
  // example, process 4217 gives the suffix _UPDATE17.
  const std::string trid =
      velka::BackupStamp() + "_UPDATE" + std::to_string(platform::CurrentProcessId() % 100);
  const std::string address = "https://127.0.0.1:" + tls_port;
  velka::RequestControl request(velka::RequestControl::Flavor::kConsole);
  request.set_trust_folder(folder + "/trust");
  // The deadline is tested only after an attempt, so at least one attempt is made even when
  // wait_ms is 0.
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(wait_ms);
  int attempts = 0;
  do {
    // This is checked before every attempt, so an agent that died ends the wait at once instead of
    // after wait_ms.
    if (!processes.IsProcessAlive(kAgentFile)) {
      g_Log.WriteLog(LOG_WARN, "[CopyDownFile] [%s] not running : no Status answer", kAgentFile);
      return false;
    }
    ++attempts;
    std::string answer, status;
    // Anything other than a 1 from SSL_Exchange with a usable answer falls through to the pause.
    // The loop then retries until the deadline.
    if (request.SSL_Exchange(address, StatusRequest(trid), kAnswerWaitMs, &answer) == 1 &&
        StatusAnswer(answer, trid, &status)) {
      g_Log.WriteLog(LOG_INFO, "[CopyDownFile] [%s] answered Status [%s] (attempt %d)", kAgentFile,
                     status.c_str(), attempts);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kRetryPauseMs));
  } while (Clock::now() < until);
  g_Log.WriteLog(LOG_WARN, "[CopyDownFile] [%s] no Status answer in %d ms (%d attempts)",
                 kAgentFile, wait_ms, attempts);
  return false;
}

}  // namespace pos
