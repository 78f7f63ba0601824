// The self-update's check; see update_check.h.
#include "pos/shell/update_check.h"

#include <filesystem>
#include <map>

#include "common/log/simple_log.h"
#include "common/settings/service_settings.h"
#include "platform/ini_file.h"
#include "platform/module_path.h"
#include "platform/version_record.h"
#include "pos/shell/update_hold.h"
#include "pos/shell/update_list.h"
#include "pos/shell/update_version.h"

namespace pos {

std::string UpdateServer(const std::string& program_folder) {
  std::string server = velka::ServiceSetting(program_folder, kPosDownloadServerKey);
  if (server.empty()) {
    g_Log.WriteLog(LOG_WARN, "[OnUpdate] [SERVICE] %s not set in %s : nothing is updated",
                   kPosDownloadServerKey, velka::kServiceFile);
    return "";
  }
  // Programs come only over a verified connection.
  if (server.rfind("https://", 0) != 0) {
    g_Log.WriteLog(LOG_WARN,
                   "[OnUpdate] [SERVICE] %s is not an https:// address : nothing is updated",
                   kPosDownloadServerKey);
    return "";
  }
  while (!server.empty() && server.back() == '/') server.pop_back();
  return server;
}

int PrepareUpdateList(const std::string& program_folder, const std::string& env_mode,
                      const std::string& server) {
  platform::MakeDirectory(program_folder + "/" + kUpdateResourceFolder);
  const std::string list_path = UpdateListPath(program_folder);
  const std::string env_folder = UpdateEnvFolder(env_mode);

  // std::map keeps the entries sorted by file name, not in the order of the loop below. A repeated
  // name would keep only its last address.
  std::map<std::string, std::string> files;
  for (const auto& [name, minimum] :
       {std::pair{kAgentFile, kAgentMinimum}, std::pair{kLibraryFile, kLibraryMinimum}}) {
    // A file for which CheckVersion does not hold against its minimum is left out of the list
    // entirely.
    if (!CheckVersion(program_folder, name, minimum)) continue;
    const std::string address = UpdateAddress(server, env_folder, name);
    std::string installed;
    platform::FileVersionText(program_folder + "/" + name, &installed);
    // What the server offered today was refused: not fetched again before tomorrow.
    if (UpdateHeldBack(program_folder, name, address, installed)) continue;
    g_Log.WriteLog(LOG_INFO, "[OnUpdate] %s 다운로드 준비", name);
    files[name] = address;
  }

  std::error_code ec;
  // The old list is removed first, with any error ignored, so a list that did not exist is no
  // failure.
  std::filesystem::remove(list_path, ec);
  // The returned count is what WriteUpdateList reports. When both files are left out, it is that
  // of an empty list.
  const int count = WriteUpdateList("UPDATE_LIST", "UPDATE", list_path, files);

  const std::string shop_info = program_folder + "/VELKA_SHOPINFO.ini";
  const std::string pos_tid = platform::IniRead(shop_info, "COMMON", "posTid", "", 50);
  const std::string register_number =
      platform::IniRead(shop_info, "COMMON", "registernumber", "", 50);
  std::string pkg_version = "0.0.0.0";
  platform::FileVersionText(program_folder + "/" + kAgentFile, &pkg_version);
  // The COMMON section is written even when nothing is to be fetched. It carries the shop's
  // posTid, its register number and the agent's version.
  WriteUpdateCommon(list_path, count, pos_tid, register_number, pkg_version);
  return count;
}

}  // namespace pos
