// The history of interrupted payments; see interrupted_history.h.
#include "pos/shell/interrupted_history.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/log/simple_log.h"
#include "platform/ini_file.h"
#include "platform/module_path.h"

namespace pos {
namespace {

namespace fs = std::filesystem;

// True only for exactly fourteen ASCII digits, the yyyymmddhhmmss form; a twelve-digit or signed
// value fails, and StemOf then falls back to the next time.
bool FourteenDigits(const std::string& text) {
  if (text.size() != 14) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A name in the history that is not taken yet: <stem>.ini, <stem>_2.ini, ...
std::string FreeName(const std::string& folder, const std::string& stem) {
  // Tries <stem>.ini first, then <stem>_2.ini upward; with <stem>.ini and <stem>_2.ini present,
  // the third check finds <stem>_3.ini. The loop gives up at n = 10000 and returns whatever path
  // it last built.
  std::string path = folder + "/" + stem + ".ini";
  for (int n = 2; platform::FileExists(path) && n < 10000; ++n)
    path = folder + "/" + stem + "_" + std::to_string(n) + ".ini";
  return path;
}

// Choice order: the trade's request time, then the report time, then PendingTradeStamp(), so the
// file name is the request time whenever that was recorded in full.
std::string StemOf(const InterruptedRecord& record) {
  if (FourteenDigits(record.trade.requested_at)) return record.trade.requested_at;
  return FourteenDigits(record.reported_at) ? record.reported_at : PendingTradeStamp();
}

// A value from outside (the agent's message) on one INI line: control bytes become blanks.
std::string OneLine(std::string text) {
  // Bytes 0x00 to 0x1F and 0x7F become spaces; bytes from 0x80 up are left as they are, so
  // multibyte CP949 text keeps its bytes.
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  return text;
}

// All seven keys are written every time, so an empty field replaces an older value instead of
// leaving it. Only ResCd and ResMsg pass through OneLine; the other values go in as given.
void SetOutcome(platform::IniDocument* doc, const InterruptedRecord& r) {
  doc->Set(kInterruptedSection, "Cause", r.cause);
  doc->Set(kInterruptedSection, "ReportedAt", r.reported_at);
  doc->Set(kInterruptedSection, "NetworkCancel", r.network_cancel);
  doc->Set(kInterruptedSection, "Outcome", r.outcome.empty() ? kOutcomeUnsettled : r.outcome);
  doc->Set(kInterruptedSection, "ResCd", OneLine(r.res_cd));
  doc->Set(kInterruptedSection, "ResMsg", OneLine(r.res_msg));
  doc->Set(kInterruptedSection, "SettledAt", r.settled_at);
}

// The whole serialized document replaces the file in one step; any status other than kOk is logged
// with its text and reported as false.
bool Replace(const std::string& path, const platform::IniDocument& doc) {
  const platform::IniStatus status = platform::ReplaceFileAtomically(path, doc.Serialize());
  if (status == platform::IniStatus::kOk) return true;
  g_Log.WriteLog(LOG_WARN, "[VELKA POS] interrupted trade record not written [%s] %s", path.c_str(),
                 platform::IniStatusText(status));
  return false;
}

}  // namespace

std::string InterruptedFolder(const std::string& approval_folder) {
  return approval_folder + "/" + kInterruptedFolderName;
}

bool LaterRecordExists(const std::string& approval_folder) {
  std::error_code ec;
  const fs::path pending = PendingTradePath(approval_folder);
  const fs::file_time_type written = fs::last_write_time(pending, ec);
  // A missing pending record also lands here, so the answer is true and no earlier run can be
  // taken as the last one.
  if (ec) return true;  // nothing to compare with: the safe answer
  fs::directory_iterator it(approval_folder, ec);
  if (ec) return true;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return true;
    // Entries are matched by file name only, so the pending record and the history are skipped
    // whatever kind of entry they are.
    if (it->path().filename() == pending.filename()) continue;
    if (it->path().filename() == kInterruptedFolderName) continue;
    std::error_code te;
    // last_write_time follows links, so a link is judged by its target's time; a link to nothing
    // sets te and is skipped.
    const fs::file_time_type changed = fs::last_write_time(it->path(), te);
    if (te) continue;  // gone meanwhile, or a link to nothing
    // Equal times count as later: a record written in the same clock tick as the pending record
    // makes the answer true.
    if (changed >= written) {
      g_Log.WriteLog(LOG_INFO, "[VELKA POS] [%s] changed after the interrupted trade was started",
                     it->path().filename().c_str());
      return true;
    }
  }
  return false;
}

bool ArchivePendingTrade(const std::string& approval_folder, InterruptedRecord* record) {
  const std::string folder = InterruptedFolder(approval_folder);
  platform::MakeDirectories(folder);
  const std::string target = FreeName(folder, StemOf(*record));
  const std::string pending = PendingTradePath(approval_folder);
  std::error_code ec;
  // On failure record->path keeps its old value and the pending file stays where it was.
  fs::rename(pending, target, ec);
  if (ec) {
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] pending trade record not moved to [%s] : %s",
                   target.c_str(), ec.message().c_str());
    return false;
  }
  record->path = target;
  g_Log.WriteLog(LOG_INFO, "[VELKA POS] interrupted %s kept in [%s]",
                 record->trade.trade_method.c_str(), target.c_str());
  // Moved first, then completed: a crash in between (or a failed write, which is logged) leaves
  // the trade in the history, read as unsettled.
  WriteInterruptedOutcome(*record);
  return true;
}

