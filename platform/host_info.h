// What the alarms tell about the computer: the operating system's product name and the first
// IPv4 address of the computer's own host name.
#ifndef VELKA_PLATFORM_HOST_INFO_H_
#define VELKA_PLATFORM_HOST_INFO_H_

#include <string>

namespace platform {

// PRETTY_NAME of /etc/os-release ("Debian GNU/Linux 12 (bookworm)"); empty when it cannot be read.
std::string OperatingSystemName();
// The first IPv4 address of the host name, dotted; empty when there is none.
std::string FirstIPv4Address();

}  // namespace platform

#endif  // VELKA_PLATFORM_HOST_INFO_H_
