// A second copy of the message layer in the test process, as the library's copy sits beside a
// host program's: loaded with dlopen, its own state, reachable only through the runtime folder.
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/msg/message_layer.h"

// Exposes this copy of the message layer through unmangled C entry points with default visibility,
// so a test can find them by name after dlopen. SecondCopyCreate registers SecondProc and makes a
// window. SecondCopySend sends a NUL-terminated text with dwData 4242. SecondProc records the
// bytes it received and the id of the thread that handled them under g_mu, and SecondCopyLastText
// and SecondCopyLastTid read them back.
#define SECOND_COPY_API extern "C" __attribute__((visibility("default")))

namespace {

std::mutex g_mu;
std::string g_last_text;
// Atomic so SecondCopyLastTid can read it without taking g_mu.
std::atomic<long> g_last_tid{0};

LRESULT SecondProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_COPYDATA) {
    auto* cds = reinterpret_cast<COPYDATASTRUCT*>(lparam);
    std::lock_guard<std::mutex> lock(g_mu);
    // cbData counts the sender's NUL, so the stored text keeps it.
    g_last_text.assign(static_cast<const char*>(cds->lpData), cds->cbData);
    g_last_tid = syscall(SYS_gettid);
    // Sending "hi" from SecondCopySend gives cbData 3, so the answer is 1003.
    return static_cast<LRESULT>(1000 + cds->cbData);
  }
  return platform::DefWindowProc(hwnd, msg, wparam, lparam);
}

}  // namespace

SECOND_COPY_API HWND SecondCopyCreate(const char* class_name) {
  platform::RegisterWindowClass(class_name, SecondProc);
  return platform::CreateWindow(class_name);
}

SECOND_COPY_API HWND SecondCopyFind(const char* class_name) {
  return platform::FindWindow(class_name);
}

SECOND_COPY_API LRESULT SecondCopySend(HWND hwnd, const char* text) {
  COPYDATASTRUCT cds{4242, static_cast<uint32_t>(strlen(text) + 1), const_cast<char*>(text)};
  return platform::SendMessage(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
}

SECOND_COPY_API int SecondCopyRunModal(HWND hwnd) { return platform::RunModalLoop(hwnd); }
SECOND_COPY_API int SecondCopyEndModal(HWND hwnd, int code) {
  return platform::EndModalLoop(hwnd, code) ? 1 : 0;
}

SECOND_COPY_API long SecondCopyLastTid() { return g_last_tid.load(); }

SECOND_COPY_API void SecondCopyLastText(char* out, int size) {
  std::lock_guard<std::mutex> lock(g_mu);
  // snprintf cuts the copy to size-1 bytes and stops at the stored NUL.
  snprintf(out, static_cast<size_t>(size), "%s", g_last_text.c_str());
}

SECOND_COPY_API void SecondCopyShutdown() { platform::ShutdownMessageLayer(); }
