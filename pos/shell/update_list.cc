// The self-update's file list; see update_list.h.
#include "pos/shell/update_list.h"

#include "common/log/simple_log.h"
#include "platform/ini_file.h"

namespace pos {
namespace {

// ReadUpdateList reads only this section with keys "UPDATE_<n>", so WriteUpdateList must be called
// with section "UPDATE_LIST" and prefix "UPDATE" for the download thread to find the addresses.
constexpr char kListSection[] = "UPDATE_LIST";
// More entries than the console ever writes are never read (a damaged count stays bounded).
constexpr int kMaxEntries = 100;

}  // namespace

std::string UpdateListPath(const std::string& program_folder) {
  return program_folder + "/" + kUpdateResourceFolder + "/" + kUpdateListFile;
}

std::string UpdateAddress(const std::string& server, const std::string& env_folder,
                          const std::string& name) {
  // Only the agent's exact name goes under "base"; every other name, the library included, goes
  // under "dll", e.g. server "S", folder "real", "VelkaNfc.dll" gives "S/real/dll/VelkaNfc.dll".
  const char* kind = name == "Velka.exe" ? "base" : "dll";
  return server + "/" + env_folder + "/" + kind + "/" + name;
}

int WriteUpdateList(const std::string& section, const std::string& prefix,
                    const std::string& list_path, const std::map<std::string, std::string>& files) {
  int count = 0;
  // Numbers follow the map's byte order, not the caller's: {"Velka.exe", "VelkaNfc.dll"} gives
  // <prefix>_0 for the agent and <prefix>_1 for the library.
  for (const auto& [name, address] : files) {
    platform::IniWrite(list_path, section, prefix + "_" + std::to_string(count), address);
    g_Log.WriteLog(LOG_INFO, "Key[%s] value[%s]", name.c_str(), address.c_str());
    ++count;
  }
  return count;
}

void WriteUpdateCommon(const std::string& list_path, int count, const std::string& pos_tid,
                       const std::string& register_number, const std::string& pkg_version) {
  const std::pair<const char*, std::string> keys[] = {
      {"UPDATE_COUNT", std::to_string(count)},
      {"POS_TYPE", "MTRN-DLL"},
      {"UPDATE_TASKNO_AFTER", ""},
      {"POS_TID", pos_tid},
      {"REGISTER_NUMBER", register_number},
      {"PKG_VERSION", pkg_version},
  };
  // Each key is written on its own; a failed key is logged and the remaining keys are still
  // written.
  for (const auto& [key, value] : keys) {
    const platform::IniStatus status = platform::IniWrite(list_path, "COMMON", key, value);
    if (status != platform::IniStatus::kOk) {
      g_Log.WriteLog(LOG_WARN, "[WriteUpdateList] [%s] %s : %s", list_path.c_str(), key,
                     platform::IniStatusText(status));
    }
  }
}

UpdateList ReadUpdateList(const std::string& list_path) {
  UpdateList list;
  // A count that is not a number reads as 0 (atoi), and 0 or a negative count reads no entries at
  // all.
  list.count = atoi(platform::IniRead(list_path, "COMMON", "UPDATE_COUNT", "0", 1024).c_str());
  // The count itself stays as written even above kMaxEntries; only the loop stops at 100.
  for (int n = 0; n < list.count && n < kMaxEntries; ++n) {
    const std::string address =
        platform::IniRead(list_path, kListSection, "UPDATE_" + std::to_string(n), "", 2048);
    // An empty address is skipped, so `entries` can be shorter than `count`.
    if (address.empty()) continue;
    const std::size_t slash = address.rfind('/');
    // An address without "/" is its own name, e.g. "S/real/base/Velka.exe" gives "Velka.exe".
    UpdateEntry entry{slash == std::string::npos ? address : address.substr(slash + 1), address};
    // Only the first bad name is kept; the bad entry is still added, so callers must test `bad`
    // before using any entry.
    if (!list.bad && !IsPlainFileName(entry.name)) {
      list.bad = true;
      list.bad_name = entry.name;
    }
    list.entries.push_back(std::move(entry));
  }
  return list;
}

}  // namespace pos
