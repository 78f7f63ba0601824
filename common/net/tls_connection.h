// TlsConnection: one client TLS connection that owns its socket, its TLS session and the peer's
// certificate. It connects with a bounded connect, checks the peer against a TlsClientContext
// (certificate chain and name or address), writes all of a request, and reads what comes: a
// piece, a given length, or everything until the peer closes. Each failure says which step it
// was and why, so that every client keeps its own log wording.
//
// The bounds of a connection can also come from its caller (FetchLimits): a time by which
// it has ended whatever the peer does, and a flag that stops it from another thread. A connection
// made with limits waits in short slices, so that the limits are looked at between them.
//
// Thread safety: one thread at a time, except Interrupt, which another thread may call while the
// owner waits in a read (the owner serialises it against Close).
#ifndef VELKA_COMMON_NET_TLS_CONNECTION_H_
#define VELKA_COMMON_NET_TLS_CONNECTION_H_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/net/tls_context.h"
#include "platform/unique_fd.h"

namespace velka {

// Bounds of one exchange set by its caller: the time by which it has ended, and a flag set from
// another thread that ends it at once.
struct FetchLimits {
  using Clock = std::chrono::steady_clock;
  Clock::time_point deadline = Clock::time_point::max();
  const std::atomic<bool>* stop = nullptr;  // not owned; outlives the exchange

  bool Stopped() const { return stop != nullptr && stop->load(); }
  bool Expired() const { return Clock::now() >= deadline; }
  bool Over() const { return Stopped() || Expired(); }
  // Milliseconds before the deadline (0 once it passed), at most `cap`.
  int LeftMs(int cap) const;
};

// The steps of a connect, in their order; a failed connect names the step that failed.
enum class TlsStep {
  kSession,      // the TLS session could not be made from the context
  kSocket,       // no socket
  kResolve,      // the host name does not resolve
  kLimits,       // the caller's limits ended it before the connect
  kConnect,      // the TCP connect failed or timed out
  kHandshake,    // the TLS handshake failed (the peer's certificate refused among others)
  kCertificate,  // the peer showed no certificate, or it was not verified
  kConnected,    // all went well
};

// What a connect came to.
struct TlsConnectResult {
  TlsStep step = TlsStep::kSession;  // the step that failed, kConnected on success
  int sys_error = 0;                 // errno of a failed socket or connect
  int handshake_rc = 0;              // the handshake's return value when it failed
  int handshake_kind = 0;            // the TLS library's error kind of that failure
  // Why the peer's certificate was refused; empty when it was not judged or was accepted.
  std::string peer_refused;
  bool linger_set = false;  // closing resets the connection (linger on, time 0)
  bool reuse_set = false;   // the address may be reused (when asked for)
  bool resumed = false;     // the handshake resumed a kept session

  bool ok() const { return step == TlsStep::kConnected; }
};

struct TlsConnectOptions {
  int connect_ms = 0;  // bound of the TCP connect (0 and above 10 s: 10 s)
  int send_ms = 0;     // send time-out (0: none)
  // Receive time-out (0: none). With limits the socket waits in slices and this bounds the
  // handshake and each silence of a read instead.
  int receive_ms = 0;
  bool reuse_address = false;  // SO_REUSEADDR on the socket
  bool offer_session = false;  // offer the context's kept session for this host and port
  // Close sends the closing alert; without it the session is only marked closed (its ticket
  // stays good) and the reset ends the connection.
  bool close_notify = true;
  const FetchLimits* limits = nullptr;  // not owned; outlives the connection
};

// How a read ended when it returned no byte.
enum class TlsReadEnd {
  kNone,      // bytes arrived
  kClosed,    // the peer closed
  kProtocol,  // the TLS layer failed
  kWantRead,  // the receive time-out passed without a byte
  kWantWrite,
  kLookup,
  kSystem,   // the socket failed (sys_error)
  kStopped,  // the caller's limits ended it
  kOther,
};

class TlsConnection {
 public:
  TlsConnection();
  ~TlsConnection();
  TlsConnection(const TlsConnection&) = delete;
  TlsConnection& operator=(const TlsConnection&) = delete;

  // Connects to `host`:`port` and runs the handshake, checking the peer's name or address.
  // REQUIRES: `context` was prepared (TlsClientContext::Prepare) and outlives the connection.
  // Closes an earlier connection first. Success only when the peer's certificate was verified.
  TlsConnectResult Connect(TlsClientContext* context, const std::string& host, uint16_t port,
                           const TlsConnectOptions& options);

  // Writes all of `bytes`: their size once written, else what was written before a write failed
  // (the failed write's return value, <= 0, when nothing was).
  int WriteAll(const std::string& bytes);

  // One read of up to `size` bytes: > 0 bytes read, 0 the peer closed, < 0 failed, timed out or
  // stopped (kStopped). With limits a silence is bounded by the receive time-out. `end` (when
  // given) says how a read without bytes ended; `sys_error` the errno of a failed socket.
  static constexpr int kStopped = -2;
  int Read(char* buf, int size, TlsReadEnd* end = nullptr, int* sys_error = nullptr);
  // Reads in pieces of `piece` bytes until the peer closes or a read fails or times out; all of
  // it is appended to `*out`. Returns the last read's value (0 closed, < 0 failed).
  int ReadToEnd(std::size_t piece, std::string* out);
  // Reads until `length` more bytes arrived, handing each piece (at most `piece` bytes, never
  // past `length`) to `sink`, which may refuse it (false). `*received` counts what the sink was
  // given. kComplete: all arrived; kStopped: the caller's limits ended it; kFailed: the peer closed
  // early or a read failed or timed out; kRefused: the sink refused a piece.
  enum class LengthRead { kComplete, kStopped, kFailed, kRefused };
  LengthRead ReadToLength(std::size_t length, std::size_t piece,
                          const std::function<bool(const char*, std::size_t)>& sink,
                          std::size_t* received);

  // Cuts a waiting read off (the socket is shut down); the reader then sees the connection end
  // (a read of 0 or a failed read).
  void Interrupt();
  // Ends the connection and frees everything; safe at any time, also twice.
  void Close();

  // A TLS session exists: from a connect (also one that failed) until Close.
  bool open() const;
  // The socket's number, for log lines only (-1 when none).
  int socket_id() const { return fd_.get(); }

 private:
  // The handshake of a connection with limits, waiting in slices so that the limits can end it.
  int HandshakeBounded();

  struct Session;
  std::unique_ptr<Session> session_;
  platform::UniqueFd fd_;
  TlsConnectOptions options_;
};

}  // namespace velka

#endif  // VELKA_COMMON_NET_TLS_CONNECTION_H_
