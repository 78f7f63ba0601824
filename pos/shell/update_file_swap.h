// Putting a downloaded file in place of an installed program: the installed file goes to a backup
// name stamped to the millisecond ("<name>_yyyymmddhhmmssmmm"), the new file is moved to its name,
// and the backup is deleted once that move succeeded. When the move fails the old file is put
// back under its name at once (the backup stays for a support engineer to see), so the installed
// program is never missing.
//
// Thread safety: file operations only; one swap of a folder at a time (the download thread).
#ifndef VELKA_POS_SHELL_UPDATE_FILE_SWAP_H_
#define VELKA_POS_SHELL_UPDATE_FILE_SWAP_H_

#include <string>

#include "common/file/file_swap.h"

namespace pos {

// The stamp and the free backup name, the same as the library's package installer gives its
// backups (a backup kept by an earlier failed swap of the same millisecond is never overwritten).
using velka::BackupStamp;
using velka::FreeBackupName;

// What SwapInFile did.
enum class SwapResult {
  kReplaced,      // the new file is in place (and its backup deleted)
  kNoSource,      // nothing downloaded under that name: the installed file stays
  kBackupFailed,  // the installed file could not be moved aside: it stays, the new one is not used
  kMoveFailed,    // the new file could not be moved in: the old one is back under its name
  kLost,          // the move and the restore both failed: the old file is only at its backup name
};

// Moves `source` to `target`, with the backup rule above; every step is logged as the console's
// log has it ("[MoveFile] [%s] -> [%s] SUCC !!"). `*backup` (when given) gets the backup's name
// ("" when there was no installed file). With `keep_backup` a successful swap keeps the backup
// for the caller, who deletes it (RemoveBackup) once the new file proved itself or puts it back
// (RestoreBackup).
SwapResult SwapInFile(const std::string& source, const std::string& target,
                      const std::string& stamp, std::string* backup = nullptr,
                      bool keep_backup = false);

// Deletes a backup kept by SwapInFile; logged as "[DeleteFile] [%s] SUCC !!".
bool RemoveBackup(const std::string& backup);
// Puts the backup back under `target`, replacing what is there in one step; logged as
// "[MoveFile] [%s] restored from [%s] SUCC !!".
bool RestoreBackup(const std::string& backup, const std::string& target);

}  // namespace pos

#endif  // VELKA_POS_SHELL_UPDATE_FILE_SWAP_H_
