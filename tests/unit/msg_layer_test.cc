// The message layer inside one process: posting and sending between threads, sends that cross
// each other, timers, modal runs, finding and destroying windows, and the end of an owner thread.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/msg/message_layer.h"
#include "tests/unit/msg_test_util.h"

namespace {

// Evaluated during static initialization, so it runs before any test in this file registers a
// class or makes a window.
const std::string kRuntimeDir = msg_test::UseFreshRuntimeDir();

// The kernel's id of the calling thread, so a record made in a handler can be compared with the id
// the owner thread reports through RunOnThread.
pid_t Tid() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// One message as RecorderProc handled it, with the thread that handled it; tests check both the
// order of messages and where they ran.
struct Seen {
  UINT msg;
  WPARAM wparam;
  LPARAM lparam;
  pid_t tid;
};
// Handlers on owner threads append while the test thread reads, so every access to g_seen takes
// this mutex.
std::mutex g_seen_mu;
std::vector<Seen> g_seen;

// Returns a copy taken under the lock, so WaitFor predicates and assertions can look at it while
// owner threads keep appending.
std::vector<Seen> SeenCopy() {
  std::lock_guard<std::mutex> lock(g_seen_mu);
  return g_seen;
}

// Records WM_USER to WM_USER+9 and WM_TIMER; a user message answers twice its wparam (21 gives 42,
// 4 gives 8, 2 gives 4), a timer answers 0, and everything else goes to DefWindowProc.
LRESULT RecorderProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg >= WM_USER && msg < WM_USER + 10) {
    std::lock_guard<std::mutex> lock(g_seen_mu);
    g_seen.push_back({msg, wparam, lparam, Tid()});
    return static_cast<LRESULT>(wparam * 2);
  }
  if (msg == WM_TIMER) {
    std::lock_guard<std::mutex> lock(g_seen_mu);
    g_seen.push_back({msg, wparam, lparam, Tid()});
    return 0;
  }
  return platform::DefWindowProc(hwnd, msg, wparam, lparam);
}

// Each test registers "Recorder" again and expects success, then empties the shared record so
// counts start at zero.
class MsgLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::RegisterWindowClass("Recorder", RecorderProc));
    std::lock_guard<std::mutex> lock(g_seen_mu);
    g_seen.clear();
  }
};

TEST_F(MsgLayerTest, PostedAndSentMessagesRunOnTheOwnerThread) {
  msg_test::WindowThread owner("Recorder");
  ASSERT_NE(owner.hwnd(), 0u);
  pid_t owner_tid = 0;
  // The owner's id is read on the owner thread itself, so every handled message can be checked
  // against it below.
  owner.RunOnThread([&] { owner_tid = Tid(); });

  EXPECT_TRUE(platform::PostMessage(owner.hwnd(), WM_USER + 1, 5, 6));
  // A post returns before it is handled; waiting for the first record keeps seen[0] the posted
  // message and seen[1] the sent one.
  EXPECT_TRUE(msg_test::WaitFor([] { return SeenCopy().size() == 1; }));
  EXPECT_EQ(platform::SendMessage(owner.hwnd(), WM_USER + 2, 21, 0), 42);
  auto seen = SeenCopy();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].msg, WM_USER + 1);
  EXPECT_EQ(seen[0].wparam, 5u);
  EXPECT_EQ(seen[0].lparam, 6);
  EXPECT_EQ(seen[1].msg, WM_USER + 2);
  for (const Seen& s : seen) EXPECT_EQ(s.tid, owner_tid);

  // On the owner thread a send is a direct call.
  LRESULT direct = 0;
  owner.RunOnThread([&] { direct = platform::SendMessage(owner.hwnd(), WM_USER + 3, 4, 0); });
  EXPECT_EQ(direct, 8);
}

TEST_F(MsgLayerTest, HandlesAreUniqueAndCarryTheProcessId) {
  msg_test::WindowThread a("Recorder");
  msg_test::WindowThread b("Recorder");
  EXPECT_NE(a.hwnd(), b.hwnd());
  EXPECT_EQ(platform::WindowProcessId(a.hwnd()), getpid());
  char text[32];
  snprintf(text, sizeof text, "%02llX", static_cast<unsigned long long>(a.hwnd()));
  // Nine or more hex digits only appear when some bit above the low 32 is set, which a nonzero
  // process id there guarantees.
  EXPECT_GE(strlen(text), 9u);  // the process id sits above the low 32 bits
}

