// Making and checking the test certificates.
#include "sim/common/test_certs.h"

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "sim/common/records.h"
#include "sim/common/tls.h"
#include "sim/common/unique_fd.h"

#ifndef VELKA_SIM_CERT_DIR
// Used when the build does not define the folder; a relative path, so it resolves against the
// working directory.
#define VELKA_SIM_CERT_DIR "certs"
#endif

namespace sim {
namespace {

// Deleters that let unique_ptr free OpenSSL objects with their own free functions.
struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

// 3650 days, about ten years.
constexpr long kValidDays = 3650;
// A set that runs out within this margin is made anew.
constexpr long kRenewMarginSeconds = 7 * 24 * 3600;

// For example ("certs", "agent.crt") gives "certs/agent.crt".
std::string PathIn(const std::string& folder, const char* name) { return folder + "/" + name; }

// Null when the file cannot be opened or holds no PEM certificate.
X509Ptr LoadCert(const std::string& path) {
  BioPtr bio(BIO_new_file(path.c_str(), "r"));
  if (!bio) return nullptr;
  return X509Ptr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

PkeyPtr LoadKey(const std::string& path) {
  BioPtr bio(BIO_new_file(path.c_str(), "r"));
  if (!bio) return nullptr;
  // The keys written by KeyPem carry no passphrase.
  return PkeyPtr(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The context names issuer and subject so that values such as "hash" and "keyid:always" can find
  // the keys they derive from; no config database is used.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  // X509_add_ext stores its own copy, so the extension is freed here whatever the result.
  bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// A certificate and its key; both null when Issue failed.
struct Issued {
  X509Ptr cert;
  PkeyPtr key;
};

// Makes a key and a certificate for `common_name`; self-signed when `issuer` is null.
Issued Issue(const std::string& common_name, const char* subject_alt_name, const Issued* issuer) {
  Issued out;
  // A new P-256 key for every certificate.
  out.key.reset(EVP_EC_gen("P-256"));
  out.cert.reset(X509_new());
  if (!out.key || !out.cert) return {};
  X509* cert = out.cert.get();
  X509_set_version(cert, X509_VERSION_3);
  unsigned char serial_bytes[16];
  RAND_bytes(serial_bytes, sizeof serial_bytes);
  // Clearing the top bit keeps the 16-byte random serial positive as a DER INTEGER.
  serial_bytes[0] &= 0x7f;
  BIGNUM* serial = BN_bin2bn(serial_bytes, sizeof serial_bytes, nullptr);
  BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert));
  BN_free(serial);
  // notBefore one hour in the past, so a slightly slow clock still accepts a fresh certificate.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  // kValidDays * 24 * 3600 = 315,360,000 seconds.
  X509_gmtime_adj(X509_getm_notAfter(cert), kValidDays * 24 * 3600);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("Velka test"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1,
                             0);
  // With no issuer the certificate is its own signer: its own subject becomes the issuer name and
  // its own key signs it.
  X509* signer_cert = issuer ? issuer->cert.get() : cert;
  EVP_PKEY* signer_key = issuer ? issuer->key.get() : out.key.get();
  X509_set_issuer_name(cert, X509_get_subject_name(signer_cert));
  X509_set_pubkey(cert, out.key.get());
  // Every certificate gets a subject key identifier; leaves also get an authority key identifier
  // pointing at the issuer's.
  bool ok = AddExtension(cert, signer_cert, NID_subject_key_identifier, "hash");
  if (issuer) {
    ok = ok && AddExtension(cert, signer_cert, NID_authority_key_identifier, "keyid:always");
    // Leaves are non-CA server certificates with the subject alternative name given by the caller.
    ok = ok && AddExtension(cert, signer_cert, NID_basic_constraints, "critical,CA:FALSE");
    ok = ok && AddExtension(cert, signer_cert, NID_key_usage, "critical,digitalSignature");
    ok = ok && AddExtension(cert, signer_cert, NID_ext_key_usage, "serverAuth");
    ok = ok && AddExtension(cert, signer_cert, NID_subject_alt_name, subject_alt_name);
  } else {
    // Roots are CA certificates allowed to sign certificates and CRLs.
    ok = ok && AddExtension(cert, signer_cert, NID_basic_constraints, "critical,CA:TRUE");
    ok = ok && AddExtension(cert, signer_cert, NID_key_usage, "critical,keyCertSign,cRLSign");
  }
  // Any failed extension or signature yields an empty Issued, which MakeSet checks for.
  if (!ok || X509_sign(cert, signer_key, EVP_sha256()) <= 0) return {};
  return out;
}

std::string CertPem(X509* cert) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), cert);
  char* data = nullptr;
  // BIO_get_mem_data points into the BIO's own buffer, so the bytes are copied into the string
  // before the BIO is freed.
  long len = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(len));
}

