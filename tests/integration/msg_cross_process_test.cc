// The message layer between processes and between two copies of the layer in one process:
// WM_COPYDATA and WM_CLOSE to a window found by its class, the answer coming back, a peer that
// dies or hangs, entries of a killed process, and a peer of another user.
#include <dlfcn.h>
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/msg/message_layer.h"
#include "platform/msg/runtime_folder.h"
#include "platform/msg/wire.h"
#include "tests/integration/msg_helpers/peer_process.h"
#include "tests/unit/msg_test_util.h"

namespace {

namespace fs = std::filesystem;
namespace mi = platform::msg_internal;

// Set once, when the test program loads, before any test or peer starts; the entries
// FilesOfProcessLeft looks for live in this folder.
const std::string kRuntimeDir = msg_test::UseFreshRuntimeDir();

using msg_test::Peer;

// An entry belongs to the process either by a name that begins with c-<pid>- or by a w- name whose
// hexadecimal handle carries that process id. rfind at position zero is a prefix test, and the
// trailing dash keeps pid 42 from matching c-420-.
bool FilesOfProcessLeft(pid_t pid) {
  for (const auto& e : fs::directory_iterator(kRuntimeDir)) {
    std::string name = e.path().filename();
    if (name.rfind("c-" + std::to_string(pid) + "-", 0) == 0) return true;
    HWND hwnd = 0;
    if (sscanf(name.c_str(), "w-%" SCNx64, &hwnd) == 1 && mi::HandlePid(hwnd) == pid) return true;
  }
  return false;
}

TEST(MsgCrossProcess, CopyDataAndCloseReachAWindowFoundByClass) {
  Peer peer({"VelkaPeer", "serve"});
  HWND hwnd = peer.WaitReady();
  ASSERT_NE(hwnd, 0u);
  pid_t pid = peer.pid();
  // Class lookup ignores case: velkaPEER finds the window registered as VelkaPeer.
  EXPECT_EQ(platform::FindWindow("velkaPEER"), hwnd);
  EXPECT_EQ(platform::WindowProcessId(hwnd), peer.pid());
  EXPECT_TRUE(platform::IsWindow(hwnd));
  EXPECT_TRUE(platform::ProcessHasWindow(peer.pid()));

  char text[] = "Select";
  COPYDATASTRUCT cds{35002, sizeof text, text};
  // Seven bytes with the terminating NUL, and the peer answers 35002 + 7; its printed line gives
  // dwData, cbData and the payload in hex.
  EXPECT_EQ(platform::SendMessage(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 35002 + 7);
  EXPECT_EQ(peer.ReadLine(), "COPY 35002 7 53656c65637400");

  // A zero size with a null pointer still reaches the peer, which answers 5 + 0 and prints an
  // empty byte field.
  COPYDATASTRUCT empty{5, 0, nullptr};
  EXPECT_EQ(platform::SendMessage(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&empty)), 5);
  EXPECT_EQ(peer.ReadLine(), "COPY 5 0 ");

  // Messages that carry pointers never leave the process.
  EXPECT_EQ(platform::SendMessage(hwnd, WM_USER + 1, 1, 2), 0);
  EXPECT_FALSE(platform::PostMessage(hwnd, WM_USER + 1, 1, 2));
  EXPECT_FALSE(platform::PostMessage(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)));

  // A posted close is delivered. The peer reports it and exits with status zero, and afterwards
  // its handle, its class entry and its runtime files are all gone.
  EXPECT_TRUE(platform::PostMessage(hwnd, WM_CLOSE, 0, 0));
  EXPECT_EQ(peer.ReadLine(), "CLOSE");
  int status = peer.WaitExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(platform::IsWindow(hwnd));
  EXPECT_EQ(platform::FindWindow("VelkaPeer"), 0u);
  EXPECT_FALSE(FilesOfProcessLeft(pid));
}

TEST(MsgCrossProcess, HostProgramInC) {
  Peer host({"CPosHost"}, MSG_C_HOST_PATH);
  HWND hwnd = host.WaitReady();
  ASSERT_NE(hwnd, 0u);
  EXPECT_EQ(platform::FindWindow("CPosHost"), hwnd);
  char text[] = "CardDetect";
  COPYDATASTRUCT cds{1001, sizeof text, text};
  // The C host answers one and prints dwData with the text.
  EXPECT_EQ(platform::SendMessage(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 1);
  EXPECT_EQ(host.ReadLine(), "COPY 1001 CardDetect");
  EXPECT_TRUE(platform::PostMessage(hwnd, WM_CLOSE, 0, 0));
  int status = host.WaitExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7) << "the loop ends with the code given to VelkaMsgQuit";
}

