// See tls_connection.h.
#include "common/net/tls_connection.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cerrno>

#include "common/net/socket_bio.h"
#include "common/net/tls_library.h"
#include "platform/socket.h"

namespace velka {
namespace {

// How long one wait of a connection with limits lasts before its limits are looked at again.
constexpr int kSliceMs = 200;

int ElapsedMs(FetchLimits::Clock::time_point since) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(FetchLimits::Clock::now() - since)
          .count());
}

// Makes `ssl` check the peer's name: an IPv4 address or a host name (with SNI).
void ExpectPeer(SSL* ssl, const std::string& host) {
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  if (platform::IsIPv4Literal(host)) {
    X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
  } else {
    X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
    SSL_set_tlsext_host_name(ssl, host.c_str());
  }
}

TlsReadEnd EndOf(int kind) {
  switch (kind) {
    case SSL_ERROR_NONE:
      return TlsReadEnd::kNone;
    case SSL_ERROR_ZERO_RETURN:
      return TlsReadEnd::kClosed;
    case SSL_ERROR_SSL:
      return TlsReadEnd::kProtocol;
    case SSL_ERROR_WANT_READ:
      return TlsReadEnd::kWantRead;
    case SSL_ERROR_WANT_WRITE:
      return TlsReadEnd::kWantWrite;
    case SSL_ERROR_WANT_X509_LOOKUP:
      return TlsReadEnd::kLookup;
    case SSL_ERROR_SYSCALL:
      return TlsReadEnd::kSystem;
    default:
      return TlsReadEnd::kOther;
  }
}

}  // namespace

int FetchLimits::LeftMs(int cap) const {
  const Clock::time_point now = Clock::now();
  if (now >= deadline) return 0;
  if (deadline - now >= std::chrono::milliseconds(cap)) return cap;
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
}

struct TlsConnection::Session {
  SslPtr ssl;
  X509Ptr peer_cert;
  std::string peer;  // host:port, the key of a kept session (the library's application data)
};

TlsConnection::TlsConnection() : session_(std::make_unique<Session>()) {}

TlsConnection::~TlsConnection() { Close(); }

bool TlsConnection::open() const { return session_->ssl != nullptr; }

TlsConnectResult TlsConnection::Connect(TlsClientContext* context, const std::string& host,
                                        uint16_t port, const TlsConnectOptions& options) {
  Close();
  options_ = options;
  TlsConnectResult result;
  TlsClientContext::Impl* shared = context->impl();
  if (!shared->ctx) return result;  // kSession
  session_->ssl.reset(SSL_new(shared->ctx.get()));
  SSL* ssl = session_->ssl.get();
  if (ssl == nullptr) return result;
  // The peer must be the one we asked for: its address or its host name.
  ExpectPeer(ssl, host);
  session_->peer = host + ":" + std::to_string(port);
  SSL_set_app_data(ssl, &session_->peer);

  result.step = TlsStep::kSocket;
  fd_.Reset(platform::OpenTcpSocket());
  if (!fd_.valid()) {
    result.sys_error = errno;
    return result;
  }
  const FetchLimits* limits = options.limits;
  // Sends are bounded too: a peer that stops reading never holds the caller. With limits a
  // receive waits one slice at a time, so that the limits are looked at between the slices.
  platform::SetTimeouts(fd_.get(), options.send_ms,
                        limits != nullptr ? kSliceMs : options.receive_ms);
  result.linger_set = platform::SetLingerReset(fd_.get());
  platform::SetNoDelay(fd_.get());
  if (options.reuse_address) result.reuse_set = platform::SetReuseAddress(fd_.get());

  result.step = TlsStep::kResolve;
  platform::Ipv4Endpoint addr;
  if (!platform::ResolveIPv4(host, port, &addr)) return result;
  result.step = TlsStep::kLimits;
  if (limits != nullptr && limits->Over()) return result;
  result.step = TlsStep::kConnect;
  const int connect_ms =
      limits != nullptr ? std::max(1, limits->LeftMs(options.connect_ms)) : options.connect_ms;
  if (!platform::ConnectBounded(fd_.get(), addr, connect_ms)) {
    result.sys_error = errno;
    return result;
  }

  result.step = TlsStep::kHandshake;
  AttachSocket(ssl, fd_.get());
  if (options.offer_session && shared->session && shared->session_peer == session_->peer)
    SSL_set_session(ssl, shared->session.get());
  const int rc = limits != nullptr ? HandshakeBounded() : SSL_connect(ssl);
  if (rc != 1) {
    result.handshake_rc = rc;
    result.handshake_kind = SSL_get_error(ssl, rc);
    const long verify = SSL_get_verify_result(ssl);
    if (verify != X509_V_OK) result.peer_refused = X509_verify_cert_error_string(verify);
    ERR_clear_error();
    return result;
  }
  result.resumed = SSL_session_reused(ssl) == 1;

  result.step = TlsStep::kCertificate;
  session_->peer_cert.reset(SSL_get1_peer_certificate(ssl));
  if (!session_->peer_cert || SSL_get_verify_result(ssl) != X509_V_OK) return result;
  result.step = TlsStep::kConnected;
  return result;
}

