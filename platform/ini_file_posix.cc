// The file half of the INI reader and writer on a POSIX system: reading a whole file, the write
// check, the atomic replace and the sweep of temporaries a killed writer left; see ini_file_io.h.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <ctime>

#include "platform/ini_file_io.h"
#include "platform/private_files.h"

namespace platform {
namespace {

constexpr std::size_t npos = std::string::npos;

// Temporary files of an atomic replace are "<file name>.tmp.XXXXXX" (mkostemp's six letters and
// digits) beside the file.
constexpr char kTemporaryMark[] = ".tmp.";
constexpr std::size_t kTemporaryRandom = 6;
// A writer holds a lock on its temporary file from a moment after creating it until the file has
// its final name; this much age covers that moment many times over.
constexpr time_t kStaleTemporarySeconds = 60;

bool IsTemporaryName(std::string_view name) {
  constexpr std::size_t kMarkSize = sizeof kTemporaryMark - 1;
  if (name.size() <= kMarkSize + kTemporaryRandom) return false;  // a file name comes first
  const std::size_t mark = name.size() - kTemporaryRandom - kMarkSize;
  if (name.substr(mark, kMarkSize) != kTemporaryMark) return false;
  for (char c : name.substr(name.size() - kTemporaryRandom))
    if (!isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// Removes what writers killed half-way left behind in the folder of `path`: temporary files of
// our naming, of our user, older than kStaleTemporarySeconds and locked by nobody (a live writer
// holds its lock). Nothing else is touched, and a failure here never stops the write.
void RemoveStaleTemporaries(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int dir_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return;
  DIR* dir = fdopendir(dir_fd);
  if (dir == nullptr) {
    close(dir_fd);
    return;
  }
  const time_t now = time(nullptr);
  const uid_t me = geteuid();
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
    if (!IsTemporaryName(name)) continue;
    // No link is followed, and a FIFO of that name cannot hold us at its open.
    const int fd = openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {};
    struct stat named {};
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == me &&
        now - held.st_mtime >= kStaleTemporarySeconds && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(dir_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino) {
      // Still the file we examined (a writer that finished meanwhile renamed it away).
      unlinkat(dir_fd, name, 0);
    }
    close(fd);
  }
  closedir(dir);
}

}  // namespace

IniStatus CheckIniWritable(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? IniStatus::kOk : IniStatus::kReadError;
  if (!(st.st_mode & S_IWUSR)) return IniStatus::kReadOnly;
  return IniStatus::kOk;
}

IniStatus ReadIniText(const std::string& path, std::string* out) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return errno == ENOENT || errno == ENOTDIR ? IniStatus::kMissing : IniStatus::kReadError;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return IniStatus::kReadError;
  }
  if (static_cast<std::size_t>(st.st_size) > kIniMaxBytes) {
    close(fd);
    return IniStatus::kTooLarge;
  }
  std::string text;
  char buf[8192];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return IniStatus::kReadError;
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    if (text.size() > kIniMaxBytes) {  // grew while we read it
      close(fd);
      return IniStatus::kTooLarge;
    }
  }
  close(fd);
  *out = std::move(text);
  return IniStatus::kOk;
}

IniStatus ReplaceFileAtomically(const std::string& path, std::string_view content) {
  RemoveStaleTemporaries(path);
  std::string tmpl = path + kTemporaryMark + "XXXXXX";
  int fd = mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return IniStatus::kWriteError;
  // Held until the temporary file has its final name: the sign that its writer still lives.
  flock(fd, LOCK_EX | LOCK_NB);
  // The shop's own, whatever the umask: a new file gets 0600, a rewritten one keeps its owner's
  // bits and loses those of group and others (a file of an older version, or made by hand).
  struct stat st {};
  if (stat(path.c_str(), &st) == 0)
    fchmod(fd, st.st_mode & 0700);
  else
    fchmod(fd, kPrivateFileMode);
  bool ok = WriteAll(fd, content.data(), content.size());
  if (ok && fsync(fd) != 0) ok = false;
  // Renamed before it is closed, so the lock covers the temporary name for its whole life.
  if (ok && rename(tmpl.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) unlink(tmpl.c_str());
  close(fd);  // after fsync succeeded nothing more can be lost here
  return ok ? IniStatus::kOk : IniStatus::kWriteError;
}

}  // namespace platform
