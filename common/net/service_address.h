// A service address as the settings give it ("https://host[:port]/path?query"), split into what
// one request needs. The path and query are kept byte for byte as written, escapes included: they
// go on the request line unchanged, so "%2F", "%2B" or "%20" reach the server exactly as the
// setting has them (a webhook's access token stays intact). Only the host and the port are taken
// apart. Both request clients (the HTTPS request client and the agent channel) use this.
//
// Thread safety: a pure function; safe for concurrent use.
#ifndef VELKA_COMMON_NET_SERVICE_ADDRESS_H_
#define VELKA_COMMON_NET_SERVICE_ADDRESS_H_

#include <cstdint>
#include <string>

#include "platform/uri.h"

namespace velka {

struct ServiceAddress {
  std::string host;    // the server name (escapes of the name itself decoded, for the look-up)
  uint16_t port = 0;   // `default_port` when the address names none
  std::string target;  // path and query as written, "/" when the address has none; no fragment
};

// Splits `address`. False, with the reason in `*why` (never the address: a webhook address carries
// an access token), when it is not "scheme://host...", its host or port is unusable, or its path
// or query hold a byte a request line cannot carry (a blank or a control character: it would
// break the line or start a header of its own).
inline bool SplitServiceAddress(const std::string& address, uint16_t default_port,
                                ServiceAddress* out, std::string* why) {
  *out = ServiceAddress();
  const std::size_t scheme_end = address.find("://");
  if (scheme_end == std::string::npos || scheme_end == 0) {
    *why = "no scheme";
    return false;
  }
  const std::size_t authority_end = address.find_first_of("/?#", scheme_end + 3);
  std::string target =
      authority_end == std::string::npos ? std::string() : address.substr(authority_end);
  target = target.substr(0, target.find('#'));  // a fragment never goes on the wire
  if (target.empty() || target[0] != '/') target.insert(0, "/");
  for (const char c : target) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) {
      *why = "a blank or control character in the path";
      return false;
    }
  }
  // The scheme and the authority alone go through the URL parser: it knows ports, bracketed
  // addresses and user parts, and its decoding touches nothing that is sent.
  const std::string authority = address.substr(0, authority_end);
  int port = -1;
  if (!platform::SplitNetworkAddress(authority, &out->host, &port, why)) return false;
  if (out->host.empty()) {
    *why = "no host";
    return false;
  }
  out->port = static_cast<uint16_t>(port > 0 ? port : default_port);
  out->target = std::move(target);
  return true;
}

}  // namespace velka

#endif  // VELKA_COMMON_NET_SERVICE_ADDRESS_H_
