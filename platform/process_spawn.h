// Starting a program the way the agent must be started: an argument vector (never a shell), its
// own folder as working directory, and detached from us, so the program outlives the library that
// started it and leaves no child behind for the host program to reap.
#ifndef VELKA_PLATFORM_PROCESS_SPAWN_H_
#define VELKA_PLATFORM_PROCESS_SPAWN_H_

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

// Starts `path` with `args` (argv[0] is `path`) in `folder`. Returns the new process id, or -1
// when it could not be started (no such file, not executable, exec failed).
pid_t SpawnDetached(const std::string& path, const std::vector<std::string>& args,
                    const std::string& folder);

// True while the process exists and is not a zombie.
bool ProcessRunning(pid_t pid);

}  // namespace platform

#endif  // VELKA_PLATFORM_PROCESS_SPAWN_H_
