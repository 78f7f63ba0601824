// The runtime folder's files; see runtime_folder.h.
#include "platform/msg/runtime_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

namespace platform::msg_internal {

namespace {

constexpr char kEntryPrefix[] = "w-";
constexpr char kTempPrefix[] = ".t-";

std::string HandleHex(HWND hwnd) {
  char hex[24];
  snprintf(hex, sizeof hex, "%016" PRIx64, hwnd);
  return hex;
}

// Parses "<prefix><16 hex digits>" into a handle; false for anything else.
bool ParseHandleName(const char* name, const char* prefix, HWND* hwnd) {
  std::size_t n = strlen(prefix);
  if (strncmp(name, prefix, n) != 0 || strlen(name + n) != 16) return false;
  char* end = nullptr;
  unsigned long long v = strtoull(name + n, &end, 16);
  if (end == nullptr || *end != '\0' || v == 0) return false;
  *hwnd = static_cast<HWND>(v);
  return true;
}

// Parses "c-<pid>-<copy>.lock" or "c-<pid>-<copy>.sock".
bool ParseCopyName(const char* name, pid_t* pid, int* copy) {
  int p = 0, c = 0, used = 0;
  char ext[8] = {};
  if (sscanf(name, "c-%d-%d.%4s%n", &p, &c, ext, &used) != 3) return false;
  if (name[used] != '\0' || (strcmp(ext, "lock") != 0 && strcmp(ext, "sock") != 0)) return false;
  if (p <= 0 || c <= 0 || c > kMaxCopies) return false;
  *pid = p;
  *copy = c;
  return true;
}

bool SameFile(int fd, const std::string& path) {
  struct stat a {}, b {};
  return fstat(fd, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_ino == b.st_ino &&
         a.st_dev == b.st_dev;
}

// Removes the announcements (and half-written ones) and the socket of a copy.
void RemoveCopyEntries(const std::string& dir, pid_t pid, int copy) {
  DIR* d = opendir(dir.c_str());
  if (d != nullptr) {
    while (struct dirent* e = readdir(d)) {
      HWND hwnd = 0;
      if (!ParseHandleName(e->d_name, kEntryPrefix, &hwnd) &&
          !ParseHandleName(e->d_name, kTempPrefix, &hwnd)) {
        continue;
      }
      if (HandlePid(hwnd) == pid && HandleCopy(hwnd) == copy) {
        unlinkat(dirfd(d), e->d_name, 0);
      }
    }
    closedir(d);
  }
  unlink(SocketPath(dir, pid, copy).c_str());
}

}  // namespace

std::string ResolveRuntimeFolder() {
  uid_t uid = geteuid();
  std::string dir;
  const char* xdg = getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && xdg[0] == '/') {
    dir = std::string(xdg) + "/velka";
  } else {
    dir = "/tmp/velka-" + std::to_string(uid);
  }
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return "";
  // Somebody else's folder (or a link planted under /tmp) must never receive our sockets.
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid) return "";
  if ((st.st_mode & 07777) != 0700 && chmod(dir.c_str(), 0700) != 0) return "";
  return dir;
}

std::string LockPath(const std::string& dir, pid_t pid, int copy) {
  return dir + "/c-" + std::to_string(pid) + "-" + std::to_string(copy) + ".lock";
}

std::string SocketPath(const std::string& dir, pid_t pid, int copy) {
  return dir + "/c-" + std::to_string(pid) + "-" + std::to_string(copy) + ".sock";
}

std::string EntryPath(const std::string& dir, HWND hwnd) {
  return dir + "/" + kEntryPrefix + HandleHex(hwnd);
}