// Two threads whose windows send to each other at the same moment, many times over: each one
// handles the other's message while it waits for its own answer.
std::atomic<HWND> g_peer_a{0}, g_peer_b{0};
std::atomic<int> g_crossed{0};

// WM_USER+20 makes a window send WM_USER+21 to its peer and count an answer of 7; with both
// windows doing so at once, each thread must handle the incoming send while its own send waits.
LRESULT CrossingProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_USER + 20) {  // start: send to the other one
    HWND other = hwnd == g_peer_a.load() ? g_peer_b.load() : g_peer_a.load();
    if (platform::SendMessage(other, WM_USER + 21, 0, 0) == 7) g_crossed.fetch_add(1);
    return 0;
  }
  if (msg == WM_USER + 21) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));  // both are inside a send now
    return 7;
  }
  if (msg == WM_USER + 22) {  // nested: A sends to B, which sends back to A while A waits
    // B sends back to A while A is blocked in its send to B; A answers 7, so the value that
    // reaches A's send is 7 + 1 = 8.
    return platform::SendMessage(g_peer_a.load(), WM_USER + 21, 0, 0) + 1;
  }
  return platform::DefWindowProc(hwnd, msg, wparam, lparam);
}

TEST_F(MsgLayerTest, ThreadsSendingToEachOtherDoNotDeadlock) {
  ASSERT_TRUE(platform::RegisterWindowClass("Crossing", CrossingProc));
  msg_test::WindowThread a("Crossing");
  msg_test::WindowThread b("Crossing");
  g_peer_a = a.hwnd();
  g_peer_b = b.hwnd();
  g_crossed = 0;
  // Each round posts a start to both windows, so every one of the 2 * 200 = 400 crossed sends must
  // answer 7 for the wait to end.
  constexpr int kRounds = 200;
  for (int i = 0; i < kRounds; ++i) {
    platform::PostMessage(a.hwnd(), WM_USER + 20, 0, 0);
    platform::PostMessage(b.hwnd(), WM_USER + 20, 0, 0);
  }
  EXPECT_TRUE(msg_test::WaitFor([] { return g_crossed.load() == 2 * kRounds; }))
      << g_crossed.load();

  LRESULT nested = 0;
  // The send starts on A's thread, so B's send back to A reaches a thread that is itself waiting
  // inside a send.
  a.RunOnThread([&] { nested = platform::SendMessage(b.hwnd(), WM_USER + 22, 0, 0); });
  EXPECT_EQ(nested, 8);
}

TEST_F(MsgLayerTest, TimerDeliversWmTimerUntilKilled) {
  msg_test::WindowThread owner("Recorder");
  // Counts only WM_TIMER records with timer id 7.
  auto timers = [] {
    int n = 0;
    for (const Seen& s : SeenCopy()) n += s.msg == WM_TIMER && s.wparam == 7;
    return n;
  };
  // SetTimer answers with the id it was given.
  EXPECT_EQ(platform::SetTimer(owner.hwnd(), 7, 5), 7u);
  EXPECT_TRUE(msg_test::WaitFor([&] { return timers() >= 3; }));
  EXPECT_TRUE(platform::KillTimer(owner.hwnd(), 7));
  // Whatever fired before the kill has been handled once a message sent afterwards returns.
  platform::SendMessage(owner.hwnd(), WM_USER + 4, 0, 0);
  int after_kill = timers();
  // The sleep spans many periods of the killed timer; no new WM_TIMER may appear in the count.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  platform::SendMessage(owner.hwnd(), WM_USER + 4, 0, 0);
  EXPECT_EQ(timers(), after_kill);
  // The timer is already gone, so a second kill fails; an id of 0 or a null window makes SetTimer
  // answer 0.
  EXPECT_FALSE(platform::KillTimer(owner.hwnd(), 7));
  EXPECT_EQ(platform::SetTimer(owner.hwnd(), 0, 5), 0u);
  EXPECT_EQ(platform::SetTimer(0, 3, 5), 0u);
}

// WM_USER+30 ends the window's modal run with wparam as its code; WM_USER+31 runs one inside the
// handler and returns its code as the send's answer.
LRESULT ModalProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_USER + 30) {
    platform::EndModalLoop(hwnd, static_cast<int>(wparam));
    return 0;
  }
  if (msg == WM_USER + 31) {  // a modal run inside a handler still gets the thread's messages
    return platform::RunModalLoop(hwnd);
  }
  return platform::DefWindowProc(hwnd, msg, wparam, lparam);
}