// HostProc writes these on the window's thread and the tests read them on theirs, so both take
// g_host_mu. Each WM_COPYDATA overwrites them, so a test sees only the latest message.
std::mutex g_host_mu;
std::string g_host_text;
uintptr_t g_host_dwdata = 0;
uint32_t g_host_cbdata = 0;
pid_t g_host_sender = 0;

LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_COPYDATA) {
    auto* cds = reinterpret_cast<COPYDATASTRUCT*>(lparam);
    std::lock_guard<std::mutex> lock(g_host_mu);
    // cbData bytes are copied as they come, the NUL included, which is why tests compare with
    // strings such as hello of length six.
    g_host_text.assign(static_cast<const char*>(cds->lpData), cds->cbData);
    g_host_dwdata = cds->dwData;
    g_host_cbdata = cds->cbData;
    // MessageSenderProcess names a sender only inside the procedure; outside one it gives zero, as
    // the next test checks.
    g_host_sender = platform::MessageSenderProcess();
    return 99;
  }
  return platform::DefWindowProc(hwnd, msg, wparam, lparam);
}

TEST(MsgCrossProcess, AnotherProcessSendsToOurWindow) {
  ASSERT_TRUE(platform::RegisterWindowClass("VelkaHostWin", HostProc));
  msg_test::WindowThread host("VelkaHostWin");
  // The peer sends hello with dwData 777 to the class written in lower case, then reports the
  // result it got.
  Peer peer({"VelkaSender", "send", "velkahostwin", "hello"});
  ASSERT_NE(peer.WaitReady(), 0u);
  EXPECT_EQ(peer.ReadLine(), "RESULT 99");
  // The lock is taken after the peer's RESULT line, by which time HostProc has returned.
  std::lock_guard<std::mutex> lock(g_host_mu);
  EXPECT_EQ(g_host_text, std::string("hello", 6));
  EXPECT_EQ(g_host_dwdata, 777u);
  EXPECT_EQ(g_host_cbdata, 6u);
  // The procedure learns who sent it: the peer, as the connection names it.
  EXPECT_EQ(g_host_sender, peer.pid());
  EXPECT_EQ(platform::MessageSenderProcess(), 0) << "outside a window procedure";
}

TEST(MsgCrossProcess, PeerThatDiesDuringTheSendGivesZero) {
  Peer peer({"VelkaDying", "die"});
  HWND hwnd = peer.WaitReady();
  ASSERT_NE(hwnd, 0u);
  char text[] = "x";
  COPYDATASTRUCT cds{1, sizeof text, text};
  LRESULT result = -1;
  platform::SendOptions options;  // the default bound; the peer's end must be noticed at once
  // The peer exits with status 3 while the send is pending; the send fails and sets the result to
  // zero rather than leaving it at -1.
  EXPECT_FALSE(platform::SendMessageTimeout(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds),
                                            options, &result));
  EXPECT_EQ(result, 0);
  int status = peer.WaitExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(platform::FindWindow("VelkaDying"), 0u);
  // A handle whose owner has exited answers zero to a plain send.
  EXPECT_EQ(platform::SendMessage(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 0);
}

TEST(MsgCrossProcess, PeerThatHangsIsGivenUpAfterTheBound) {
  Peer peer({"VelkaHanging", "hang"});
  HWND hwnd = peer.WaitReady();
  ASSERT_NE(hwnd, 0u);
  COPYDATASTRUCT cds{1, 0, nullptr};
  platform::SendOptions options;
  // The peer never answers, so the 200 ms bound ends the wait.
  options.timeout_ms = 200;
  LRESULT result = -1;
  EXPECT_FALSE(platform::SendMessageTimeout(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds),
                                            options, &result));
  EXPECT_EQ(result, 0);
  // A cancelled wait gives up the same way.
  platform::SendCanceller cancel;
  // Cancelled before the call, so this send must fail too, with only the default bound set.
  cancel.Cancel();
  platform::SendOptions cancelled;
  cancelled.cancel = &cancel;
  EXPECT_FALSE(platform::SendMessageTimeout(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds),
                                            cancelled, &result));
}

