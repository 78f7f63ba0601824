// The time of day and process and thread numbers on a POSIX system; see clock.h.
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/clock.h"

namespace platform {

void LocalTimeNow(std::tm* tm, int* millis) {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  const time_t secs = ts.tv_sec;
  localtime_r(&secs, tm);
  *millis = static_cast<int>(ts.tv_nsec / 1000000);
}

int CurrentProcessId() { return static_cast<int>(getpid()); }

uint32_t CurrentThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

}  // namespace platform
