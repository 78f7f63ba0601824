// See tls_trust.h.
#include "common/net/tls_trust.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <openssl/err.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include "common/log/simple_log.h"

namespace velka {
namespace {

// The stamp is the folder's modification time in nanoseconds from stat, or -1 for an empty name or
// a folder stat cannot reach. A missing folder therefore keeps the context built without it.
int64_t ChangeStamp(const std::string& folder) {
  struct stat st {};
  if (folder.empty() || stat(folder.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

TlsTrust::~TlsTrust() {
  if (ctx_ != nullptr) SSL_CTX_free(ctx_);
}

SSL_CTX* TlsTrust::Context(bool* fresh) {
  *fresh = false;
  const int64_t stamp = ChangeStamp(folder_);
  if (ctx_ != nullptr && stamp == stamp_) return ctx_;
  // The old context is freed before the new one is made. If SSL_CTX_new fails, ctx_ is null and
  // stamp_ is unchanged, so the next call builds again.
  if (ctx_ != nullptr) SSL_CTX_free(ctx_);
  ctx_ = SSL_CTX_new(TLS_client_method());
  if (ctx_ == nullptr) return nullptr;
  SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
  SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_default_verify_paths(ctx_);
  // An empty folder name, or a folder that cannot be opened, leaves only the system's roots.
  if (DIR* dir = folder_.empty() ? nullptr : opendir(folder_.c_str())) {
    while (dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      // ".", ".." and every other name without the ".crt" ending are skipped.
      if (name.size() < 4 || name.compare(name.size() - 4, 4, ".crt") != 0) continue;
      const std::string file = folder_ + "/" + name;
      if (SSL_CTX_load_verify_locations(ctx_, file.c_str(), nullptr) != 1) {
        g_Log.WriteLog(LOG_WARN, "[TlsTrust] trust file not usable [%s]", file.c_str());
        ERR_clear_error();
      }
    }
    closedir(dir);
  }
  stamp_ = stamp;
  *fresh = true;
  return ctx_;
}

void TlsTrust::ExpectPeer(SSL* ssl, const std::string& host) {
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  unsigned char ip[4];
  // Only dotted IPv4 text parses here. Such an address is checked against the certificate's IP
  // entries and gets no SNI, since SNI carries host names only.
  if (inet_pton(AF_INET, host.c_str(), ip) == 1) {
    X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
  } else {
    X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
    SSL_set_tlsext_host_name(ssl, host.c_str());
  }
}

}  // namespace velka
