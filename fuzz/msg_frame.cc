// Fuzz target: frames on the message socket (platform/msg), as any process of our user may send
// them to a copy of the message layer that owns a window.
//
// The target owns one window (on a thread of its own that runs the window's loop), connects to
// its copy's socket like another process, writes the input as it is, ends its side and reads
// what comes back. So the input meets the real listening end and, when it is a good frame, the
// real delivery to the window. A handle of 1 in the input's header stands for the target's
// window, and a sender thread of 1 for the window's own thread, so that the fuzzer can reach
// them.
//
// Beside memory faults and hangs it checks the socket's contract: a frame that is cut short, too
// long, malformed, of a kind that no peer may send, or followed by more bytes is closed without an
// answer and never reaches a window; a good post is answered 1 only for WM_CLOSE to our window; a
// good send is answered with the window procedure's result, and WM_COPYDATA hands the procedure
// exactly the frame's bytes and dwData.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/msg/message_layer.h"
#include "platform/msg/runtime_folder.h"
#include "platform/msg/thread_queue.h"
#include "platform/msg/wire.h"

namespace {

namespace mi = platform::msg_internal;

constexpr UINT kQuit = WM_USER + 1;
constexpr LRESULT kCloseResult = 7;
// A larger input could reach the listening end in pieces, and whether a surplus byte is seen in
// time would depend on the scheduler; such inputs are still sent, but not judged.
constexpr std::size_t kJudgedInputBytes = 8 * 1024;
// A bound against a hang, not a timing check: the answer to a whole input is immediate.
constexpr int kAnswerBoundMs = 10000;

// What the window procedure last received (written on the window's thread).
std::mutex g_mu;
int g_copydata_calls = 0;
std::vector<unsigned char> g_copydata;
uint64_t g_dwData = 0;

LRESULT CopyDataResult(std::size_t bytes) { return 0x5A00 + static_cast<LRESULT>(bytes); }

LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    const auto* bytes = static_cast<const unsigned char*>(cds->lpData);
    std::lock_guard<std::mutex> lock(g_mu);
    ++g_copydata_calls;
    g_copydata.assign(bytes, bytes + cds->cbData);  // every byte read: a short buffer shows
    g_dwData = cds->dwData;
    return CopyDataResult(cds->cbData);
  }
  if (msg == WM_CLOSE) return kCloseResult;  // stays open for the next input
  if (msg == kQuit) {
    platform::PostQuitMessage(0);
    return 0;
  }
  return platform::DefWindowProc(hwnd, msg, wparam, lparam);
}

struct Target {
  std::thread owner;
  HWND hwnd = 0;
  pid_t owner_tid = 0;
  std::string socket_path;
};

Target* g_target = nullptr;

void StopTarget() {
  platform::PostMessage(g_target->hwnd, kQuit, 0, 0);
  g_target->owner.join();
}

Target& TheTarget() {
  if (g_target != nullptr) return *g_target;
  g_target = new Target;
  FUZZ_CHECK(platform::RegisterWindowClass("VelkaFuzzFrames", FrameProc), "class not registered");
  std::promise<void> ready;
  g_target->owner = std::thread([&ready] {
    g_target->hwnd = platform::CreateWindow("VelkaFuzzFrames");
    g_target->owner_tid = mi::CurrentTid();
    ready.set_value();
    platform::RunMessageLoop();
    platform::DestroyWindow(g_target->hwnd);
  });
  ready.get_future().wait();
  FUZZ_CHECK(g_target->hwnd != 0, "no window");
  FUZZ_CHECK(platform::CrossProcessAvailable(), "no runtime folder: %s",
             platform::RuntimeFolderNote().c_str());
  g_target->socket_path =
      mi::SocketPath(platform::RuntimeFolder(), getpid(), mi::HandleCopy(g_target->hwnd));
  atexit(StopTarget);
  return *g_target;
}

// Connects like another process, writes `frame`, ends the writing side and returns every byte
// that comes back until the server closes.
std::string Exchange(const Target& target, const std::string& frame) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  FUZZ_CHECK(fd >= 0, "socket failed");
  struct sockaddr_un addr {};
  addr.sun_family = AF_UNIX;
  FUZZ_CHECK(target.socket_path.size() < sizeof addr.sun_path, "socket path too long");
  memcpy(addr.sun_path, target.socket_path.c_str(), target.socket_path.size() + 1);
  int connected;
  do {
    connected = connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr);
  } while (connected != 0 && errno == EINTR);
  // A connect interrupted by a signal goes on by itself; its retry then says so.
  FUZZ_CHECK(connected == 0 || errno == EISCONN, "cannot connect to %s: %s",
             target.socket_path.c_str(), strerror(errno));
  // Signals interrupt the calls (libFuzzer's timer for -timeout is one): they are made again.
  std::size_t sent = 0;
  while (sent < frame.size()) {
    const ssize_t n = send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the server may close on a bad header before it has read everything
    sent += static_cast<std::size_t>(n);
  }
  shutdown(fd, SHUT_WR);
  std::string answer;
  const int64_t deadline = mi::NowMs() + kAnswerBoundMs;
  for (;;) {
    struct pollfd p = {fd, POLLIN, 0};
    const int64_t left = deadline - mi::NowMs();
    FUZZ_CHECK(left > 0, "no answer and no close within %d ms", kAnswerBoundMs);
    const int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    FUZZ_CHECK(r >= 0, "poll failed: %s", strerror(errno));
    if (r == 0) continue;  // the check above ends it
    char buf[512];
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    answer.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  return answer;
}

