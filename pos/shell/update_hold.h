// UPDATE_HOLD.ini in "Velka_Resource": downloads the self-update refused today. When the server
// offered a file that failed the check (update_program_check.h), or a new agent that never
// answered, the same file is not fetched again at every opening of the console: a file stays
// held back for the rest of the day as long as the installed file and the download address are
// the ones it was refused for. A new day, another installed version or another address fetches
// again.
//
// Thread safety: file operations only; the check reads on the user-interface thread and the
// download thread writes afterwards, never at the same time.
#ifndef VELKA_POS_SHELL_UPDATE_HOLD_H_
#define VELKA_POS_SHELL_UPDATE_HOLD_H_

#include <string>

namespace pos {

inline constexpr char kUpdateHoldFile[] = "UPDATE_HOLD.ini";

// Remembers that the download of `name` from `address` was refused today while `installed` (its
// version text, "" for none) was in place; `why` goes with it for a support engineer.
void HoldBackUpdate(const std::string& program_folder, const std::string& name,
                    const std::string& address, const std::string& installed,
                    const std::string& why);

// True (with a log line) when such a refusal of today still applies.
bool UpdateHeldBack(const std::string& program_folder, const std::string& name,
                    const std::string& address, const std::string& installed);

}  // namespace pos

#endif  // VELKA_POS_SHELL_UPDATE_HOLD_H_
