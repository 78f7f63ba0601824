// The host and port of a web address's scheme and authority ("https://user@host:8443"), taken
// apart by the system's address parser: it knows ports, bracketed addresses and user parts.
//
// Thread safety: a pure function; safe for concurrent use.
#ifndef VELKA_PLATFORM_URI_H_
#define VELKA_PLATFORM_URI_H_

#include <string>

namespace platform {

// Splits `scheme_and_authority` (no path, query or fragment). `*host` gets the host with the
// escapes of the name decoded ("" when there is none), `*port` the port or -1 when none is
// written. False, with the parser's reason in `*why`, when the host or port is unusable.
bool SplitNetworkAddress(const std::string& scheme_and_authority, std::string* host, int* port,
                         std::string* why);

}  // namespace platform

#endif  // VELKA_PLATFORM_URI_H_
