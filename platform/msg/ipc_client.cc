// The sending end of cross-process messages; see ipc_client.h.
#include "platform/msg/ipc_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/msg/process_copies.h"
#include "platform/msg/runtime_folder.h"
#include "platform/msg/thread_queue.h"
#include "platform/unique_fd.h"

namespace platform::msg_internal {

namespace {

// A post only waits for the peer's server thread, which never blocks.
constexpr int kPostTimeoutMs = 5000;

// Connects within the deadline; a full backlog is retried, a missing or refusing socket is final.
int Connect(const struct sockaddr_un& addr, socklen_t len, int64_t deadline_ms) {
  for (;;) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const struct sockaddr*>(&addr), len) == 0) return fd;
    int err = errno;
    close(fd);
    if (err != EAGAIN || NowMs() >= deadline_ms) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int ConnectPath(const std::string& path, int64_t deadline_ms) {
  struct sockaddr_un addr {};
  if (path.size() >= sizeof addr.sun_path) return -1;
  addr.sun_family = AF_UNIX;
  memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return Connect(addr, sizeof addr, deadline_ms);
}

// A window of another copy of this process: its copy's in-process socket, which needs no folder.
// A copy of an older layer that has none listens only in the runtime folder.
int ConnectInProcess(const std::string& dir, HWND hwnd, int64_t deadline_ms) {
  struct sockaddr_un addr;
  socklen_t len = InProcessAddress(HandleCopy(hwnd), &addr);
  int fd = Connect(addr, len, deadline_ms);
  if (fd >= 0 || dir.empty()) return fd;
  return ConnectPath(SocketPath(dir, HandlePid(hwnd), HandleCopy(hwnd)), deadline_ms);
}

bool WriteAll(int fd, const void* data, std::size_t len, int64_t deadline_ms) {
  const char* p = static_cast<const char*>(data);
  while (len > 0) {
    ssize_t n = send(fd, p, len, MSG_NOSIGNAL);
    if (n > 0) {
      p += n;
      len -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    int64_t left = deadline_ms - NowMs();
    if (left <= 0) return false;
    struct pollfd pfd = {fd, POLLOUT, 0};
    if (poll(&pfd, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
  }
  return true;
}

// Reads what the peer has sent into `buf`; false when the connection ended or failed.
bool ReadSome(int fd, std::string* buf) {
  char chunk[256];
  for (;;) {
    ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n > 0) {
      buf->append(chunk, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

// Takes the complete frames out of `buf`. Returns true when the call is over (a reply, or a frame
// that makes no sense); `same_process` allows pump frames.
bool TakeFrames(std::string* buf, bool same_process, bool* replied, LRESULT* result) {
  while (buf->size() >= sizeof(WireHeader)) {
    WireHeader h;
    memcpy(&h, buf->data(), sizeof h);
    buf->erase(0, sizeof h);
    if (CheckHeader(h, 0) != 0) return true;
    if (h.kind == kReply) {
      *replied = true;
      *result = static_cast<LRESULT>(h.lparam);
      return true;
    }
    if (h.kind != kPump || !same_process) return true;
    // The window belongs to this very thread in another copy of the layer: run that copy's
    // handler of its waiting messages here. Only ever accepted from our own process.
    reinterpret_cast<PumpFn>(static_cast<uintptr_t>(h.lparam))(
        reinterpret_cast<void*>(static_cast<uintptr_t>(h.extra)));
  }
  return false;
}

}  // namespace

bool IpcCall(const std::string& dir, const IpcRequest& request, const SendOptions& options,
             LRESULT* result) {
  *result = 0;
  const bool in_process = HandlePid(request.hwnd) == getpid();
  if (dir.empty() && !in_process) return false;
  int timeout = options.timeout_ms >= 0
                    ? options.timeout_ms
                    : (request.kind == kPost ? kPostTimeoutMs : kCrossProcessSendTimeoutMs);
  int64_t deadline = NowMs() + timeout;
  const pid_t pid = HandlePid(request.hwnd);
  const int copy = HandleCopy(request.hwnd);
  UniqueFd sock(in_process ? ConnectInProcess(dir, request.hwnd, deadline)
                           : ConnectPath(SocketPath(dir, pid, copy), deadline));
  if (sock.get() < 0) return false;

  // The socket file could have been planted, and an abstract name taken by anybody once its copy
  // is gone: the process behind it must be of our user, and ours for a window of this process.
  struct ucred cred {};
  socklen_t len = sizeof cred;
  if (getsockopt(sock.get(), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != geteuid()) {
    return false;
  }
  bool same_process = cred.pid == getpid();
  if (in_process && !same_process) return false;

  WireHeader h;
  h.kind = request.kind;
  h.msg = request.msg;
  h.data_len = request.data_len;
  h.hwnd = request.hwnd;
  h.wparam = request.wparam;
  h.lparam = request.lparam;
  h.extra = static_cast<uint64_t>(CurrentTid());
  if (!WriteAll(sock.get(), &h, sizeof h, deadline)) return false;
  if (request.data_len > 0 && !WriteAll(sock.get(), request.data, request.data_len, deadline)) {
    return false;
  }

  std::string buf;
  bool replied = false;
  auto on_readable = [&] {
    bool open = ReadSome(sock.get(), &buf);
    return TakeFrames(&buf, same_process, &replied, result) || !open;
  };

  if (request.kind == kPost) {
    // A post handles nothing of ours while it waits.
    for (;;) {
      int64_t left = deadline - NowMs();
      if (left <= 0) break;
      struct pollfd pfd = {sock.get(), POLLIN, 0};
      int r = poll(&pfd, 1, static_cast<int>(left));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0 || on_readable()) break;
    }
  } else {
    std::shared_ptr<ThreadQueue> self = CurrentQueue(true);
    int cancel_fd = options.cancel != nullptr ? options.cancel->fd() : -1;
    self->Wait([] { return false; }, sock.get(), on_readable, deadline, cancel_fd);
  }
  if (!replied) *result = 0;
  return replied;
}

}  // namespace platform::msg_internal