TEST_F(MsgLayerTest, ModalRunEndsWithItsCode) {
  ASSERT_TRUE(platform::RegisterWindowClass("Modal", ModalProc));
  msg_test::WindowThread owner("Modal");
  HWND hwnd = owner.hwnd();

  int code = 0;
  owner.RunOnThread([&] {
    // Posted before the run starts, so the run's first dispatched message ends it with 42.
    platform::PostMessage(hwnd, WM_USER + 30, 42, 0);
    code = platform::RunModalLoop(hwnd);
  });
  EXPECT_EQ(code, 42);

  // Ended from another thread, with the run nested in a handler of a sent message.
  std::thread ender([&] {
    // The delay lets the send enter the nested run before the end arrives from this other thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    platform::EndModalLoop(hwnd, 9);
  });
  EXPECT_EQ(platform::SendMessage(hwnd, WM_USER + 31, 0, 0), 9);
  ender.join();

  // An end that comes first ends the next run at once.
  owner.RunOnThread([&] {
    platform::EndModalLoop(hwnd, 5);
    code = platform::RunModalLoop(hwnd);
  });
  EXPECT_EQ(code, 5);

  // Destroying the window ends its run with -1.
  owner.RunOnThread([&] {
    // The test expects WM_CLOSE, left to DefWindowProc, to destroy the window and so end the run
    // with -1.
    platform::PostMessage(hwnd, WM_CLOSE, 0, 0);
    code = platform::RunModalLoop(hwnd);
  });
  EXPECT_EQ(code, -1);
  EXPECT_FALSE(platform::IsWindow(hwnd));
  // A run on a window that no longer exists returns -1 at once.
  EXPECT_EQ(platform::RunModalLoop(hwnd), -1);
}

TEST_F(MsgLayerTest, FindIsWindowAndDestroy) {
  ASSERT_TRUE(platform::RegisterWindowClass("FindMe.Class", RecorderProc));
  msg_test::WindowThread owner("findme.CLASS");  // class names ignore letter case
  ASSERT_NE(owner.hwnd(), 0u);
  EXPECT_EQ(platform::FindWindow("FINDME.class"), owner.hwnd());
  EXPECT_EQ(platform::FindWindow("NoSuchClass"), 0u);
  EXPECT_TRUE(platform::IsWindow(owner.hwnd()));
  EXPECT_FALSE(platform::IsWindow(0));

  EXPECT_FALSE(platform::DestroyWindow(owner.hwnd())) << "only the owner thread may destroy";
  bool destroyed = false;
  owner.RunOnThread([&] { destroyed = platform::DestroyWindow(owner.hwnd()); });
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(platform::IsWindow(owner.hwnd()));
  EXPECT_EQ(platform::FindWindow("FindMe.Class"), 0u);
  // After the destroy a send answers 0 and a post fails.
  EXPECT_EQ(platform::SendMessage(owner.hwnd(), WM_USER + 1, 1, 0), 0);
  EXPECT_FALSE(platform::PostMessage(owner.hwnd(), WM_USER + 1, 1, 0));
  EXPECT_EQ(platform::CreateWindow("NotRegistered"), 0u);
}

// Answering -1 to WM_CREATE refuses the window: CreateWindow returns 0 and nothing of that class
// can be found.
LRESULT RefusingProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_CREATE ? -1 : 0; }

TEST_F(MsgLayerTest, CreationRefusedByWmCreate) {
  ASSERT_TRUE(platform::RegisterWindowClass("Refusing", RefusingProc));
  EXPECT_EQ(platform::CreateWindow("Refusing"), 0u);
  EXPECT_EQ(platform::FindWindow("Refusing"), 0u);
  // An empty class name and a null procedure are both refused.
  EXPECT_FALSE(platform::RegisterWindowClass("", RecorderProc));
  EXPECT_FALSE(platform::RegisterWindowClass("NoProc", nullptr));
}

