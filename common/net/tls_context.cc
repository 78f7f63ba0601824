// See tls_context.h.
#include "common/net/tls_context.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/log/simple_log.h"
#include "common/net/tls_library.h"

namespace velka {
namespace {

// The stamp is the folder's last write time in nanoseconds, or -1 for an empty name or one that
// cannot be read. A missing folder therefore compares equal on each call, and the built context is
// kept until the folder appears.
int64_t ChangeStamp(const std::string& folder) {
  std::error_code ec;
  if (folder.empty()) return -1;
  const auto written = std::filesystem::last_write_time(folder, ec);
  if (ec) return -1;
  return static_cast<int64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(written.time_since_epoch()).count());
}

// Where a library context keeps the state it belongs to (for the new-session callback).
int ContextIndex() {
  // The function-local static is initialised once, so every context uses the same extra-data slot.
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

// A connection received a session: it is kept for the host:port the connection named (its
// application data).
int OnNewSession(SSL* ssl, SSL_SESSION* session) {
  // Prepare stores the Impl pointer on the library context only when sessions are kept; otherwise
  // this is null.
  auto* impl = static_cast<TlsClientContext::Impl*>(
      SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), ContextIndex()));
  const auto* peer = static_cast<const std::string*>(SSL_get_app_data(ssl));
  // Returning 0 leaves the session's reference with the library. Returning 1 tells it the
  // reference was taken, and the reset below then owns it.
  if (impl == nullptr || peer == nullptr) return 0;
  // Only one session is kept: the reset frees the one kept before, whatever host it belonged to.
  impl->session.reset(session);  // the reference is ours
  impl->session_peer = *peer;
  return 1;
}

}  // namespace

TlsClientContext::TlsClientContext() : impl_(std::make_unique<Impl>()) {}
TlsClientContext::~TlsClientContext() = default;

void TlsClientContext::set_trust_folder(const std::string& folder) { impl_->folder = folder; }
const std::string& TlsClientContext::trust_folder() const { return impl_->folder; }
void TlsClientContext::set_keep_sessions(bool on) { impl_->keep_sessions = on; }

bool TlsClientContext::Prepare(bool* fresh) {
  *fresh = false;
  Impl& s = *impl_;
  const int64_t stamp = ChangeStamp(s.folder);
  // An existing context is reused while the folder's stamp is unchanged.
  if (s.ctx && stamp == s.stamp) return true;
  // A kept session belongs to the old context, so it is dropped before that context is replaced.
  s.session.reset();
  s.session_peer.clear();
  s.ctx.reset(SSL_CTX_new(TLS_client_method()));
  // On failure ctx stays null and the stamp is not updated, so the next call tries again.
  if (!s.ctx) return false;
  SSL_CTX* ctx = s.ctx.get();
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_default_verify_paths(ctx);
  std::error_code ec;
  std::filesystem::directory_iterator entries;
  if (!s.folder.empty()) entries = std::filesystem::directory_iterator(s.folder, ec);
  if (!ec) {
    for (; entries != std::filesystem::directory_iterator(); entries.increment(ec)) {
      const std::string name = entries->path().filename().string();
      // Only names ending in ".crt" are loaded, matched case-sensitively: "root.CRT" is skipped.
      if (name.size() < 4 || name.compare(name.size() - 4, 4, ".crt") != 0) continue;
      const std::string file = s.folder + "/" + name;
      // A file that fails to load is logged and skipped. Its queued library error is cleared so
      // that a later call does not report it.
      if (SSL_CTX_load_verify_locations(ctx, file.c_str(), nullptr) != 1) {
        g_Log.WriteLog(LOG_WARN, "[TlsTrust] trust file not usable [%s]", file.c_str());
        ERR_clear_error();
      }
    }
  }
  if (s.keep_sessions) {
    // The library keeps no sessions of its own; the only copy is the one OnNewSession stores.
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(ctx, &OnNewSession);
    // The address of s stays valid because impl_ holds the Impl for the whole life of the object.
    SSL_CTX_set_ex_data(ctx, ContextIndex(), &s);
  }
  s.stamp = stamp;
  *fresh = true;
  return true;
}

bool InitTlsLibrary() {
  return OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS,
                          nullptr) == 1;
}

bool IsPemCertificateFile(const std::string& path) {
  // The "e" mode flag (a glibc extension) opens the file close-on-exec.
  FILE* f = fopen(path.c_str(), "re");
  if (f == nullptr) return false;
  // Only the first PEM certificate in the file is read; a file with other content yields null.
  X509Ptr cert(PEM_read_X509(f, nullptr, nullptr, nullptr));
  fclose(f);
  // A failed parse leaves errors queued in the library; they are cleared so later calls do not see
  // them.
  ERR_clear_error();
  return cert != nullptr;
}

}  // namespace velka
