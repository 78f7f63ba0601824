// Swapping a downloaded file into place; see update_file_swap.h.
#include "pos/shell/update_file_swap.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "common/log/simple_log.h"

namespace pos {
namespace fs = std::filesystem;
namespace {

// Whether anything (a file, a folder, a dangling link) has this name.
bool NameTaken(const std::string& path) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(path, ec);
  return !ec && st.type() != fs::file_type::not_found;
}

bool Move(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec)
    g_Log.WriteLog(LOG_WARN, "[MoveFile] [%s] -> [%s] : %s", from.c_str(), to.c_str(),
                   ec.message().c_str());
  return !ec;
}

}  // namespace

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

std::string FreeBackupName(const std::string& target, const std::string& stamp) {
  const std::string base = target + "_" + stamp;
  std::string name = base;
  for (int n = 2; n <= 1000 && NameTaken(name); ++n) name = base + "_" + std::to_string(n);
  return name;
}

SwapResult SwapInFile(const std::string& source, const std::string& target,
                      const std::string& stamp, std::string* backup_out) {
  std::string backup;
  if (backup_out != nullptr) backup_out->clear();
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) {
    g_Log.WriteLog(LOG_WARN, "[MoveFile] [%s] not downloaded : [%s] kept", source.c_str(),
                   target.c_str());
    return SwapResult::kNoSource;
  }
  if (NameTaken(target)) {
    backup = FreeBackupName(target, stamp);
    g_Log.WriteLog(LOG_DEBUG, "[MoveFile] Start!!");
    const bool moved = Move(target, backup);
    g_Log.WriteLog(LOG_DEBUG, "[MoveFile] [%s] -> [%s] %s !!", target.c_str(), backup.c_str(),
                   moved ? "SUCC" : "FAIL");
    // The installed file could not be moved aside: replacing it now would lose it.
    if (!moved) return SwapResult::kBackupFailed;
    if (backup_out != nullptr) *backup_out = backup;
  }
  const bool moved = Move(source, target);
  g_Log.WriteLog(LOG_DEBUG, "[MoveFile] [%s] -> [%s] %s !!", source.c_str(), target.c_str(),
                 moved ? "SUCC" : "FAIL");
  if (moved) {
    if (!backup.empty()) {
      const bool deleted = fs::remove(backup, ec) && !ec;
      g_Log.WriteLog(LOG_DEBUG, "[DeleteFile] [%s] %s !!", backup.c_str(),
                     deleted ? "SUCC" : "FAIL");
      if (deleted && backup_out != nullptr) backup_out->clear();
    }
    return SwapResult::kReplaced;
  }
  if (backup.empty()) return SwapResult::kMoveFailed;
  // The old program goes back under its name at once. A second name for the same file keeps the
  // backup as it is for a support engineer to see; a folder that refuses a link gets it back by
  // moving.
  fs::create_hard_link(backup, target, ec);
  bool restored = !ec;
  if (!restored && Move(backup, target)) {
    restored = true;
    if (backup_out != nullptr) backup_out->clear();
  }
  g_Log.WriteLog(restored ? LOG_DEBUG : LOG_WARN, "[MoveFile] [%s] restored from [%s] %s !!",
                 target.c_str(), backup.c_str(), restored ? "SUCC" : "FAIL");
  return restored ? SwapResult::kMoveFailed : SwapResult::kLost;
}

}  // namespace pos
