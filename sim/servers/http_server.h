// One listener of the simulated servers (HTTPS or plain HTTP) on 127.0.0.1: accepts
// connections, reads one request per connection, records it, and answers through the Router.
// A malformed request is recorded with its error and answered 400 (or dropped when nothing
// sensible can be sent); the listener keeps serving whatever a client does.
//
// Thread safety: Start and Stop belong to the owner's thread; connections are served on their
// own threads.
#ifndef VELKA_SIM_SERVERS_HTTP_SERVER_H_
#define VELKA_SIM_SERVERS_HTTP_SERVER_H_

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "sim/common/loopback_server.h"
#include "sim/common/records.h"
#include "sim/common/thread_set.h"
#include "sim/common/tls.h"
#include "sim/servers/routes.h"

namespace sim::servers {

class HttpServer : public LoopbackServer {
 public:
  // `name` labels the records ("https", "fallback", "http"); `ctx` null means plain HTTP.
  // Pointers are not owned and must outlive the server.
  HttpServer(std::string name, SSL_CTX* ctx, Router* router, JsonLinesWriter* record);
  ~HttpServer() override;

 private:
  void Serve(UniqueFd fd) override;

  std::string name_;
  SSL_CTX* ctx_;
  Router* router_;
  JsonLinesWriter* record_;
  std::atomic<int> seq_{0};
};

}  // namespace sim::servers

#endif  // VELKA_SIM_SERVERS_HTTP_SERVER_H_
