// Shared libraries loaded while the program runs: loaded by file name with every symbol resolved
// at once and kept to themselves (their symbols serve no library loaded later), looked up by name,
// and released. A loaded library is an opaque handle.
//
// Thread safety: callable from any thread; a handle is released once, after its last use.
#ifndef VELKA_PLATFORM_DYNAMIC_LIBRARY_H_
#define VELKA_PLATFORM_DYNAMIC_LIBRARY_H_

#include <string>

namespace platform {

// Loads the library at `path`. Null when it cannot be loaded, with the loader's reason in *why
// (empty when the loader gives none).
void* OpenDynamicLibrary(const std::string& path, std::string* why);

// The address of the symbol `name` in `library`; null when the library does not export it.
void* FindLibrarySymbol(void* library, const char* name);

// Releases `library` (its end code runs now when this was its last holder). Safe for null.
void CloseDynamicLibrary(void* library);

}  // namespace platform

#endif  // VELKA_PLATFORM_DYNAMIC_LIBRARY_H_
