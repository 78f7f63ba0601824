// The wall clock and the local calendar: the one place that asks the operating system what time it
// is and which time zone applies.
//
// Safe for concurrent use.
#ifndef VELKA_PLATFORM_LOCAL_TIME_H_
#define VELKA_PLATFORM_LOCAL_TIME_H_

#include <ctime>

namespace platform {

// The calendar fields of `t` in the system's local time zone.
std::tm LocalCalendar(std::time_t t);

// Now in the local time zone; `millis` (may be null) gets the milliseconds of the second (0-999).
std::tm LocalNow(int* millis);

}  // namespace platform

#endif  // VELKA_PLATFORM_LOCAL_TIME_H_
