// Shared libraries through the dynamic loader; see dynamic_library.h.
#include <dlfcn.h>

#include "platform/dynamic_library.h"

namespace platform {

void* OpenDynamicLibrary(const std::string& path, std::string* why) {
  // Clears any earlier loader error, so the text read after a failed dlopen describes this call
  // only.
  dlerror();
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr && why != nullptr) {
    const char* reason = dlerror();
    *why = reason != nullptr ? reason : "";
  }
  return library;
}

void* FindLibrarySymbol(void* library, const char* name) {
  if (library == nullptr) return nullptr;
  // Clears any pending loader error before the lookup, so a later dlerror reflects only this
  // dlsym.
  dlerror();
  return dlsym(library, name);
}

void CloseDynamicLibrary(void* library) {
  if (library != nullptr) dlclose(library);
}

}  // namespace platform
