// CQRXProcMan: the running processes by executable name, from /proc. The name of a process is the
// base name of the file it runs (/proc/<pid>/exe; a replaced file's " (deleted)" mark is dropped),
// or of its argv[0] when that link cannot be read; names compare without regard to letter case.
// The list reflects the processes at the last refresh only.
//
// Thread safety: none (external synchronization); the library's calls do not overlap.
#ifndef VELKA_COMMON_THREAD_QRX_PROC_MAN_H_
#define VELKA_COMMON_THREAD_QRX_PROC_MAN_H_

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct ProcessEntry {
  uint32_t pid;
  char name[260];
};

class CQRXProcMan {
 public:
  CQRXProcMan() = default;
  CQRXProcMan(const CQRXProcMan&) = delete;
  CQRXProcMan& operator=(const CQRXProcMan&) = delete;
  virtual ~CQRXProcMan() = default;

  // Empties the list and reads the processes again: 1, or 0 when /proc cannot be read.
  int RefreshProcessList();
  // The id of the first listed process with that name, -1 when there is none.
  int FindProcessId(const char* name);
  // Refreshes, then whether a process of that name runs.
  bool IsProcessAlive(const char* name);
  // Refreshes, then ends the first process of that name (SIGKILL); false when there is none or it
  // may not be ended.
  bool KillProcessByName(const char* name);
  // Ends every process of that name together with all of its descendants (the tree); returns how
  // many processes were ended.
  int KillProcessTreeByName(const char* name);
  // Ends one process and all of its descendants; false when the process itself could not be ended.
  static bool KillProcessTree(pid_t pid);
  // The name of one process ("" when it is gone or has none).
  static std::string GetProcessName(uint32_t pid);

  const std::vector<ProcessEntry>& processes() const { return m_processes; }

 private:
  std::vector<ProcessEntry> m_processes;
};

#endif  // VELKA_COMMON_THREAD_QRX_PROC_MAN_H_
