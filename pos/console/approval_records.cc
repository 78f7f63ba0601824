// The shop's approval records; see approval_records.h.
#include "pos/console/approval_records.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "common/log/simple_log.h"
#include "common/time/time_text.h"
#include "platform/ini_file.h"
#include "platform/module_path.h"
#include "pos/base/console_text.h"

namespace pos {
namespace {

// Every key of both record kinds lives in this one section.
constexpr char kSection[] = "COMMON";
constexpr std::size_t kReadBuffer = 50;  // the keys are read with 50-byte buffers

// The date and file name are joined straight into the path; FindApprovalRecord and
// MarkRecordCancelled pass only names that passed CheckName first.
std::string RecordPath(const std::string& program_folder, const std::string& date,
                       const std::string& file_name) {
  return ApprovalFolder(program_folder) + "/" + date + "/" + file_name;
}

// Refuses a name with a log line that shows it without its control bytes.
bool CheckName(const char* what, const std::string& name) {
  if (IsPlainRecordName(name)) return true;
  g_Log.WriteLog(LOG_WARN, "[VELKA POS] %s [%s] is not a plain file name: record refused", what,
                 ForLog(name).c_str());
  return false;
}

// Sets the six keys in `path` with one atomic replace; other sections and keys stay. A file that
// exists but cannot be read or is read-only is left alone.
bool WriteRecordFile(const std::string& path, const ApprovalRecord& r) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The error_code form does not throw. When the status cannot be taken, or the file does not
  // exist, the file goes on to Load, where a missing file is a normal case.
  const fs::file_status status = fs::status(path, ec);
  // A file is refused here only when it exists and lacks the owner write bit, before any attempt
  // to replace it.
  if (!ec && fs::exists(status) &&
      (status.permissions() & fs::perms::owner_write) == fs::perms::none) {
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] approval record not written [%s] %s", path.c_str(),
                   platform::IniStatusText(platform::IniStatus::kReadOnly));
    return false;
  }
  platform::IniDocument doc;
  platform::IniStatus st = doc.Load(path);
  // kMissing is accepted so that the first write creates the file. Any other failure means the
  // existing content could not be read, and writing then would drop its other sections and keys.
  if (st != platform::IniStatus::kOk && st != platform::IniStatus::kMissing) {
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] approval record not written [%s] %s", path.c_str(),
                   platform::IniStatusText(st));
    return false;
  }
  doc.Set(kSection, "TradeDate", r.trade_date);
  doc.Set(kSection, "ServiceType", r.service_type);
  doc.Set(kSection, "ApprovalNo", r.approval_no);
  doc.Set(kSection, "ApprovalAmount", r.approval_amount);
  doc.Set(kSection, "CouponAmt", r.coupon_amt);
  doc.Set(kSection, "PointAmt", r.point_amt);
  // The whole serialized document replaces the file in one step, including any sections that Load
  // brought in.
  st = platform::ReplaceFileAtomically(path, doc.Serialize());
  if (st != platform::IniStatus::kOk) {
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] approval record not written [%s] %s", path.c_str(),
                   platform::IniStatusText(st));
    return false;
  }
  return true;
}

std::string Read(const std::string& path, const char* key) {
  // A missing key or file reads as the empty default, which the callers treat as absent.
  return platform::IniRead(path, kSection, key, "", kReadBuffer);
}

// The VELKA_RESULT.ini that names a trade that is no longer the last one and could be neither
// rewritten, removed nor emptied; forgotten at the next successful write of it.
std::string g_strStaleLastTrade;

// VELKA_RESULT.ini no longer names the last trade: it goes (a removal needs no free space), else
// it is emptied, else the program remembers not to offer it.
void InvalidateLastTrade(const std::string& path) {
  // ENOENT counts as success because a file that is not there names no trade. errno is only looked
  // at when remove failed.
  if (std::remove(path.c_str()) == 0 || errno == ENOENT) {
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] last trade record removed [%s]: it named an older trade",
                   path.c_str());
    return;
  }
  // The remove error is saved before resize_file runs, because later calls may change errno.
  const int remove_error = errno;
  std::error_code ec;
  std::filesystem::resize_file(path, 0, ec);
  if (!ec) {
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] last trade record emptied [%s]: not removed (%s)",
                   path.c_str(), std::strerror(remove_error));
    return;
  }
  // This mark lives only in the running program. ReadLastTrade refuses this path until
  // SaveApprovalRecord writes it successfully again.
  g_strStaleLastTrade = path;
  g_Log.WriteLog(LOG_WARN,
                 "[VELKA POS] last trade record [%s] names an older trade and cannot be removed "
                 "(%s) or emptied (%s): it is not offered as the last trade",
                 path.c_str(), std::strerror(remove_error), ec.message().c_str());
}

}  // namespace

const char kCancelledMark[] = "_\xEC\xB7\xA8\xEC\x86\x8C";  // "_취소" in UTF-8

std::string ApprovalFolder(const std::string& program_folder) {
  return program_folder + "/Velka_Approval";
}

std::string ResultFilePath(const std::string& program_folder) {
  return ApprovalFolder(program_folder) + "/VELKA_RESULT.ini";
}

bool IsPlainRecordName(const std::string& name) {
  // For example, "12345678" passes, while "../x" is refused at its first '.'.
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                       c == '-' || c == '_';
    if (!plain) return false;
  }
  return true;
}

