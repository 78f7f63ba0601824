// The C face of the message layer; see msg_c_api.h.
#include "platform/msg/msg_c_api.h"

#include "platform/msg/message_layer.h"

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
void* VelkaMsgGetUserData(HWND hwnd) { return platform::GetWindowUserData(hwnd); }
int VelkaMsgRunLoop(void) { return platform::RunMessageLoop(); }
void VelkaMsgQuit(int code) { platform::PostQuitMessage(code); }

}  // extern "C"
