// Files and folders made for the shop alone; see private_files.h.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/module_path.h"
#include "platform/private_files.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

// The folder was just made by us: its mode becomes exactly 0700 (a umask such as 0277 would have
// left us without our own rights). Looked at through a descriptor, so a name swapped in between
// is never changed.
void SetFolderPrivate(const std::string& path) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!fd.valid() || fstat(fd.get(), &st) != 0 || st.st_uid != geteuid()) return;
  if ((st.st_mode & 07777) != kPrivateFolderMode) fchmod(fd.get(), kPrivateFolderMode);
}

}  // namespace

bool MakePrivateDirectory(const std::string& path) {
  if (path.empty()) return false;
  if (mkdir(path.c_str(), kPrivateFolderMode) == 0) {
    SetFolderPrivate(path);
    return true;
  }
  return errno == EEXIST && DirectoryExists(path);
}

bool MakePrivateDirectories(const std::string& path) {
  if (path.empty()) return false;
  if (DirectoryExists(path)) return true;
  std::filesystem::path sofar;
  for (const auto& part : std::filesystem::path(path)) {
    sofar /= part;
    const std::string name = sofar.string();
    if (part == sofar.root_path() || part.empty() || DirectoryExists(name)) continue;
    if (!MakePrivateDirectory(name)) return false;
  }
  return DirectoryExists(path);
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool MakeOpenFilePrivate(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) return true;  // not ours to change
  const mode_t mode = st.st_mode & 07777;
  if ((mode & 077) == 0) return true;
  return fchmod(fd, mode & 0700) == 0;
}

int OpenPrivateFile(const std::string& path, int flags) {
  if ((flags & O_ACCMODE) == O_RDONLY) flags |= O_WRONLY;
  flags |= O_CLOEXEC;
  // Made here: exactly 0600. Opened when it is there: made private. A file that goes away between
  // the two opens is made afresh.
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = open(path.c_str(), flags | O_CREAT | O_EXCL, kPrivateFileMode);
    if (fd >= 0) {
      fchmod(fd, kPrivateFileMode);
      return fd;
    }
    if (errno != EEXIST || (flags & O_EXCL) != 0) return -1;
    fd = open(path.c_str(), flags & ~O_CREAT);
    if (fd >= 0) {
      MakeOpenFilePrivate(fd);
      return fd;
    }
    if (errno != ENOENT) return -1;
  }
  return -1;
}

int OpenPrivateFile(const std::string& path, WriteMode mode) {
  return OpenPrivateFile(path, O_WRONLY | (mode == WriteMode::kAppend ? O_APPEND : O_TRUNC));
}

int CreatePrivateTemporary(std::string* name, std::string* why) {
  const int fd = mkostemp(name->data(), O_CLOEXEC);
  if (fd < 0) {
    if (why != nullptr) *why = std::strerror(errno);
    return -1;
  }
  // Held until the file has its name: a writer that still lives is never taken for a leftover.
  flock(fd, LOCK_EX | LOCK_NB);
  // Only the shop's user reads it, whatever the umask.
  fchmod(fd, kPrivateFileMode);
  return fd;
}

bool CopyPrivateFileIfAbsent(const std::string& from, const std::string& to) {
  UniqueFd in(open(from.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!in.valid() || fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  UniqueFd out(OpenPrivateFile(to, O_EXCL));
  if (!out.valid()) return false;
  char buf[16384];
  for (;;) {
    const ssize_t n = read(in.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) return true;
    if (n < 0 || !WriteAll(out.get(), buf, static_cast<std::size_t>(n))) {
      unlink(to.c_str());  // half a copy is no copy
      return false;
    }
  }
}

FileMode ReplacementMode(const std::string& installed, bool program) {
  struct stat st {};
  if (stat(installed.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  return program ? 0755 : kPrivateFileMode;
}

bool SetFileMode(const std::string& path, FileMode mode) {
  return chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

}  // namespace platform
