// The TCP facilities of platform/socket.h on a POSIX system.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "platform/socket.h"

namespace platform {
namespace {

// A connection attempt without a time-out of its own still ends: a peer that never answers must
// not hold the caller's thread.
constexpr int kConnectBoundMs = 10000;

// EAGAIN and EWOULDBLOCK report a send or receive that ran into a time-out or would block, and
// EINTR an interrupted call; in each case the same call may simply be repeated.
bool Retriable(int err) { return err == EINTR || err == EAGAIN || err == EWOULDBLOCK; }

SocketIo Outcome(ssize_t n) {
  SocketIo io;
  io.bytes = n;
  // errno is read at once, before any other call can change it; only a failed call (n < 0) can be
  // retried, so a receive of 0 bytes, the peer's orderly close, is never marked for retry.
  io.retry = n < 0 && Retriable(errno);
  return io;
}

}  // namespace

// SOCK_CLOEXEC keeps the descriptor out of programs started by exec; the result is -1 when no
// socket could be made.
int OpenTcpSocket() { return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

void ShutdownBoth(int fd) { shutdown(fd, SHUT_RDWR); }

bool ResolveIPv4(const std::string& host, uint16_t port, Ipv4Endpoint* out) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // An empty host is refused before any lookup; with no service given, the port is not looked up
  // but copied from the argument below.
  if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
    return false;
  // Only the first result is used, and its address is copied out before freeaddrinfo frees the
  // list it lives in.
  const in_addr address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  static_assert(sizeof address == sizeof out->address);
  // The bytes stay in network order, the form ConnectBounded copies straight back into sin_addr.
  std::memcpy(out->address, &address, sizeof out->address);
  out->port = port;
  return true;
}

bool IsIPv4Literal(const std::string& host) {
  unsigned char ip[4];
  // Only a dotted IPv4 address makes inet_pton return 1; host names give 0.
  return inet_pton(AF_INET, host.c_str(), ip) == 1;
}

bool ConnectBounded(int fd, const Ipv4Endpoint& peer, int timeout_ms) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(peer.port);
  std::memcpy(&addr.sin_addr, peer.address, sizeof peer.address);
  int flags = fcntl(fd, F_GETFL, 0);
  // Non-blocking, connect returns EINPROGRESS at once instead of waiting for the system's own
  // connect time-out; the saved flags are put back before returning, whatever the outcome.
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int rc = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  if (rc != 0 && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    // A time-out of 0 or below, or of 10000 ms or more, waits 10000 ms; 3000 waits 3000, 20000
    // waits 10000.
    int wait = timeout_ms > 0 && timeout_ms < kConnectBoundMs ? timeout_ms : kConnectBoundMs;
    rc = poll(&p, 1, wait) == 1 ? 0 : -1;
    if (rc == 0) {
      int err = 0;
      socklen_t len = sizeof err;
      // A writable socket only means the attempt ended; SO_ERROR tells whether it ended in a
      // connection or in an error such as a refusal.
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
      rc = err == 0 ? 0 : -1;
    }
  }
  // Blocking again, so later sends and receives wait under the time-outs of SetTimeouts.
  fcntl(fd, F_SETFL, flags);
  return rc == 0;
}

void SetTimeouts(int fd, int send_ms, int receive_ms) {
  if (send_ms > 0) {
    // Milliseconds split into seconds and microseconds: 2500 ms gives {2, 500000}. A value of 0 or
    // below leaves that direction's time-out untouched.
    timeval tv{send_ms / 1000, (send_ms % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  }
  if (receive_ms > 0) {
    timeval tv{receive_ms / 1000, (receive_ms % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
}

bool SetLingerReset(int fd) {
  // Lingering on with zero time makes close drop unsent data and reset the connection instead of
  // closing it in order.
  linger lg{1, 0};
  return setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg) == 0;
}

void SetNoDelay(int fd) {
  int one = 1;
  // Turns off the batching of small writes, so each short message leaves at once; a failure is
  // ignored.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

bool SetReuseAddress(int fd) {
  int one = 1;
  return setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0;
}

SocketIo SendSome(int fd, const char* data, std::size_t size) {
  // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE.
  return Outcome(send(fd, data, size, MSG_NOSIGNAL));
}

SocketIo ReceiveSome(int fd, char* data, std::size_t size) {
  return Outcome(recv(fd, data, size, 0));
}

}  // namespace platform