std::string CancelTotal(const ApprovalRecord& record) {
  // For example, approval "10000", coupon "500" and an empty point amount give "10500". The sum is
  // taken in long long.
  const long long total = LeadingInt(record.coupon_amt) + LeadingInt(record.point_amt) +
                          LeadingInt(record.approval_amount);
  return std::to_string(total);
}

bool SaveApprovalRecord(const std::string& program_folder, const std::string& today,
                        const ApprovalRecord& record) {
  // ok carries only the outcome of the dated record. VELKA_RESULT.ini is written either way below.
  bool ok = true;
  if (CheckName("approval number", record.approval_no)) {
    const std::string folder = ApprovalFolder(program_folder) + "/" + today;
    platform::MakeDirectories(folder);
    ok = WriteRecordFile(folder + "/" + record.approval_no + ".ini", record);
  } else {
    ok = false;
  }
  // The approval folder itself is made here because the dated branch may have been skipped for a
  // refused number.
  platform::MakeDirectories(ApprovalFolder(program_folder));
  const std::string last = ResultFilePath(program_folder);
  // When the last-trade write fails, the false result wins over ok, and the file's older trade is
  // withdrawn.
  if (!WriteRecordFile(last, record)) {
    InvalidateLastTrade(last);
    return false;
  }
  // A successful write clears any stale mark on this path, so ReadLastTrade offers it again.
  if (g_strStaleLastTrade == last) g_strStaleLastTrade.clear();
  return ok;
}

RecordLookup FindApprovalRecord(const std::string& program_folder, const std::string& date,
                                const std::string& number, ApprovalRecord* record) {
  // Both names are checked before any path is built from them.
  if (!CheckName("approval date", date) || !CheckName("approval number", number))
    return RecordLookup::kRefused;
  const std::string path = RecordPath(program_folder, date, number + ".ini");
  if (!platform::FileExists(path)) return RecordLookup::kMissing;
  ApprovalRecord r;
  r.trade_date = Read(path, "TradeDate");
  r.service_type = Read(path, "ServiceType");
  // ApprovalNo comes from the argument, not from the file.
  r.approval_no = number;
  r.approval_amount = Read(path, "ApprovalAmount");
  r.coupon_amt = Read(path, "CouponAmt");
  r.point_amt = Read(path, "PointAmt");
  // Only TradeDate and ApprovalAmount must be present; the other keys may read empty.
  if (r.trade_date.empty() || r.approval_amount.empty()) return RecordLookup::kMissing;
  *record = r;
  return RecordLookup::kFound;
}

bool ReadLastTrade(const std::string& program_folder, ApprovalRecord* record) {
  const std::string path = ResultFilePath(program_folder);
  // A path marked stale is refused without being read.
  if (path == g_strStaleLastTrade) return false;
  ApprovalRecord r;
  r.trade_date = Read(path, "TradeDate");
  r.service_type = Read(path, "ServiceType");
  r.approval_no = Read(path, "ApprovalNo");
  r.approval_amount = Read(path, "ApprovalAmount");
  r.coupon_amt = Read(path, "CouponAmt");
  r.point_amt = Read(path, "PointAmt");
  if (r.trade_date.empty() || r.approval_no.empty() || r.approval_amount.empty()) return false;
  *record = r;
  return true;
}

RecordLookup MarkRecordCancelled(const std::string& program_folder, const std::string& date8,
                                 const std::string& number) {
  if (!CheckName("approval date", date8) || !CheckName("approval number", number))
    return RecordLookup::kRefused;
  const std::string from = RecordPath(program_folder, date8, number + ".ini");
  if (!platform::FileExists(from)) return RecordLookup::kMissing;
  // A cancelled record of the same number (approved and cancelled twice that day) is kept: the
  // newer one gets a counter.
  const std::string stem = number + std::string(kCancelledMark);
  std::string to = RecordPath(program_folder, date8, stem + ".ini");
  // For example, when the record with the cancelled mark already exists, "_2", "_3" and so on are
  // tried in turn. The search stops at "_999".
  for (int n = 2; platform::FileExists(to) && n < 1000; ++n)
    to = RecordPath(program_folder, date8, stem + "_" + std::to_string(n) + ".ini");
  // When the rename fails, the original record stays where it was.
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] cancelled record not renamed [%s] %s", from.c_str(),
                   std::strerror(errno));
    return RecordLookup::kFailed;
  }
  return RecordLookup::kFound;
}

RecordLookup ClearLastTradeIfCancelled(const std::string& program_folder,
                                       const std::string& trade_date,
                                       const std::string& approval_no) {
  // Empty arguments never match, and nothing is read for them.
  if (trade_date.empty() || approval_no.empty()) return RecordLookup::kMissing;
  const std::string path = ResultFilePath(program_folder);
  // Both keys must match. A file naming another trade is left untouched.
  if (Read(path, "TradeDate") != trade_date || Read(path, "ApprovalNo") != approval_no)
    return RecordLookup::kMissing;
  // Only the COMMON section is removed, through the INI layer.
  const platform::IniStatus st = platform::IniDeleteSection(path, kSection);
  if (st != platform::IniStatus::kOk) {
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] last trade not cleared [%s] %s", path.c_str(),
                   platform::IniStatusText(st));
    // It names a trade that is cancelled now: it must not be cancelled again as the last one.
    InvalidateLastTrade(path);
    return RecordLookup::kFailed;
  }
  return RecordLookup::kFound;
}

// time(nullptr) gives the current time, which is formatted as the local date.
std::string TodayStamp() { return velka::LocalTimeText(time(nullptr), velka::TimeForm::kDate); }

}  // namespace pos
