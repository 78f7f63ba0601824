// The message layer against a hostile process of the same user, and against another user: frames
// that never finish cannot grow a host's memory or stop deliveries from others, connections that
// hold every slot do not keep new peers out, strangers in the runtime folder hang no new process,
// and another user's /tmp/velka-<uid> moves our processes to a private folder where they still
// meet (or, with no usable folder, gives a clear note instead of a hang).
//
// The hosts under attack are msg_peer processes started with small limits; this test program
// plays the hostile process with raw connections and the honest sender through the layer.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/msg/message_layer.h"
#include "platform/msg/process_copies.h"
#include "platform/msg/runtime_folder.h"
#include "platform/msg/wire.h"
#include "tests/integration/msg_helpers/peer_process.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/msg_test_util.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace mi = platform::msg_internal;
using msg_test::Peer;

const std::string kRuntimeDir = msg_test::UseFreshRuntimeDir();

constexpr std::size_t kMiB = 1024 * 1024;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer keeps shadow memory beside every byte the host touches.
constexpr long long kGrowthBound = 16 * kMiB;
#else
constexpr long long kGrowthBound = 6 * kMiB;
#endif

// The environment of a host whose memory is measured: ours, and under the address sanitizer
// without its quarantine, which would keep every freed buffer resident for a while.
std::vector<std::string> MeasuredHostEnv() {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
#if defined(__SANITIZE_ADDRESS__)
  auto it = std::find_if(env.begin(), env.end(),
                         [](const std::string& v) { return v.rfind("ASAN_OPTIONS=", 0) == 0; });
  if (it == env.end()) {
    env.push_back("ASAN_OPTIONS=quarantine_size_mb=0");
  } else {
    *it += ":quarantine_size_mb=0";
  }
#endif
  return env;
}

// "VmRSS" or "VmHWM" of a process, in bytes; -1 when it cannot be read.
long long MemoryOf(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(std::string(field) + ":", 0) == 0) {
      return std::stoll(line.substr(line.find(':') + 1)) * 1024;
    }
  }
  return -1;
}

std::string SocketOf(HWND hwnd) {
  return mi::SocketPath(kRuntimeDir, mi::HandlePid(hwnd), mi::HandleCopy(hwnd));
}

