// Loopback sockets for the simulators and their tests: listening on 127.0.0.1 only, connecting,
// waiting with a bound, and writing or reading whole buffers on plain sockets.
//
// Thread safety: free functions without shared state; safe for concurrent use.
#ifndef VELKA_SIM_COMMON_NET_H_
#define VELKA_SIM_COMMON_NET_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "sim/common/unique_fd.h"

namespace sim {

// Listens on 127.0.0.1:`port` (0 = a free port chosen by the system). On success `*bound` holds
// the port actually bound. Never binds another address: the simulators are loopback-only.
UniqueFd ListenLoopback(uint16_t port, uint16_t* bound, std::string* error);

// Connects to 127.0.0.1:`port`, waiting at most `timeout_ms`. TCP_NODELAY is set.
UniqueFd ConnectLoopback(uint16_t port, int timeout_ms, std::string* error);

// Accepts one connection (blocking until one arrives or the listener is shut down); the
// accepted socket has TCP_NODELAY set. Invalid on failure.
UniqueFd AcceptOne(int listener);

// Small TLS flights must not wait for delayed ACKs (Nagle).
void SetNoDelay(int fd);

// Sets SO_LINGER on with a time of 0, so that close resets the connection (as the bridge's own
// clients do).
void SetLingerReset(int fd);

// Waits until `fd` is readable, hung up or in error. False on time-out. A negative time-out
// waits without limit.
bool WaitReadable(int fd, int timeout_ms);

// Writes all of `data`; false when the peer went away.
bool WriteAll(int fd, std::string_view data);

// A port that was free a moment ago (bind 0, read, close). Another process may take it before
// the caller binds it, so callers retry on a bind failure.
uint16_t PickFreePort();

}  // namespace sim

#endif  // VELKA_SIM_COMMON_NET_H_
