// Host facts on a POSIX system (the system name from os-release, the first IPv4 address); see
// host_info.h.
#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <fstream>

#include "platform/host_info.h"

namespace platform {

std::string OperatingSystemName() {
  std::ifstream in("/etc/os-release");
  for (std::string line; std::getline(in, line);) {
    // rfind at position 0 matches only a line that starts with the key.
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    // 12 is the length of "PRETTY_NAME=", so v is the raw value after it.
    std::string v = line.substr(12);
    // Only a matching pair of double or single quotes around the value is stripped; nothing inside
    // is unescaped.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
      v = v.substr(1, v.size() - 2);
    return v;
  }
  return {};
}

std::string FirstIPv4Address() {
  char name[256] = {};
  // One byte of the zeroed buffer is held back, so the name stays terminated even if gethostname
  // cuts it off.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) return {};
  char text[INET_ADDRSTRLEN] = {};
  // Only the first entry of getaddrinfo's list is used.
  inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
  freeaddrinfo(found);
  return text;
}

}  // namespace platform
