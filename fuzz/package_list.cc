// Fuzz target: the installer's package list (nfc/installer/package_installer), the INI text the
// download server sends as EXE_FILE_LIST.ini, read as the installer reads it.
//
// Beside memory faults it checks the installer's promises about the names it will fetch and move
// into the base folder: at most 1000, each a plain file name that stays inside the folder, each a
// program, library or certificate of the agent package, and never the bridge library, the console
// or a settings file.
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "nfc/installer/package_installer.h"
#include "platform/ini_file.h"

namespace {

bool EndsWithNoCase(const std::string& name, std::string_view tail) {
  return name.size() > tail.size() &&
         strncasecmp(name.c_str() + name.size() - tail.size(), tail.data(), tail.size()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  platform::IniDocument list;
  list.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  int count = 0;
  const std::vector<nfc::ListedFile> files = nfc::ReadPackageList(list, &count);
  FUZZ_CHECK(files.size() <= 1000, "%zu names taken", files.size());
  FUZZ_CHECK(files.size() == static_cast<std::size_t>(count < 0      ? 0
                                                      : count > 1000 ? 1000
                                                                     : count),
             "%zu names for a count of %d", files.size(), count);

  const std::filesystem::path base = "/opt/velka";
  for (std::size_t i = 0; i < files.size(); ++i) {
    const nfc::ListedFile& file = files[i];
    FUZZ_CHECK(file.index == static_cast<int>(i) + 1, "entry %zu has index %d", i, file.index);
    if (file.verdict != nfc::ListedFile::kFetch) continue;
    const std::string& name = file.name;
    FUZZ_CHECK(
        !name.empty() && name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos,
        "fetches [%s], not a plain file name", name.c_str());
    const std::filesystem::path target = (base / name).lexically_normal();
    FUZZ_CHECK(target.parent_path() == base, "[%s] lands outside the base folder", name.c_str());
    FUZZ_CHECK(EndsWithNoCase(name, ".exe") || EndsWithNoCase(name, ".dll") ||
                   EndsWithNoCase(name, ".crt"),
               "fetches [%s], not of the agent package", name.c_str());
    FUZZ_CHECK(strcasecmp(name.c_str(), "VelkaNfc.dll") != 0 &&
                   strcasecmp(name.c_str(), "VelkaPos.exe") != 0,
               "fetches [%s], which the package never replaces", name.c_str());
  }
  return 0;
}
