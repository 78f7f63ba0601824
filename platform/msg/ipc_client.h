// The sending end: carries one message to a window of another process or copy over that copy's
// socket and waits, bounded, for its answer. A copy of this process is reached through its
// in-process socket (process_copies.h), with or without a runtime folder; another process only
// through the runtime folder.
//
// Thread safety: safe for concurrent use; each call has its own connection.
#ifndef VELKA_PLATFORM_MSG_IPC_CLIENT_H_
#define VELKA_PLATFORM_MSG_IPC_CLIENT_H_

#include <cstdint>
#include <string>

#include "platform/msg/message_layer.h"
#include "platform/msg/wire.h"

namespace platform::msg_internal {

struct IpcRequest {
  WireKind kind = kSend;
  HWND hwnd = 0;
  UINT msg = 0;
  WPARAM wparam = 0;
  uint64_t lparam = 0;  // dwData for WM_COPYDATA
  const void* data = nullptr;
  uint32_t data_len = 0;
};

// Sends (waiting for the procedure's result, handling messages sent to the caller's own windows
// meanwhile) or posts (waiting only for the peer to queue it). False, with *result 0, when the
// peer is gone, refuses, does not answer in time, or the wait was cancelled. `dir` is the runtime
// folder, empty when there is none (then only windows of this process can be reached).
bool IpcCall(const std::string& dir, const IpcRequest& request, const SendOptions& options,
             LRESULT* result);

}  // namespace platform::msg_internal

#endif  // VELKA_PLATFORM_MSG_IPC_CLIENT_H_
