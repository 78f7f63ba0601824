// See tcp_connect.h.
#include "common/net/tcp_connect.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace velka {
namespace {

// A connection attempt without a time-out of its own still ends: a peer that never answers must
// not hold the caller's thread.
constexpr int kConnectBoundMs = 10000;

}  // namespace

// SOCK_CLOEXEC is set at creation, so the descriptor is not inherited by programs started with
// exec.
int OpenTcpSocket() { return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

void ShutdownBoth(int fd) { shutdown(fd, SHUT_RDWR); }

bool ResolveIPv4(const std::string& host, uint16_t port, sockaddr_in* out) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // An empty host fails before getaddrinfo is asked. With AF_INET hints the first entry is an IPv4
  // address, so the cast to sockaddr_in below holds.
  if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
    return false;
  *out = *reinterpret_cast<sockaddr_in*>(found->ai_addr);
  // The address was already copied into *out, so the list can be freed here. The port is set
  // afterwards because no service was passed to getaddrinfo.
  freeaddrinfo(found);
  out->sin_port = htons(port);
  return true;
}

bool ConnectBounded(int fd, const sockaddr_in& addr, int timeout_ms) {
  int flags = fcntl(fd, F_GETFL, 0);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int rc = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  if (rc != 0 && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    // A wait that is not positive or is above the bound falls back to the bound: 3000 gives 3000,
    // while 0 or 25000 give 10000.
    int wait = timeout_ms > 0 && timeout_ms < kConnectBoundMs ? timeout_ms : kConnectBoundMs;
    rc = poll(&p, 1, wait) == 1 ? 0 : -1;
    if (rc == 0) {
      int err = 0;
      socklen_t len = sizeof err;
      // poll only reports that the socket became writable; SO_ERROR holds the connect's own
      // outcome, such as a refused connection.
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
      rc = err == 0 ? 0 : -1;
    }
  }
  // The original flags are restored on every path, so the caller gets a blocking socket back.
  fcntl(fd, F_SETFL, flags);
  return rc == 0;
}

void SetTimeouts(int fd, int send_ms, int receive_ms) {
  if (send_ms > 0) {
    // Milliseconds are split into seconds and microseconds: 1500 gives {1, 500000}.
    timeval tv{send_ms / 1000, (send_ms % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  }
  if (receive_ms > 0) {
    timeval tv{receive_ms / 1000, (receive_ms % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
}

bool SetLingerReset(int fd) {
  // With l_onoff 1 and l_linger 0, close discards unsent data and sends a reset.
  linger lg{1, 0};
  return setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg) == 0;
}

void SetNoDelay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

bool SetReuseAddress(int fd) {
  int one = 1;
  return setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0;
}

}  // namespace velka
