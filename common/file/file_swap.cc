// Names for a file swap; see file_swap.h.
#include "common/file/file_swap.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace velka {
namespace fs = std::filesystem;

bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

std::string BackupStamp() {
  const auto now = std::chrono::system_clock::now();
  const time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  struct tm tm {};
  localtime_r(&seconds, &tm);
  char buf[96];  // room for any int the format could meet
  snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d%03d", tm.tm_year + 1900, tm.tm_mon + 1,
           tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return buf;
}

bool NameTaken(const std::string& path) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(path, ec);
  return !ec && st.type() != fs::file_type::not_found;
}

std::string FreeBackupName(const std::string& target, const std::string& stamp) {
  const std::string base = target + "_" + stamp;
  std::string name = base;
  for (int n = 2; n <= 1000 && NameTaken(name); ++n) name = base + "_" + std::to_string(n);
  return name;
}

}  // namespace velka
