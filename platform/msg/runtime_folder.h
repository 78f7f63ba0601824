// The runtime folder shared by every process of one user that owns windows: one lock file and one
// socket per copy of the message layer ("c-<pid>-<copy>.lock", "c-<pid>-<copy>.sock") and one
// announcement per window ("w-<handle in hex>", holding the class name).
//
// A copy is alive while it holds the flock of its lock file; the kernel drops the lock when the
// process ends, however it ends. That also tells two copies inside one process apart, because
// flock locks belong to separate opens of the file.
//
// Any process of our user can put anything into the folder. Its files are opened without following
// links and without waiting (a FIFO never blocks an open), and only regular files of our user are
// read or locked; anything else under one of our names is treated as a leftover.
//
// Thread safety: the functions touch only files; callers may use them from any thread.
#ifndef VELKA_PLATFORM_MSG_RUNTIME_FOLDER_H_
#define VELKA_PLATFORM_MSG_RUNTIME_FOLDER_H_

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/msg/msg_types.h"

namespace platform::msg_internal {

inline constexpr int kMaxCopies = 255;

inline pid_t HandlePid(HWND hwnd) { return static_cast<pid_t>(hwnd >> 32); }
inline int HandleCopy(HWND hwnd) { return static_cast<int>((hwnd >> 24) & 0xFF); }

// $XDG_RUNTIME_DIR/velka, else /tmp/velka-<uid>: created with mode 0700 when missing. A folder that
// is not a real folder of ours (a link, another owner, not a folder) is never used.
//
// Without $XDG_RUNTIME_DIR, another user can create /tmp/velka-<uid> before us. Then the private
// folder $HOME/.cache/velka-runtime (mode 0700) is used instead, and every later process of ours
// keeps using it while a copy there still lives, so the programs of one user always meet in one
// folder. Empty when no folder is usable, which keeps windows local. `note` (may be null) says,
// for the log, which folder was refused and why, and what is used instead; it is empty when the
// usual folder is in use.
std::string ResolveRuntimeFolder(std::string* note = nullptr);

// An internal knob for tests, not a setting: the folder that stands for /tmp ("" for /tmp itself),
// so a test can play the other user's squat without touching the real /tmp.
void SetTempBaseForTests(const std::string& base);

std::string LockPath(const std::string& dir, pid_t pid, int copy);
std::string SocketPath(const std::string& dir, pid_t pid, int copy);
std::string EntryPath(const std::string& dir, HWND hwnd);

enum class CopyClaim { kClaimed, kTaken, kFailed };

// Takes copy number `copy` of this process in the folder and keeps its lock open in *lock_fd.
// Leftovers of an ended process that had the same id and copy number are removed. kTaken when
// another copy of this process holds it; kFailed (errno set) when the folder refuses the lock file.
CopyClaim ClaimCopyNumber(const std::string& dir, int copy, int* lock_fd);

// Takes the first free copy number of this process and keeps its lock open in *lock_fd. False when
// none is free.
bool ClaimCopy(const std::string& dir, int* copy, int* lock_fd);

// True while the copy holds its lock. A copy found dead has its files removed.
bool CopyAlive(const std::string& dir, pid_t pid, int copy);

// Removes every file of a copy (announcements, socket, lock file).
void RemoveCopyFiles(const std::string& dir, pid_t pid, int copy);

// Announces a window (written to a temporary name, then renamed into place, so a reader never sees
// half an entry) or withdraws it.
bool WriteEntry(const std::string& dir, HWND hwnd, const std::string& class_name);
void RemoveEntry(const std::string& dir, HWND hwnd);

struct Entry {
  HWND hwnd = 0;
  std::string class_name;
  int64_t announced_ns = 0;
};

// The announcements of living copies other than (skip_pid, skip_copy); files of dead copies and
// stray files are removed on the way.
std::vector<Entry> ScanEntries(const std::string& dir, pid_t skip_pid, int skip_copy);

// Whether one announcement exists and its copy is alive.
bool EntryAlive(const std::string& dir, HWND hwnd);

}  // namespace platform::msg_internal

#endif  // VELKA_PLATFORM_MSG_RUNTIME_FOLDER_H_
