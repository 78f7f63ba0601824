// The library's windows drawn with the toolkit; see toolkit_windows.h.
#include "nfc/windows/toolkit_windows.h"

#include "nfc/installer/package_installer.h"
#include "nfc/windows/velka_file_down_dialog.h"
#include "platform/module_path.h"
#include "ui/gtk_env.h"
#include "ui/nfc_popup_dialog.h"
#include "ui/obj_dialog_handle.h"

namespace nfc {
namespace {

ToolkitWindows g_toolkit_windows;

}  // namespace

bool ToolkitWindows::ReserveSessionClass(const char* class_name, WNDPROC proc) {
  return ui::ObjDialogHandle::ReserveClass(class_name, proc);
}

bool ToolkitWindows::HasDisplay() { return ui::EnsureGtk(); }

void ToolkitWindows::ShowErrorPopup(const std::string& res_cd, const std::string& message) {
  NfcPopupDialog popup;
  popup.SetResult(res_cd, message);
  popup.DoModal();
}

bool ToolkitWindows::RunInstallerWindow(CPackageInstaller* installer, int* code) {
  VelkaFileDownDialog window(installer);
  installer->set_events(&window);
  *code = window.DoModal();
  // A window that was made ran the work, whatever its end code (a cancelled window ends with
  // IDCANCEL too, so the code alone cannot tell).
  return window.opened();
}

void InstallToolkitWindows() {
  // The toolkit of our windows came in with us. It registers its types process-wide once started,
  // so it must never be unloaded with us: a host that reloads the library (the console's
  // self-update) would meet a toolkit whose types point into unmapped code.
  platform::PinLoadedLibrary("libgtk-3.so.0");
  SetLibraryWindows(&g_toolkit_windows);
}

void RemoveToolkitWindows() { SetLibraryWindows(nullptr); }

}  // namespace nfc
