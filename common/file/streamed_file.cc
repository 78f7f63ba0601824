// A file written as it arrives; see streamed_file.h.
#include "common/file/streamed_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/private_files.h"

namespace velka {
namespace {

std::string Why(const char* step) { return std::string(step) + ": " + strerror(errno); }

}  // namespace

bool StreamedFile::Open(std::string* error) {
  Abandon();
  std::string name = path_ + ".tmp.XXXXXX";
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    if (error != nullptr) *error = Why("create");
    return false;
  }
  // Held until the file has its name: a writer that still lives is never taken for a leftover.
  flock(fd, LOCK_EX | LOCK_NB);
  // Only the shop's user reads a download, whatever the umask; a program put in place gets its
  // program mode from its installer.
  fchmod(fd, platform::kPrivateFileMode);
  fd_ = fd;
  temporary_ = std::move(name);
  written_ = 0;
  return true;
}

bool StreamedFile::Append(const char* data, std::size_t size) {
  if (fd_ < 0 || !platform::WriteAll(fd_, data, size)) return false;
  written_ += size;
  return true;
}

bool StreamedFile::Commit(std::string* error) {
  if (fd_ < 0) {
    if (error != nullptr) *error = "not open";
    return false;
  }
  bool ok = fsync(fd_) == 0;
  if (!ok && error != nullptr) *error = Why("flush");
  // Renamed before it is closed, so the lock covers the temporary name for its whole life.
  if (ok && rename(temporary_.c_str(), path_.c_str()) != 0) {
    ok = false;
    if (error != nullptr) *error = Why("rename");
  }
  if (!ok) unlink(temporary_.c_str());
  close(fd_);
  fd_ = -1;
  temporary_.clear();
  return ok;
}

void StreamedFile::Abandon() {
  if (fd_ < 0) return;
  unlink(temporary_.c_str());
  close(fd_);
  fd_ = -1;
  temporary_.clear();
}

}  // namespace velka
