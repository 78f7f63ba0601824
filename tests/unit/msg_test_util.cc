// Helpers of the message layer's tests; see msg_test_util.h.
#include "tests/unit/msg_test_util.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/runtime_folder.h"

namespace msg_test {

namespace {

// Sits one above kRunClosure (WM_USER + 77), so ClosureProc can tell the two apart; only Stop
// posts it, to end the window thread's loop.
constexpr UINT kQuit = WM_USER + 78;
constexpr char kControlClass[] = "MsgTestControl";

}  // namespace

// The program's own runtime folder (made before main by the shared test support).
std::string UseFreshRuntimeDir() { return velka_test::OwnRuntimeFolder() + "/velka"; }

// Polls every 2 ms and tests `cond` before it looks at the clock, so a condition that already
// holds returns true at once; false comes only after a failed check made past the deadline.
bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

LRESULT ClosureProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == kRunClosure) {
    (*reinterpret_cast<std::function<void()>*>(lparam))();
    return 1;
  }
  if (msg == kQuit) {
    platform::PostQuitMessage(0);
    return 1;
  }
  return platform::DefWindowProc(hwnd, msg, wparam, lparam);
}

// The class is registered on the calling thread before the thread starts; the control window is
// made first, so closures and the quit message always have a target.
WindowThread::WindowThread(const char* class_name, void* create_param) {
  platform::RegisterWindowClass(kControlClass, ClosureProc);
  std::promise<HWND> made;
  std::future<HWND> made_future = made.get_future();
  std::promise<HWND> control;
  std::future<HWND> control_future = control.get_future();
  // The lambda captures the promises by reference, which holds only because the constructor blocks
  // on both futures before the promises go out of scope.
  thread_ = std::thread([&, class_name, create_param] {
    control.set_value(platform::CreateWindow(kControlClass));
    made.set_value(platform::CreateWindow(class_name, create_param));
    platform::RunMessageLoop();
  });
  control_hwnd_ = control_future.get();
  hwnd_ = made_future.get();
}

WindowThread::~WindowThread() { Stop(); }

void WindowThread::RunOnThread(std::function<void()> fn) {
  platform::SendMessage(control_hwnd_, kRunClosure, 0, reinterpret_cast<LPARAM>(&fn));
}

void WindowThread::Stop() {
  if (!thread_.joinable()) return;
  // joinable makes a second Stop, or the destructor after an explicit Stop, return at once; join
  // waits until RunMessageLoop has returned after kQuit.
  platform::PostMessage(control_hwnd_, kQuit, 0, 0);
  thread_.join();
}

long VoluntarySwitches(uint32_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
      // For a line like "voluntary_ctxt_switches:\t42", stol skips the tab after the colon and
      // gives 42; a missing file or a missing line gives -1.
      return std::stol(line.substr(line.find(':') + 1));
    }
  }
  return -1;
}

}  // namespace msg_test
