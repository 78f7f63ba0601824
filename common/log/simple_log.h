// CSimpleLog: the log writer. Each deliverable has one process-wide instance, g_Log, that exists
// before any code runs (constant-initialised, closed) and that every thread writes to.
//
// A line is "[hh:mm:ss.mmm]" + the level's tag + the message + CR LF, built in a fixed buffer on
// the caller's stack and written with one write call on a file opened for appending, so lines of
// different threads never interleave. With `daily` set (both deliverables set it) each day's file
// lies in <folder>/20yymmdd/<prefix>yymmdd.log. The level is reported, never used as a filter.
// The dated folder is made 0700 and the file 0600 (an existing file of ours loses its group and
// other bits when opened): logs hold masked card data and shop keys.
//
// Thread safety: WriteLog is safe for concurrent use. StartLog and Stop are start-up and
// shut-down operations: REQUIRES no concurrent WriteLog.
#ifndef VELKA_COMMON_LOG_SIMPLE_LOG_H_
#define VELKA_COMMON_LOG_SIMPLE_LOG_H_

#include <atomic>
#include <cstdarg>
#include <ctime>
#include <mutex>
#include <string>

enum LogLevel : int {
  LOG_WARN = 0,
  LOG_INFO = 2,
  LOG_DEBUG = 3,
  LOG_TRACE = 4,
  LOG_THRD = 99,
};

class CSimpleLog {
 public:
  // Fills `tm` and `millis` with the local time; tests replace it to cross midnight.
  using ClockFn = void (*)(struct tm* tm, int* millis);

  constexpr CSimpleLog() = default;
  CSimpleLog(const CSimpleLog&) = delete;
  CSimpleLog& operator=(const CSimpleLog&) = delete;
  // Writes the STOP banner (when open) and closes.
  virtual ~CSimpleLog();

  // Sets level 2, append and daily, keeps copies of `folder` and `prefix` and opens the day's file;
  // on success writes "==========CSimpleLog START !!===========". A failure only means that no
  // lines are written.
  void StartLog(const char* folder, const char* prefix);
  // Writes the STOP banner when open, closes the file and frees the copies. Later lines are
  // dropped.
  void Stop();

  void WriteLog(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void WriteLogV(int level, const char* format, va_list args);

  // Six digits yymmdd of the current local date and a terminating zero.
  void GetDateStamp(char stamp[7]) const;

  int level() const { return level_.load(std::memory_order_relaxed); }
  void set_level(int level) { level_.store(level, std::memory_order_relaxed); }
  bool is_open() const { return fd_.load(std::memory_order_acquire) >= 0; }
  // Path of the file lines go to now (empty when closed). Safe for concurrent use with WriteLog,
  // also while a writer moves the log to a new day's file.
  std::string CurrentFilePath() const;

  void set_clock_for_test(ClockFn clock) { clock_ = clock; }

  static constexpr std::size_t kLineBufferSize = 30000;

 private:
  // Opens the file of the current day (or the undated file) and returns its descriptor, -1 on
  // failure. Stores the stamp of the opened file in open_stamp_ and its path in path_.
  // REQUIRES: day_change_ held.
  int OpenLogFile();
  // Moves to the new day's file when the date changed; false when logging has ended.
  bool FollowDayChange();
  void Now(struct tm* tm, int* millis) const;
  void FreeStrings();

  std::atomic<int> level_{0};
  bool append_ = false;
  bool daily_ = false;
  char* prefix_ = nullptr;
  char* folder_ = nullptr;
  std::atomic<int> fd_{-1};
  // yymmdd of the open file as a number, so writers compare it without a lock.
  std::atomic<int> open_stamp_{-1};
  char path_[4096] = {};  // guarded by day_change_
  // Serialises the day change and every access to path_.
  mutable std::mutex day_change_;
  ClockFn clock_ = nullptr;
};

// The deliverable's log writer (each deliverable links its own copy of common/).
extern CSimpleLog& g_Log;

#endif  // VELKA_COMMON_LOG_SIMPLE_LOG_H_
