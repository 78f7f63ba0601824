// The listening end of a copy of the message layer; see ipc_server.h.
#include "platform/msg/ipc_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/msg/message_layer.h"
#include "platform/msg/thread_queue.h"

namespace platform::msg_internal {

namespace {

// A sender has this long to deliver its whole frame.
constexpr int kFrameDeadlineMs = 10000;
constexpr std::size_t kMaxConnections = 256;

}  // namespace

bool IpcServer::Start(const std::string& socket_path, Handler handler) {
  struct sockaddr_un addr {};
  if (socket_path.size() >= sizeof addr.sun_path) return false;
  addr.sun_family = AF_UNIX;
  memcpy(addr.sun_path, socket_path.c_str(), socket_path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  unlink(socket_path.c_str());  // our copy number is ours: anything there is a leftover
  if (bind(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(fd, 64) != 0) {
    close(fd);
    return false;
  }
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_fd_ < 0) {
    close(fd);
    unlink(socket_path.c_str());
    return false;
  }
  listen_fd_ = fd;
  path_ = socket_path;
  handler_ = std::move(handler);
  thread_ = std::thread([this] { Run(); });
  return true;
}

void IpcServer::Stop() {
  if (thread_.joinable()) {
    uint64_t one = 1;
    ssize_t ignored = write(wake_fd_, &one, sizeof one);
    (void)ignored;
    thread_.join();
  }
  for (Conn& conn : conns_) close(conn.fd);
  conns_.clear();
  if (listen_fd_ >= 0) {
    close(listen_fd_);
    unlink(path_.c_str());
    listen_fd_ = -1;
  }
  if (wake_fd_ >= 0) {
    close(wake_fd_);
    wake_fd_ = -1;
  }
}

void IpcServer::Run() {
  std::vector<struct pollfd> fds;
  for (;;) {
    fds.clear();
    fds.push_back({wake_fd_, POLLIN, 0});
    fds.push_back({listen_fd_, static_cast<short>(conns_.size() < kMaxConnections ? POLLIN : 0), 0});
    int64_t first_deadline = -1;
    for (const Conn& conn : conns_) {
      fds.push_back({conn.fd, POLLIN, 0});
      if (first_deadline < 0 || conn.deadline_ms < first_deadline) {
        first_deadline = conn.deadline_ms;
      }
    }
    // Idle, the thread sleeps without a time-out; only unfinished frames need one.
    int timeout = first_deadline < 0 ? -1
                                     : static_cast<int>(std::max<int64_t>(0, first_deadline - NowMs()));
    int r = poll(fds.data(), fds.size(), timeout);
    if (r < 0 && errno != EINTR) return;
    if (fds[0].revents != 0) return;  // Stop
    if (fds[1].revents != 0) Accept();
    int64_t now = NowMs();
    std::vector<Conn> keep;
    keep.reserve(conns_.size());
    for (std::size_t i = 0; i < conns_.size(); ++i) {
      Conn& conn = conns_[i];
      bool open = true;
      if (i + 2 < fds.size() && fds[i + 2].revents != 0) {
        open = ReadConn(conn);
      } else if (conn.deadline_ms <= now) {
        close(conn.fd);
        open = false;
      }
      if (open) keep.push_back(std::move(conn));
    }
    conns_.swap(keep);
  }
}

void IpcServer::Accept() {
  for (;;) {
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    struct ucred cred {};
    socklen_t len = sizeof cred;
    // Only processes of our own user may reach our windows.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != geteuid() ||
        conns_.size() >= kMaxConnections) {
      close(fd);
      continue;
    }
    conns_.push_back(Conn{fd, cred.pid, NowMs() + kFrameDeadlineMs, {}});
  }
}

bool IpcServer::ReadConn(Conn& conn) {
  unsigned char chunk[4096];
  for (;;) {
    ssize_t n = recv(conn.fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) {
      close(conn.fd);
      return false;
    }
    conn.buf.insert(conn.buf.end(), chunk, chunk + n);
    if (conn.buf.size() < sizeof(WireHeader)) continue;
    WireHeader header;
    memcpy(&header, conn.buf.data(), sizeof header);
    if (CheckHeader(header, kMaxCopyDataBytes) != 0 ||
        (header.kind != kSend && header.kind != kPost)) {
      close(conn.fd);
      return false;
    }
    std::size_t total = sizeof header + header.data_len;
    if (conn.buf.size() < total) continue;
    if (conn.buf.size() > total) {  // one frame per connection
      close(conn.fd);
      return false;
    }
    std::vector<unsigned char> data(conn.buf.begin() + sizeof header, conn.buf.end());
    conn.buf.clear();
    if (!handler_(header, std::move(data), conn.fd, conn.peer_pid)) close(conn.fd);
    return false;
  }
}

}  // namespace platform::msg_internal
