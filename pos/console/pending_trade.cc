/*
 * Keeps one PENDING_TRADE.ini per approval folder. WritePendingTrade builds the whole PENDING
 * section in memory and replaces the file in one step, ReadPendingTrade reads its four keys back,
 * and RemovePendingTrade deletes the file. PendingTradeStamp supplies the text for RequestedAt.
 */
#include "pos/console/pending_trade.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/log/simple_log.h"
#include "common/time/time_text.h"
#include "platform/ini_file.h"
#include "platform/module_path.h"

namespace pos {

std::string PendingTradePath(const std::string& approval_folder) {
  return approval_folder + "/PENDING_TRADE.ini";
}

bool WritePendingTrade(const std::string& approval_folder, const PendingTrade& trade) {
  // The result is not checked; only the status of the replace below decides what the call returns.
  platform::MakeDirectories(approval_folder);
  // One atomic replace of the whole file: a crash between keys would otherwise leave a record
  // without its amount.
  std::string content = std::string("[") + kPendingSection + "]\r\n";
  content += "TradeMethod=" + trade.trade_method + "\r\n";
  content += "Amount=" + trade.amount + "\r\n";
  content += "ApprovalNo=" + trade.approval_no + "\r\n";
  content += "RequestedAt=" + trade.requested_at + "\r\n";
  const std::string path = PendingTradePath(approval_folder);
  platform::IniStatus status = platform::ReplaceFileAtomically(path, content);
  if (status != platform::IniStatus::kOk) {
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] pending trade record not written [%s] %s", path.c_str(),
                   platform::IniStatusText(status));
    return false;
  }
  return true;
}

bool ReadPendingTrade(const std::string& approval_folder, PendingTrade* trade) {
  const std::string path = PendingTradePath(approval_folder);
  // A missing file is caught here, before the reads, so that their empty defaults never pass as a
  // record.
  if (!platform::FileExists(path)) return false;
  PendingTrade t;
  t.trade_method = platform::IniRead(path, kPendingSection, "TradeMethod", "");
  t.amount = platform::IniRead(path, kPendingSection, "Amount", "");
  t.approval_no = platform::IniRead(path, kPendingSection, "ApprovalNo", "");
  t.requested_at = platform::IniRead(path, kPendingSection, "RequestedAt", "");
  // Only TradeMethod must be present; the other keys may be empty, such as ApprovalNo for an
  // approval.
  if (t.trade_method.empty()) return false;
  *trade = t;
  return true;
}

bool RemovePendingTrade(const std::string& approval_folder) {
  const std::string path = PendingTradePath(approval_folder);
  // errno is read only after remove failed; ENOENT means the record was already absent, which
  // still leaves none.
  if (std::remove(path.c_str()) == 0 || errno == ENOENT) return true;
  g_Log.WriteLog(LOG_WARN, "[VELKA POS] pending trade record not removed [%s] %s", path.c_str(),
                 std::strerror(errno));
  return false;
}

std::string PendingTradeStamp() {
  // kDateTime gives the RequestedAt text that ReadPendingTrade returns unchanged.
  return velka::LocalTimeText(time(nullptr), velka::TimeForm::kDateTime);
}

}  // namespace pos
