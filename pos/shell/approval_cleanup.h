// The clean-up of old approval records at start-up: every entry of the approval folder (the dated
// record folders yyyymmdd and VELKA_RESULT.ini alike) whose last change is at least FILE_SAVE days
// old is deleted.
//
// The folder is the shop's, but its content must never reach outside it: a link is judged by its
// own time and removed as a link (its target is never followed, touched or deleted), and a folder
// is deleted with the links inside it removed as links. The record of a trade still under way
// (pending_trade.h) is no approval record and is never removed here. The history of interrupted
// payments (interrupted_history.h) is cleaned record by record, each by its own age, and its
// folder stays.
//
// Thread safety: REQUIRES the user-interface thread (the folder is the console's).
#ifndef VELKA_POS_SHELL_APPROVAL_CLEANUP_H_
#define VELKA_POS_SHELL_APPROVAL_CLEANUP_H_

#include <ctime>
#include <string>

namespace pos {

// The keep days of a FILE_SAVE value: its leading decimal digits (blanks skipped), 0 for none.
int KeepDaysOf(const std::string& file_save);

// Whole days from `modified` to `now` (rounded down; a time in the future gives a negative age).
long long AgeInDays(time_t modified, time_t now);

// Deletes every entry of `approval_folder` that is at least `keep_days` old at `now`, logging each
// deletion. Returns the number of entries deleted. A missing or unreadable folder deletes nothing.
int CleanApprovalRecords(const std::string& approval_folder, int keep_days, time_t now);

}  // namespace pos

#endif  // VELKA_POS_SHELL_APPROVAL_CLEANUP_H_
