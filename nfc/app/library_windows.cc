// The windows the library's core shows; see library_windows.h.
#include "nfc/app/library_windows.h"

#include <atomic>

namespace nfc {
namespace {

std::atomic<LibraryWindows*> g_windows{nullptr};

}  // namespace

void SetLibraryWindows(LibraryWindows* windows) { g_windows.store(windows); }

LibraryWindows* GetLibraryWindows() { return g_windows.load(); }

}  // namespace nfc