// A raw, non-blocking connection to a copy's socket, as a hostile process opens it; -1 when the
// socket does not take it now.
int ConnectRaw(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  struct sockaddr_un addr {};
  addr.sun_family = AF_UNIX;
  snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  if (connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

mi::WireHeader SendFrame(HWND hwnd, uint32_t data_len) {
  mi::WireHeader h;
  h.kind = mi::kSend;
  h.msg = WM_COPYDATA;
  h.hwnd = hwnd;
  h.data_len = data_len;
  return h;
}

// True once the server has closed the connection (within a generous bound).
bool ClosedByPeer(int fd) {
  for (int i = 0; i < 100; ++i) {
    struct pollfd pfd = {fd, POLLIN, 0};
    if (poll(&pfd, 1, 100) == 1) {
      char c;
      ssize_t n = recv(fd, &c, 1, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return true;
    }
  }
  return false;
}

// One honest WM_COPYDATA to the host; true when the host's procedure answered it.
bool Deliver(HWND hwnd, int i) {
  std::string text = "delivery " + std::to_string(i);
  COPYDATASTRUCT cds{static_cast<uintptr_t>(5000 + i), static_cast<uint32_t>(text.size()),
                     text.data()};
  platform::SendOptions options;
  options.timeout_ms = 20000;  // a bound against a hang, far above any honest answer
  LRESULT result = 0;
  return platform::SendMessageTimeout(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), options,
                                      &result) &&
         result == static_cast<LRESULT>(5000 + i + text.size());
}

// Plays a hostile process of our user: keeps `count` connections to a host busy in its own way,
// reopening each one the host closes, until it is stopped.
class Attacker {
 public:
  // `feed` is called whenever connection number `slot` can take bytes; it returns false once it
  // has nothing more to send on that connection.
  using Feed = std::function<bool(std::size_t slot, int fd, std::size_t* sent)>;

  Attacker(std::string socket, std::size_t count, Feed feed)
      : socket_(std::move(socket)), count_(count), feed_(std::move(feed)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~Attacker() { Stop(); }

  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::size_t bytes() const { return bytes_.load(); }
  std::size_t connections() const { return connections_.load(); }

 private:
  struct Conn {
    int fd = -1;
    std::size_t sent = 0;
    bool fed = false;  // nothing more to send: only held
  };

  void Run() {
    std::vector<Conn> conns(count_);
    while (!stop_) {
      std::vector<struct pollfd> fds;
      for (Conn& c : conns) {
        if (c.fd < 0) {
          c = Conn{ConnectRaw(socket_), 0, false};
          if (c.fd >= 0) connections_.fetch_add(1);
        }
        if (c.fd >= 0) {
          fds.push_back({c.fd, static_cast<short>(c.fed ? POLLIN : POLLIN | POLLOUT), 0});
        }
      }
      poll(fds.data(), fds.size(), 20);
      std::size_t k = 0;
      for (std::size_t slot = 0; slot < conns.size(); ++slot) {
        Conn& c = conns[slot];
        if (c.fd < 0) continue;
        short ev = fds[k++].revents;
        bool closed = (ev & (POLLHUP | POLLERR)) != 0;
        if ((ev & POLLIN) != 0) {  // the host never answers an unfinished frame: it closed
          char probe;
          ssize_t n = recv(c.fd, &probe, 1, MSG_DONTWAIT);
          closed = closed || n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        }
        if (!closed && (ev & POLLOUT) != 0 && !c.fed) {
          std::size_t before = c.sent;
          c.fed = !feed_(slot, c.fd, &c.sent);
          bytes_.fetch_add(c.sent - before);
        }
        if (closed) {
          close(c.fd);
          c.fd = -1;
        }
      }
    }
    for (Conn& c : conns) {
      if (c.fd >= 0) close(c.fd);
    }
  }

  const std::string socket_;
  const std::size_t count_;
  const Feed feed_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> bytes_{0};
  std::atomic<std::size_t> connections_{0};
  std::thread thread_;
};

// Writes what the socket takes of `frame` (from *sent on); false once all of it is out or the
// connection failed.
bool WriteSome(int fd, const std::string& frame, std::size_t* sent) {
  while (*sent < frame.size()) {
    ssize_t n = send(fd, frame.data() + *sent, frame.size() - *sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n <= 0) return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    *sent += static_cast<std::size_t>(n);
  }
  return false;
}

TEST(MsgHostilePeer, UnfinishedFramesCannotGrowTheHostNorStopDeliveries) {
  // Unfinished frames may hold 1 MiB in all; the frame deadline and silence rule stay out of the
  // way.
  Peer host({"--limits=1048576,64,3000,60000", "--quiet", "BudgetHost", "serve"}, MSG_PEER_PATH,
            MeasuredHostEnv());
  HWND hwnd = host.WaitReady();
  ASSERT_NE(hwnd, 0u);
  ASSERT_TRUE(Deliver(hwnd, 0));
  const long long before = MemoryOf(host.pid(), "VmRSS");
  ASSERT_GT(before, 0);

  // 48 connections, each announcing a frame as large as the whole budget and sending all of it
  // but its last byte; half of them announce 16 MiB, which can never fit and is refused at once.
  mi::WireHeader whole = SendFrame(hwnd, static_cast<uint32_t>(kMiB));
  mi::WireHeader huge = SendFrame(hwnd, static_cast<uint32_t>(16 * kMiB));
  std::string frame(reinterpret_cast<const char*>(&whole), sizeof whole);
  frame.append(kMiB - 1, 'x');
  std::string huge_frame(reinterpret_cast<const char*>(&huge), sizeof huge);
  huge_frame.append(kMiB - 1, 'y');
  Attacker attacker(SocketOf(hwnd), 48, [&](std::size_t slot, int fd, std::size_t* sent) {
    return WriteSome(fd, slot % 2 == 1 ? huge_frame : frame, sent);
  });

  // Honest deliveries while the attack goes on: every one is answered.
  int answered = 0;
  while (answered < 28 && Deliver(hwnd, answered + 1)) ++answered;
  EXPECT_EQ(answered, 28);
  // The attack was real: many times the budget was pushed at the host.
  EXPECT_TRUE(
      msg_test::WaitFor([&] { return attacker.bytes() >= 64 * kMiB; }, std::chrono::seconds(60)))
      << attacker.bytes() << " bytes sent";
  attacker.Stop();

  const long long peak = MemoryOf(host.pid(), "VmHWM");
  const long long after = MemoryOf(host.pid(), "VmRSS");
  EXPECT_LT(peak - before, kGrowthBound) << "resident " << before << " before, peak " << peak;
  EXPECT_LT(after - before, kGrowthBound) << "after the attack " << after;
  EXPECT_TRUE(Deliver(hwnd, 99));
}

TEST(MsgHostilePeer, ConnectionSilentBeforeItsFrameEndsIsClosed) {
  // A connection silent for 300 ms before its frame is complete is closed. The frame deadline is
  // out of the way, so only the silence rule can close it within the bound.
  Peer host({"--limits=1048576,16,300,60000", "--quiet", "SilenceHost", "serve"});
  HWND hwnd = host.WaitReady();
  ASSERT_NE(hwnd, 0u);
  mi::WireHeader h = SendFrame(hwnd, 100);
  std::string frame(reinterpret_cast<const char*>(&h), sizeof h);
  frame.append(50, 'z');
  for (std::size_t sent : {std::size_t{0}, std::size_t{10}, sizeof h + 20}) {
    SCOPED_TRACE(sent);
    int fd = ConnectRaw(SocketOf(hwnd));
    ASSERT_GE(fd, 0);
    ASSERT_EQ(send(fd, frame.data(), sent, MSG_NOSIGNAL), static_cast<ssize_t>(sent));
    EXPECT_TRUE(ClosedByPeer(fd));
    close(fd);
  }
  EXPECT_TRUE(Deliver(hwnd, 1));
}

TEST(MsgHostilePeer, ConnectionsThatHoldEverySlotDoNotKeepOthersOut) {
  // Sixteen slots; the silence rule and the frame deadline are out of the way, so only a new
  // peer's claim on a slot can move the connections that hold them.
  Peer host({"--limits=1048576,16,60000,60000", "--quiet", "SlotHost", "serve"});
  HWND hwnd = host.WaitReady();
  ASSERT_NE(hwnd, 0u);
  const std::string socket = SocketOf(hwnd);
  mi::WireHeader h = SendFrame(hwnd, 100);

  // Three times as many connections as slots, each sending part of a header and then holding
  // on, reopened as soon as the host closes it: every slot is taken and the backlog fills.
  Attacker attacker(socket, 48, [&](std::size_t, int fd, std::size_t* sent) {
    std::string part(reinterpret_cast<const char*>(&h), 10);
    return WriteSome(fd, part, sent);
  });
  ASSERT_TRUE(msg_test::WaitFor([&] { return attacker.connections() >= 48; }));
  int answered = 0;
  while (answered < 28 && Deliver(hwnd, answered + 1)) ++answered;
  EXPECT_EQ(answered, 28);
  EXPECT_GT(attacker.connections(), 48u) << "the host closed some of them";
}

// Strangers that another process of our user can leave in the runtime folder.
TEST(MsgHostilePeer, StrangersInTheFolderHangNoNewProcess) {
  ASSERT_EQ(platform::RuntimeFolder(), kRuntimeDir);  // made when missing
  const pid_t dead = 4300001;
  const pid_t living = 4300002;
  // A FIFO named like a lock file, one named like an announcement of a copy that lives (its lock
  // held here), and links to FIFOs outside the folder under both kinds of names.
  velka_test::TempDir outside;
  const std::string fifo = outside / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(mi::LockPath(kRuntimeDir, dead, 1).c_str(), 0600), 0);
  fs::create_symlink(fifo, mi::LockPath(kRuntimeDir, dead, 2));
  int held = open(mi::LockPath(kRuntimeDir, living, 1).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  HWND odd = (static_cast<uint64_t>(living) << 32) | (1ull << 24) | 1;
  HWND linked = (static_cast<uint64_t>(living) << 32) | (1ull << 24) | 2;
  ASSERT_EQ(mkfifo(mi::EntryPath(kRuntimeDir, odd).c_str(), 0600), 0);
  fs::create_symlink(fifo, mi::EntryPath(kRuntimeDir, linked));

  // A new process makes its first window (which sweeps the folder), and another one finds it.
  Peer host({"NewAfterStrangers", "serve"});
  HWND hwnd = host.WaitReady();
  EXPECT_NE(hwnd, 0u) << "the new process hung at its first window";
  Peer sender({"StrangerSender", "send", "newafterstrangers", "hi"});
  EXPECT_NE(sender.WaitReady(), 0u);
  EXPECT_EQ(sender.ReadLine(), "RESULT 780");  // 777 + 3 bytes
  EXPECT_EQ(host.ReadLine(), "COPY 777 3 686900");

  EXPECT_FALSE(fs::exists(fs::symlink_status(mi::LockPath(kRuntimeDir, dead, 1))));
  EXPECT_FALSE(fs::exists(fs::symlink_status(mi::LockPath(kRuntimeDir, dead, 2))));
  EXPECT_FALSE(platform::IsWindow(odd));
  EXPECT_FALSE(platform::IsWindow(linked));
  close(held);
  EXPECT_EQ(platform::FindWindow("NoSuchClass"), 0u);  // sweeps the "living" copy's files
  EXPECT_FALSE(fs::exists(fs::symlink_status(mi::EntryPath(kRuntimeDir, odd))));
}

// The environment of a process of ours started without XDG_RUNTIME_DIR and with `home`.
std::vector<std::string> EnvWithoutRuntimeDir(const std::string& home) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string var = *e;
    if (var.rfind("XDG_RUNTIME_DIR=", 0) == 0 || var.rfind("HOME=", 0) == 0) continue;
    env.push_back(var);
  }
  env.push_back("HOME=" + home);
  return env;
}

TEST(MsgHostilePeer, AnotherUsersTempFolderCannotCutUsOff) {
  if (geteuid() != 0) GTEST_SKIP() << "acting as a second user needs root";
  // <base>/tmp stands for /tmp (sticky, open to everybody); <base>/home is our home.
  velka_test::TempDir base;
  chmod(base.path().c_str(), 0711);
  const std::string tmp = base / "tmp";
  const std::string home = base / "home";
  fs::create_directory(tmp);
  chmod(tmp.c_str(), 01777);
  fs::create_directory(home);
  const std::string squatted = tmp + "/velka-" + std::to_string(geteuid());
  const std::string own = home + "/.cache/velka-runtime";

  // The user nobody makes our folder first.
  pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    _exit(mkdir(squatted.c_str(), 0777) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 100) {
    GTEST_SKIP() << "this machine cannot switch to the user nobody";
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // Our processes move to the private folder, say so, and still reach each other.
  const std::vector<std::string> env = EnvWithoutRuntimeDir(home);
  const std::string tmp_base = "--tmp-base=" + tmp;
  {
    Peer host({tmp_base, "--folder", "MovedHost", "serve"}, MSG_PEER_PATH, env);
    ASSERT_NE(host.WaitReady(), 0u);
    EXPECT_EQ(host.ReadLine(), "FOLDER " + own);
    EXPECT_EQ(host.ReadLine(),
              "NOTE " + squatted + " belongs to user 65534: " + own + " is used instead");
    Peer sender({tmp_base, "MovedSender", "send", "movedhost", "hi"}, MSG_PEER_PATH, env);
    EXPECT_NE(sender.WaitReady(), 0u);
    EXPECT_EQ(sender.ReadLine(), "RESULT 780");
    EXPECT_EQ(host.ReadLine(), "COPY 777 3 686900");
  }

  // With the private folder spoilt as well, a process says why and nothing waits for long.
  fs::remove_all(own);
  fs::create_directory_symlink(base.path(), own);
  Peer lonely({tmp_base, "--folder", "LonelyHost", "serve"}, MSG_PEER_PATH, env);
  ASSERT_NE(lonely.WaitReady(), 0u);
  EXPECT_EQ(lonely.ReadLine(), "FOLDER ");
  EXPECT_EQ(lonely.ReadLine(), "NOTE " + squatted + " belongs to user 65534 and " + own +
                                   " is a link: no runtime folder, windows are reached only "
                                   "inside the process");
  Peer sender({tmp_base, "--find-ms=200", "LonelySender", "send", "lonelyhost", "hi"},
              MSG_PEER_PATH, env);
  EXPECT_NE(sender.WaitReady(), 0u);
  EXPECT_EQ(sender.ReadLine(), "RESULT 0");
}

TEST(MsgHostilePeer, TheInProcessSocketServesThisProcessOnly) {
  static std::atomic<int> copies_taken{0};
  struct Counting {
    static LRESULT Proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
      if (msg == WM_COPYDATA) {
        copies_taken.fetch_add(1);
        return 5;
      }
      return platform::DefWindowProc(hwnd, msg, w, l);
    }
  };
  ASSERT_TRUE(platform::RegisterWindowClass("InProcessOnly", Counting::Proc));
  msg_test::WindowThread owner("InProcessOnly");
  const HWND hwnd = owner.hwnd();

  // Another process of our user that knows the copy's in-process name (names can be listed):
  // it is refused, closed without an answer.
  struct sockaddr_un addr;
  socklen_t len = mi::InProcessAddress(mi::HandleCopy(hwnd), &addr);
  const mi::WireHeader frame = SendFrame(hwnd, 0);
  pid_t child = fork();
  if (child == 0) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (connect(fd, reinterpret_cast<struct sockaddr*>(&addr), len) != 0) _exit(11);
    if (send(fd, &frame, sizeof frame, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof frame)) {
      _exit(0);  // closed before the frame went out: refused
    }
    char reply[sizeof frame];
    struct pollfd pfd = {fd, POLLIN, 0};
    if (poll(&pfd, 1, 5000) != 1) _exit(12);
    _exit(read(fd, reply, sizeof reply) > 0 ? 13 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "11 no connection, 12 no end, 13 an answer";
  EXPECT_EQ(copies_taken.load(), 0);

  // A process that took the name of a copy of ours that is gone gets nothing sent by us.
  int free_copy = 0;
  for (int n = mi::kMaxCopies; n > 0 && free_copy == 0; --n) {
    bool taken = false;
    int probe = mi::ListenInProcess(n, &taken);
    if (probe >= 0) {
      close(probe);
      free_copy = n;
    }
  }
  ASSERT_NE(free_copy, 0);
  len = mi::InProcessAddress(free_copy, &addr);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t impostor = fork();
  if (impostor == 0) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (bind(fd, reinterpret_cast<struct sockaddr*>(&addr), len) != 0 || listen(fd, 4) != 0) {
      _exit(21);
    }
    if (write(ready[1], "r", 1) != 1) _exit(22);
    int conn = accept(fd, nullptr, nullptr);
    if (conn < 0) _exit(23);
    char got[sizeof(mi::WireHeader)];
    struct pollfd pfd = {conn, POLLIN, 0};
    if (poll(&pfd, 1, 5000) != 1) _exit(24);
    _exit(read(conn, got, sizeof got) > 0 ? 25 : 0);  // 0: closed without a byte
  }
  char r = 0;
  ASSERT_EQ(read(ready[0], &r, 1), 1);
  const HWND stale = (static_cast<HWND>(getpid()) << 32) | (static_cast<HWND>(free_copy) << 24) | 1;
  char text[] = "card data";
  COPYDATASTRUCT cds{35001, sizeof text, text};
  EXPECT_EQ(platform::SendMessage(stale, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 0);
  waitpid(impostor, &status, 0);
  close(ready[0]);
  close(ready[1]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "21-24 the impostor failed, 25 it was sent the frame";
}

}  // namespace
