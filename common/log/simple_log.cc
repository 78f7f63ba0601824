// The log writer; see simple_log.h.
#include "common/log/simple_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/time/time_text.h"
#include "platform/file_system.h"
#include "platform/local_time.h"
#include "platform/private_files.h"

namespace {

const char* LevelTag(int level) {
  switch (level) {
    case LOG_WARN:
      return "[WARN ] ";
    case LOG_INFO:
      return "[INFO ] ";
    case LOG_DEBUG:
      return "[DEBUG] ";
    case LOG_TRACE:
      return "[TRACE] ";
    case LOG_THRD:
      return "[THRD ] ";
    default:
      return "";
  }
}

char* CopyOf(const char* s) {
  if (s == nullptr) return nullptr;
  std::size_t n = strlen(s) + 1;
  char* p = static_cast<char*>(malloc(n));
  if (p != nullptr) memcpy(p, s, n);
  return p;
}

int StampOf(const struct tm& tm) {
  return (tm.tm_year % 100) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

// The process-wide writer is never destroyed by the C++ run time: its owner (the library's end
// code, the program's main) calls Stop, so the last lines of shut-down are never lost to the order
// in which static objects die.
union LogStorage {
  constexpr LogStorage() : log() {}
  ~LogStorage() {}
  CSimpleLog log;
};
constinit LogStorage g_log_storage;

}  // namespace

CSimpleLog& g_Log = g_log_storage.log;

CSimpleLog::~CSimpleLog() { Stop(); }

void CSimpleLog::FreeStrings() {
  free(prefix_);
  free(folder_);
  prefix_ = folder_ = nullptr;
}

void CSimpleLog::Now(struct tm* tm, int* millis) const {
  if (clock_ != nullptr) {
    clock_(tm, millis);
    return;
  }
  *tm = platform::LocalNow(millis);
}

void CSimpleLog::GetDateStamp(char stamp[7]) const {
  struct tm tm {};
  int ms = 0;
  Now(&tm, &ms);
  snprintf(stamp, 7, "%06u", static_cast<unsigned>(StampOf(tm)) % 1000000u);
}

void CSimpleLog::StartLog(const char* folder, const char* prefix) {
  set_level(2);
  append_ = true;
  daily_ = true;
  int old = fd_.exchange(-1);
  platform::CloseFile(old);
  FreeStrings();
  prefix_ = CopyOf(prefix);
  folder_ = CopyOf(folder);
  int fd;
  {
    std::lock_guard<std::mutex> lock(day_change_);
    fd = OpenLogFile();
  }
  if (fd < 0) return;
  fd_.store(fd, std::memory_order_release);
  WriteLog(LOG_DEBUG, "==========CSimpleLog START !!===========");
}

void CSimpleLog::Stop() {
  if (is_open()) {
    WriteLog(LOG_DEBUG, "==========CSimpleLog STOP !!===========");
    int old = fd_.exchange(-1);
    platform::CloseFile(old);
    std::lock_guard<std::mutex> lock(day_change_);
    path_[0] = '\0';
  }
  FreeStrings();
}

int CSimpleLog::OpenLogFile() {
  if (folder_ == nullptr || prefix_ == nullptr) return -1;
  char path[sizeof path_];
  int n;
  if (daily_) {
    struct tm tm {};
    int ms = 0;
    Now(&tm, &ms);
    int stamp = StampOf(tm);
    n = snprintf(path, sizeof path, "%s/20%06d", folder_, stamp);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof path) return -1;
    // The dated folder is made here; its parent (the log folder) must exist already. Logs hold
    // masked card numbers and shop keys: folder and file are our user's alone.
    if (!platform::MakePrivateDirectory(path)) return -1;
    n = snprintf(path, sizeof path, "%s/20%06d/%s%06d.log", folder_, stamp, prefix_, stamp);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof path) return -1;
    open_stamp_.store(stamp, std::memory_order_release);
  } else {
    n = snprintf(path, sizeof path, "%s/%s.log", folder_, prefix_);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof path) return -1;
  }
  int fd = platform::OpenPrivateFile(
      path, append_ ? platform::WriteMode::kAppend : platform::WriteMode::kTruncate);
  if (fd < 0) return -1;
  memcpy(path_, path, static_cast<std::size_t>(n) + 1);
  return fd;
}

bool CSimpleLog::FollowDayChange() {
  struct tm tm {};
  int ms = 0;
  Now(&tm, &ms);
  if (StampOf(tm) == open_stamp_.load(std::memory_order_acquire)) return true;
  std::lock_guard<std::mutex> lock(day_change_);
  if (StampOf(tm) == open_stamp_.load(std::memory_order_acquire)) return true;  // another thread
  int cur = fd_.load(std::memory_order_acquire);
  if (cur < 0) return false;
  int fresh = OpenLogFile();
  if (fresh < 0) {
    // Logging ends for the process. The old descriptor stays open on purpose: a writer that read
    // it a moment ago must never write into whatever file a reused descriptor number names.
    fd_.store(-1, std::memory_order_release);
    return false;
  }
  // Swap the new file in under the same descriptor number, so concurrent writers always hold a
  // valid descriptor: before the swap they finish the old day, after it they write the new one.
  platform::MoveDescriptor(fresh, cur);
  platform::CloseFile(fresh);
  return true;
}

void CSimpleLog::WriteLog(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteLogV(level, format, args);
  va_end(args);
}

void CSimpleLog::WriteLogV(int level, const char* format, va_list args) {
  if (!is_open()) return;
  if (daily_ && !FollowDayChange()) return;
  int fd = fd_.load(std::memory_order_acquire);
  if (fd < 0) return;

  char line[kLineBufferSize];
  struct tm tm {};
  int ms = 0;
  Now(&tm, &ms);
  int used =
      snprintf(line, sizeof line, "[%s]%s",
               velka::TimeText(tm, ms, velka::TimeForm::kClockMillis).c_str(), LevelTag(level));
  // Room for the message; two bytes stay free for CR LF, so a line that does not fit is cut.
  std::size_t room = sizeof line - static_cast<std::size_t>(used) - 2;
  int n = vsnprintf(line + used, room, format == nullptr ? "" : format, args);
  if (n > 0) used += static_cast<std::size_t>(n) < room ? n : static_cast<int>(room - 1);
  line[used++] = '\r';
  line[used++] = '\n';
  platform::WriteOnce(fd, line, static_cast<std::size_t>(used));
}

std::string CSimpleLog::CurrentFilePath() const {
  // A writer that moves the log to a new day rewrites the path under this lock.
  std::lock_guard<std::mutex> lock(day_change_);
  return is_open() ? std::string(path_) : "";
}
