// The listening end of a copy of the message layer; see ipc_server.h.
#include "platform/msg/ipc_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/msg/thread_queue.h"

namespace platform::msg_internal {

namespace {

// A buffer starts this large (or at the frame's size when that is smaller) and then doubles, so a
// frame costs at most twice what has arrived of it.
constexpr std::size_t kFirstBufferBytes = 64u * 1024u;
// A full process descriptor table makes accept fail while the listening socket stays readable:
// pause accepting for this long rather than spin.
constexpr int kAcceptPauseMs = 100;
// A connection is never made to give way this soon after it was taken, so a sender that connects
// and writes at once is read before peers that reconnect in a loop could push it out.
constexpr int kNewConnectionGraceMs = 100;

// The limits for servers started from now on; plain values, so tests may change them at any time.
std::atomic<std::size_t> g_max_pending_bytes{ServerLimits{}.max_pending_bytes};
std::atomic<std::size_t> g_max_connections{ServerLimits{}.max_connections};
std::atomic<int> g_idle_ms{ServerLimits{}.idle_ms};
std::atomic<int> g_frame_deadline_ms{ServerLimits{}.frame_deadline_ms};

}  // namespace

ServerLimits ServerLimitsForNewServers() {
  ServerLimits limits;
  limits.max_pending_bytes = g_max_pending_bytes.load();
  limits.max_connections = g_max_connections.load();
  limits.idle_ms = g_idle_ms.load();
  limits.frame_deadline_ms = g_frame_deadline_ms.load();
  return limits;
}

void SetServerLimitsForTests(const ServerLimits& limits) {
  g_max_pending_bytes.store(limits.max_pending_bytes);
  g_max_connections.store(std::max<std::size_t>(1, limits.max_connections));
  g_idle_ms.store(limits.idle_ms);
  g_frame_deadline_ms.store(limits.frame_deadline_ms);
}

int IpcServer::ListenAt(const std::string& socket_path) {
  struct sockaddr_un addr {};
  if (socket_path.size() >= sizeof addr.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  addr.sun_family = AF_UNIX;
  memcpy(addr.sun_path, socket_path.c_str(), socket_path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  unlink(socket_path.c_str());  // our copy number is ours: anything there is a leftover
  if (bind(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(fd, 64) != 0) {
    int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  // Only our user may connect (the folder is private already; the umask is not ours to trust).
  chmod(socket_path.c_str(), 0600);
  return fd;
}

bool IpcServer::Start(std::vector<Listener> listeners, Handler handler,
                      const ServerLimits& limits) {
  listeners_ = std::move(listeners);
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_fd_ < 0 || listeners_.empty()) {
    Stop();
    return false;
  }
  handler_ = std::move(handler);
  limits_ = limits;
  limits_.max_connections = std::max<std::size_t>(1, limits_.max_connections);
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
  for (Conn& conn : conns_) {
    if (!conn.done) close(conn.fd);
  }
  conns_.clear();
  pending_bytes_ = 0;
  for (Listener& listener : listeners_) {
    close(listener.fd);
    if (!listener.path.empty()) unlink(listener.path.c_str());
  }
  listeners_.clear();
  if (wake_fd_ >= 0) {
    close(wake_fd_);
    wake_fd_ = -1;
  }
}

void IpcServer::Run() {
  std::vector<struct pollfd> fds;
  for (;;) {
    int64_t now = NowMs();
    fds.clear();
    fds.push_back({wake_fd_, POLLIN, 0});
    const short accepting = static_cast<short>(now >= accept_paused_until_ms_ ? POLLIN : 0);
    for (const Listener& listener : listeners_) fds.push_back({listener.fd, accepting, 0});
    const std::size_t first_conn = 1 + listeners_.size();
    // Idle, the thread sleeps without a time-out; only unfinished frames (and a paused accept)
    // need one.
    int64_t wake_at = now < accept_paused_until_ms_ ? accept_paused_until_ms_ : -1;
    for (const Conn& conn : conns_) {
      fds.push_back({conn.fd, POLLIN, 0});
      int64_t end = std::min(conn.deadline_ms, conn.last_read_ms + limits_.idle_ms);
      if (wake_at < 0 || end < wake_at) wake_at = end;
    }
    int timeout = wake_at < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, wake_at - now));
    int r = poll(fds.data(), fds.size(), timeout);
    if (r < 0 && errno != EINTR) return;
    if (fds[0].revents != 0) return;  // Stop
    now = NowMs();
    // Reads first, so a peer that has just connected and written is served before a new
    // connection could take its slot.
    for (std::size_t i = 0; i + first_conn < fds.size(); ++i) {
      Conn& conn = conns_[i];
      if (!conn.done && fds[i + first_conn].revents != 0) ReadConn(conn, now);
    }
    for (Conn& conn : conns_) {
      if (!conn.done && (now >= conn.deadline_ms || now >= conn.last_read_ms + limits_.idle_ms)) {
        CloseConn(conn);  // too slow or fallen silent: its slot and bytes go to others
      }
    }
    for (std::size_t i = 0; i < listeners_.size(); ++i) {
      if (fds[1 + i].revents != 0) Accept(listeners_[i], now);
    }
    conns_.erase(std::remove_if(conns_.begin(), conns_.end(), [](const Conn& c) { return c.done; }),
                 conns_.end());
  }
}

void IpcServer::Accept(const Listener& listener, int64_t now) {
  // At most half the slots per round, so reading comes round between arrivals.
  std::size_t budget = std::max<std::size_t>(1, limits_.max_connections / 2);
  for (std::size_t accepted = 0; accepted < budget; ++accepted) {
    // A slot is only freed for a peer that is really waiting.
    struct pollfd waiting = {listener.fd, POLLIN, 0};
    if (accepted > 0 && poll(&waiting, 1, 0) != 1) return;
    if (!MakeRoom(now)) return;
    int fd = accept4(listener.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        accept_paused_until_ms_ = now + kAcceptPauseMs;
      }
      return;
    }
    struct ucred cred {};
    socklen_t len = sizeof cred;
    // Only processes of our own user may reach our windows; through the in-process socket only
    // the other copies of this process.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != geteuid() ||
        (listener.own_process_only && cred.pid != getpid())) {
      close(fd);
      continue;
    }
    Conn conn;
    conn.fd = fd;
    conn.peer_pid = cred.pid;
    conn.accepted_ms = now;
    conn.deadline_ms = now + limits_.frame_deadline_ms;
    conn.last_read_ms = now;
    conns_.push_back(std::move(conn));
  }
}