bool ClaimCopy(const std::string& dir, int* copy_out, int* lock_fd) {
  pid_t pid = getpid();
  for (int copy = 1; copy <= kMaxCopies; ++copy) {
    // A lock file unlinked by a prober between our open and our flock is not ours: try again.
    for (int attempt = 0; attempt < 3; ++attempt) {
      std::string path = LockPath(dir, pid, copy);
      int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (fd < 0) return false;
      if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        break;  // another copy of this process has it
      }
      if (SameFile(fd, path)) {
        RemoveCopyEntries(dir, pid, copy);  // leftovers of an ended process with our id
        *copy_out = copy;
        *lock_fd = fd;
        return true;
      }
      close(fd);
    }
  }
  return false;
}

bool CopyAlive(const std::string& dir, pid_t pid, int copy) {
  std::string path = LockPath(dir, pid, copy);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno != ENOENT) return true;  // cannot tell: leave it alone
    RemoveCopyEntries(dir, pid, copy);
    return false;
  }
  if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
    close(fd);
    return true;  // held by its owner (any other failure: cannot tell, leave it alone)
  }
  RemoveCopyEntries(dir, pid, copy);
  if (SameFile(fd, path)) unlink(path.c_str());
  close(fd);
  return false;
}

void RemoveCopyFiles(const std::string& dir, pid_t pid, int copy) {
  RemoveCopyEntries(dir, pid, copy);
  unlink(LockPath(dir, pid, copy).c_str());
}

bool WriteEntry(const std::string& dir, HWND hwnd, const std::string& class_name) {
  std::string tmp = dir + "/" + kTempPrefix + HandleHex(hwnd);
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  std::string text = class_name + "\n";
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = close(fd) == 0 && ok;
  if (!ok || rename(tmp.c_str(), EntryPath(dir, hwnd).c_str()) != 0) {
    unlink(tmp.c_str());
    return false;
  }
  return true;
}

void RemoveEntry(const std::string& dir, HWND hwnd) { unlink(EntryPath(dir, hwnd).c_str()); }

namespace {

bool ReadEntry(int dir_fd, const char* name, Entry* entry) {
  int fd = openat(dir_fd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  char buf[512];
  ssize_t n = read(fd, buf, sizeof buf);
  struct stat st {};
  bool ok = n > 0 && fstat(fd, &st) == 0;
  close(fd);
  if (!ok) return false;
  std::string text(buf, static_cast<std::size_t>(n));
  std::size_t nl = text.find('\n');
  if (nl == std::string::npos) return false;
  entry->class_name = text.substr(0, nl);
  entry->announced_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

}  // namespace

std::vector<Entry> ScanEntries(const std::string& dir, pid_t skip_pid, int skip_copy) {
  std::vector<Entry> out;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return out;
  std::map<std::pair<pid_t, int>, bool> alive;
  auto is_alive = [&](pid_t pid, int copy) {
    auto key = std::make_pair(pid, copy);
    auto it = alive.find(key);
    if (it != alive.end()) return it->second;
    bool a = CopyAlive(dir, pid, copy);
    alive.emplace(key, a);
    return a;
  };
  while (struct dirent* e = readdir(d)) {
    HWND hwnd = 0;
    pid_t pid = 0;
    int copy = 0;
    if (ParseCopyName(e->d_name, &pid, &copy)) {
      if (pid != skip_pid || copy != skip_copy) is_alive(pid, copy);  // sweeps ended copies
      continue;
    }
    if (!ParseHandleName(e->d_name, kEntryPrefix, &hwnd)) continue;
    pid = HandlePid(hwnd);
    copy = HandleCopy(hwnd);
    if ((pid == skip_pid && copy == skip_copy) || !is_alive(pid, copy)) continue;
    Entry entry;
    entry.hwnd = hwnd;
    if (ReadEntry(dirfd(d), e->d_name, &entry)) out.push_back(std::move(entry));
  }
  closedir(d);
  return out;
}

bool EntryAlive(const std::string& dir, HWND hwnd) {
  if (access(EntryPath(dir, hwnd).c_str(), F_OK) != 0) return false;
  return CopyAlive(dir, HandlePid(hwnd), HandleCopy(hwnd));
}

}  // namespace platform::msg_internal
