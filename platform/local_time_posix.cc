// The local calendar from the POSIX clock and time zone; see local_time.h.
#include "platform/local_time.h"

namespace platform {

std::tm LocalCalendar(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

std::tm LocalNow(int* millis) {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  if (millis != nullptr) *millis = static_cast<int>(ts.tv_nsec / 1000000);
  return LocalCalendar(ts.tv_sec);
}

}  // namespace platform
