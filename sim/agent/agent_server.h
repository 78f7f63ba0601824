// The simulated agent's TLS endpoint: accepts connections on 127.0.0.1, reads one GET-framed
// message per connection, writes it to the journal, and answers as the scenario decides
// (including the faults). Each connection is served on its own thread, so a held or stalled
// answer never delays another message (a barcode sent while the payment waits, for example).
//
// Thread safety: Start and Stop belong to the owner's thread; everything else runs on the
// server's own threads.
#ifndef VELKA_SIM_AGENT_AGENT_SERVER_H_
#define VELKA_SIM_AGENT_AGENT_SERVER_H_

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "sim/agent/agent_window.h"
#include "sim/agent/scenario.h"
#include "sim/common/loopback_server.h"
#include "sim/common/records.h"
#include "sim/common/thread_set.h"
#include "sim/common/tls.h"
#include "sim/common/unique_fd.h"

namespace sim::agent {

struct AgentSettings {
  std::string scenario_path;  // "" when the built-in scenario is used (never reloaded)
  std::string shopinfo_dir;   // where VELKA_SHOPINFO.ini is written
};

class AgentServer : public LoopbackServer {
 public:
  // None of the pointers is owned; all must outlive the server.
  // The window may be given later (set_window), before Start.
  void set_window(AgentWindow* window) { window_ = window; }

  AgentServer(SSL_CTX* ctx, Player* player, AgentWindow* window, JsonLinesWriter* journal,
              AgentSettings settings);
  ~AgentServer() override;

 private:
  void Serve(UniqueFd fd) override;
  // Re-reads the scenario file when it changed on disk since it was last read.
  void MaybeReload();
  void Execute(TlsStream* stream, const Decision& d);
  void WriteShopInfo(const Json::Value& shop_info);
  // Sleeps up to `ms`, returning early when the server stops.
  void Pause(int ms);

  SSL_CTX* ctx_;
  Player* player_;
  AgentWindow* window_;
  JsonLinesWriter* journal_;
  AgentSettings settings_;
  std::atomic<int> seq_{0};

  std::mutex reload_mu_;
  long long scenario_mtime_ns_ = -1;
};

}  // namespace sim::agent

#endif  // VELKA_SIM_AGENT_AGENT_SERVER_H_
