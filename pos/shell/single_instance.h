// One console program per user session: the program holds an exclusive lock on a lock file in the
// runtime folder of the message layer for as long as it runs. The kernel drops the lock when the
// process ends, however it ends, so a killed program never blocks the next start. The lock's
// descriptor is not inherited by programs started later (the agent), which would otherwise keep
// the lock alive after the console has ended.
//
// Thread safety: REQUIRES the program's start (one call, before other threads exist).
#ifndef VELKA_POS_SHELL_SINGLE_INSTANCE_H_
#define VELKA_POS_SHELL_SINGLE_INSTANCE_H_

#include <string>

namespace pos {

enum class InstanceLock {
  kHeld,         // this process is the one instance now
  kOtherRuns,    // another instance holds it: this start ends
  kUnavailable,  // no lock could be made (see `why`): the program runs without one
};

// Takes the lock "VelkaPos.exe.lock" in `folder` (the runtime folder); held until the process
// ends.
InstanceLock TakeInstanceLock(const std::string& folder, std::string* why);

}  // namespace pos

#endif  // VELKA_POS_SHELL_SINGLE_INSTANCE_H_
