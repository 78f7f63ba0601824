// The library's windows drawn with the toolkit (ui/): the error popup, the installer's window and
// the dialogs' side of the payment session's class. The shared library installs them when it is
// loaded; the core reaches them only through LibraryWindows.
//
// Thread safety: InstallToolkitWindows and RemoveToolkitWindows run on the loader's thread.
#ifndef VELKA_NFC_WINDOWS_TOOLKIT_WINDOWS_H_
#define VELKA_NFC_WINDOWS_TOOLKIT_WINDOWS_H_

#include <string>

#include "nfc/app/library_windows.h"

namespace nfc {

class ToolkitWindows : public LibraryWindows {
 public:
  bool ReserveSessionClass(const char* class_name, WNDPROC proc) override;
  bool HasDisplay() override;
  void ShowErrorPopup(const std::string& res_cd, const std::string& message) override;
  bool RunInstallerWindow(CPackageInstaller* installer, int* code) override;
};

// Keeps the toolkit loaded for the rest of the process and makes these the core's windows.
void InstallToolkitWindows();
// The core shows no window from now on (the library is being unloaded).
void RemoveToolkitWindows();

}  // namespace nfc

#endif  // VELKA_NFC_WINDOWS_TOOLKIT_WINDOWS_H_
