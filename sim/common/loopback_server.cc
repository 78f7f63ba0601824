// See loopback_server.h.
#include "sim/common/loopback_server.h"

#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "sim/common/net.h"

namespace sim {

LoopbackServer::LoopbackServer(std::string label, std::size_t max_connections)
    : label_(std::move(label)), max_connections_(max_connections) {}

LoopbackServer::~LoopbackServer() { Stop(); }

bool LoopbackServer::Listen(uint16_t port, uint16_t* bound, std::string* error) {
  listener_ = ListenLoopback(port, &port_, error);
  if (bound) *bound = port_;
  return listener_.valid();
}

void LoopbackServer::Start() {
  accept_thread_ = std::thread([this] { AcceptLoop(); });
}

void LoopbackServer::Stop() {
  // The exchange lets only the first call do the work, so the destructor's call after an explicit
  // Stop returns at once.
  if (stopping_.exchange(true)) return;
  // Shutting the listener down wakes the accept call blocked in AcceptLoop, so the accept thread
  // can see stopping_ and end before the join below.
  if (listener_.valid()) ::shutdown(listener_.get(), SHUT_RDWR);
  if (accept_thread_.joinable()) accept_thread_.join();
  {
    std::lock_guard<std::mutex> lock(conn_mu_);
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  threads_.JoinAll();
}

void LoopbackServer::AcceptLoop() {
  while (!stopping_) {
    UniqueFd fd = AcceptOne(listener_.get());
    if (!fd.valid()) {
      if (stopping_) break;
      // A failed accept while still running is retried after 10 ms rather than in a busy loop.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    {
      std::lock_guard<std::mutex> lock(conn_mu_);
      // Checked under conn_mu_ so no socket joins open_fds_ after Stop has cut the ones it holds.
      if (stopping_) break;
      if (max_connections_ > 0 && threads_.running() >= max_connections_) {
        std::fprintf(stderr, "%s: too many connections; one dropped\n", label_.c_str());
        // The refused connection is closed when `fd` leaves scope.
        continue;
      }
      open_fds_.insert(fd.get());
    }
    // std::function needs a copyable callable and UniqueFd is move-only, so the socket travels in
    // a shared_ptr.
    auto shared_fd = std::make_shared<UniqueFd>(std::move(fd));
    threads_.Spawn([this, shared_fd] {
      // The raw number is kept before the move so it can still be erased after Serve returns.
      const int raw_fd = shared_fd->get();
      Serve(std::move(*shared_fd));
      std::lock_guard<std::mutex> lock(conn_mu_);
      open_fds_.erase(raw_fd);
    });
  }
}

}  // namespace sim
