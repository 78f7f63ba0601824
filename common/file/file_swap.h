// What the agent package installer and the console's self-update share when a downloaded file
// takes an installed one's place: the check of a name from outside before it becomes a path, and
// the backup name the installed file is moved to ("<target>_yyyymmddhhmmssmmm", local time to the
// millisecond, with "_2", "_3", ... added when that name is taken). How each of them then moves,
// copies, restores and logs stays its own.
//
// Thread safety: pure functions and file look-ups; callable from any thread.
#ifndef VELKA_COMMON_FILE_FILE_SWAP_H_
#define VELKA_COMMON_FILE_FILE_SWAP_H_

#include <string>

namespace velka {

// A name from outside (a server's list) that may become a file name inside one folder: not empty,
// not "." or "..", no "/" or "\" and no NUL.
bool IsPlainFileName(const std::string& name);

// Local date and time to the millisecond, "%04d%02d%02d%02d%02d%02d%03d" (17 digits).
std::string BackupStamp();

// Whether anything (a file, a folder, a dangling link) has this name. A name that cannot even be
// looked at counts as free: the move to it then says why it fails.
bool NameTaken(const std::string& path);

// "<target>_<stamp>", with "_2", "_3", ... added when one of that name is there already: a backup
// left by an earlier run (one that was killed, or a failed swap of the same millisecond) is kept,
// never overwritten, and never stops this run.
std::string FreeBackupName(const std::string& target, const std::string& stamp);

}  // namespace velka

#endif  // VELKA_COMMON_FILE_FILE_SWAP_H_
