// Helpers of the message layer's tests: a private runtime folder, a thread that owns windows and
// runs its loop, and bounded waits.
#ifndef VELKA_TESTS_UNIT_MSG_TEST_UTIL_H_
#define VELKA_TESTS_UNIT_MSG_TEST_UTIL_H_

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "platform/msg/message_layer.h"

namespace msg_test {

// The layer's folder inside this program's own runtime folder (XDG_RUNTIME_DIR points at a fresh
// folder before main; it is removed at exit).
std::string UseFreshRuntimeDir();

// Polls `cond` until it holds or `limit` passes (a bound against a hang, not a timing check).
bool WaitFor(const std::function<bool()>& cond,
             std::chrono::milliseconds limit = std::chrono::seconds(10));

// A thread that creates a window of `class_name` and runs its message loop until Stop.
class WindowThread {
 public:
  explicit WindowThread(const char* class_name, void* create_param = nullptr);
  ~WindowThread();
  HWND hwnd() const { return hwnd_; }
  // Runs `fn` on the window's thread (posted through the window) and waits for it.
  void RunOnThread(std::function<void()> fn);
  void Stop();

 private:
  std::thread thread_;
  HWND control_hwnd_ = 0;
  HWND hwnd_ = 0;
};

// The window class WindowThread uses to run closures: message kRunClosure, lParam a
// std::function<void()>*.
inline constexpr UINT kRunClosure = WM_USER + 77;
// Handles kRunClosure and WM_USER+78 (quit); everything else goes to DefWindowProc.
LRESULT ClosureProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

// Voluntary context switches of one thread of this process, -1 when it cannot be read.
long VoluntarySwitches(uint32_t tid);

}  // namespace msg_test

#endif  // VELKA_TESTS_UNIT_MSG_TEST_UTIL_H_
