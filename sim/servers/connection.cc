// Plain TCP connections of the simulated servers.
#include "sim/servers/connection.h"

#include <sys/socket.h>

#include <cerrno>

namespace sim::servers {

int PlainConnection::Read(char* buf, int max, int timeout_ms) {
  // A false WaitReadable is reported as a time-out (-1).
  if (!WaitReadable(fd_.get(), timeout_ms)) return -1;
  for (;;) {
    ssize_t n = ::recv(fd_.get(), buf, static_cast<size_t>(max), 0);
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    // A reset by the peer counts as end of stream, as TlsStream::Read treats an unclean end.
    return errno == ECONNRESET ? 0 : -2;
  }
}

bool PlainConnection::Write(std::string_view data, int) { return WriteAll(fd_.get(), data); }

// SHUT_WR sends FIN but leaves reading open; the descriptor itself closes with fd_.
void PlainConnection::Finish() { ::shutdown(fd_.get(), SHUT_WR); }

}  // namespace sim::servers
