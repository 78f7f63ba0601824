// Helpers for tests that run the product against the simulators: where the simulator programs
// are, the test certificates, temporary folders, child processes, a TLS client that frames
// agent messages exactly as the bridge does, and starters for the agent and the servers that
// wait until they listen.
//
// Thread safety: none of these objects is shared between threads by the tests; the free
// functions are safe for concurrent use.
#ifndef VELKA_SIM_TESTING_SIM_TESTING_H_
#define VELKA_SIM_TESTING_SIM_TESTING_H_

#include <json/json.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/common/tls.h"

namespace sim::testing {

// The programs of this build.
std::string CertToolPath();
std::string AgentPath();    // <out>/Velka.exe, version 2.2.1.0
std::string AgentV2Path();  // <out>/agent_v2/Velka.exe, version 2.2.2.0
// The same agent under its build name; the simulator's own tests start this one. Whichever is
// started, nothing else ends it: the library and the test shops end only the agents of their own
// folders, and AgentProcess ends its agent by its process id.
std::string AgentBuildPath();
std::string ServersPath();
std::string PrinterToolPath();

// Runs the certificate tool on the build's certificate folder (made once, then only checked)
// and returns that folder; "" when the tool failed.
std::string CertFolder();

// A fresh folder under $TMPDIR (or /tmp), removed with its contents at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A child process started with an argument vector (no shell), killed at the end if it still
// runs.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // `env` entries ("NAME=value") are added to (or replace those of) the test's environment.
  bool Start(const std::vector<std::string>& argv, const std::string& cwd,
             const std::vector<std::string>& env = {});
  pid_t pid() const { return pid_; }
  bool running();
  // Waits at most `timeout_ms` for the end; returns the exit code, 128 + signal when killed by
  // one, or -1 on time-out.
  int WaitExit(int timeout_ms);
  // SIGTERM, then SIGKILL when it does not end within `grace_ms`; returns as WaitExit.
  int Stop(int grace_ms = 3000);

 private:
  pid_t pid_ = -1;
  int exit_code_ = -1;
};

// Polls `condition` every 10 ms until it holds or `timeout_ms` passed.
bool WaitUntil(const std::function<bool()>& condition, int timeout_ms);
bool WaitForFile(const std::string& path, int timeout_ms);

// The bytes the bridge writes for one agent message: the GET framing around `json_text`.
std::string AgentRequestBytes(const std::string& json_text, const std::string& host = "127.0.0.1");

// The JSON body of an agent reply: the text after the first "Connection: close" (the bridge's
// cut), "" when the reply has none.
std::string ReplyBody(const std::string& reply);

struct Exchange {
  bool connected = false;  // TCP and TLS handshake succeeded
  std::string error;
  std::string reply;     // everything read until the peer closed (or the read time-out)
  bool resumed = false;  // the TLS session was resumed
  bool closed = false;   // the peer closed (false: the read timed out with the line open)
  int reads = 0;         // reads that returned data (a TLS read returns one record at most)
};

// A TLS client that trusts one root (the test root by default) and keeps the last session of
// each port so the next connection can resume it.
class TlsClient {
 public:
  explicit TlsClient(const std::string& root_ca_file);
  bool ok() const { return ctx_ != nullptr; }
  // Connects to 127.0.0.1:`port`, checks the certificate for `peer_name` (an IP address or a
  // DNS name), writes `request` in one write and reads until the peer closes or nothing came
  // for `read_timeout_ms`.
  Exchange Send(uint16_t port, const std::string& peer_name, const std::string& request,
                int read_timeout_ms = 10000);

 private:
  SslCtxPtr ctx_;
  std::vector<std::pair<uint16_t, SslSessionPtr>> sessions_;
};

// One plain-TCP exchange with 127.0.0.1:`port`: write `request`, read until close or time-out.
std::string PlainSend(uint16_t port, const std::string& request, int read_timeout_ms = 10000);

// The simulated agent as a child process in `dir` (its working folder), on a free port, with
// `scenario` written to dir/velka_scenario.json (null: the built-in scenario) and the journal
// at dir/velka_agent_journal.jsonl. It runs from the build's folder, so no shop's library takes
// it for its agent; it is ended by its process id when this object goes (and ends by itself when
// the test process does).
class AgentProcess {
 public:
  bool Start(const std::string& dir, const Json::Value& scenario,
             const std::vector<std::string>& extra_args = {},
             const std::string& program = AgentPath());
  // Environment entries ("NAME=value") for the agent, set before Start.
  void set_env(std::vector<std::string> env) { env_ = std::move(env); }
  uint16_t port() const { return port_; }
  const std::string& journal_path() const { return journal_; }
  // Why Start failed.
  const std::string& error() const { return error_; }
  // The journal's message records (kind "message"), in order.
  std::vector<Json::Value> Messages() const;
  // Every journal record.
  std::vector<Json::Value> Journal() const;
  ChildProcess& process() { return process_; }

 private:
  ChildProcess process_;
  std::vector<std::string> env_;
  uint16_t port_ = 0;
  std::string journal_;
  std::string error_;
};

// The simulated servers as a child process, serving `files_dir`, with `config` written to
// dir/servers.json (null: none) and the record at dir/servers_record.jsonl.
class ServersProcess {
 public:
  bool Start(const std::string& dir, const std::string& files_dir, const Json::Value& config,
             const std::vector<std::string>& extra_args = {});
  uint16_t https_port() const { return https_; }
  uint16_t fallback_port() const { return fallback_; }
  uint16_t http_port() const { return http_; }
  const std::string& config_path() const { return config_; }
  // Why Start failed.
  const std::string& error() const { return error_; }
  std::vector<Json::Value> Records() const;
  ChildProcess& process() { return process_; }

 private:
  ChildProcess process_;
  uint16_t https_ = 0, fallback_ = 0, http_ = 0;
  std::string config_;
  std::string record_;
  std::string error_;
};

}  // namespace sim::testing

#endif  // VELKA_SIM_TESTING_SIM_TESTING_H_