TEST(MsgCrossProcess, EntriesOfAKilledProcessAreCleaned) {
  Peer peer({"VelkaKilled", "serve"});
  HWND hwnd = peer.WaitReady();
  ASSERT_NE(hwnd, 0u);
  pid_t pid = peer.pid();
  // While the peer runs it has runtime entries; SIGKILL stops it before it can remove them.
  EXPECT_TRUE(FilesOfProcessLeft(pid));
  kill(pid, SIGKILL);
  peer.WaitExit();
  EXPECT_TRUE(FilesOfProcessLeft(pid)) << "a killed process cannot clean up";
  // This lookup is the only step between the two checks, and it removes the dead process's
  // entries: they are present just before it and gone right after.
  EXPECT_EQ(platform::FindWindow("VelkaKilled"), 0u);
  EXPECT_FALSE(FilesOfProcessLeft(pid));
  EXPECT_FALSE(platform::IsWindow(hwnd));
}

// The second copy of the layer (see second_copy.cc).
struct SecondCopy {
  // Entry points of the separately loaded copy of the layer, each resolved by name.
  HWND (*create)(const char*);
  HWND (*find)(const char*);
  LRESULT (*send)(HWND, const char*);
  int (*run_modal)(HWND);
  int (*end_modal)(HWND, int);
  long (*last_tid)();
  void (*last_text)(char*, int);

  // The library is loaded once for all tests through a function-local static and never closed.
  // EXPECT is used because ASSERT cannot return from a lambda that yields a value; a missing
  // symbol leaves its pointer null.
  static SecondCopy& Get() {
    static SecondCopy copy = [] {
      SecondCopy c{};
      void* lib = dlopen(MSG_SECOND_COPY_PATH, RTLD_NOW | RTLD_LOCAL);
      EXPECT_NE(lib, nullptr) << dlerror();
      c.create = reinterpret_cast<HWND (*)(const char*)>(dlsym(lib, "SecondCopyCreate"));
      c.find = reinterpret_cast<HWND (*)(const char*)>(dlsym(lib, "SecondCopyFind"));
      c.send = reinterpret_cast<LRESULT (*)(HWND, const char*)>(dlsym(lib, "SecondCopySend"));
      c.run_modal = reinterpret_cast<int (*)(HWND)>(dlsym(lib, "SecondCopyRunModal"));
      c.end_modal = reinterpret_cast<int (*)(HWND, int)>(dlsym(lib, "SecondCopyEndModal"));
      c.last_tid = reinterpret_cast<long (*)()>(dlsym(lib, "SecondCopyLastTid"));
      c.last_text = reinterpret_cast<void (*)(char*, int)>(dlsym(lib, "SecondCopyLastText"));
      return c;
    }();
    return copy;
  }
};

TEST(MsgTwoCopies, SameThreadSendThroughTheOtherCopy) {
  SecondCopy& b = SecondCopy::Get();
  ASSERT_NE(b.create, nullptr);
  // The library's window and the host's send on the one host thread.
  HWND hwnd = b.create("LibSession");
  ASSERT_NE(hwnd, 0u);
  EXPECT_EQ(platform::FindWindow("libsession"), hwnd) << "found through the runtime folder";
  EXPECT_EQ(platform::WindowProcessId(hwnd), getpid());
  char text[] = "same thread";
  COPYDATASTRUCT cds{35000, sizeof text, text};
  // The second copy's procedure answers 1000 plus cbData, here 1000 + 12 for eleven characters and
  // their NUL; last_tid shows it ran on this thread.
  EXPECT_EQ(platform::SendMessage(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)),
            1000 + static_cast<LRESULT>(sizeof text));
  EXPECT_EQ(b.last_tid(), syscall(SYS_gettid)) << "handled on its owner thread";
  char got[64];
  b.last_text(got, sizeof got);
  EXPECT_STREQ(got, "same thread");
}

