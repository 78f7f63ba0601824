// The window handle of a dialog in the message layer: the one place where ui/ meets it. A dialog
// gets a handle of its class when its window is made, so PostMessage, SendMessage, FindWindow and
// IsWindow reach it like any other window, and its modal run is the layer's modal loop.
//
// Each class has one window procedure. Every dialog class is served by the dispatcher here, which
// leads each window to its dialog. A class that another procedure serves (the payment session's
// "VelkaNFCDLL") is reserved with ReserveClass; a dialog that names a reserved class gets its
// handle under the ordinary dialog class instead, so the reserved class keeps its procedure and a
// look-up by that class never reaches a dialog.
//
// Thread safety: REQUIRES the user-interface thread (the owner of the window), except hwnd() and
// ReserveClass (safe for concurrent use).
#ifndef VELKA_UI_OBJ_DIALOG_HANDLE_H_
#define VELKA_UI_OBJ_DIALOG_HANDLE_H_

#include <string>

#include "platform/msg/msg_types.h"

namespace ui {

// The class of ordinary dialogs.
inline constexpr char kOrdinaryDialogClass[] = "#32770";

class ObjDialogHandle {
 public:
  // Receives every message of the window on its owner thread.
  using Proc = LRESULT (*)(void* self, UINT msg, WPARAM wparam, LPARAM lparam);

  ObjDialogHandle() = default;
  ~ObjDialogHandle();  // Destroys a handle still held.
  ObjDialogHandle(const ObjDialogHandle&) = delete;
  ObjDialogHandle& operator=(const ObjDialogHandle&) = delete;

  // Registers `class_name` (compared without regard to letter case) with `proc`, a procedure
  // that is not a dialog's, and keeps it from dialogs from now on. False when the layer refuses
  // the class.
  static bool ReserveClass(const char* class_name, WNDPROC proc);

  // Makes the handle of a window of `class_name` (the ordinary dialog class when that one is
  // reserved) whose messages go to proc(self, ...).
  bool Create(const std::string& class_name, void* self, Proc proc);
  // Withdraws the handle (WM_DESTROY reaches the procedure first). Safe when there is none.
  void Destroy();
  // Withdraws the handle without a call to the procedure (its object is being destroyed).
  void DestroyQuietly();
  HWND hwnd() const { return hwnd_; }

  // Runs the nested loop until EndModal (or the handle's destruction, which gives -1).
  int RunModal();
  // Ends the innermost modal run with `code`; an end before the run starts ends it at once.
  void EndModal(int code);

  bool Post(UINT msg, WPARAM wparam, LPARAM lparam) const;
  // Sends to the window's own procedure (on its thread: a direct call); 0 without a handle.
  LRESULT Send(UINT msg, WPARAM wparam, LPARAM lparam) const;

 private:
  static LRESULT Dispatch(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

  HWND hwnd_ = 0;
  void* self_ = nullptr;
  Proc proc_ = nullptr;
};

}  // namespace ui

#endif  // VELKA_UI_OBJ_DIALOG_HANDLE_H_
