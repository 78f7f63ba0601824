// The shop's own record of approvals, which makes cancels possible: VELKA_RESULT.ini holds the last
// approval, and each approval has a dated record Velka_Approval/<yyyymmdd>/<ApprovalNo>.ini. Both
// have one section COMMON with TradeDate, ServiceType, ApprovalNo, ApprovalAmount, CouponAmt and
// PointAmt. A cancelled approval's record is renamed to <ApprovalNo>_취소.ini in its folder.
//
// An approval number (from the agent, or typed by the clerk) and an approval date (typed) become
// parts of a path, so only plain names are used: letters, digits, '-' and '_'. Anything else is
// refused with a log line and nothing is read, written or moved.
//
// Every file is written through the INI layer with one atomic replace per file, so a crash leaves
// each file either as it was or complete. Every write is checked: a failure is logged and
// returned, so the clerk can be told (and write the approval down). VELKA_RESULT.ini never keeps
// naming an older trade as the last one once a newer one could not be written there: it is
// removed, else emptied, else the program refuses it as the last trade until it is written again.
//
// Thread safety: REQUIRES the user-interface thread (the files are the console's).
#ifndef VELKA_POS_CONSOLE_APPROVAL_RECORDS_H_
#define VELKA_POS_CONSOLE_APPROVAL_RECORDS_H_

#include <string>

namespace pos {

struct ApprovalRecord {
  std::string trade_date;  // ApprovalDatetime of the trade, yyyymmddhhmmss
  std::string service_type;
  std::string approval_no;
  std::string approval_amount;
  std::string coupon_amt;
  std::string point_amt;
};

enum class RecordLookup {
  kFound,
  kMissing,  // no such record (or it lacks TradeDate or ApprovalAmount)
  kRefused,  // the date or number is not a plain name; nothing was looked at
  kFailed,   // the record is there but could not be changed (logged)
};

// The record folder names: "Velka_Approval", "VELKA_RESULT.ini", the cancelled mark "_취소".
std::string ApprovalFolder(const std::string& program_folder);
std::string ResultFilePath(const std::string& program_folder);
// The mark in front of ".ini" of a cancelled record, as the file name carries it (UTF-8: file
// names on this system are UTF-8, so a person listing the folder reads it).
extern const char kCancelledMark[];

// True for a name that can only ever mean one file inside its folder: 1 to 64 bytes of ASCII
// letters, digits, '-' and '_'. Refuses "", ".", "..", "/", "\\" and everything else.
bool IsPlainRecordName(const std::string& name);

// The total a cancel must send: ApprovalAmount + CouponAmt + PointAmt (leading digits, empty 0).
std::string CancelTotal(const ApprovalRecord& record);

// Writes the record into <approval folder>/<today>/<ApprovalNo>.ini (folder made when missing)
// and then the same six keys into VELKA_RESULT.ini (other sections of that file are kept).
// `today` is the local date yyyymmdd at the moment of saving. A number that is not a plain name
// leaves the dated record out (logged) but still writes VELKA_RESULT.ini, so the approval can be
// cancelled as the last trade. False when a file could not be written (logged); when that file
// is VELKA_RESULT.ini, the trade it named before is no longer the last trade (see above).
bool SaveApprovalRecord(const std::string& program_folder, const std::string& today,
                        const ApprovalRecord& record);

// Reads <approval folder>/<date>/<number>.ini. kFound fills *record (TradeDate and
// ApprovalAmount present; ApprovalNo is `number`).
RecordLookup FindApprovalRecord(const std::string& program_folder, const std::string& date,
                                const std::string& number, ApprovalRecord* record);

// The last trade from VELKA_RESULT.ini; false when TradeDate, ApprovalNo or ApprovalAmount is
// empty, or when the file could not be updated for a newer trade (or cancel) nor removed.
bool ReadLastTrade(const std::string& program_folder, ApprovalRecord* record);

// Renames <approval folder>/<date8>/<number>.ini to <number>_취소.ini. kMissing when there is no
// such record (the cancel itself stands; only the mark is skipped), kRefused for names that are
// not plain, kFailed (logged) when the rename failed.
RecordLookup MarkRecordCancelled(const std::string& program_folder, const std::string& date8,
                                 const std::string& number);

// Empties VELKA_RESULT.ini's COMMON section when it holds exactly this trade (its TradeDate and
// ApprovalNo), so the last-trade cancel cannot send it again. kFound when it was emptied, kMissing
// when the file names another trade (or none), kFailed (logged) when the section could not be
// removed: the file then no longer counts as the last trade (see above).
RecordLookup ClearLastTradeIfCancelled(const std::string& program_folder,
                                       const std::string& trade_date,
                                       const std::string& approval_no);

// Today's local date "%Y%m%d".
std::string TodayStamp();

}  // namespace pos

#endif  // VELKA_POS_CONSOLE_APPROVAL_RECORDS_H_
