// The runtime folder's files; see runtime_folder.h.
#include "platform/msg/runtime_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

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

// Opens a file of the folder without following a link and without waiting (a FIFO or a device
// never blocks the open), and keeps it only when it is a regular file of our user. On failure
// returns -1 with *foreign true when something else lies under the name (a link, a FIFO, a
// socket, a folder, a file of another user) and false when it is missing or cannot be told.
int OpenOwnFile(int dir_fd, const char* name, int flags, bool* foreign,
                struct stat* st_out = nullptr) {
  *foreign = false;
  struct stat st {};
  // Not even opened when it is plainly something else: opening a device can have effects.
  if (fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      (!S_ISREG(st.st_mode) || st.st_uid != geteuid())) {
    *foreign = true;
    return -1;
  }
  int fd = openat(dir_fd, name, flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) {
    // ELOOP: a link; ENXIO: a socket or a FIFO without a reader; EISDIR: a folder.
    *foreign = errno == ELOOP || errno == ENXIO || errno == EISDIR || errno == ENOTDIR;
    return -1;
  }
  // Checked again on what was opened: the name may have been replaced in between.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    *foreign = true;
    close(fd);
    errno = EINVAL;
    return -1;
  }
  if (st_out != nullptr) *st_out = st;
  return fd;
}

// Removes whatever lies under one of our names (an empty folder included).
void RemoveStranger(const std::string& path) {
  if (unlink(path.c_str()) != 0 && (errno == EISDIR || errno == EPERM)) rmdir(path.c_str());
}

bool SameFile(int fd, const std::string& path) {
  struct stat a {
  }, b{};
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

std::mutex g_temp_base_mu;
std::string g_temp_base;  // "" for /tmp

std::string TempBase() {
  std::lock_guard<std::mutex> lock(g_temp_base_mu);
  return g_temp_base.empty() ? "/tmp" : g_temp_base;
}

// Why `dir` cannot be our runtime folder, for the log; empty when it is a real folder of ours with
// mode 0700 (made so when it was missing, when `create`, or too open).
std::string CheckOwnFolder(const std::string& dir, bool create) {
  if (create && mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::string("cannot be made (") + strerror(errno) + ")";
  }
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return std::string("cannot be read (") + strerror(errno) + ")";
  // Somebody else's folder (or a link planted under /tmp) must never receive our sockets.
  if (S_ISLNK(st.st_mode)) return "is a link";
  if (!S_ISDIR(st.st_mode)) return "is not a folder";
  if (st.st_uid != geteuid()) return "belongs to user " + std::to_string(st.st_uid);
  if ((st.st_mode & 07777) != 0700 && chmod(dir.c_str(), 0700) != 0) {
    return std::string("cannot be made private (") + strerror(errno) + ")";
  }
  return "";
}

// The private folder under our home's cache folder; empty when there is no home.
std::string PrivateFolder() {
  std::string home;
  const char* env = getenv("HOME");
  if (env != nullptr && env[0] == '/') {
    home = env;
  } else {
    std::vector<char> buf(16384);
    struct passwd pw {};
    struct passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
      home = found->pw_dir;
    }
  }
  if (home.empty()) return "";
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home + "/.cache/velka-runtime";
}

// Whether some copy in `dir` is alive (ended copies are swept on the way).
bool HasLivingCopy(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return false;
  std::vector<std::pair<pid_t, int>> copies;
  while (struct dirent* e = readdir(d)) {
    pid_t pid = 0;
    int copy = 0;
    if (ParseCopyName(e->d_name, &pid, &copy)) copies.emplace_back(pid, copy);
  }
  closedir(d);
  for (const auto& [pid, copy] : copies) {
    if (CopyAlive(dir, pid, copy)) return true;
  }
  return false;
}

}  // namespace

void SetTempBaseForTests(const std::string& base) {
  std::lock_guard<std::mutex> lock(g_temp_base_mu);
  g_temp_base = base;
}

