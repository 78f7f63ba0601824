// Loopback sockets for the simulators and their tests.
#include "sim/common/net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace sim {
namespace {

sockaddr_in LoopbackAddress(uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

UniqueFd ListenLoopback(uint16_t port, uint16_t* bound, std::string* error) {
  // SOCK_CLOEXEC keeps the socket out of processes started by exec.
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) {
    if (error) *error = ErrnoText("socket");
    return {};
  }
  // SO_REUSEADDR lets a simulator bind a port that still has connections in TIME_WAIT; its result
  // is not checked.
  int one = 1;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr = LoopbackAddress(port);
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (error) *error = ErrnoText("bind");
    return {};
  }
  // A backlog of 64 pending connections.
  if (::listen(fd.get(), 64) != 0) {
    if (error) *error = ErrnoText("listen");
    return {};
  }
  // getsockname reads back the port the kernel chose when `port` was 0.
  socklen_t len = sizeof addr;
  ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len);
  if (bound) *bound = ntohs(addr.sin_port);
  return fd;
}

UniqueFd ConnectLoopback(uint16_t port, int timeout_ms, std::string* error) {
  // Non-blocking, so the connect below returns EINPROGRESS and its wait can be bounded by poll.
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid()) {
    if (error) *error = ErrnoText("socket");
    return {};
  }
  sockaddr_in addr = LoopbackAddress(port);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (errno != EINPROGRESS) {
      if (error) *error = ErrnoText("connect");
      return {};
    }
    pollfd p{fd.get(), POLLOUT, 0};
    // Both a time-out (0) and a poll error (-1) are reported as a time-out.
    if (::poll(&p, 1, timeout_ms) != 1) {
      if (error) *error = "connect: timed out";
      return {};
    }
    // SO_ERROR holds the result of the connect that finished in the background.
    int soerr = 0;
    socklen_t len = sizeof soerr;
    ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &soerr, &len);
    if (soerr != 0) {
      errno = soerr;
      if (error) *error = ErrnoText("connect");
      return {};
    }
  }
  // The socket is handed back in blocking mode.
  int flags = ::fcntl(fd.get(), F_GETFL);
  ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  SetNoDelay(fd.get());
  return fd;
}

UniqueFd AcceptOne(int listener) {
  for (;;) {
    int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
      SetNoDelay(fd);
      return UniqueFd(fd);
    }
    // An interrupted call or a connection aborted before it was taken is retried; any other error,
    // such as the listener being shut down, gives an invalid fd.
    if (errno == EINTR || errno == ECONNABORTED) continue;
    return {};
  }
}

void SetNoDelay(int fd) {
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void SetLingerReset(int fd) {
  // l_onoff 1 with l_linger 0.
  linger l{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

bool WaitReadable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    int rc = ::poll(&p, 1, timeout_ms);
    if (rc > 0) return true;
    if (rc == 0) return false;
    if (errno != EINTR) return true;  // let the caller's read report the error
  }
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE.
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A partial send advances the view and the rest is sent on the next pass.
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

uint16_t PickFreePort() {
  uint16_t port = 0;
  UniqueFd fd = ListenLoopback(0, &port, nullptr);
  // The listener closes when `fd` leaves scope; 0 means no port could be bound.
  return fd.valid() ? port : 0;
}

}  // namespace sim
