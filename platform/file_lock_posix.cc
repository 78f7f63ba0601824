// File locks with flock; see file_lock.h.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_lock.h"

namespace platform {

FileLock TryLockFile(int fd, std::string* why) {
  // LOCK_NB makes flock fail at once with EWOULDBLOCK, instead of waiting, while another open of
  // the file holds the lock.
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return FileLock::kHeld;
  // errno is copied first, since strerror and later calls may change it.
  const int err = errno;
  if (err == EWOULDBLOCK) return FileLock::kBusy;
  if (why != nullptr) *why = std::strerror(err);
  return FileLock::kFailed;
}

FileLock HoldLockFile(const std::string& path, std::string* why) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    if (why != nullptr) *why = std::strerror(errno);
    return FileLock::kFailed;
  }
  const FileLock lock = TryLockFile(fd, why);
  // On kBusy or kFailed the descriptor is closed; on kHeld it is never closed here, so the lock
  // lasts.
  if (lock != FileLock::kHeld) close(fd);
  return lock;
}

}  // namespace platform
