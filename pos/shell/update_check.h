// The self-update's check before every console opening: which of the agent and the bridge library
// are older than this console needs, written as UPDATE_FILE_LIST.ini for the download window. The
// download server's base address is the console's own setting POS_DOWNLOAD_SERVER in [SERVICE] of
// VELKA_SERVICE.ini (the library's DOWNLOAD_SERVER is another service); without it, or with an
// address that is not HTTPS, nothing is updated.
//
// Thread safety: file operations only; REQUIRES that no download runs on the same folder.
#ifndef VELKA_POS_SHELL_UPDATE_CHECK_H_
#define VELKA_POS_SHELL_UPDATE_CHECK_H_

#include <string>

namespace pos {

inline constexpr char kPosDownloadServerKey[] = "POS_DOWNLOAD_SERVER";

// The base address the console downloads from; "" (with a warning in the log) when it is not set
// or is not an https:// address.
std::string UpdateServer(const std::string& program_folder);

// Compares both files with their minimums, deletes the list and writes it anew (UPDATE_LIST, then
// COMMON). A file whose download was refused today is left out (update_hold.h). Returns the
// number of files to fetch. `server` is UpdateServer's answer (not empty).
int PrepareUpdateList(const std::string& program_folder, const std::string& env_mode,
                      const std::string& server);

}  // namespace pos

#endif  // VELKA_POS_SHELL_UPDATE_CHECK_H_
