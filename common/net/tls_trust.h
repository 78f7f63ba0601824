// The TLS client context of one client object, built once with its trust anchors (the system's
// trusted roots and every *.crt of the package trust folder) and reused for every connection:
// loading the system's roots costs far more than a handshake. It is built again when the trust
// folder changes (the installer put the package's root certificate there).
//
// Thread safety: one object per client; used by one thread at a time.
#ifndef VELKA_COMMON_NET_TLS_TRUST_H_
#define VELKA_COMMON_NET_TLS_TRUST_H_

#include <openssl/ssl.h>

#include <cstdint>
#include <string>

namespace velka {

class TlsTrust {
 public:
  TlsTrust() = default;
  ~TlsTrust();
  TlsTrust(const TlsTrust&) = delete;
  TlsTrust& operator=(const TlsTrust&) = delete;

  void set_trust_folder(const std::string& folder) { folder_ = folder; }
  const std::string& trust_folder() const { return folder_; }

  // The context (peer verification on, TLS 1.2 or newer); `fresh` is set when it was (re)built.
  // Null when it cannot be made. The log line of a failure is the caller's.
  SSL_CTX* Context(bool* fresh);

  // Makes `ssl` check the peer's name: an IPv4 address or a host name (with SNI).
  static void ExpectPeer(SSL* ssl, const std::string& host);

 private:
  std::string folder_;
  SSL_CTX* ctx_ = nullptr;
  int64_t stamp_ = -1;
};

}  // namespace velka

#endif  // VELKA_COMMON_NET_TLS_TRUST_H_
