// A file written as it arrives; see streamed_file.h.
#include "common/file/streamed_file.h"

#include "platform/file_system.h"
#include "platform/private_files.h"

namespace velka {
namespace {

std::string Why(const char* step, const std::string& reason) {
  return std::string(step) + ": " + reason;
}

}  // namespace

bool StreamedFile::Open(std::string* error) {
  Abandon();
  std::string name = path_ + ".tmp.XXXXXX";
  // Locked while it is written, and only the shop's user reads a download, whatever the umask; a
  // program put in place gets its program mode from its installer.
  std::string reason;
  const int fd = platform::CreatePrivateTemporary(&name, &reason);
  if (fd < 0) {
    if (error != nullptr) *error = Why("create", reason);
    return false;
  }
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
  std::string reason;
  bool ok = platform::SyncFile(fd_, &reason);
  if (!ok && error != nullptr) *error = Why("flush", reason);
  // Renamed before it is closed, so the lock covers the temporary name for its whole life.
  if (ok && !platform::RenameFile(temporary_, path_, &reason)) {
    ok = false;
    if (error != nullptr) *error = Why("rename", reason);
  }
  if (!ok) platform::RemoveFile(temporary_);
  platform::CloseFile(fd_);
  fd_ = -1;
  temporary_.clear();
  return ok;
}

void StreamedFile::Abandon() {
  if (fd_ < 0) return;
  platform::RemoveFile(temporary_);
  platform::CloseFile(fd_);
  fd_ = -1;
  temporary_.clear();
}

}  // namespace velka
