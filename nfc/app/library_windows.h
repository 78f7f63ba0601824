// LibraryWindows: the few windows the library's core shows (the error popup, the installer's
// window) and the one class it shares with the dialogs (the payment session's), behind one
// interface, so the core builds and is tested without the toolkit. The shared library installs
// the real windows (nfc/windows/) when it is loaded; without any installed the core shows no
// window and logs what it would have shown.
//
// Thread safety: SetLibraryWindows and GetLibraryWindows are safe for concurrent use; the calls of
// LibraryWindows REQUIRE the host program's (user-interface) thread, except ReserveSessionClass.
#ifndef VELKA_NFC_APP_LIBRARY_WINDOWS_H_
#define VELKA_NFC_APP_LIBRARY_WINDOWS_H_

#include <string>

#include "platform/msg/msg_types.h"

namespace nfc {

class CPackageInstaller;

class LibraryWindows {
 public:
  virtual ~LibraryWindows() = default;

  // Registers the payment session's class with `proc` and keeps every dialog off it, so a
  // look-up by the class finds only sessions. False when the message layer refuses the class.
  // Safe for concurrent use.
  virtual bool ReserveSessionClass(const char* class_name, WNDPROC proc) = 0;

  // True when windows can be shown (a display is there).
  virtual bool HasDisplay() = 0;

  // The error popup of a synchronous run (CP949 texts); returns when it is closed. REQUIRES
  // HasDisplay().
  virtual void ShowErrorPopup(const std::string& res_cd, const std::string& message) = 0;

  // Runs `installer` under its window: the window shows the progress while its thread works and
  // closes when the work is over. True when the window was made (the work ran, whatever the
  // window's end code); false when it could not be made and the work did not run, with the
  // window's end code in *code. REQUIRES HasDisplay().
  virtual bool RunInstallerWindow(CPackageInstaller* installer, int* code) = 0;
};

// The windows the core shows from now on; nullptr: none. `windows` must outlive its use.
void SetLibraryWindows(LibraryWindows* windows);
LibraryWindows* GetLibraryWindows();

}  // namespace nfc

#endif  // VELKA_NFC_APP_LIBRARY_WINDOWS_H_
