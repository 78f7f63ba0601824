// TLS pieces shared by the simulators and their tests (OpenSSL 3): owning handles, a server
// context from a certificate and key, a client context that trusts one root, and a TLS stream
// over a connected socket with bounded waits.
//
// Thread safety: an SSL_CTX built here may be shared by many threads (OpenSSL allows it once
// it is set up); a TlsStream belongs to one thread at a time.
#ifndef VELKA_SIM_COMMON_TLS_H_
#define VELKA_SIM_COMMON_TLS_H_

#include <openssl/ssl.h>

#include <memory>
#include <string>
#include <string_view>

#include "sim/common/unique_fd.h"

namespace sim {

struct SslCtxFree {
  void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
struct SslFree {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};
struct SslSessionFree {
  void operator()(SSL_SESSION* s) const { SSL_SESSION_free(s); }
};
using SslCtxPtr = std::unique_ptr<SSL_CTX, SslCtxFree>;
using SslPtr = std::unique_ptr<SSL, SslFree>;
using SslSessionPtr = std::unique_ptr<SSL_SESSION, SslSessionFree>;

// The queued OpenSSL errors as one line (and the queue emptied); "" when there are none.
std::string TlsErrorText();

// A server context presenting `cert_file` (PEM, leaf first, optionally followed by its chain)
// with `key_file`. TLS 1.2 and newer; the server session cache and tickets are on so that a
// client can resume. Null with `*error` set on failure.
SslCtxPtr MakeServerContext(const std::string& cert_file, const std::string& key_file,
                            std::string* error);

// A client context that trusts exactly `root_ca_file` and verifies the peer. The caller sets
// the name to check on each SSL (TlsStream::Connect does it). Null with `*error` on failure.
SslCtxPtr MakeClientContext(const std::string& root_ca_file, std::string* error);

// One TLS connection over a socket it owns. Reads and writes wait at most the given time; the
// socket is closed (with a reset when `reset_on_close` was set) when the stream goes away.
class TlsStream {
 public:
  TlsStream() = default;
  TlsStream(TlsStream&&) = default;
  TlsStream& operator=(TlsStream&&) = default;
  ~TlsStream();

  // Server side: runs the handshake on an accepted socket. False (with `*error`) on failure.
  bool Accept(SSL_CTX* ctx, UniqueFd fd, int timeout_ms, std::string* error);
  // Client side: runs the handshake; `peer_name` is checked against the certificate as an IP
  // address when it parses as one, else as a DNS name. `resume` may hold a session to resume.
  bool Connect(SSL_CTX* ctx, UniqueFd fd, const std::string& peer_name, SSL_SESSION* resume,
               int timeout_ms, std::string* error);

  // Writes `data` as one TLS record sequence (one SSL_write). False when the peer went away.
  bool Write(std::string_view data, int timeout_ms);
  // Reads what is there (up to `max` bytes), waiting at most `timeout_ms`. Returns the bytes
  // read, 0 at a clean or unclean end of stream, -1 on time-out, -2 on another error.
  int Read(char* buf, int max, int timeout_ms);
  // Reads until the peer closes, `limit` bytes arrived, or no byte came for `timeout_ms`.
  std::string ReadToEnd(int timeout_ms, size_t limit = 16u << 20);

  // Sends close_notify (best effort) without waiting for the peer's.
  void Shutdown();

  SSL* ssl() const { return ssl_.get(); }
  int fd() const { return fd_.get(); }
  bool session_reused() const;
  // The session to offer when connecting again (a new reference; may be null).
  SslSessionPtr TakeSession() const;
  void set_reset_on_close(bool v) { reset_on_close_ = v; }

 private:
  // Drives one SSL call that may want to read or write, waiting at most `timeout_ms` in total.
  template <typename Op>
  int Drive(Op op, int timeout_ms);

  UniqueFd fd_;
  SslPtr ssl_;
  bool reset_on_close_ = false;
};

}  // namespace sim

#endif  // VELKA_SIM_COMMON_TLS_H_
