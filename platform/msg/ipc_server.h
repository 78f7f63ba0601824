// The listening end of one copy of the message layer: a thread that accepts connections on the
// copy's sockets (the one in the runtime folder, for processes of our user, and the one other
// copies of this process use, for this process only), refuses every other peer, reads one frame
// per connection and hands it on. It never waits for a window procedure, so a slow window never
// holds up other senders.
//
// A peer of our own user may still be hostile or broken, so what unfinished frames can cost is
// bounded: their buffers grow with the bytes that arrive (never to the length a header announces),
// all of them together stay within a budget, a connection that falls silent before its frame is
// complete is closed, and a new peer soon gets a slot (the longest-silent connection gives way).
//
// Thread safety: Start and Stop from one thread at a time; the handler runs on the server thread.
// SetServerLimitsForTests and ServerLimitsForNewServers are safe for concurrent use.
#ifndef VELKA_PLATFORM_MSG_IPC_SERVER_H_
#define VELKA_PLATFORM_MSG_IPC_SERVER_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/msg/message_layer.h"
#include "platform/msg/wire.h"

namespace platform::msg_internal {

// What unfinished frames may cost one server. The defaults let the largest WM_COPYDATA through
// beside ordinary traffic; tests make them small.
struct ServerLimits {
  // Bytes the buffers of all unfinished frames together may hold. When a frame needs more, the
  // connection holding the most is closed (its sender gets 0), so small frames still get through.
  std::size_t max_pending_bytes = kMaxCopyDataBytes + 8u * 1024u * 1024u;
  // Connections reading a frame at once; a new peer beyond this takes the slot of the connection
  // that has been silent longest.
  std::size_t max_connections = 256;
  // A connection that sends nothing for this long before its frame is complete is closed.
  int idle_ms = 3000;
  // A sender has this long from its connection to its whole frame.
  int frame_deadline_ms = 10000;
};

// The limits of servers started from now on (a copy starts its server with its first window).
ServerLimits ServerLimitsForNewServers();
// An internal knob for tests, not a setting: takes effect for servers started afterwards.
void SetServerLimitsForTests(const ServerLimits& limits);

class IpcServer {
 public:
  // Takes one complete frame; returns true when it kept the connection `fd` (it answers and closes
  // it later), false to have the server close it.
  using Handler = std::function<bool(const WireHeader& header, std::vector<unsigned char>&& data,
                                     int fd, pid_t peer_pid)>;

  // A listening socket the server takes over.
  struct Listener {
    int fd = -1;
    // The socket file, removed at Stop; empty for an abstract address.
    std::string path;
    // Only connections from this very process are accepted (else: any process of our user).
    bool own_process_only = false;
  };

  IpcServer() = default;
  ~IpcServer() { Stop(); }
  IpcServer(const IpcServer&) = delete;
  IpcServer& operator=(const IpcServer&) = delete;

  // A listening socket at `path` (whatever lay there goes first: the name is ours); -1 with errno
  // on failure.
  static int ListenAt(const std::string& path);

  // Serves the listeners, which it owns from now on (closed here when the start fails).
  bool Start(std::vector<Listener> listeners, Handler handler,
             const ServerLimits& limits = ServerLimitsForNewServers());
  // Stops the thread, closes every connection and listener and removes the socket files.
  void Stop();

 private:
  struct Conn {
    int fd = -1;
    pid_t peer_pid = 0;
    int64_t accepted_ms = 0;
    int64_t deadline_ms = 0;   // the whole frame must be there by then
    int64_t last_read_ms = 0;  // the last bytes that arrived (or the connection itself)
    WireHeader header;
    std::size_t header_got = 0;
    // The payload so far; its capacity is what it costs and is counted in pending_bytes_.
    std::vector<unsigned char> data;
    bool done = false;  // closed or handed on; swept at the end of the round
  };

  void Run();
  void Accept(const Listener& listener, int64_t now);
  // Frees a slot for a new peer when every one is taken; false (accepting paused) when none may
  // give way yet.
  bool MakeRoom(int64_t now);
  // Reads what is there; on the frame's end hands it on. Marks the connection done when it is
  // finished (closed or handed on).
  void ReadConn(Conn& conn, int64_t now);
  // Makes room for `extra` more bytes of `conn`'s buffer within the budget, closing the
  // connection that holds the most when needed; false when that was `conn` itself.
  bool Reserve(Conn& conn, std::size_t extra);
  void CloseConn(Conn& conn);
  void FinishFrame(Conn& conn);

  std::vector<Listener> listeners_;
  Handler handler_;
  ServerLimits limits_;
  int wake_fd_ = -1;
  std::thread thread_;
  std::vector<Conn> conns_;
  std::size_t pending_bytes_ = 0;  // capacity of every unfinished frame's buffer
  int64_t accept_paused_until_ms_ = 0;
};

}  // namespace platform::msg_internal

#endif  // VELKA_PLATFORM_MSG_IPC_SERVER_H_
