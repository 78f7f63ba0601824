// The C face of the message layer (VelkaMsg.h): each function calls its C++ counterpart in
// message_layer.h. Compiled into the static platform library and into libVelkaMsg.so.
#include "platform/msg/msg_c_api.h"

#include <cstddef>
#include <type_traits>

#include "platform/msg/message_layer.h"

// The public header repeats the layer's types under names of its own (a host program must not get
// HWND or WM_* from us); they must stay the same types, layout and numbers.
static_assert(std::is_same_v<VELKA_HWND, HWND>);
static_assert(std::is_same_v<VELKA_WNDPROC, WNDPROC>);
static_assert(sizeof(VELKA_COPYDATA) == sizeof(COPYDATASTRUCT));
static_assert(offsetof(VELKA_COPYDATA, dwData) == offsetof(COPYDATASTRUCT, dwData));
static_assert(offsetof(VELKA_COPYDATA, cbData) == offsetof(COPYDATASTRUCT, cbData));
static_assert(offsetof(VELKA_COPYDATA, lpData) == offsetof(COPYDATASTRUCT, lpData));
static_assert(VELKA_WM_CREATE == WM_CREATE && VELKA_WM_DESTROY == WM_DESTROY &&
              VELKA_WM_CLOSE == WM_CLOSE && VELKA_WM_COPYDATA == WM_COPYDATA &&
              VELKA_WM_TIMER == WM_TIMER && VELKA_WM_USER == WM_USER);

extern "C" {

int VelkaMsgRegisterClass(const char* class_name, WNDPROC proc) {
  return platform::RegisterWindowClass(class_name, proc) ? 1 : 0;
}
HWND VelkaMsgCreateWindow(const char* class_name, void* create_param) {
  return platform::CreateWindow(class_name, create_param);
}
int VelkaMsgDestroyWindow(HWND hwnd) { return platform::DestroyWindow(hwnd) ? 1 : 0; }
HWND VelkaMsgFindWindow(const char* class_name) { return platform::FindWindow(class_name); }
int VelkaMsgIsWindow(HWND hwnd) { return platform::IsWindow(hwnd) ? 1 : 0; }
int VelkaMsgPostMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  return platform::PostMessage(hwnd, msg, wparam, lparam) ? 1 : 0;
}
LRESULT VelkaMsgSendMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  return platform::SendMessage(hwnd, msg, wparam, lparam);
}
LRESULT VelkaMsgDefWindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  return platform::DefWindowProc(hwnd, msg, wparam, lparam);
}
UINT_PTR VelkaMsgSetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms) {
  return platform::SetTimer(hwnd, id, elapse_ms);
}
int VelkaMsgKillTimer(HWND hwnd, UINT_PTR id) { return platform::KillTimer(hwnd, id) ? 1 : 0; }
void VelkaMsgSetUserData(HWND hwnd, void* data) { platform::SetWindowUserData(hwnd, data); }
void* VelkaMsgGetUserData(HWND hwnd) { return platform::GetWindowUserData(hwnd); }
int VelkaMsgRunLoop(void) { return platform::RunMessageLoop(); }
void VelkaMsgQuit(int code) { platform::PostQuitMessage(code); }

}  // extern "C"
