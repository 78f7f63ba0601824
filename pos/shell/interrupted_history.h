// The lasting history of interrupted payments: every payment or cancel whose end the console never
// handled (the program was killed or crashed during it, or the console was closed while it ran)
// is kept as one INI file in Velka_Approval/INTERRUPTED, named by the time it was requested. The
// file is the pending-trade record moved there ([PENDING]: trade method, amount, approval number
// of a cancel, request time) with the report and its outcome beside it ([INTERRUPTED]: why it was
// interrupted, when it was reported, whether a network cancel was offered and why not, and what
// the network cancel answered). The clean-up at start-up removes one of these files only once it
// is FILE_SAVE days old, as it does the approval records.
//
// Whether the network cancel may be offered rests on what the approval folder says: the agent's
// network cancel reverses its last transaction, so it is sound only while the interrupted trade is
// the last one that reached the agent. The console writes the pending record before it hands any
// payment or cancel to the library and moves it into the history at the next start before that
// start lets anything reach the agent (the daily run waits). So a pending record found at start
// names the last run of this console, unless a later run went on without its own pending record
// (one that could not be written): every later run that was approved or cancelled changed an
// entry of the approval folder (a dated record, VELKA_RESULT.ini, the history) after the pending
// record was written, and LaterRecordExists sees it. Runs of other programs on the same agent
// leave nothing here and cannot be seen by the console.
//
// Thread safety: REQUIRES the user-interface thread (the approval folder is the console's).
#ifndef VELKA_POS_SHELL_INTERRUPTED_HISTORY_H_
#define VELKA_POS_SHELL_INTERRUPTED_HISTORY_H_

#include <string>

#include "pos/console/pending_trade.h"

namespace pos {

// The history's folder in the approval folder.
inline constexpr char kInterruptedFolderName[] = "INTERRUPTED";
// The record's own section (the trade keeps the pending record's section, "PENDING").
inline constexpr char kInterruptedSection[] = "INTERRUPTED";

// Cause: why the trade's end was never handled.
inline constexpr char kCauseProgramEnded[] = "PROGRAM_ENDED";    // killed or crashed
inline constexpr char kCauseConsoleClosed[] = "CONSOLE_CLOSED";  // closed while it ran
// NetworkCancel: whether the clerk was offered the network cancel, or why not.
inline constexpr char kCancelOffered[] = "OFFERED";
inline constexpr char kCancelNotForCancel[] = "NOT_OFFERED_CANCEL_TRADE";
inline constexpr char kCancelLaterRecord[] = "NOT_OFFERED_LATER_RECORD";
inline constexpr char kCancelStillRunning[] = "NOT_OFFERED_CONSOLE_CLOSED";
inline constexpr char kCancelUnreadable[] = "NOT_OFFERED_UNREADABLE";
inline constexpr char kCancelNoExport[] = "NOT_OFFERED_NO_EXPORT";
// Outcome.
inline constexpr char kOutcomeUnsettled[] = "UNSETTLED";
inline constexpr char kOutcomeCancelled[] = "NETWORK_CANCELLED";
inline constexpr char kOutcomeCancelFailed[] = "NETWORK_CANCEL_FAILED";
// The console was closed, the trade went on in the library and its end came later (ResCd beside).
inline constexpr char kOutcomeEndedAfterClose[] = "ENDED_AFTER_CLOSE";

struct InterruptedRecord {
  PendingTrade trade;
  std::string cause;            // kCause...
  std::string reported_at;      // yyyymmddhhmmss
  std::string network_cancel;   // kCancel...
  std::string outcome;          // kOutcome...; empty reads as unsettled
  std::string res_cd, res_msg;  // the network cancel's answer (CP949)
  std::string settled_at;       // when the network cancel answered
  std::string path;             // the history file
};

// <approval folder>/INTERRUPTED
std::string InterruptedFolder(const std::string& approval_folder);

// Whether any entry of the approval folder other than the pending record itself and the history
// was changed at or after the time the pending record was written (a later run's record; equal
// times count, so a coarse clock never hides one). True also when the pending record's time cannot
// be read. The history is left out: what it gains after the pending record was written is the
// report of that same trade (a console closed while it ran), never a later run.
bool LaterRecordExists(const std::string& approval_folder);

// Moves PENDING_TRADE.ini into the history as <RequestedAt>.ini (RequestedAt when it is 14 digits,
// else the report time; "_2", "_3" ... when the name is taken), then writes `record`'s
// [INTERRUPTED] section into it. `record->trade` is what was read of the pending record (its
// bytes stay as they were); `record->path` is set. False, with the reason in the log, when the
// record could not be moved (it stays pending and is reported again at the next start).
bool ArchivePendingTrade(const std::string& approval_folder, InterruptedRecord* record);

// Writes a history record that has no pending file behind it (the console's own copies of a trade
// whose pending record could not be written). Sets `record->path`.
bool WriteNewInterruptedRecord(const std::string& approval_folder, InterruptedRecord* record);

// Rewrites the [INTERRUPTED] section of `record.path` (the rest of the file stays as it is).
bool WriteInterruptedOutcome(const InterruptedRecord& record);

// Reads a history file; false when it holds no trade method.
bool ReadInterruptedRecord(const std::string& path, InterruptedRecord* record);

}  // namespace pos

#endif  // VELKA_POS_SHELL_INTERRUPTED_HISTORY_H_
