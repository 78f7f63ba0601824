// Plain TCP pieces of our clients: the first IPv4 address of a host, a connect whose wait is
// bounded, and the socket options every connection of ours carries.
#ifndef VELKA_COMMON_NET_TCP_CONNECT_H_
#define VELKA_COMMON_NET_TCP_CONNECT_H_

#include <netinet/in.h>

#include <string>

namespace velka {

// A new TCP socket (closed on exec); -1 with errno set when none could be made.
int OpenTcpSocket();
// Shuts both directions of the socket down: a read waiting on it returns.
void ShutdownBoth(int fd);
// The first IPv4 address of `host` with `port`; false when the name does not resolve.
bool ResolveIPv4(const std::string& host, uint16_t port, sockaddr_in* out);
// Connects with the wait bounded by `timeout_ms` (at most 10 s; 0 means 10 s). The socket stays
// blocking.
bool ConnectBounded(int fd, const sockaddr_in& addr, int timeout_ms);
// Send and receive time-outs (0: none).
void SetTimeouts(int fd, int send_ms, int receive_ms);
// Linger on with time 0 (closing resets the connection) and TCP_NODELAY.
bool SetLingerReset(int fd);
void SetNoDelay(int fd);
// SO_REUSEADDR on; false when the option could not be set.
bool SetReuseAddress(int fd);

}  // namespace velka

#endif  // VELKA_COMMON_NET_TCP_CONNECT_H_
