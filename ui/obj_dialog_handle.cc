// The dialog's handle in the message layer; see obj_dialog_handle.h.
#include "ui/obj_dialog_handle.h"

#include <strings.h>

#include <cstring>
#include <iterator>
#include <mutex>
#include <string>

#include "common/log/simple_log.h"
#include "platform/msg/message_layer.h"

namespace ui {
namespace {

// The classes that procedures other than the dialogs' serve. A few fixed slots: nothing on the
// heap, nothing to destroy, so it is usable from the library's load to its unload and beyond.
struct ReservedClasses {
  std::mutex mu;
  int count = 0;
  char names[8][64] = {};
};
constinit ReservedClasses g_reserved;

// REQUIRES: g_reserved.mu held.
bool IsReservedLocked(const char* class_name) {
  for (int i = 0; i < g_reserved.count; ++i)
    if (strcasecmp(g_reserved.names[i], class_name) == 0) return true;
  return false;
}

bool IsReserved(const std::string& class_name) {
  std::lock_guard<std::mutex> lock(g_reserved.mu);
  return IsReservedLocked(class_name.c_str());
}

}  // namespace

bool ObjDialogHandle::ReserveClass(const char* class_name, WNDPROC proc) {
  std::lock_guard<std::mutex> lock(g_reserved.mu);
  if (class_name == nullptr || !platform::RegisterWindowClass(class_name, proc)) return false;
  if (IsReservedLocked(class_name)) return true;
  const size_t n = strlen(class_name);
  if (g_reserved.count == static_cast<int>(std::size(g_reserved.names)) ||
      n >= sizeof g_reserved.names[0]) {
    g_Log.WriteLog(LOG_WARN, "[ObjDialogHandle::ReserveClass] no room for class [%s]", class_name);
    return false;
  }
  memcpy(g_reserved.names[g_reserved.count++], class_name, n + 1);
  return true;
}

// One procedure serves every class a dialog uses: the window's user data (the create parameter)
// leads to its handle object, which names the dialog.
LRESULT ObjDialogHandle::Dispatch(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto* handle = static_cast<ObjDialogHandle*>(platform::GetWindowUserData(hwnd));
  if (msg == WM_CREATE) handle = reinterpret_cast<ObjDialogHandle*>(lparam);
  if (!handle || !handle->proc_) return platform::DefWindowProc(hwnd, msg, wparam, lparam);
  return handle->proc_(handle->self_, msg, wparam, lparam);
}

ObjDialogHandle::~ObjDialogHandle() { Destroy(); }

bool ObjDialogHandle::Create(const std::string& class_name, void* self, Proc proc) {
  if (hwnd_) return true;
  std::string cls = class_name;
  if (IsReserved(cls)) {
    // Taking the class over would hand its other windows, and every later one, to the dialogs'
    // dispatcher, and a look-up by the class could find this dialog.
    g_Log.WriteLog(LOG_DEBUG, "[ObjDialogHandle::Create] class [%s] reserved, dialog made as [%s]",
                   cls.c_str(), kOrdinaryDialogClass);
    cls = kOrdinaryDialogClass;
  }
  // Registering a dialog class again is harmless: it is always this dispatcher.
  if (!platform::RegisterWindowClass(cls.c_str(), &ObjDialogHandle::Dispatch)) return false;
  self_ = self;
  proc_ = proc;
  hwnd_ = platform::CreateWindow(cls.c_str(), this);
  return hwnd_ != 0;
}

void ObjDialogHandle::Destroy() {
  if (!hwnd_) return;
  const HWND hwnd = hwnd_;
  hwnd_ = 0;
  platform::DestroyWindow(hwnd);  // WM_DESTROY still reaches the dialog
  proc_ = nullptr;
  self_ = nullptr;
}

void ObjDialogHandle::DestroyQuietly() {
  proc_ = nullptr;
  self_ = nullptr;
  Destroy();
}

int ObjDialogHandle::RunModal() { return hwnd_ ? platform::RunModalLoop(hwnd_) : -1; }

void ObjDialogHandle::EndModal(int code) {
  if (hwnd_) platform::EndModalLoop(hwnd_, code);
}

bool ObjDialogHandle::Post(UINT msg, WPARAM wparam, LPARAM lparam) const {
  return hwnd_ && platform::PostMessage(hwnd_, msg, wparam, lparam);
}

LRESULT ObjDialogHandle::Send(UINT msg, WPARAM wparam, LPARAM lparam) const {
  return hwnd_ ? platform::SendMessage(hwnd_, msg, wparam, lparam) : 0;
}

}  // namespace ui