// With no pending file behind it, the [PENDING] keys are written here too, from record->trade,
// before the outcome section.
bool WriteNewInterruptedRecord(const std::string& approval_folder, InterruptedRecord* record) {
  const std::string folder = InterruptedFolder(approval_folder);
  platform::MakeDirectories(folder);
  record->path = FreeName(folder, StemOf(*record));
  platform::IniDocument doc;
  doc.Set(kPendingSection, "TradeMethod", record->trade.trade_method);
  doc.Set(kPendingSection, "Amount", record->trade.amount);
  doc.Set(kPendingSection, "ApprovalNo", record->trade.approval_no);
  doc.Set(kPendingSection, "RequestedAt", record->trade.requested_at);
  SetOutcome(&doc, *record);
  return Replace(record->path, doc);
}

bool WriteInterruptedOutcome(const InterruptedRecord& record) {
  platform::IniDocument doc;
  // A record that cannot be loaded is left untouched; nothing is written, so the [PENDING] section
  // is never lost to a rewrite.
  const platform::IniStatus status = doc.Load(record.path);
  if (status != platform::IniStatus::kOk) {
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] interrupted trade record not readable [%s] %s",
                   record.path.c_str(), platform::IniStatusText(status));
    return false;
  }
  SetOutcome(&doc, record);
  return Replace(record.path, doc);
}

bool ReadInterruptedRecord(const std::string& path, InterruptedRecord* record) {
  platform::IniDocument doc;
  if (doc.Load(path) != platform::IniStatus::kOk) return false;
  // Filled in a local copy, so *record stays unchanged when the file cannot be loaded or has no
  // trade method.
  InterruptedRecord r;
  r.trade.trade_method = doc.Get(kPendingSection, "TradeMethod", "");
  r.trade.amount = doc.Get(kPendingSection, "Amount", "");
  r.trade.approval_no = doc.Get(kPendingSection, "ApprovalNo", "");
  r.trade.requested_at = doc.Get(kPendingSection, "RequestedAt", "");
  r.cause = doc.Get(kInterruptedSection, "Cause", "");
  r.reported_at = doc.Get(kInterruptedSection, "ReportedAt", "");
  r.network_cancel = doc.Get(kInterruptedSection, "NetworkCancel", "");
  // A file without an Outcome key reads as UNSETTLED, matching what SetOutcome writes for an empty
  // outcome.
  r.outcome = doc.Get(kInterruptedSection, "Outcome", kOutcomeUnsettled);
  r.res_cd = doc.Get(kInterruptedSection, "ResCd", "");
  r.res_msg = doc.Get(kInterruptedSection, "ResMsg", "");
  r.settled_at = doc.Get(kInterruptedSection, "SettledAt", "");
  r.path = path;
  if (r.trade.trade_method.empty()) return false;
  *record = r;
  return true;
}

}  // namespace pos
