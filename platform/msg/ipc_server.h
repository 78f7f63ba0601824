// The listening end of one copy of the message layer: a thread that accepts connections on the
// copy's socket, refuses peers of another user, reads one frame per connection and hands it on.
// It never waits for a window procedure, so a slow window never holds up other senders.
//
// Thread safety: Start and Stop from one thread at a time; the handler runs on the server thread.
#ifndef VELKA_PLATFORM_MSG_IPC_SERVER_H_
#define VELKA_PLATFORM_MSG_IPC_SERVER_H_

#include <sys/types.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/msg/wire.h"

namespace platform::msg_internal {

class IpcServer {
 public:
  // Takes one complete frame; returns true when it kept the connection `fd` (it answers and closes
  // it later), false to have the server close it.
  using Handler = std::function<bool(const WireHeader& header, std::vector<unsigned char>&& data,
                                     int fd, pid_t peer_pid)>;

  IpcServer() = default;
  ~IpcServer() { Stop(); }
  IpcServer(const IpcServer&) = delete;
  IpcServer& operator=(const IpcServer&) = delete;

  bool Start(const std::string& socket_path, Handler handler);
  // Stops the thread, closes every connection and removes the socket file.
  void Stop();

 private:
  struct Conn {
    int fd;
    pid_t peer_pid;
    int64_t deadline_ms;
    std::vector<unsigned char> buf;
  };

  void Run();
  void Accept();
  // Reads what is there; false when the connection is finished (closed or handed on).
  bool ReadConn(Conn& conn);

  std::string path_;
  Handler handler_;
  int listen_fd_ = -1;
  int wake_fd_ = -1;
  std::thread thread_;
  std::vector<Conn> conns_;
};

}  // namespace platform::msg_internal

#endif  // VELKA_PLATFORM_MSG_IPC_SERVER_H_