std::string ResolveRuntimeFolder(std::string* note) {
  std::string unused;
  if (note == nullptr) note = &unused;
  note->clear();
  const char* xdg = getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && xdg[0] == '/') {
    // The session's own folder is private already; what is wrong inside it is not another user's
    // doing, so it is reported rather than worked around.
    std::string dir = std::string(xdg) + "/velka";
    std::string why = CheckOwnFolder(dir, true);
    if (why.empty()) return dir;
    *note = dir + " " + why + ": no runtime folder, windows are reached only inside the process";
    return "";
  }
  std::string shared = TempBase() + "/velka-" + std::to_string(geteuid());
  std::string why_shared = CheckOwnFolder(shared, true);
  std::string own = PrivateFolder();
  // Programs that moved to the private folder stay findable there, even after /tmp became usable
  // again, as long as one of them runs.
  if (!own.empty() && CheckOwnFolder(own, false).empty() && HasLivingCopy(own)) {
    *note = why_shared.empty() ? own + " is used: programs of this user that run already use it"
                               : shared + " " + why_shared + ": " + own + " is used instead";
    return own;
  }
  if (why_shared.empty()) return shared;
  if (own.empty()) {
    *note = shared + " " + why_shared +
            " and there is no home folder: no runtime folder, windows are reached only inside "
            "the process";
    return "";
  }
  std::string cache = own.substr(0, own.rfind('/'));
  if (mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST) {
    *note = shared + " " + why_shared + " and " + cache + " cannot be made (" + strerror(errno) +
            "): no runtime folder, windows are reached only inside the process";
    return "";
  }
  std::string why_own = CheckOwnFolder(own, true);
  if (!why_own.empty()) {
    *note = shared + " " + why_shared + " and " + own + " " + why_own +
            ": no runtime folder, windows are reached only inside the process";
    return "";
  }
  *note = shared + " " + why_shared + ": " + own + " is used instead";
  return own;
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

CopyClaim ClaimCopyNumber(const std::string& dir, int copy, int* lock_fd) {
  pid_t pid = getpid();
  // A lock file unlinked by a prober between our open and our flock is not ours: try again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::string path = LockPath(dir, pid, copy);
    bool foreign = false;
    int fd = OpenOwnFile(AT_FDCWD, path.c_str(), O_RDWR | O_CREAT, &foreign);
    if (fd < 0 && foreign) {
      RemoveStranger(path);  // our own name (our process id): whatever lies there goes
      continue;
    }
    if (fd < 0) return CopyClaim::kFailed;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int err = errno;
      close(fd);
      if (err == EWOULDBLOCK) return CopyClaim::kTaken;  // another copy of this process has it
      errno = err;
      return CopyClaim::kFailed;
    }
    if (SameFile(fd, path)) {
      RemoveCopyEntries(dir, pid, copy);  // leftovers of an ended process with our id
      *lock_fd = fd;
      return CopyClaim::kClaimed;
    }
    close(fd);
  }
  return CopyClaim::kTaken;  // the name keeps changing under us: another number
}

bool ClaimCopy(const std::string& dir, int* copy_out, int* lock_fd) {
  for (int copy = 1; copy <= kMaxCopies; ++copy) {
    switch (ClaimCopyNumber(dir, copy, lock_fd)) {
      case CopyClaim::kClaimed:
        *copy_out = copy;
        return true;
      case CopyClaim::kTaken:
        continue;
      case CopyClaim::kFailed:
        return false;
    }
  }
  return false;
}

bool CopyAlive(const std::string& dir, pid_t pid, int copy) {
  std::string path = LockPath(dir, pid, copy);
  bool foreign = false;
  int fd = OpenOwnFile(AT_FDCWD, path.c_str(), O_RDONLY, &foreign);
  if (fd < 0) {
    if (errno != ENOENT && !foreign) return true;  // cannot tell: leave it alone
    // No copy ever locks anything but a regular file of ours: a stranger under its name is junk.
    RemoveCopyEntries(dir, pid, copy);
    if (foreign) RemoveStranger(path);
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
  // The name is our own window's: whatever lies there goes, and only a new file is written.
  RemoveStranger(tmp);
  int fd =
      open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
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
  bool foreign = false;
  struct stat st {};
  int fd = OpenOwnFile(dir_fd, name, O_RDONLY, &foreign, &st);
  if (fd < 0) return false;
  char buf[512];
  ssize_t n = read(fd, buf, sizeof buf);
  close(fd);
  if (n <= 0) return false;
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
  struct stat st {};
  if (lstat(EntryPath(dir, hwnd).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return CopyAlive(dir, HandlePid(hwnd), HandleCopy(hwnd));
}

}  // namespace platform::msg_internal
