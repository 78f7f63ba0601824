// The clean-up of old approval records; see approval_cleanup.h.
#include "pos/shell/approval_cleanup.h"

#include <climits>
#include <filesystem>
#include <system_error>

#include "common/log/simple_log.h"
#include "platform/file_system.h"
#include "pos/console/pending_trade.h"
#include "pos/shell/interrupted_history.h"

namespace pos {
namespace {

namespace fs = std::filesystem;

// Last-write time of the entry itself: a link's own time, never its target's
// (std::filesystem::last_write_time follows links).
bool EntryTime(const fs::path& path, time_t* out) {
  long long seconds = 0;
  if (!platform::EntryWriteTime(path.string(), &seconds)) return false;
  *out = static_cast<time_t>(seconds);
  return true;
}

}  // namespace

int KeepDaysOf(const std::string& file_save) {
  std::size_t i = 0;
  while (i < file_save.size() && (file_save[i] == ' ' || file_save[i] == '\t')) ++i;
  long long days = 0;
  for (; i < file_save.size() && file_save[i] >= '0' && file_save[i] <= '9'; ++i) {
    days = days * 10 + (file_save[i] - '0');
    if (days > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(days);
}

long long AgeInDays(time_t modified, time_t now) {
  const long long seconds = static_cast<long long>(now) - static_cast<long long>(modified);
  // Rounded down, also for a time in the future (which is never old enough).
  return seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
}

namespace {

// Deletes `path` (a folder with all its content, a file, or a link as a link) when it is at least
// `keep_days` old; true when it was deleted. `shown` names it in the log.
bool CleanEntry(const fs::path& path, const std::string& shown, int keep_days, time_t now) {
  time_t modified = 0;
  if (!EntryTime(path, &modified)) return false;
  const long long age = AgeInDays(modified, now);
  if (age < keep_days) return false;
  std::error_code rm;
  const fs::file_status st = fs::symlink_status(path, rm);
  std::uintmax_t removed = 0;
  if (fs::is_directory(st)) {
    // remove_all never follows a link inside the folder: links go as links.
    removed = fs::remove_all(path, rm);
  } else {
    removed = fs::remove(path, rm) ? 1 : 0;  // a file, or a link as a link
  }
  if (rm || removed == 0) {
    g_Log.WriteLog(LOG_WARN, "[CleanApprovalRecords] [%s] %lld days : not deleted (%s)",
                   shown.c_str(), age, rm ? rm.message().c_str() : "gone");
    return false;
  }
  g_Log.WriteLog(LOG_INFO, "[CleanApprovalRecords] [%s] %lld days (FILE_SAVE %d) : deleted%s",
                 shown.c_str(), age, keep_days, fs::is_symlink(st) ? " (link)" : "");
  return true;
}

// The history of interrupted payments goes record by record, each by its own age: one new
// record must not keep the old ones, nor an old folder time take a new one with it.
int CleanInterruptedHistory(const fs::path& folder, int keep_days, time_t now) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return 0;
  int deleted = 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string shown =
        std::string(kInterruptedFolderName) + "/" + it->path().filename().string();
    if (CleanEntry(it->path(), shown, keep_days, now)) ++deleted;
  }
  return deleted;
}

}  // namespace

int CleanApprovalRecords(const std::string& approval_folder, int keep_days, time_t now) {
  std::error_code ec;
  fs::directory_iterator it(approval_folder, ec);
  if (ec) {
    g_Log.WriteLog(LOG_DEBUG, "[CleanApprovalRecords] [%s] not readable : %s",
                   approval_folder.c_str(), ec.message().c_str());
    return 0;
  }
  const std::string pending = fs::path(PendingTradePath(approval_folder)).filename().string();
  int deleted = 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path path = it->path();
    const std::string name = path.filename().string();
    if (name == pending) continue;  // a trade under way, reported and moved at start-up
    if (name == kInterruptedFolderName && fs::is_directory(fs::symlink_status(path, ec))) {
      deleted += CleanInterruptedHistory(path, keep_days, now);
      continue;
    }
    if (CleanEntry(path, name, keep_days, now)) ++deleted;
  }
  return deleted;
}

}  // namespace pos