TEST_F(MsgLayerTest, OwnerThreadEndAnswersWaitingSendersWithZero) {
  std::atomic<HWND> hwnd{0};
  std::atomic<bool> end{false};
  std::thread owner([&] {
    hwnd = platform::CreateWindow("Recorder");
    // Never runs its loop: a sender waits until this thread ends.
    while (!end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  ASSERT_TRUE(msg_test::WaitFor([&] { return hwnd.load() != 0; }));
  std::atomic<int> answered{-1};
  std::atomic<bool> handled{true};
  std::thread sender([&] {
    LRESULT r = -1;
    // Default options put no time limit on the send; it returns only when the owner thread ends,
    // then with false and a result of 0.
    handled = platform::SendMessageTimeout(hwnd, WM_USER + 5, 9, 0, platform::SendOptions{}, &r);
    answered = static_cast<int>(r);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(answered.load(), -1) << "the sender waits for the owner";
  end = true;
  owner.join();
  sender.join();
  EXPECT_EQ(answered.load(), 0);
  EXPECT_FALSE(handled.load()) << "not handled: the owner had ended";
  EXPECT_FALSE(platform::IsWindow(hwnd));
  EXPECT_TRUE(SeenCopy().empty()) << "nothing ran after the owner ended";
}

TEST_F(MsgLayerTest, CancelledOrTimedOutSendIsNeverDelivered) {
  std::atomic<HWND> hwnd{0};
  std::atomic<bool> pump{false};
  std::thread owner([&] {
    hwnd = platform::CreateWindow("Recorder");
    while (!pump) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The quit is queued before RunMessageLoop, so that loop returns at once and the thread goes
    // on to pump in RunModalLoop until EndModalLoop below.
    platform::PostQuitMessage(0);
    platform::RunMessageLoop();  // returns at once: its quit came first
    platform::RunModalLoop(hwnd);
  });
  ASSERT_TRUE(msg_test::WaitFor([&] { return hwnd.load() != 0; }));

  platform::SendCanceller cancel;
  LRESULT result = -5;
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    cancel.Cancel();
  });
  platform::SendOptions by_cancel;
  by_cancel.cancel = &cancel;
  // The owner is not pumping yet, so only the cancel after 20 ms ends this send, with false and a
  // result of 0.
  EXPECT_FALSE(platform::SendMessageTimeout(hwnd, WM_USER + 6, 1, 0, by_cancel, &result));
  EXPECT_EQ(result, 0);
  canceller.join();

  platform::SendOptions by_time;
  by_time.timeout_ms = 20;
  // Again unpumped, the 20 ms limit ends the send with false.
  EXPECT_FALSE(platform::SendMessageTimeout(hwnd, WM_USER + 7, 1, 0, by_time, &result));

  pump = true;
  platform::PostMessage(hwnd, WM_USER + 8, 3, 0);
  // Once the owner pumps, the posted WM_USER+8 is the first record; the two abandoned sends must
  // not appear after it.
  EXPECT_TRUE(msg_test::WaitFor([] { return !SeenCopy().empty(); }));
  platform::SendOptions ok;
  ok.timeout_ms = 10000;
  // With pumping running, the send of wparam 2 is handled and answers 4.
  EXPECT_TRUE(platform::SendMessageTimeout(hwnd, WM_USER + 9, 2, 0, ok, &result));
  EXPECT_EQ(result, 4);
  platform::EndModalLoop(hwnd, 0);
  owner.join();
  auto seen = SeenCopy();
  // Exactly two records: the cancelled WM_USER+6 and the timed-out WM_USER+7 were never delivered.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].msg, WM_USER + 8);
  EXPECT_EQ(seen[1].msg, WM_USER + 9);
}

// Written by CopyProc on the owner thread and read by the test only after the send has returned.
std::atomic<uint32_t> g_copy_len{0};
std::atomic<uintptr_t> g_copy_data{0};
char g_copy_text[64];

LRESULT CopyProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_COPYDATA) {
    auto* cds = reinterpret_cast<COPYDATASTRUCT*>(lparam);
    // Copies lpData as text into the 64-byte buffer, cutting anything longer.
    snprintf(g_copy_text, sizeof g_copy_text, "%s", static_cast<const char*>(cds->lpData));
    g_copy_len = cds->cbData;
    g_copy_data = cds->dwData;
    return 1;
  }
  return platform::DefWindowProc(hwnd, msg, wparam, lparam);
}

TEST_F(MsgLayerTest, CopyDataInsideTheProcess) {
  ASSERT_TRUE(platform::RegisterWindowClass("CopyIn", CopyProc));
  msg_test::WindowThread owner("CopyIn");
  char text[] = "card";
  // cbData is sizeof text, 5 bytes: "card" and its terminating zero, which the handler reports as
  // the length.
  COPYDATASTRUCT cds{35001, sizeof text, text};
  EXPECT_EQ(platform::SendMessage(owner.hwnd(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 1);
  EXPECT_STREQ(g_copy_text, "card");
  EXPECT_EQ(g_copy_len.load(), 5u);
  EXPECT_EQ(g_copy_data.load(), 35001u);
}

}  // namespace
