// The one-instance lock; see single_instance.h.
#include "pos/shell/single_instance.h"

#include "platform/file_lock.h"

namespace pos {

InstanceLock TakeInstanceLock(const std::string& folder, std::string* why) {
  if (folder.empty()) {
    *why = "no runtime folder";
    return InstanceLock::kUnavailable;
  }
  const std::string path = folder + "/VelkaPos.exe.lock";
  // Kept open (and so locked) until the process ends; never followed through a link.
  std::string reason;
  switch (platform::HoldLockFile(path, &reason)) {
    case platform::FileLock::kHeld:
      return InstanceLock::kHeld;
    case platform::FileLock::kBusy:
      return InstanceLock::kOtherRuns;
    case platform::FileLock::kFailed:
      break;
  }
  *why = path + " : " + reason;
  return InstanceLock::kUnavailable;
}

}  // namespace pos
