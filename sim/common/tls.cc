// TLS pieces shared by the simulators and their tests.
#include "sim/common/tls.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/x509v3.h>
#include <poll.h>

#include <chrono>

#include "sim/common/net.h"

namespace sim {
namespace {

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // Clamped at 0, e.g. a deadline already 30 ms past gives 0, not -30.
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Drive needs a non-blocking socket so the SSL calls return WANT_READ or WANT_WRITE instead of
// blocking.
void SetNonBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

}  // namespace

std::string TlsErrorText() {
  std::string out;
  unsigned long e;
  char buf[256];
  // Drains the calling thread's OpenSSL error queue, joining the entries with "; "; empty when the
  // queue is empty.
  while ((e = ERR_get_error()) != 0) {
    ERR_error_string_n(e, buf, sizeof buf);
    if (!out.empty()) out += "; ";
    out += buf;
  }
  return out;
}

SslCtxPtr MakeServerContext(const std::string& cert_file, const std::string& key_file,
                            std::string* error) {
  SslCtxPtr ctx(SSL_CTX_new(TLS_server_method()));
  if (!ctx) {
    if (error) *error = "SSL_CTX_new: " + TlsErrorText();
    return nullptr;
  }
  // TLS 1.0 and 1.1 are refused.
  SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
  // The chain file may hold the leaf followed by intermediates; the key must match the leaf.
  if (SSL_CTX_use_certificate_chain_file(ctx.get(), cert_file.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx.get(), key_file.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(ctx.get()) != 1) {
    if (error) *error = "certificate " + cert_file + ": " + TlsErrorText();
    return nullptr;
  }
  // Resumption: the session cache needs an id context; TLS 1.3 tickets are on by default.
  static const unsigned char kSessionContext[] = "velka-sim";
  // sizeof minus 1 leaves out the terminating NUL.
  SSL_CTX_set_session_id_context(ctx.get(), kSessionContext, sizeof kSessionContext - 1);
  SSL_CTX_set_session_cache_mode(ctx.get(), SSL_SESS_CACHE_SERVER);
  // With partial writes SSL_write may accept less than asked, which the loop in Write handles;
  // auto-retry hides renegotiation reads from SSL_read.
  SSL_CTX_set_mode(ctx.get(), SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_AUTO_RETRY);
  return ctx;
}

SslCtxPtr MakeClientContext(const std::string& root_ca_file, std::string* error) {
  SslCtxPtr ctx(SSL_CTX_new(TLS_client_method()));
  if (!ctx) {
    if (error) *error = "SSL_CTX_new: " + TlsErrorText();
    return nullptr;
  }
  if (SSL_CTX_load_verify_locations(ctx.get(), root_ca_file.c_str(), nullptr) != 1) {
    if (error) *error = "trust " + root_ca_file + ": " + TlsErrorText();
    return nullptr;
  }
  // With SSL_VERIFY_PEER and no callback the handshake fails unless the server's certificate
  // chains to `root_ca_file`.
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_session_cache_mode(ctx.get(), SSL_SESS_CACHE_CLIENT);
  return ctx;
}

TlsStream::~TlsStream() {
  // The linger setting is applied before fd_ is destroyed after this body, so its close sends a
  // reset.
  if (fd_.valid() && reset_on_close_) SetLingerReset(fd_.get());
}

template <typename Op>
int TlsStream::Drive(Op op, int timeout_ms) {
  // A negative time-out waits without limit; its deadline is unused.
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    // Clearing the queue first makes SSL_get_error describe only this call.
    ERR_clear_error();
    int rc = op();
    // Results: positive on success, 0 at end of stream, -1 on time-out, -2 on any other error.
    if (rc > 0) return rc;
    int err = SSL_get_error(ssl_.get(), rc);
    short events = 0;
    if (err == SSL_ERROR_WANT_READ)
      events = POLLIN;
    else if (err == SSL_ERROR_WANT_WRITE)
      events = POLLOUT;
    else if (err == SSL_ERROR_ZERO_RETURN)
      return 0;
    else if (err == SSL_ERROR_SYSCALL && rc == 0)
      return 0;  // end of stream without close_notify
    else
      return -2;
    pollfd p{fd_.get(), events, 0};
    int wait = timeout_ms < 0 ? -1 : RemainingMs(deadline);
    // The remaining time is checked before polling, so an expired deadline gives -1 without
    // another wait.
    if (timeout_ms >= 0 && wait == 0) return -1;
    int prc = ::poll(&p, 1, wait);
    if (prc == 0) return -1;
    // After a ready socket or EINTR the operation is retried.
    if (prc < 0 && errno != EINTR) return -2;
  }
}

bool TlsStream::Accept(SSL_CTX* ctx, UniqueFd fd, int timeout_ms, std::string* error) {
  fd_ = std::move(fd);
  SetNonBlocking(fd_.get());
  ssl_.reset(SSL_new(ctx));
  if (!ssl_ || SSL_set_fd(ssl_.get(), fd_.get()) != 1) {
    if (error) *error = "SSL_new: " + TlsErrorText();
    return false;
  }
  int rc = Drive([this] { return SSL_accept(ssl_.get()); }, timeout_ms);
  if (rc <= 0) {
    if (error) {
      // The error queue is read right after the failed handshake, before another OpenSSL call can
      // change it.
      std::string detail = TlsErrorText();
      *error = rc == -1 ? "handshake timed out" : "handshake failed: " + detail;
    }
    return false;
  }
  return true;
}

bool TlsStream::Connect(SSL_CTX* ctx, UniqueFd fd, const std::string& peer_name,
                        SSL_SESSION* resume, int timeout_ms, std::string* error) {
  fd_ = std::move(fd);
  SetNonBlocking(fd_.get());
  ssl_.reset(SSL_new(ctx));
  if (!ssl_ || SSL_set_fd(ssl_.get(), fd_.get()) != 1) {
    if (error) *error = "SSL_new: " + TlsErrorText();
    return false;
  }
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl_.get());
  in_addr probe{};
  // An IPv4 literal is matched against IP names in the certificate; any other name is matched as a
  // host name and also sent as SNI.
  if (inet_pton(AF_INET, peer_name.c_str(), &probe) == 1) {
    X509_VERIFY_PARAM_set1_ip_asc(param, peer_name.c_str());
  } else {
    X509_VERIFY_PARAM_set1_host(param, peer_name.c_str(), 0);
    SSL_set_tlsext_host_name(ssl_.get(), peer_name.c_str());
  }
  // SSL_set_session takes its own reference, so the caller keeps ownership of `resume`.
  if (resume) SSL_set_session(ssl_.get(), resume);
  int rc = Drive([this] { return SSL_connect(ssl_.get()); }, timeout_ms);
  if (rc <= 0) {
    if (error) {
      // The verify result explains chain failures, such as a leaf from the untrusted root.
      long verify = SSL_get_verify_result(ssl_.get());
      std::string detail = TlsErrorText();
      *error = rc == -1 ? std::string("handshake timed out")
                        : "handshake failed: " + detail +
                              " (verify: " + X509_verify_cert_error_string(verify) + ")";
    }
    return false;
  }
  return true;
}

