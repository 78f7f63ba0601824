// Fuzz target: entries of the runtime folder (platform/msg/runtime_folder), which any process of
// our user can write: window announcements "w-<handle>", lock files and sockets of copies, and
// whatever else lies there under those names.
//
// The target holds one living copy in a folder of its own. An input describes what a process
// may have put beside it: records separated by NUL bytes, each a kind letter, a name, a line
// feed and the content:
//   f  a regular file with the content      p  a FIFO        d  a folder
//   l  a link to a file outside the folder that holds the content         s  a socket
// In names, "$H" stands for the first ten hex digits of our copy's handles (process and copy),
// "$P" for our process id and "$C" for our copy number, so the fuzzer can reach our own names.
//
// Beside memory faults and hangs (a FIFO under a lock file's name once hung every scan), it
// checks that a scan returns exactly the announcements of our living copy that are regular
// files (never what a link, a FIFO or a folder holds), each with the first line of its file; that
// the announcements of dead copies are gone after it; and that our copy is alive afterwards.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/msg/runtime_folder.h"
#include "tests/support/runtime_folder.h"

namespace {

namespace fs = std::filesystem;
namespace mi = platform::msg_internal;

constexpr std::size_t kMaxRecords = 32;
constexpr std::size_t kMaxNameBytes = 200;

struct Folder {
  std::string dir;      // the folder that is scanned
  std::string outside;  // where links point
  int copy = 0;
  int lock_fd = -1;
  std::string lock_name;
  std::string handle_prefix;  // "$H"
};

const Folder& TheFolder() {
  static const Folder folder = [] {
    Folder f;
    f.dir = velka_test::OwnRuntimeFolder() + "/entries";
    f.outside = velka_test::OwnRuntimeFolder() + "/outside";
    FUZZ_CHECK(mkdir(f.dir.c_str(), 0700) == 0 && mkdir(f.outside.c_str(), 0700) == 0,
               "cannot make the folders");
    FUZZ_CHECK(mi::ClaimCopy(f.dir, &f.copy, &f.lock_fd), "no copy number");
    f.lock_name = fs::path(mi::LockPath(f.dir, getpid(), f.copy)).filename();
    char prefix[16];
    snprintf(prefix, sizeof prefix, "%08x%02x", static_cast<unsigned>(getpid()),
             static_cast<unsigned>(f.copy));
    f.handle_prefix = prefix;
    return f;
  }();
  return folder;
}

std::string Expand(std::string_view name, const Folder& f) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '$' && i + 1 < name.size()) {
      const char c = name[i + 1];
      if (c == 'H' || c == 'P' || c == 'C') {
        out += c == 'H'   ? f.handle_prefix
               : c == 'P' ? std::to_string(getpid())
                          : std::to_string(f.copy);
        ++i;
        continue;
      }
    }
    out.push_back(name[i]);
  }
  return out;
}

// The handle of a name as the copy that announced it writes it: "w-" and 16 lower-case hex
// digits, not all zero; 0 for any other name.
HWND AnnouncedHandle(const std::string& name) {
  if (name.size() != 18 || name.compare(0, 2, "w-") != 0) return 0;
  HWND hwnd = 0;
  for (char c : name.substr(2)) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return 0;
    hwnd = hwnd << 4 | static_cast<HWND>(digit);
  }
  return hwnd;
}

void WriteFile(const std::string& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  FUZZ_CHECK(out.good(), "cannot write %s", path.c_str());
}

// Puts one record into the folder; false when its name cannot be one there.
bool Make(const Folder& f, char kind, const std::string& name, std::string_view content,
          std::size_t index) {
  const std::string path = f.dir + "/" + name;
  switch (kind) {
    case 'f':
      WriteFile(path, content);
      return true;
    case 'p':
      return mkfifo(path.c_str(), 0600) == 0;
    case 'd':
      return mkdir(path.c_str(), 0700) == 0;
    case 'l': {
      const std::string target = f.outside + "/" + std::to_string(index);
      WriteFile(target, content);
      return symlink(target.c_str(), path.c_str()) == 0;
    }
    case 's': {
      struct sockaddr_un addr {};
      if (path.size() >= sizeof addr.sun_path) return false;
      addr.sun_family = AF_UNIX;
      memcpy(addr.sun_path, path.c_str(), path.size() + 1);
      const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const bool made = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
      if (fd >= 0) close(fd);
      return made;
    }
    default:
      return false;
  }
}

