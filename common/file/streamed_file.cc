// A file written as it arrives; see streamed_file.h.
#include "common/file/streamed_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velka {
namespace {

// The mode of a file created here: only the shop's user reads a download; a program that is put in
// place gets its program mode from its installer.
constexpr mode_t kCreateMode = 0600;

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
  fchmod(fd, kCreateMode);
  fd_ = fd;
  temporary_ = std::move(name);
  written_ = 0;
  return true;
}

bool StreamedFile::Append(const char* data, std::size_t size) {
  if (fd_ < 0) return false;
  while (size > 0) {
    const ssize_t n = write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
    written_ += static_cast<std::size_t>(n);
  }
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