std::string KeyPem(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  // No cipher is given, so the key is written unencrypted.
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  long len = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(len));
}

bool Save(const std::string& folder, const char* cert_name, const char* key_name,
          const Issued& issued) {
  // The key is written first with 0600, then the certificate with 0644; the && stops at the first
  // failure.
  return WriteFileAtomically(PathIn(folder, key_name), KeyPem(issued.key.get()), 0600) &&
         WriteFileAtomically(PathIn(folder, cert_name), CertPem(issued.cert.get()), 0644);
}

// True when the certificate is valid for a while yet, matches its key and is signed by `root`.
bool PairIsGood(const std::string& folder, const char* cert_name, const char* key_name,
                X509* root) {
  X509Ptr cert = LoadCert(PathIn(folder, cert_name));
  PkeyPtr key = LoadKey(PathIn(folder, key_name));
  if (!cert || !key || X509_check_private_key(cert.get(), key.get()) != 1) return false;
  // A certificate that ends within the margin counts as bad, e.g. one ending in five days is
  // renewed now rather than in a week.
  time_t soon = time(nullptr) + kRenewMarginSeconds;
  if (X509_cmp_time(X509_get0_notAfter(cert.get()), &soon) <= 0) return false;
  // A null root means the pair must be self-signed, so it is verified with its own public key.
  X509* signer = root ? root : cert.get();
  EVP_PKEY* signer_key = X509_get0_pubkey(signer);
  // X509_verify checks only the signature against the signer's key, not a full chain.
  return signer_key && X509_verify(cert.get(), signer_key) == 1;
}

bool SetIsGood(const std::string& folder) {
  X509Ptr root = LoadCert(PathIn(folder, kRootCaCert));
  X509Ptr other_root = LoadCert(PathIn(folder, kUntrustedRootCert));
  // Both roots must load before any pair is checked.
  if (!root || !other_root) return false;
  // Each root is checked before the leaves it signed; the && stops at the first bad pair.
  return PairIsGood(folder, kRootCaCert, kRootCaKey, nullptr) &&
         PairIsGood(folder, kAgentCert, kAgentKey, root.get()) &&
         PairIsGood(folder, kServerCert, kServerKey, root.get()) &&
         PairIsGood(folder, kUntrustedRootCert, kUntrustedRootKey, nullptr) &&
         PairIsGood(folder, kUntrustedCert, kUntrustedKey, other_root.get());
}

bool MakeSet(const std::string& folder, std::string* error) {
  Issued root = Issue("VelkaNfc Test Root CA", nullptr, nullptr);
  Issued agent = Issue("127.0.0.1", "IP:127.0.0.1", &root);
  Issued server = Issue("localhost", "DNS:localhost", &root);
  Issued other_root = Issue("Untrusted Test Root CA", nullptr, nullptr);
  Issued other = Issue("127.0.0.1", "IP:127.0.0.1,DNS:localhost", &other_root);
  // All five are checked before anything is written, so a failed Issue leaves the folder as it
  // was.
  for (const Issued* i : {&root, &agent, &server, &other_root, &other}) {
    if (!i->cert || !i->key) {
      if (error) *error = "cannot make a certificate: " + TlsErrorText();
      return false;
    }
  }
  // The leaves are written before the roots, and the roots are checked first by SetIsGood, so a
  // set interrupted half-way is never taken for a complete one.
  bool ok = Save(folder, kAgentCert, kAgentKey, agent) &&
            Save(folder, kServerCert, kServerKey, server) &&
            Save(folder, kUntrustedCert, kUntrustedKey, other) &&
            Save(folder, kUntrustedRootCert, kUntrustedRootKey, other_root) &&
            Save(folder, kRootCaCert, kRootCaKey, root);
  if (!ok && error) *error = "cannot write the certificates into " + folder;
  return ok;
}

}  // namespace

bool EnsureTestCerts(const std::string& folder, bool force, std::string* error) {
  std::error_code ec;
  // The error_code overload reports failures instead of throwing; an existing folder is no error.
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    if (error) *error = folder + ": " + ec.message();
    return false;
  }
  // flock with LOCK_EX blocks until no other process holds the lock; it is released when `lock`
  // closes on return.
  UniqueFd lock(::open(PathIn(folder, ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!lock.valid() || ::flock(lock.get(), LOCK_EX) != 0) {
    if (error) *error = folder + ": cannot lock the folder";
    return false;
  }
  // `force` skips the check and always makes a new set.
  if (!force && SetIsGood(folder)) return true;
  return MakeSet(folder, error);
}

std::string DefaultCertFolder() { return VELKA_SIM_CERT_DIR; }

}  // namespace sim
