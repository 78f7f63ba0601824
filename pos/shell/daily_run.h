// The day's opening run at start-up: the console runs the library's NfcDailyRun unless
// Velka_Resource/UPDATE_DATE.ini names today. Nothing of ours writes that file, so the run is due
// at every start unless the agent package keeps it current.
//
// Thread safety: REQUIRES the user-interface thread (the library is called there).
#ifndef VELKA_POS_SHELL_DAILY_RUN_H_
#define VELKA_POS_SHELL_DAILY_RUN_H_

#include <ctime>
#include <string>

namespace pos {

// The local date of `now` as "%04d%02d%02d".
std::string DateText(time_t now);

// Whether the daily run is due: [COMMON] UPDATE_DATE of <program folder>/Velka_Resource/
// UPDATE_DATE.ini (default "00000000") differs from today's date. Makes Velka_Resource and writes
// "DailyRun [Update : %s , Today : %s]".
bool CheckDailyRun(const std::string& program_folder, time_t now);

// CheckDailyRun, and when due the library's NfcDailyRun (it returns when the run is over). A
// library without the export is logged and the run skipped. True when the export was called.
bool NfcDailyRunIfDue(const std::string& program_folder);

}  // namespace pos

#endif  // VELKA_POS_SHELL_DAILY_RUN_H_
