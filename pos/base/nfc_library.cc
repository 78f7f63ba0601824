// The bridge library holder of the console; see nfc_library.h.
#include "pos/base/nfc_library.h"

#include "common/log/simple_log.h"
#include "common/no_destructor.h"
#include "platform/dynamic_library.h"

namespace pos {

NfcLibrary::~NfcLibrary() { Release(); }

bool NfcLibrary::Load(const std::string& path) {
  // Releasing first means a failed load leaves no library held, never the old one.
  Release();
  std::string why;
  handle_ = platform::OpenDynamicLibrary(path, &why);
  if (handle_ == nullptr) {
    g_Log.WriteLog(LOG_WARN, "[NfcLibrary::Load] %s : %s", path.c_str(), why.c_str());
    return false;
  }
  // The path is kept only after a successful load; Release clears it again.
  path_ = path;
  return true;
}

void NfcLibrary::Release() {
  if (handle_ == nullptr) return;
  platform::CloseDynamicLibrary(handle_);
  handle_ = nullptr;
  path_.clear();
}

void* NfcLibrary::Find(const char* name) const {
  if (handle_ == nullptr) {
    g_Log.WriteLog(LOG_WARN, "[NfcLibrary::Find] %s : no library loaded", name);
    return nullptr;
  }
  // Nothing is cached: each lookup asks the loaded library, so after a reload every address comes
  // from the new one.
  void* address = platform::FindLibrarySymbol(handle_, name);
  if (address == nullptr) g_Log.WriteLog(LOG_WARN, "[NfcLibrary::Find] %s : not exported", name);
  return address;
}

NfcLibrary& TheLibrary() {
  // Made on the first call and shared by every later caller.
  static NoDestructor<NfcLibrary> library;
  return *library;
}

}  // namespace pos
