// Swapping a downloaded file into place; see update_file_swap.h.
#include "pos/shell/update_file_swap.h"

#include <filesystem>

#include "common/file/file_swap.h"
#include "common/log/simple_log.h"

namespace pos {
namespace fs = std::filesystem;
namespace {

bool Move(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec)
    g_Log.WriteLog(LOG_WARN, "[MoveFile] [%s] -> [%s] : %s", from.c_str(), to.c_str(),
                   ec.message().c_str());
  return !ec;
}

}  // namespace

SwapResult SwapInFile(const std::string& source, const std::string& target,
                      const std::string& stamp, std::string* backup_out, bool keep_backup) {
  std::string backup;
  if (backup_out != nullptr) backup_out->clear();
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) {
    g_Log.WriteLog(LOG_WARN, "[MoveFile] [%s] not downloaded : [%s] kept", source.c_str(),
                   target.c_str());
    return SwapResult::kNoSource;
  }
  if (velka::NameTaken(target)) {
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
    if (!backup.empty() && !keep_backup && RemoveBackup(backup) && backup_out != nullptr)
      backup_out->clear();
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

bool RemoveBackup(const std::string& backup) {
  std::error_code ec;
  const bool deleted = fs::remove(backup, ec) && !ec;
  g_Log.WriteLog(LOG_DEBUG, "[DeleteFile] [%s] %s !!", backup.c_str(), deleted ? "SUCC" : "FAIL");
  return deleted;
}

bool RestoreBackup(const std::string& backup, const std::string& target) {
  const bool restored = Move(backup, target);
  g_Log.WriteLog(restored ? LOG_DEBUG : LOG_WARN, "[MoveFile] [%s] restored from [%s] %s !!",
                 target.c_str(), backup.c_str(), restored ? "SUCC" : "FAIL");
  return restored;
}

}  // namespace pos