// Empties both folders but for our lock file.
void Clear(const Folder& f) {
  std::error_code ec;
  for (const std::string& dir : {f.dir, f.outside}) {
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
      if (dir == f.dir && e.path().filename() == f.lock_name) continue;
      fs::remove_all(e.path(), ec);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const Folder& f = TheFolder();
  Clear(f);
  const pid_t pid = getpid();

  // The records by name: a later record of a name takes the place of an earlier one.
  struct Record {
    char kind;
    std::string_view content;
    std::size_t index;
  };
  std::map<std::string, Record> records;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t at = 0;
  for (std::size_t index = 0; at < input.size() && index < kMaxRecords; ++index) {
    std::size_t end = input.find('\0', at);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view record = input.substr(at, end - at);
    at = end + 1;
    if (record.empty()) continue;
    const std::size_t nl = record.find('\n');
    const std::string name =
        Expand(record.substr(1, nl == std::string_view::npos ? nl : nl - 1), f);
    if (name.empty() || name.size() > kMaxNameBytes || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\0", 2)) != std::string::npos ||
        name == f.lock_name) {
      continue;
    }
    records[name] =
        Record{record[0], nl == std::string_view::npos ? std::string_view() : record.substr(nl + 1),
               index};
  }

  std::map<HWND, std::string> expected;  // our copy's announcements: the first line of each
  std::vector<HWND> dead;                // announcements of copies that do not live
  std::vector<std::string> file_lines;   // first lines of the regular files named "w-..."
  for (const auto& [name, record] : records) {
    if (!Make(f, record.kind, name, record.content, record.index) || record.kind != 'f') continue;
    // A reader takes the first line of the first 512 bytes.
    const std::size_t nl = record.content.substr(0, 512).find('\n');
    if (name.compare(0, 2, "w-") == 0 && nl != std::string_view::npos)
      file_lines.emplace_back(record.content.substr(0, nl));
    const HWND hwnd = AnnouncedHandle(name);
    if (hwnd == 0) continue;
    if (mi::HandlePid(hwnd) != pid || mi::HandleCopy(hwnd) != f.copy) {
      dead.push_back(hwnd);
    } else if (nl != std::string_view::npos) {
      expected[hwnd] = std::string(record.content.substr(0, nl));
    }
  }

  // No copy is skipped: no handle has a process id of -1.
  const std::vector<mi::Entry> found = mi::ScanEntries(f.dir, -1, -1);
  for (const mi::Entry& e : found) {
    FUZZ_CHECK(mi::HandlePid(e.hwnd) == pid && mi::HandleCopy(e.hwnd) == f.copy,
               "returned %016" PRIx64 ", which no living copy announced", e.hwnd);
    bool from_file = false;
    for (const std::string& line : file_lines) from_file = from_file || line == e.class_name;
    FUZZ_CHECK(from_file, "returned class [%s] of %016" PRIx64 ", which no regular file holds",
               e.class_name.c_str(), e.hwnd);
  }
  for (const auto& [hwnd, line] : expected) {
    bool seen = false;
    for (const mi::Entry& e : found) seen = seen || (e.hwnd == hwnd && e.class_name == line);
    FUZZ_CHECK(seen, "the announcement %016" PRIx64 " [%s] was not found", hwnd, line.c_str());
    FUZZ_CHECK(mi::EntryAlive(f.dir, hwnd), "the announcement %016" PRIx64 " is not alive", hwnd);
  }
  for (HWND hwnd : dead) {
    struct stat st {};
    FUZZ_CHECK(lstat(mi::EntryPath(f.dir, hwnd).c_str(), &st) != 0,
               "the announcement %016" PRIx64 " of a dead copy is still there", hwnd);
  }
  for (const mi::Entry& e : mi::ScanEntries(f.dir, pid, f.copy)) {
    FUZZ_CHECK(mi::HandlePid(e.hwnd) != pid || mi::HandleCopy(e.hwnd) != f.copy,
               "the scan did not skip the copy it was told to skip");
  }
  FUZZ_CHECK(mi::CopyAlive(f.dir, pid, f.copy), "our copy is taken for dead");
  return 0;
}
