// Processes of our own programs: starting one (an argument vector, never a shell), finding ours
// by name, waiting until a new one is ready or has ended, and ending one or a whole tree.
//
// A name is no identity: a process is ours only when it runs as our user and the file it runs
// lies in our base folder, its file name compared without regard to letter case. Processes of
// another user, of another folder, or whose file cannot be read are never listed, found or
// ended; without a base folder nothing is ours. Ending checks the process again through a
// handle that cannot move to another process before it signals.
//
// Thread safety: every function is safe to call from several threads.
#ifndef VELKA_PLATFORM_PROCESS_H_
#define VELKA_PLATFORM_PROCESS_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// A process id of the operating system; kNoProcess for none.
using ProcessId = std::int64_t;
constexpr ProcessId kNoProcess = -1;

// One process of ours: its id and the file name it runs.
struct OurProcess {
  ProcessId pid = kNoProcess;
  std::string name;
};

// Starts `program` with `args` (the program itself is the first argument) in `folder`, detached
// from us: the program outlives its starter and leaves no child for it to reap. On success sets
// *pid and returns true; false with *err saying why (no such file, not executable, no folder).
bool StartProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::string& folder, ProcessId* pid, std::string* err);

// True while the process exists and has not ended.
bool ProcessRunning(ProcessId pid);

// Waits at most `timeout_ms` until `ready(pid)` holds (the program has shown its window) or the
// process has ended, polling every 10 ms. True when it is ready or still runs; false when it
// ended before it was ready.
bool WaitForProcessReady(ProcessId pid, int timeout_ms,
                         const std::function<bool(ProcessId)>& ready);

// The processes of ours (see above) that run files of `base_folder`. False with *err when the
// process list cannot be read at all; an empty base folder gives an empty list and true.
bool ListOurProcesses(const std::string& base_folder, std::vector<OurProcess>* out,
                      std::string* err);

// Whether `pid` runs, as our user, a program of `base_folder` named `name` (letter case ignored;
// empty: any name).
bool IsOurProcess(ProcessId pid, const std::string& base_folder, const std::string& name);

// Ends the process of ours `pid` named `name` at once. False when it is no longer ours (or has
// ended) or may not be ended.
bool EndProcess(ProcessId pid, const std::string& base_folder, const std::string& name);

// Ends the process of ours `pid` named `name` and every descendant of it that runs as our user
// (the tree), frozen first so none can start new children meanwhile. False when the process
// itself could not be ended.
bool EndProcessTree(ProcessId pid, const std::string& base_folder, const std::string& name);

// The file a process runs, " (deleted)" of a file replaced under it dropped; "" when unreadable.
std::string ExecutableOf(ProcessId pid);

// The name of a process ("" when it is gone or has none): the file it runs, else its first
// argument. Says nothing about whether the process is ours.
std::string ProcessName(ProcessId pid);

// Whether two program file names are the same, letter case ignored (ASCII, as the names of our
// programs are).
bool SameProgramName(const std::string& a, const std::string& b);

// The id of this process.
ProcessId CurrentProcessId();

}  // namespace platform

#endif  // VELKA_PLATFORM_PROCESS_H_