TEST(MsgTwoCopies, ThreadsOfTwoCopiesSendToEachOther) {
  SecondCopy& b = SecondCopy::Get();
  ASSERT_TRUE(platform::RegisterWindowClass("HostOfCopyA", HostProc));
  msg_test::WindowThread host("HostOfCopyA");  // copy A's window on its own thread

  std::atomic<HWND> lib_hwnd{0};
  std::atomic<long> lib_tid{0};
  // The library's window lives on its own thread inside a modal loop. end_modal below ends that
  // loop, and without it the join would never return.
  std::thread lib_thread([&] {
    lib_tid = syscall(SYS_gettid);
    lib_hwnd = b.create("LibOtherThread");
    b.run_modal(lib_hwnd);
  });
  // The handle must be published before anyone sends to it.
  ASSERT_TRUE(msg_test::WaitFor([&] { return lib_hwnd.load() != 0; }));

  // Copy B sends to copy A's window (the job worker delivering to the host) ...
  EXPECT_EQ(b.send(host.hwnd(), "to host"), 99);
  {
    // HostProc's 99 came back. The second copy chose dwData 4242, and the eight bytes include the
    // NUL.
    std::lock_guard<std::mutex> lock(g_host_mu);
    EXPECT_EQ(g_host_text, std::string("to host", 8));
    EXPECT_EQ(g_host_dwdata, 4242u);
    EXPECT_EQ(g_host_sender, getpid()) << "the other copy is this process";
  }
  // ... and copy A reaches copy B's window on its thread.
  char text[] = "to lib";
  COPYDATASTRUCT cds{1, sizeof text, text};
  // 1000 + 7 for to lib with its NUL, handled on the library thread whose id was recorded when it
  // started.
  EXPECT_EQ(platform::SendMessage(lib_hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)),
            1000 + static_cast<LRESULT>(sizeof text));
  EXPECT_EQ(b.last_tid(), lib_tid.load());
  // The second copy finds copy A's window as well, again regardless of case.
  EXPECT_EQ(b.find("hostofcopya"), host.hwnd());

  b.end_modal(lib_hwnd, 0);
  lib_thread.join();
}

TEST(MsgTwoCopies, UnloadedCopyLeavesNothingBehind) {
  // A copy of its own (a library loaded, used on the host's thread and unloaded again).
  std::string path = fs::path(kRuntimeDir).parent_path() / "unloadable_copy.so";
  fs::copy_file(MSG_SECOND_COPY_PATH, path, fs::copy_options::overwrite_existing);
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto create = reinterpret_cast<HWND (*)(const char*)>(dlsym(lib, "SecondCopyCreate"));
  auto send = reinterpret_cast<LRESULT (*)(HWND, const char*)>(dlsym(lib, "SecondCopySend"));
  ASSERT_TRUE(create != nullptr && send != nullptr);
  HWND hwnd = create("UnloadedLib");  // on this thread, served by its main context
  ASSERT_NE(hwnd, 0u);
  ASSERT_TRUE(platform::RegisterWindowClass("HostOfUnload", HostProc));
  msg_test::WindowThread host("HostOfUnload");
  EXPECT_EQ(send(host.hwnd(), "bye"), 99) << "its thread waits and is served";
  EXPECT_EQ(platform::FindWindow("unloadedlib"), hwnd);

  EXPECT_EQ(dlclose(lib), 0);
  // RTLD_NOLOAD only looks up an object that is already loaded, so a null here proves the unload.
  EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "really unloaded";
  EXPECT_EQ(platform::FindWindow("UnloadedLib"), 0u) << "its announcements went with it";
  EXPECT_FALSE(platform::IsWindow(hwnd));
  // The host's loop goes on without the unloaded copy's sources.
  for (int i = 0; i < 10; ++i) g_main_context_iteration(nullptr, FALSE);
  fs::remove(path);
}

