// What the two settings holders (the library's and the console's) share: the names of the two
// settings files, reading a file whose faults fall back to the defaults, the registration values of
// VELKA_SHOPINFO.ini, the reader's buffer cut, and the version text of a file beside the program.
//
// Safe for concurrent use (no state of its own).
#ifndef VELKA_COMMON_SETTINGS_SETTINGS_FILE_H_
#define VELKA_COMMON_SETTINGS_SETTINGS_FILE_H_

#include <cstddef>
#include <string>

#include "platform/ini_file.h"

namespace velka {

inline constexpr char kEnvFileName[] = "VELKA_ENV.ini";
inline constexpr char kShopInfoFileName[] = "VELKA_SHOPINFO.ini";

// `value` as a reader with a buffer of `buffer` bytes gets it: at most buffer - 1 bytes.
std::string CutToBuffer(std::string value, std::size_t buffer);

// Loads one settings file into `doc`. A file that exists but cannot be used is named in a WARN line
// "<log_tag> <fault> [<path>] : defaults used" and read as if it were missing.
void LoadSettingsFile(const std::string& path, const char* log_tag, platform::IniDocument* doc);

// The registration values of [COMMON] in VELKA_SHOPINFO.ini, each cut to `buffer`.
struct ShopRegistration {
  std::string register_number;  // registernumber
  std::string van_pos_tid;      // vanPosTid
  std::string merchant_name;    // merchantName
  std::string merchant_key;     // merchantKey
};
ShopRegistration ReadShopRegistration(const platform::IniDocument& shop, std::size_t buffer);

// The version of the file `name` as "%d.%d.%d.%d": with `in_folder` `name` is taken relative to
// `folder`, else it is a full path. False when the file carries no version record.
bool FileVersionTextIn(const std::string& folder, const std::string& name, bool in_folder,
                       std::string* out);

}  // namespace velka

#endif  // VELKA_COMMON_SETTINGS_SETTINGS_FILE_H_
