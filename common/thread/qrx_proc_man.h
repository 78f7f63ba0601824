// CQRXProcMan: the running processes of our own programs, read through platform/process.h. A
// process name is no identity (any program of any user may call itself Velka.exe, and a second
// installation or a test shop runs its own), so a process is one of ours only when it runs as our
// user (its real uid) and the file it runs (the mark of a file replaced under it dropped) lies in
// the base folder this manager was given. Its name is that file's name, compared without regard
// to letter case. Processes of another user, of another folder, or whose file cannot be read are
// never listed, found or signalled; without a base folder nothing is ours.
//
// The library gives it its base folder, the console its program folder. The list reflects the
// processes at the last refresh only; a signal is sent only after the process was checked again
// through a handle that cannot move to another process.
//
// Thread safety: none (external synchronization); the library's calls do not overlap.
#ifndef VELKA_COMMON_THREAD_QRX_PROC_MAN_H_
#define VELKA_COMMON_THREAD_QRX_PROC_MAN_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"

struct ProcessEntry {
  uint32_t pid;
  char name[260];
};

class CQRXProcMan {
 public:
  CQRXProcMan() = default;
  explicit CQRXProcMan(std::string base_folder) : m_strBaseFolder(std::move(base_folder)) {}
  CQRXProcMan(const CQRXProcMan&) = delete;
  CQRXProcMan& operator=(const CQRXProcMan&) = delete;
  virtual ~CQRXProcMan() = default;

  // The folder whose programs are ours.
  void SetBaseFolder(const std::string& folder) { m_strBaseFolder = folder; }
  const std::string& base_folder() const { return m_strBaseFolder; }

  // Empties the list and reads our processes again: 1, or 0 when /proc cannot be read.
  int RefreshProcessList();
  // The id of the first listed process with that name, -1 when there is none.
  int FindProcessId(const char* name);
  // Whether `pid` runs, as our user, a program of the base folder (any name).
  bool IsOurProcess(platform::ProcessId pid) const;
  // Refreshes, then whether a process of ours with that name runs.
  bool IsProcessAlive(const char* name);
  // Refreshes, then ends the first process of ours with that name (SIGKILL); false when there is
  // none or it may not be ended.
  bool KillProcessByName(const char* name);
  // Starts <base folder>/<name> (a plain file name) with `args` in the base folder, detached,
  // and logs the request and its outcome with `argument` as the caller names it. The new
  // process, or platform::kNoProcess when it could not be started.
  platform::ProcessId StartProgram(const std::string& name, const std::vector<std::string>& args,
                                   const std::string& argument);
  // Ends the first process of ours with that name like KillProcessByName, logs it and then waits
  // `pause_ms` so that it has let go of its port and files. True when a process was ended.
  bool EndProgram(const char* name, int pause_ms);
  // Ends every process of ours with that name together with its descendants of our user (the
  // tree); returns how many of the named processes were ended.
  int KillProcessTreeByName(const char* name);
  // The name of one process ("" when it is gone or has none): the file it runs, else its argv[0].
  // Says nothing about whether the process is ours.
  static std::string GetProcessName(uint32_t pid);
  // The file a process runs, " (deleted)" dropped; "" when the link cannot be read.
  static std::string ExecutableOf(uint32_t pid);

  const std::vector<ProcessEntry>& processes() const { return m_processes; }

 private:
  std::string m_strBaseFolder;
  std::vector<ProcessEntry> m_processes;
};

#endif  // VELKA_COMMON_THREAD_QRX_PROC_MAN_H_