mi::WireHeader HeaderAt(const std::string& bytes, std::size_t at) {
  mi::WireHeader h;
  memcpy(&h, bytes.data() + at, sizeof h);
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const Target& target = TheTarget();
  std::string frame(reinterpret_cast<const char*>(data), size);
  mi::WireHeader h;
  const bool whole_header = frame.size() >= sizeof h;
  if (whole_header) {
    h = HeaderAt(frame, 0);
    if (h.hwnd == 1) h.hwnd = target.hwnd;
    if (h.extra == 1) h.extra = static_cast<uint64_t>(target.owner_tid);
    memcpy(frame.data(), &h, sizeof h);
  }
  int calls_before;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    calls_before = g_copydata_calls;
  }

  const std::string answer = Exchange(target, frame);
  if (size > kJudgedInputBytes) return 0;

  const bool good = whole_header && h.magic == mi::kWireMagic && h.version == mi::kWireVersion &&
                    (h.kind == mi::kSend || h.kind == mi::kPost) &&
                    h.data_len <= platform::kMaxCopyDataBytes &&
                    frame.size() - sizeof h == h.data_len;
  std::lock_guard<std::mutex> lock(g_mu);
  if (!good) {
    FUZZ_CHECK(answer.empty(), "a bad frame got %zu bytes of answer", answer.size());
    FUZZ_CHECK(g_copydata_calls == calls_before, "a bad frame reached the window");
    return 0;
  }

  const bool ours = h.hwnd == target.hwnd;
  LRESULT expected = 0;
  if (h.kind == mi::kPost) {
    expected = ours && h.msg == WM_CLOSE ? 1 : 0;
  } else if (ours && h.msg == WM_CLOSE) {
    expected = kCloseResult;
  } else if (ours && h.msg == WM_COPYDATA) {
    expected = CopyDataResult(h.data_len);
    FUZZ_CHECK(g_copydata_calls == calls_before + 1, "WM_COPYDATA did not reach the window once");
    FUZZ_CHECK(g_copydata.size() == h.data_len &&
                   std::string(g_copydata.begin(), g_copydata.end()) == frame.substr(sizeof h),
               "the window got other bytes than the frame carried");
    FUZZ_CHECK(g_dwData == h.lparam, "dwData %llu for %llu",
               static_cast<unsigned long long>(g_dwData),
               static_cast<unsigned long long>(h.lparam));
  }
  if (!(ours && h.kind == mi::kSend && h.msg == WM_COPYDATA)) {
    FUZZ_CHECK(g_copydata_calls == calls_before,
               "a frame that is no WM_COPYDATA to our window reached it");
  }

  // The answer is the reply, and for a send from the window's own thread also a pump request
  // (the sender would run the window's queue while it waits), in either order.
  FUZZ_CHECK(answer.size() == sizeof h || answer.size() == 2 * sizeof h, "an answer of %zu bytes",
             answer.size());
  int replies = 0;
  for (std::size_t at = 0; at < answer.size(); at += sizeof h) {
    const mi::WireHeader part = HeaderAt(answer, at);
    FUZZ_CHECK(part.magic == mi::kWireMagic && part.version == mi::kWireVersion,
               "the answer is no frame");
    if (part.kind == mi::kPump) {
      FUZZ_CHECK(h.kind == mi::kSend && ours && h.extra == static_cast<uint64_t>(target.owner_tid),
                 "a pump request for a sender that is not the window's thread");
      continue;
    }
    FUZZ_CHECK(part.kind == mi::kReply, "an answer of kind %u", static_cast<unsigned>(part.kind));
    ++replies;
    FUZZ_CHECK(static_cast<LRESULT>(part.lparam) == expected, "answered %lld, expected %lld",
               static_cast<long long>(part.lparam), static_cast<long long>(expected));
  }
  FUZZ_CHECK(replies == 1, "%d replies", replies);
  return 0;
}
