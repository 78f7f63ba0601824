// File operations on a POSIX system; see file_system.h.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_system.h"

namespace platform {

long long RegularFileSize(const std::string& path) {
  struct stat st {};
  // stat follows a link, so a link to a regular file gives its target's size; directories and
  // other kinds give -1.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}

bool EntryWriteTime(const std::string& path, long long* seconds) {
  struct stat st {};
  // lstat reads the entry itself, so a link reports its own time and not its target's.
  if (lstat(path.c_str(), &st) != 0) return false;
  *seconds = static_cast<long long>(st.st_mtime);
  return true;
}

bool SyncFile(int fd, std::string* why) {
  if (fsync(fd) == 0) return true;
  if (why != nullptr) *why = std::strerror(errno);
  return false;
}

bool RenameFile(const std::string& from, const std::string& to, std::string* why) {
  // On POSIX, std::rename replaces an existing file at `to` in one step.
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  if (why != nullptr) *why = std::strerror(errno);
  return false;
}

// unlink's result is dropped, so a missing file, or any other failure, goes unreported.
void RemoveFile(const std::string& path) { unlink(path.c_str()); }

void CloseFile(int fd) {
  if (fd >= 0) close(fd);
}

long long WriteOnce(int fd, const char* data, std::size_t size) {
  return static_cast<long long>(write(fd, data, size));
}

// dup3 closes whatever `onto` named and marks the new descriptor close-on-exec; it fails when from
// equals onto.
bool MoveDescriptor(int from, int onto) { return dup3(from, onto, O_CLOEXEC) >= 0; }

}  // namespace platform