bool IpcServer::MakeRoom(int64_t now) {
  std::size_t open = 0;
  Conn* silent = nullptr;
  int64_t first_free_ms = -1;
  for (Conn& conn : conns_) {
    if (conn.done) continue;
    ++open;
    int64_t free_ms = conn.accepted_ms + kNewConnectionGraceMs;
    if (free_ms > now) {
      if (first_free_ms < 0 || free_ms < first_free_ms) first_free_ms = free_ms;
      continue;
    }
    if (silent == nullptr || conn.last_read_ms < silent->last_read_ms) silent = &conn;
  }
  if (open < limits_.max_connections) return true;
  // Every slot taken: the connection silent longest gives way, so peers that connect and hold
  // their connections cannot keep others out.
  if (silent != nullptr) {
    CloseConn(*silent);
    return true;
  }
  // Only new connections: the next peer waits in the backlog until one of them may give way.
  accept_paused_until_ms_ = first_free_ms;
  return false;
}

void IpcServer::ReadConn(Conn& conn, int64_t now) {
  for (;;) {
    if (conn.header_got < sizeof conn.header) {
      ssize_t n = recv(conn.fd, reinterpret_cast<char*>(&conn.header) + conn.header_got,
                       sizeof conn.header - conn.header_got, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n <= 0) return CloseConn(conn);
      conn.last_read_ms = now;
      conn.header_got += static_cast<std::size_t>(n);
      if (conn.header_got < sizeof conn.header) continue;
      const WireHeader& h = conn.header;
      // A frame larger than the whole budget could never be taken in.
      if (CheckHeader(h, kMaxCopyDataBytes) != 0 || (h.kind != kSend && h.kind != kPost) ||
          h.data_len > limits_.max_pending_bytes) {
        return CloseConn(conn);
      }
      if (h.data_len == 0) return FinishFrame(conn);
      continue;
    }
    std::size_t have = conn.data.size();
    std::size_t want = conn.header.data_len;
    if (have == conn.data.capacity()) {
      std::size_t grown = std::min(want, std::max(kFirstBufferBytes, 2 * have));
      if (!Reserve(conn, grown - conn.data.capacity())) return;
      pending_bytes_ -= conn.data.capacity();
      conn.data.reserve(grown);
      pending_bytes_ += conn.data.capacity();
    }
    std::size_t room = std::min(conn.data.capacity(), want) - have;
    conn.data.resize(have + room);
    ssize_t n = recv(conn.fd, conn.data.data() + have, room, 0);
    conn.data.resize(have + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) return CloseConn(conn);
    conn.last_read_ms = now;
    if (conn.data.size() == want) return FinishFrame(conn);
  }
}

bool IpcServer::Reserve(Conn& conn, std::size_t extra) {
  while (pending_bytes_ + extra > limits_.max_pending_bytes) {
    Conn* biggest = nullptr;
    for (Conn& other : conns_) {
      if (other.done || &other == &conn) continue;
      if (biggest == nullptr || other.data.capacity() > biggest->data.capacity()) biggest = &other;
    }
    if (biggest == nullptr || biggest->data.capacity() == 0 ||
        biggest->data.capacity() <= conn.data.capacity() + extra) {
      CloseConn(conn);  // this frame is the greediest: it is the one refused
      return false;
    }
    CloseConn(*biggest);
  }
  return true;
}

void IpcServer::CloseConn(Conn& conn) {
  if (conn.done) return;
  pending_bytes_ -= conn.data.capacity();
  std::vector<unsigned char>().swap(conn.data);
  close(conn.fd);
  conn.done = true;
}

void IpcServer::FinishFrame(Conn& conn) {
  // One frame per connection: anything after it means the peer does not speak our protocol.
  char extra = 0;
  if (recv(conn.fd, &extra, 1, MSG_PEEK | MSG_DONTWAIT) > 0) return CloseConn(conn);
  pending_bytes_ -= conn.data.capacity();
  std::vector<unsigned char> data = std::move(conn.data);
  conn.data = {};
  conn.done = true;
  if (!handler_(conn.header, std::move(data), conn.fd, conn.peer_pid)) close(conn.fd);
}

}  // namespace platform::msg_internal
