// TlsClientContext: the client side's TLS settings shared by the connections of one client
// object, with its trust anchors (the system's trusted roots and every *.crt of the package trust
// folder), built once and reused: loading the system's roots costs far more than a handshake. It
// is built again when the trust folder changes (the installer put the package's root certificate
// there). The TLS library stays behind this type: its users name none of its types.
//
// Thread safety: one object per client; used by one thread at a time.
#ifndef VELKA_COMMON_NET_TLS_CONTEXT_H_
#define VELKA_COMMON_NET_TLS_CONTEXT_H_

#include <memory>
#include <string>

namespace velka {

class TlsClientContext {
 public:
  TlsClientContext();
  ~TlsClientContext();
  TlsClientContext(const TlsClientContext&) = delete;
  TlsClientContext& operator=(const TlsClientContext&) = delete;

  void set_trust_folder(const std::string& folder);
  const std::string& trust_folder() const;

  // Keeps the last session a connection received so that the next connection to the same host
  // and port can resume it (off by default). Takes effect from the next (re)build.
  void set_keep_sessions(bool on);

  // Builds the context (peer verification on, TLS 1.2 or newer) unless the one built before still
  // matches the trust folder. `*fresh` is set when it was (re)built; a rebuilt context starts
  // without a kept session. False when it cannot be made; the log line of that is the caller's.
  bool Prepare(bool* fresh);

  // The TLS library's own state; only the connection type reaches into it.
  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  std::unique_ptr<Impl> impl_;
};

// Readies the TLS library of the process (safe to call many times). False when it cannot be.
bool InitTlsLibrary();

// True when the file holds a PEM certificate (a file the trust folder could use).
bool IsPemCertificateFile(const std::string& path);

}  // namespace velka

#endif  // VELKA_COMMON_NET_TLS_CONTEXT_H_
