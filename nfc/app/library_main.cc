// The library's load and unload: the loader runs these when a host program loads or releases
// VelkaNfc.dll, as the start and end of the application object. The library's windows are the
// toolkit's from load to unload.
#include "nfc/app/nfc_app.h"
#include "nfc/windows/toolkit_windows.h"

namespace {

__attribute__((constructor)) void VelkaNfcLoad() {
  nfc::InstallToolkitWindows();
  nfc::App().InitInstance();
}

__attribute__((destructor)) void VelkaNfcUnload() {
  nfc::App().ExitInstance();
  nfc::DestroyApp();
  nfc::RemoveToolkitWindows();
}

}  // namespace
