// The self-update's version rule; see update_version.h.
#include "pos/shell/update_version.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "common/log/simple_log.h"
#include "platform/version_record.h"

namespace pos {
namespace {

// The four parts of a version text; a part that is not all digits (or overflows) is 0.
std::vector<unsigned long> Parts(const std::string& text) {
  std::vector<unsigned long> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    // With no dot left, substr takes the rest of the text.
    const std::string part = text.substr(start, dot == std::string::npos ? dot : dot - start);
    unsigned long value = 0;
    // At most nine digits, so strtoul's value always fits even a 32-bit unsigned long; a longer
    // part counts as 0.
    const bool digits =
        !part.empty() && part.size() <= 9 &&
        std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) value = std::strtoul(part.c_str(), nullptr, 10);
    parts.push_back(value);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  // Fewer parts are padded with zeros and extra parts dropped: "2.1" is 2,1,0,0 and "1.2.3.4.5" is
  // 1,2,3,4.
  parts.resize(4, 0);
  return parts;
}

}  // namespace

std::string MinimumVersionOf(const std::string& name) {
  if (name == kAgentFile) return kAgentMinimum;
  if (name == kLibraryFile) return kLibraryMinimum;
  return "";
}

int CompareVersionText(const std::string& installed, const std::string& minimum) {
  const std::vector<unsigned long> have = Parts(installed), need = Parts(minimum);
  for (int i = 0; i < 4; ++i) {
    if (have[i] < need[i]) return -1;
    if (have[i] > need[i]) return 1;
  }
  return 0;
}

bool CheckVersion(const std::string& program_folder, const std::string& name,
                  const std::string& minimum) {
  std::string installed;
  // An unreadable version becomes "", which has no dots, so CheckVersionText logs the format line
  // and returns false.
  if (!platform::FileVersionText(program_folder + "/" + name, &installed)) installed.clear();
  return CheckVersionText(name, installed, minimum);
}

bool CheckVersionText(const std::string& name, const std::string& installed,
                      const std::string& minimum) {
  // Only `installed` is checked for three dots; "2.1.12" is logged and not fetched.
  if (std::count(installed.begin(), installed.end(), '.') != 3) {
    g_Log.WriteLog(LOG_WARN, "[Version check] Check Version Format [%s] : [%s] ", installed.c_str(),
                   minimum.c_str());
    return false;
  }
  // Equal or newer returns false: only an older file is fetched.
  if (CompareVersionText(installed, minimum) < 0) {
    g_Log.WriteLog(LOG_TRACE, "[Version check] [%s] : [%s] - [%s]", name.c_str(), installed.c_str(),
                   minimum.c_str());
    return true;
  }
  return false;
}

std::string UpdateEnvFolder(const std::string& env_mode) {
  // Only "T" and "B" give "dev"; every other mode, "" included, gives "real", and the loop below
  // lowers the case.
  std::string folder = (env_mode == "T" || env_mode == "B") ? "DEV" : "REAL";
  for (char& c : folder) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  g_Log.WriteLog(LOG_INFO, "envMode 소문자 변경 : %s", folder.c_str());
  return folder;
}

}  // namespace pos
