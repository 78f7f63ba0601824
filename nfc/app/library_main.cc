// The library's load and unload: the loader runs these when a host program loads or releases
// VelkaNfc.dll, as the start and end of the application object.
#include "nfc/app/nfc_app.h"

namespace {

__attribute__((constructor)) void VelkaNfcLoad() { nfc::App().InitInstance(); }

__attribute__((destructor)) void VelkaNfcUnload() {
  nfc::App().ExitInstance();
  nfc::DestroyApp();
}

}  // namespace
