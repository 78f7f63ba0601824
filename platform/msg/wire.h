// The frames exchanged on the layer's Unix-domain sockets. Both ends run on the same machine, so
// the header is sent in host byte order. One connection carries one message:
//   send:  client -> kSend + data, server -> (kPump while the owner is the sender's own thread)
//          -> kReply with the procedure's result
//   post:  client -> kPost, server -> kReply (lparam 1 queued, 0 no such window)
#ifndef VELKA_PLATFORM_MSG_WIRE_H_
#define VELKA_PLATFORM_MSG_WIRE_H_

#include <cstdint>

#include "platform/msg/msg_types.h"

namespace platform::msg_internal {

inline constexpr uint32_t kWireMagic = 0x47534D56;  // "VMSG"
inline constexpr uint16_t kWireVersion = 1;

enum WireKind : uint16_t {
  kSend = 1,
  kPost = 2,
  kReply = 3,
  // Same process only: the window's owner is the very thread that is waiting for this reply in
  // another copy of the layer, so the waiter must run `lparam(extra)` (the owner copy's handler
  // of its waiting messages) on its own thread.
  kPump = 4,
};

struct WireHeader {
  uint32_t magic = kWireMagic;
  uint16_t version = kWireVersion;
  uint16_t kind = 0;
  uint32_t msg = 0;
  uint32_t data_len = 0;  // bytes after the header (WM_COPYDATA's payload)
  uint64_t hwnd = 0;
  uint64_t wparam = 0;
  uint64_t lparam = 0;  // dwData of WM_COPYDATA; the result in a reply; the handler in a pump
  uint64_t extra = 0;   // the sender's thread id in send and post; the handler's argument in a pump
};
static_assert(sizeof(WireHeader) == 48, "frame header layout");

using PumpFn = void (*)(void*);

// Returns 0 when the header can be accepted, else -1.
inline int CheckHeader(const WireHeader& h, uint32_t max_data) {
  if (h.magic != kWireMagic || h.version != kWireVersion) return -1;
  if (h.kind < kSend || h.kind > kPump || h.data_len > max_data) return -1;
  return 0;
}

}  // namespace platform::msg_internal

#endif  // VELKA_PLATFORM_MSG_WIRE_H_
