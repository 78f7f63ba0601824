// LoopbackServer: a listener on 127.0.0.1 with an accept thread and one thread per connection,
// the common part of the simulated agent and the simulated servers. Stop cuts open connections
// and waits for their threads.
//
// Thread safety: Listen, Start and Stop belong to the owner's thread; Serve runs on the
// connection threads. A derived class calls Stop in its destructor (Serve must not outlive it).
#ifndef VELKA_SIM_COMMON_LOOPBACK_SERVER_H_
#define VELKA_SIM_COMMON_LOOPBACK_SERVER_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "sim/common/thread_set.h"
#include "sim/common/unique_fd.h"

namespace sim {

class LoopbackServer {
 public:
  virtual ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Binds 127.0.0.1:`port` (0: any free port); `*bound` gets the port.
  bool Listen(uint16_t port, uint16_t* bound, std::string* error);
  void Start();
  // Stops accepting, cuts open connections and waits for their threads. Safe twice.
  void Stop();

  uint16_t port() const { return port_; }

 protected:
  // `label` names the server in its messages; more than `max_connections` at once (0: no limit)
  // are closed at once, so a runaway client cannot exhaust the process.
  explicit LoopbackServer(std::string label, std::size_t max_connections = 0);

  // Serves one accepted connection on its own thread.
  virtual void Serve(UniqueFd fd) = 0;
  bool stopping() const { return stopping_; }

 private:
  void AcceptLoop();

  std::string label_;
  std::size_t max_connections_;
  uint16_t port_ = 0;
  UniqueFd listener_;
  std::thread accept_thread_;
  std::atomic<bool> stopping_{false};
  std::mutex conn_mu_;
  std::set<int> open_fds_;  // sockets being served, cut at Stop
  ThreadSet threads_;
};

}  // namespace sim

#endif  // VELKA_SIM_COMMON_LOOPBACK_SERVER_H_
