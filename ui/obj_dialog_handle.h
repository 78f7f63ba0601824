// The window handle of a dialog in the message layer: the one place where ui/ meets it. A dialog
// gets a handle of its class when its window is made, so PostMessage, SendMessage, FindWindow and
// IsWindow reach it like any other window, and its modal run is the layer's modal loop.
//
// Thread safety: REQUIRES the user-interface thread (the owner of the window), except hwnd().
#ifndef VELKA_UI_OBJ_DIALOG_HANDLE_H_
#define VELKA_UI_OBJ_DIALOG_HANDLE_H_

#include <string>

#include "platform/msg/msg_types.h"

namespace ui {

class ObjDialogHandle {
 public:
  // Receives every message of the window on its owner thread.
  using Proc = LRESULT (*)(void* self, UINT msg, WPARAM wparam, LPARAM lparam);

  ObjDialogHandle() = default;
  ~ObjDialogHandle();  // Destroys a handle still held.
  ObjDialogHandle(const ObjDialogHandle&) = delete;
  ObjDialogHandle& operator=(const ObjDialogHandle&) = delete;

  // Makes the handle of a window of `class_name` whose messages go to proc(self, ...).
  bool Create(const std::string& class_name, void* self, Proc proc);
  // Withdraws the handle (WM_DESTROY reaches the procedure first). Safe when there is none.
  void Destroy();
  HWND hwnd() const { return hwnd_; }

  // Runs the nested loop until EndModal (or the handle's destruction, which gives -1).
  int RunModal();
  // Ends the innermost modal run with `code`; an end before the run starts ends it at once.
  void EndModal(int code);

  bool Post(UINT msg, WPARAM wparam, LPARAM lparam) const;

 private:
  static LRESULT Dispatch(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

  HWND hwnd_ = 0;
  void* self_ = nullptr;
  Proc proc_ = nullptr;
};

}  // namespace ui

#endif  // VELKA_UI_OBJ_DIALOG_HANDLE_H_
