// The certificate tool: it makes a root, two leaves that chain to it (IP 127.0.0.1 and DNS
// localhost) and an unrelated pair, keeps a valid set as it is, remakes a damaged one, and
// stands parallel runs on one folder.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "sim/common/records.h"
#include "sim/common/test_certs.h"
#include "sim/testing/sim_testing.h"

namespace {

using sim::testing::ChildProcess;
using sim::testing::TempDir;

// Deleter for X509Ptr, so that a loaded certificate is freed by X509_free on every return path of
// the helpers below.
struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

// Returns null when the file cannot be opened or when PEM_read_X509 finds no certificate in it.
// Only the first certificate in the file is read.
X509Ptr Load(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return nullptr;
  X509Ptr cert(PEM_read_X509(f, nullptr, nullptr, nullptr));
  std::fclose(f);
  return cert;
}

// Whether `leaf` chains to `root` for TLS servers.
bool Chains(const std::string& root, const std::string& leaf) {
  X509Ptr r = Load(root), l = Load(leaf);
  if (!r || !l) return false;
  // The store trusts only `root` and no intermediates are passed, so the leaf verifies only when
  // `root` signs it directly. The SSL-server purpose also makes verification check that the leaf
  // is usable as a TLS server certificate.
  X509_STORE* store = X509_STORE_new();
  X509_STORE_add_cert(store, r.get());
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  X509_STORE_CTX_init(ctx, store, l.get(), nullptr);
  X509_STORE_CTX_set_purpose(ctx, X509_PURPOSE_SSL_SERVER);
  bool ok = X509_verify_cert(ctx) == 1;
  X509_STORE_CTX_free(ctx);
  X509_STORE_free(store);
  return ok;
}

// Returns -1 when the tool cannot be started, otherwise what WaitExit gives after at most 60
// seconds. `force` adds --force, which makes the tool rebuild even a valid set.
int RunTool(const std::string& dir, bool force = false) {
  ChildProcess tool;
  std::vector<std::string> argv = {sim::testing::CertToolPath(), "--dir", dir};
  if (force) argv.push_back("--force");
  if (!tool.Start(argv, ".")) return -1;
  return tool.WaitExit(60000);
}

// The result of sim::ReadFile is ignored, so a file that cannot be read yields whatever `text`
// holds afterwards.
std::string Content(const std::string& path) {
  std::string text;
  sim::ReadFile(path, &text);
  return text;
}

TEST(CertTool, MakesAChainingSetWithTheRightNames) {
  TempDir dir;
  std::string certs = dir.File("certs");
  ASSERT_EQ(RunTool(certs), 0);
  auto at = [&](const char* name) { return certs + "/" + name; };
  EXPECT_TRUE(Chains(at(sim::kRootCaCert), at(sim::kAgentCert)));
  EXPECT_TRUE(Chains(at(sim::kRootCaCert), at(sim::kServerCert)));
  EXPECT_FALSE(Chains(at(sim::kRootCaCert), at(sim::kUntrustedCert)));
  EXPECT_TRUE(Chains(at(sim::kUntrustedRootCert), at(sim::kUntrustedCert)));

  X509Ptr agent = Load(at(sim::kAgentCert));
  X509Ptr server = Load(at(sim::kServerCert));
  ASSERT_TRUE(agent && server);
  EXPECT_EQ(X509_check_ip_asc(agent.get(), "127.0.0.1", 0), 1);
  EXPECT_NE(X509_check_host(agent.get(), "localhost", 0, 0, nullptr), 1);
  EXPECT_EQ(X509_check_host(server.get(), "localhost", 0, 0, nullptr), 1);
  EXPECT_NE(X509_check_ip_asc(server.get(), "127.0.0.1", 0), 1);

  for (const char* key : {sim::kRootCaKey, sim::kAgentKey, sim::kServerKey, sim::kUntrustedKey,
                          sim::kUntrustedRootKey}) {
    struct stat st {};
    ASSERT_EQ(::stat(at(key).c_str(), &st), 0) << key;
    // Masking with 0077 keeps the group and other permission bits. Any bit left set fails the
    // check.
    EXPECT_EQ(st.st_mode & 0077, 0u) << key << " is readable by others";
  }
}

TEST(CertTool, KeepsAValidSetAndRemakesADamagedOne) {
  TempDir dir;
  std::string certs = dir.File("certs");
  ASSERT_EQ(RunTool(certs), 0);
  std::string root = certs + "/" + sim::kRootCaCert;
  std::string first = Content(root);
  ASSERT_EQ(RunTool(certs), 0);
  EXPECT_EQ(Content(root), first);  // untouched: tests that already trust it keep working

  // Damaging one leaf invalidates the set, and the tool then rebuilds all of it, root included.
  // That is why the root's content changes and the new server leaf chains to the new root.
  ASSERT_TRUE(sim::WriteFileAtomically(certs + "/" + sim::kServerCert, "garbage"));
  ASSERT_EQ(RunTool(certs), 0);
  EXPECT_NE(Content(root), first);
  EXPECT_TRUE(Chains(root, certs + "/" + sim::kServerCert));

  std::string second = Content(root);
  ASSERT_EQ(RunTool(certs, /*force=*/true), 0);
  EXPECT_NE(Content(root), second);
}

TEST(CertTool, ParallelRunsOnOneFolderAgree) {
  TempDir dir;
  std::string certs = dir.File("certs");
  std::vector<std::unique_ptr<ChildProcess>> tools;
  // Six tools start at once on a folder that does not exist yet. Each must exit 0, and together
  // they must leave one consistent set.
  for (int i = 0; i < 6; ++i) {
    tools.push_back(std::make_unique<ChildProcess>());
    ASSERT_TRUE(tools.back()->Start({sim::testing::CertToolPath(), "--dir", certs}, "."));
  }
  for (auto& t : tools) EXPECT_EQ(t->WaitExit(60000), 0);
  EXPECT_TRUE(Chains(certs + "/" + sim::kRootCaCert, certs + "/" + sim::kAgentCert));
  EXPECT_TRUE(Chains(certs + "/" + sim::kRootCaCert, certs + "/" + sim::kServerCert));
  // No temporary files are left behind.
  for (const auto& e : std::filesystem::directory_iterator(certs)) {
    // A name containing ".tmp." would be a half-written file left by one of the parallel runs.
    EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos) << e.path();
  }
}

TEST(CertTool, RejectsUnknownArguments) {
  ChildProcess tool;
  ASSERT_TRUE(tool.Start({sim::testing::CertToolPath(), "--what"}, "."));
  // Exit code 2 is the tool's answer to an option it does not know.
  EXPECT_EQ(tool.WaitExit(10000), 2);
}

}  // namespace