bool TlsStream::Write(std::string_view data, int timeout_ms) {
  while (!data.empty()) {
    int rc =
        Drive([&] { return SSL_write(ssl_.get(), data.data(), static_cast<int>(data.size())); },
              timeout_ms);
    if (rc <= 0) return false;
    data.remove_prefix(static_cast<size_t>(rc));
  }
  return true;
}

int TlsStream::Read(char* buf, int max, int timeout_ms) {
  return Drive([&] { return SSL_read(ssl_.get(), buf, max); }, timeout_ms);
}

std::string TlsStream::ReadToEnd(int timeout_ms, size_t limit) {
  std::string out;
  char buf[16384];
  // The limit is checked before each read, so the result can exceed it by up to one 16384-byte
  // read.
  while (out.size() < limit) {
    int n = Read(buf, sizeof buf, timeout_ms);
    // End of stream, time-out and error all stop reading alike.
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

void TlsStream::Shutdown() {
  if (ssl_) {
    ERR_clear_error();
    // Sends close_notify once without waiting for the peer's.
    SSL_shutdown(ssl_.get());
  }
}

bool TlsStream::session_reused() const { return ssl_ && SSL_session_reused(ssl_.get()) == 1; }

SslSessionPtr TlsStream::TakeSession() const {
  // SSL_get1_session adds a reference that the returned pointer owns.
  return SslSessionPtr(ssl_ ? SSL_get1_session(ssl_.get()) : nullptr);
}

}  // namespace sim