TEST(MsgTwoCopies, ANumberHeldOnlyInTheFolderIsNotTakenAgain) {
  // A copy of an older layer holds its number only by its lock file in the runtime folder.
  std::vector<int> held;
  std::vector<int> lock_fds;
  // Claims free numbers from 1 upward until six are held, skipping numbers that are already taken.
  // The lock descriptors stay open so the claims last while the new copy picks its number.
  for (int n = 1; n <= mi::kMaxCopies && held.size() < 6; ++n) {
    int fd = -1;
    if (mi::ClaimCopyNumber(kRuntimeDir, n, &fd) == mi::CopyClaim::kClaimed) {
      held.push_back(n);
      lock_fds.push_back(fd);
    }
  }
  ASSERT_EQ(held.size(), 6u);
  std::string path = fs::path(kRuntimeDir).parent_path() / "fresh_copy.so";
  fs::copy_file(MSG_SECOND_COPY_PATH, path, fs::copy_options::overwrite_existing);
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto create = reinterpret_cast<HWND (*)(const char*)>(dlsym(lib, "SecondCopyCreate"));
  ASSERT_NE(create, nullptr);
  HWND hwnd = create("FreshCopyWindow");
  ASSERT_NE(hwnd, 0u);
  // The fresh copy's number, read from its handle, must be none of the six held ones, and its own
  // lock file must exist.
  const int copy = mi::HandleCopy(hwnd);
  EXPECT_EQ(std::count(held.begin(), held.end(), copy), 0) << "number " << copy;
  EXPECT_TRUE(fs::exists(mi::LockPath(kRuntimeDir, getpid(), copy)));
  EXPECT_EQ(platform::FindWindow("freshcopywindow"), hwnd);
  char text[] = "fresh";
  COPYDATASTRUCT cds{7, sizeof text, text};
  EXPECT_EQ(platform::SendMessage(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)),
            1000 + static_cast<LRESULT>(sizeof text));
  EXPECT_EQ(dlclose(lib), 0);
  fs::remove(path);
  // Release the held numbers: close each lock and remove that number's files.
  for (std::size_t i = 0; i < held.size(); ++i) {
    close(lock_fds[i]);
    mi::RemoveCopyFiles(kRuntimeDir, getpid(), held[i]);
  }
}

TEST(MsgCrossProcess, PeerOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  std::atomic<int> calls{0};
  // A static pointer lets the captureless static Proc of the local struct reach the local counter.
  static std::atomic<int>* counter = &calls;
  struct Counting {
    static LRESULT Proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
      if (msg == WM_COPYDATA) {
        counter->fetch_add(1);
        return 5;
      }
      return platform::DefWindowProc(hwnd, msg, w, l);
    }
  };
  ASSERT_TRUE(platform::RegisterWindowClass("Guarded", Counting::Proc));
  msg_test::WindowThread owner("Guarded");
  HWND hwnd = owner.hwnd();
  std::string sock = mi::SocketPath(kRuntimeDir, getpid(), mi::HandleCopy(hwnd));
  // Open the way up to the socket itself, so only the peer check stands between.
  std::string parent = fs::path(kRuntimeDir).parent_path();
  // Other users may pass through both folders and connect to the socket, so file permissions no
  // longer stop the child; only the layer's check of the connecting peer can.
  chmod(parent.c_str(), 0711);
  chmod(kRuntimeDir.c_str(), 0711);
  chmod(sock.c_str(), 0777);

  mi::WireHeader frame;
  frame.kind = mi::kSend;
  frame.msg = WM_COPYDATA;
  frame.hwnd = hwnd;
  struct sockaddr_un addr {};
  addr.sun_family = AF_UNIX;
  snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock.c_str());
  pid_t child = fork();
  if (child == 0) {
    // The group is dropped before the user, because after setuid the child can no longer change
    // its group. Exit codes: 10 no switch, 11 no connection, 12 neither answer nor close within
    // five seconds, 13 an answer came, 0 refused.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) != 0) _exit(11);
    if (send(fd, &frame, sizeof frame, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof frame)) {
      _exit(0);  // closed before the frame went out: refused
    }
    char reply[sizeof frame];
    struct pollfd pfd = {fd, POLLIN, 0};
    if (poll(&pfd, 1, 5000) != 1) _exit(12);
    _exit(read(fd, reply, sizeof reply) > 0 ? 13 : 0);  // refused: closed without an answer
  }
  int status = 0;
  waitpid(child, &status, 0);
  // Permissions are restored before any assertion, so a failing assertion does not leave the
  // folders open.
  chmod(kRuntimeDir.c_str(), 0700);
  chmod(parent.c_str(), 0700);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(calls.load(), 0);

  // The same frame from our own user is served.
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  // From the owner's own user the same bare frame is served: the reply carries Proc's return value
  // 5 in lparam, and the procedure has run once.
  ASSERT_EQ(connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(write(fd, &frame, sizeof frame), static_cast<ssize_t>(sizeof frame));
  mi::WireHeader reply;
  ASSERT_EQ(read(fd, &reply, sizeof reply), static_cast<ssize_t>(sizeof reply));
  close(fd);
  EXPECT_EQ(reply.kind, mi::kReply);
  EXPECT_EQ(reply.lparam, 5u);
  EXPECT_EQ(calls.load(), 1);
}

}  // namespace
