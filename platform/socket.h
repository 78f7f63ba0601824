// The TCP side of the operating system that our clients ask for: a socket, the first IPv4 address
// of a host, a connect whose wait is bounded, the options every connection of ours carries, and
// one send or receive. A socket is an int descriptor, as platform/unique_fd.h owns one.
//
// Thread safety: each function touches only the socket it is given; callable from any thread.
#ifndef VELKA_PLATFORM_SOCKET_H_
#define VELKA_PLATFORM_SOCKET_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// An IPv4 address and port, as a look-up found them.
struct Ipv4Endpoint {
  uint8_t address[4] = {0, 0, 0, 0};  // in the order it is written ("127.0.0.1": 127 first)
  uint16_t port = 0;
};

// A new TCP socket (closed on exec); -1 with errno set when none could be made.
int OpenTcpSocket();
// Shuts both directions of the socket down: a read waiting on it returns.
void ShutdownBoth(int fd);
// The first IPv4 address of `host` with `port`; false when the name does not resolve.
bool ResolveIPv4(const std::string& host, uint16_t port, Ipv4Endpoint* out);
// True when `host` is a dotted IPv4 address itself rather than a name.
bool IsIPv4Literal(const std::string& host);
// Connects with the wait bounded by `timeout_ms` (at most 10 s; 0 means 10 s). The socket stays
// blocking. False, with errno set, when no connection was made in time.
bool ConnectBounded(int fd, const Ipv4Endpoint& peer, int timeout_ms);
// Send and receive time-outs (0: none).
void SetTimeouts(int fd, int send_ms, int receive_ms);
// Linger on with time 0 (closing resets the connection) and no delay of small writes.
bool SetLingerReset(int fd);
void SetNoDelay(int fd);
// Address reuse on; false when the option could not be set.
bool SetReuseAddress(int fd);

// What one send or receive came to.
struct SocketIo {
  long long bytes = 0;  // bytes moved; 0 on a receive: the peer closed; -1: failed
  bool retry = false;   // failed only for now (interrupted, or the time-out ran out)
};
// One send of up to `size` bytes; a peer that went away never raises a signal.
SocketIo SendSome(int fd, const char* data, std::size_t size);
// One receive of up to `size` bytes.
SocketIo ReceiveSome(int fd, char* data, std::size_t size);

}  // namespace platform

#endif  // VELKA_PLATFORM_SOCKET_H_
