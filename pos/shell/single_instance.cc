// The one-instance lock; see single_instance.h.
#include "pos/shell/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pos {

InstanceLock TakeInstanceLock(const std::string& folder, std::string* why) {
  if (folder.empty()) {
    *why = "no runtime folder";
    return InstanceLock::kUnavailable;
  }
  const std::string path = folder + "/VelkaPos.exe.lock";
  // Kept open (and so locked) until the process ends; never followed through a link.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    *why = path + " : " + std::strerror(errno);
    return InstanceLock::kUnavailable;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return InstanceLock::kHeld;
  const int err = errno;
  close(fd);
  if (err == EWOULDBLOCK) return InstanceLock::kOtherRuns;
  *why = path + " : " + std::strerror(err);
  return InstanceLock::kUnavailable;
}

}  // namespace pos
