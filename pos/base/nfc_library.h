// The bridge library as the console holds it: VelkaNfc.dll loaded by file name from the program
// folder and kept for the whole process; an update releases it and loads it again. Every export is
// looked up by name at the moment it is used, so a library that lacks one still serves the others;
// a missing export is logged and never called, and the caller skips its step.
//
// Thread safety: REQUIRES the user-interface thread (the console calls the library only there).
#ifndef VELKA_POS_BASE_NFC_LIBRARY_H_
#define VELKA_POS_BASE_NFC_LIBRARY_H_

#include <cstdint>
#include <string>

namespace pos {

// The exports the console calls, with the types the library gives them. A window handle crosses
// as the message layer's 64-bit handle.
namespace nfc_export {
using NfcDailyRun = void();
using NfcInit = void();
using SetVelkaData = void(const char* key, const char* value);
using GetVelkaData = const char*(const char* key);
using NfcASyncRun = void(uint64_t window);
using NfcSendASyncEnd = int();
using NfcRegisterQueryRun = int();
using NfcSendNetworkCancel = int();
using ExcuteVelka = void();
using NfcSendBarcode = void(const char* barcode);
}  // namespace nfc_export

class NfcLibrary {
 public:
  NfcLibrary() = default;
  ~NfcLibrary();
  NfcLibrary(const NfcLibrary&) = delete;
  NfcLibrary& operator=(const NfcLibrary&) = delete;

  // Releases a held library, then loads `path` (RTLD_NOW | RTLD_LOCAL). False, with the loader's
  // reason in the log, when it cannot be loaded.
  bool Load(const std::string& path);
  // Releases the held library (its end code runs now). Safe when none is held.
  void Release();
  bool loaded() const { return handle_ != nullptr; }
  const std::string& path() const { return path_; }

  // The address of the export `name`; null, with a log line, when no library is held or it does
  // not export the name.
  void* Find(const char* name) const;
  template <typename Fn>
  Fn* Get(const char* name) const {
    return reinterpret_cast<Fn*>(Find(name));
  }

 private:
  void* handle_ = nullptr;
  std::string path_;
};

// The program's one library holder (owned by the hidden main window for the whole process).
NfcLibrary& TheLibrary();

}  // namespace pos

#endif  // VELKA_POS_BASE_NFC_LIBRARY_H_
