// Numbers and addresses of the copies of the layer inside one process; see process_copies.h.
#include "platform/msg/process_copies.h"

#include <glib.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform::msg_internal {

namespace {

constexpr char kNamePrefix[] = "velka-msg-";
// Hex digits of the hash in a name: 128 bits, beyond guessing.
constexpr std::size_t kNameHashDigits = 32;

}  // namespace

socklen_t InProcessAddress(int copy, struct sockaddr_un* addr) {
  memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  struct Input {
    char domain[16];
    unsigned char start_bytes[16];
    int32_t pid;
    int32_t copy;
  } input{};
  memcpy(input.domain, "velka-msg-copy", 15);
  // Every Linux process has them; without them (never seen) the name is still unique per number.
  if (const void* random = reinterpret_cast<const void*>(getauxval(AT_RANDOM))) {
    memcpy(input.start_bytes, random, sizeof input.start_bytes);
  }
  input.pid = static_cast<int32_t>(getpid());
  input.copy = copy;
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(sum, reinterpret_cast<const guchar*>(&input), sizeof input);
  const char* hex = g_checksum_get_string(sum);
  // sun_path[0] stays 0: the abstract namespace. The name is not NUL-terminated; its length is
  // part of the address.
  char* name = addr->sun_path + 1;
  memcpy(name, kNamePrefix, sizeof kNamePrefix - 1);
  memcpy(name + sizeof kNamePrefix - 1, hex, kNameHashDigits);
  g_checksum_free(sum);
  return static_cast<socklen_t>(offsetof(struct sockaddr_un, sun_path) + 1 +
                                (sizeof kNamePrefix - 1) + kNameHashDigits);
}

int ListenInProcess(int copy, bool* taken) {
  *taken = false;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  struct sockaddr_un addr;
  socklen_t len = InProcessAddress(copy, &addr);
  if (bind(fd, reinterpret_cast<struct sockaddr*>(&addr), len) != 0) {
    int err = errno;
    close(fd);
    *taken = err == EADDRINUSE;
    errno = err;
    return -1;
  }
  if (listen(fd, 64) != 0) {
    int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

}  // namespace platform::msg_internal