int TlsConnection::HandshakeBounded() {
  SSL* ssl = session_->ssl.get();
  const FetchLimits& limits = *options_.limits;
  const FetchLimits::Clock::time_point start = FetchLimits::Clock::now();
  for (;;) {
    const int rc = SSL_connect(ssl);
    if (rc == 1) return rc;
    const int err = SSL_get_error(ssl, rc);
    if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) return rc;
    // A slice passed without the server's next flight.
    if (limits.Over() || ElapsedMs(start) >= options_.receive_ms) return rc;
  }
}

int TlsConnection::WriteAll(const std::string& bytes) {
  SSL* ssl = session_->ssl.get();
  if (ssl == nullptr) return -1;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const int n = SSL_write(ssl, bytes.data() + done, static_cast<int>(bytes.size() - done));
    if (n <= 0) return done == 0 ? n : static_cast<int>(done);
    done += static_cast<std::size_t>(n);
  }
  return static_cast<int>(done);
}

int TlsConnection::Read(char* buf, int size, TlsReadEnd* end, int* sys_error) {
  SSL* ssl = session_->ssl.get();
  TlsReadEnd dummy_end;
  int dummy_errno;
  if (end == nullptr) end = &dummy_end;
  if (sys_error == nullptr) sys_error = &dummy_errno;
  *end = TlsReadEnd::kNone;
  *sys_error = 0;
  if (ssl == nullptr) {
    *end = TlsReadEnd::kOther;
    return -1;
  }
  const FetchLimits* limits = options_.limits;
  if (limits == nullptr) {
    const int n = SSL_read(ssl, buf, size);
    *sys_error = errno;
    if (n <= 0) *end = EndOf(SSL_get_error(ssl, n));
    return n;
  }
  const FetchLimits::Clock::time_point start = FetchLimits::Clock::now();
  for (;;) {
    if (limits->Over()) {
      *end = TlsReadEnd::kStopped;
      return kStopped;
    }
    const int n = SSL_read(ssl, buf, size);
    if (n > 0) return n;
    *sys_error = errno;
    const int err = SSL_get_error(ssl, n);
    *end = EndOf(err);
    if (err == SSL_ERROR_ZERO_RETURN) return 0;
    if (err != SSL_ERROR_WANT_READ) return n == 0 ? 0 : -1;
    // A slice passed without a byte: the read goes on unless the peer has been silent for the
    // whole receive time-out.
    if (ElapsedMs(start) >= options_.receive_ms) return -1;
  }
}

int TlsConnection::ReadToEnd(std::size_t piece, std::string* out) {
  std::string buf(piece, '\0');
  int n = 0;
  for (;;) {
    n = Read(buf.data(), static_cast<int>(piece));
    if (n <= 0) break;
    out->append(buf.data(), static_cast<std::size_t>(n));
  }
  ERR_clear_error();
  return n;
}

TlsConnection::LengthRead TlsConnection::ReadToLength(
    std::size_t length, std::size_t piece,
    const std::function<bool(const char*, std::size_t)>& sink, std::size_t* received) {
  *received = 0;
  std::string buf(piece, '\0');
  while (*received < length) {
    const int n = Read(buf.data(), static_cast<int>(piece));
    if (n == kStopped) return LengthRead::kStopped;
    if (n <= 0) return LengthRead::kFailed;
    const std::size_t take = std::min(static_cast<std::size_t>(n), length - *received);
    if (!sink(buf.data(), take)) return LengthRead::kRefused;
    *received += take;
  }
  ERR_clear_error();
  return LengthRead::kComplete;
}

void TlsConnection::Interrupt() {
  if (fd_.valid()) platform::ShutdownBoth(fd_.get());
}

void TlsConnection::Close() {
  if (SSL* ssl = session_->ssl.get()) {
    if (options_.close_notify) {
      SSL_shutdown(ssl);  // close_notify; the peer may already be gone
    } else {
      // No closing alert goes out (the reset ends the connection), but the session is marked as
      // closed on purpose so that its ticket stays good for the next connection.
      SSL_set_shutdown(ssl, SSL_SENT_SHUTDOWN);
    }
    session_->ssl.reset();
    ERR_clear_error();
  }
  fd_.Reset();
  session_->peer_cert.reset();
}

}  // namespace velka
