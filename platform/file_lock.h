// Exclusive locks on files, taken without waiting. The system drops a lock when the file that holds
// it is closed or the process ends, however it ends, so a killed holder never blocks the next one.
//
// Thread safety: each function touches only what it is given; callable from any thread.
#ifndef VELKA_PLATFORM_FILE_LOCK_H_
#define VELKA_PLATFORM_FILE_LOCK_H_

#include <string>

namespace platform {

enum class FileLock {
  kHeld,    // the lock is ours now
  kBusy,    // another open of the file holds it
  kFailed,  // no lock could be taken (the reason is given)
};

// Tries to take an exclusive lock on the open file `fd`. On kFailed *why holds the system's reason.
FileLock TryLockFile(int fd, std::string* why);

// Opens `path` (made 0600 when it is not there; never followed through a link; not inherited by
// programs started later) and tries to lock it. On kHeld the file stays open, and so locked,
// until the process ends; otherwise it is closed again and, on kFailed, *why holds the system's
// reason.
FileLock HoldLockFile(const std::string& path, std::string* why);

}  // namespace platform

#endif  // VELKA_PLATFORM_FILE_LOCK_H_
