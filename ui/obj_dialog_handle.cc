// The dialog's handle in the message layer; see obj_dialog_handle.h.
#include "ui/obj_dialog_handle.h"

#include "platform/msg/message_layer.h"

namespace ui {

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
  // Registering again is harmless; it keeps the class valid in whichever order dialogs appear.
  if (!platform::RegisterWindowClass(class_name.c_str(), &ObjDialogHandle::Dispatch)) return false;
  self_ = self;
  proc_ = proc;
  hwnd_ = platform::CreateWindow(class_name.c_str(), this);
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

int ObjDialogHandle::RunModal() { return hwnd_ ? platform::RunModalLoop(hwnd_) : -1; }

void ObjDialogHandle::EndModal(int code) {
  if (hwnd_) platform::EndModalLoop(hwnd_, code);
}

bool ObjDialogHandle::Post(UINT msg, WPARAM wparam, LPARAM lparam) const {
  return hwnd_ && platform::PostMessage(hwnd_, msg, wparam, lparam);
}

}  // namespace ui
