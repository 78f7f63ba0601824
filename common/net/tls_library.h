// The TLS library's owning handles and the context's inner state, shared by the files of
// common/net that speak to the library; nothing outside common/net includes this header.
#ifndef VELKA_COMMON_NET_TLS_LIBRARY_H_
#define VELKA_COMMON_NET_TLS_LIBRARY_H_

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdint>
#include <memory>
#include <string>

#include "common/net/tls_context.h"

namespace velka {

struct SslCtxFree {
  void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
struct SslFree {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};
struct SslSessionFree {
  void operator()(SSL_SESSION* session) const { SSL_SESSION_free(session); }
};
struct X509Free {
  void operator()(X509* cert) const { X509_free(cert); }
};
using SslCtxPtr = std::unique_ptr<SSL_CTX, SslCtxFree>;
using SslPtr = std::unique_ptr<SSL, SslFree>;
using SslSessionPtr = std::unique_ptr<SSL_SESSION, SslSessionFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;

struct TlsClientContext::Impl {
  std::string folder;
  SslCtxPtr ctx;
  int64_t stamp = -1;
  bool keep_sessions = false;
  // The kept session and the host:port it belongs to.
  SslSessionPtr session;
  std::string session_peer;
};

}  // namespace velka

#endif  // VELKA_COMMON_NET_TLS_LIBRARY_H_
