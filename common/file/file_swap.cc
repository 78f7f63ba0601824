// Names for a file swap; see file_swap.h.
#include "common/file/file_swap.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "common/time/time_text.h"

namespace velka {
namespace fs = std::filesystem;

// Rejecting "." and ".." keeps the name from meaning the folder itself or its parent. Rejecting
// "/" and "\" keeps it inside one folder. An embedded NUL would cut the name short wherever it
// reaches a C call.
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

std::string BackupStamp() { return NowText(TimeForm::kDateTimeMillis); }

bool NameTaken(const std::string& path) {
  std::error_code ec;
  // symlink_status looks at a link itself, so a dangling link still counts as taken. Any look-up
  // error makes the result false.
  const fs::file_status st = fs::symlink_status(path, ec);
  return !ec && st.type() != fs::file_type::not_found;
}

std::string FreeBackupName(const std::string& target, const std::string& stamp) {
  const std::string base = target + "_" + stamp;
  std::string name = base;
  // Suffixes start at 2: with "a_S" taken and "a_S_2" free, the result is "a_S_2". The loop stops
  // after "_1000" and returns that name even if it is taken.
  for (int n = 2; n <= 1000 && NameTaken(name); ++n) name = base + "_" + std::to_string(n);
  return name;
}

}  // namespace velka
