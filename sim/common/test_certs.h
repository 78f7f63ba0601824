// The test certificates of the simulators: a root "VelkaNfc-rootca.crt" (the root the agent
// package ships), a leaf for IP 127.0.0.1 (the agent), a leaf for DNS localhost (the servers),
// and an unrelated root with a leaf for both names ("untrusted"), so tests can check that a
// certificate that does not chain to the root is refused. ECDSA P-256, valid ten years.
//
// Thread and process safety: EnsureTestCerts locks the folder (flock), so parallel tests and
// simulators may call it on the same folder at once; files appear whole (temporary + rename).
#ifndef VELKA_SIM_COMMON_TEST_CERTS_H_
#define VELKA_SIM_COMMON_TEST_CERTS_H_

#include <string>

namespace sim {

// File names inside the certificate folder.
inline constexpr char kRootCaCert[] = "VelkaNfc-rootca.crt";
inline constexpr char kRootCaKey[] = "VelkaNfc-rootca.key";
inline constexpr char kAgentCert[] = "agent.crt";
inline constexpr char kAgentKey[] = "agent.key";
inline constexpr char kServerCert[] = "localhost.crt";
inline constexpr char kServerKey[] = "localhost.key";
inline constexpr char kUntrustedRootCert[] = "untrusted-rootca.crt";
inline constexpr char kUntrustedRootKey[] = "untrusted-rootca.key";
inline constexpr char kUntrustedCert[] = "untrusted.crt";
inline constexpr char kUntrustedKey[] = "untrusted.key";

// Makes the folder and the certificates unless a complete, valid set is already there (then it
// only checks, in a few milliseconds). With `force` everything is made anew. False with `*error`
// on failure.
bool EnsureTestCerts(const std::string& folder, bool force, std::string* error);

// The folder the build put as default (<build>/certs).
std::string DefaultCertFolder();

}  // namespace sim

#endif  // VELKA_SIM_COMMON_TEST_CERTS_H_
