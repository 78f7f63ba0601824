// Test support: a folder whose writes really fail; see console_disk.h.
#include "tests/pos/console_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace console_test {

SmallDisk::~SmallDisk() {
  // The tmpfs is detached lazily, so it goes even while the console under test still holds a file
  // open there; the 0755 mode is given back only when Fill or MakeReadOnly took it away.
  if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  if (chmodded_) chmod(folder_.c_str(), 0755);
}

bool SmallDisk::Mount(const std::string& folder, std::size_t bytes) {
  folder_ = folder;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  // The tmpfs size is the byte budget that Fill later uses up.
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0) {
    mounted_ = true;
    return true;
  }
  const int err = errno;
  // Without the privilege to mount: the permission stands in, once Fill takes it away.
  if (getuid() != 0) return true;
  error_ = std::string("cannot mount a tmpfs on ") + folder + ": " + strerror(err) +
           " (and as root a read-only folder fails no write)";
  return false;
}

bool SmallDisk::Fill() {
  if (mounted_) {
    const std::string filler = folder_ + "/filler.bin";
    const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
      error_ = "cannot make " + filler + ": " + strerror(errno);
      return false;
    }
    char block[4096] = {};
    // Whole blocks go in until write returns 0 or fails with no space left.
    while (write(fd, block, sizeof block) > 0) {
    }
    // The last bytes that do not make a whole block.
    while (write(fd, block, 1) > 0) {
    }
    close(fd);
  } else {
    if (chmod(folder_.c_str(), 0555) != 0) {
      error_ = "cannot take the write permission of " + folder_ + ": " + strerror(errno);
      return false;
    }
    // Set so the destructor restores the folder's permission.
    chmodded_ = true;
  }
  if (CanWrite()) {
    error_ = std::string("the ") + fault() + " still takes writes";
    return false;
  }
  return true;
}

bool SmallDisk::MakeReadOnly() {
  if (mounted_) {
    if (mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      error_ = std::string("cannot remount read-only: ") + strerror(errno);
      return false;
    }
  } else {
    // Not root: the files and the folder lose their write permission.
    std::error_code ec;
    // Failures on single files are ignored; only the folder's own chmod decides the result.
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ec))
      chmod(entry.path().c_str(), 0444);
    if (chmod(folder_.c_str(), 0555) != 0) {
      error_ = "cannot take the write permission of " + folder_ + ": " + strerror(errno);
      return false;
    }
    chmodded_ = true;
  }
  if (CanWrite()) {
    error_ = "the read-only tmpfs still takes writes";
    return false;
  }
  return true;
}

bool SmallDisk::CanWrite() const {
  const std::string probe = folder_ + "/probe.tmp";
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // A folder without write permission fails here, at open.
  if (fd < 0) return false;
  const char text[] = "[COMMON]\r\nTradeDate=1\r\n";
  // A full tmpfs usually still lets the file be made, so only a short or failed write of the whole
  // text counts as blocked.
  const bool wrote = write(fd, text, sizeof text - 1) == static_cast<ssize_t>(sizeof text - 1);
  close(fd);
  // Removed again so the probe neither stays behind nor keeps space.
  unlink(probe.c_str());
  return wrote;
}

}  // namespace console_test
