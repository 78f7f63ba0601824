// The time of day and the numbers the system gives the running process and thread, as the log
// lines and message identifiers print them.
//
// Thread safety: callable from any thread.
#ifndef VELKA_PLATFORM_CLOCK_H_
#define VELKA_PLATFORM_CLOCK_H_

#include <cstdint>
#include <ctime>

namespace platform {

// The wall-clock time now, in the local time zone, with the milliseconds of the second.
void LocalTimeNow(std::tm* tm, int* millis);

// The system's number of the running process.
int CurrentProcessId();

// The system's number of the calling thread (the one a process list shows for it).
uint32_t CurrentThreadId();

}  // namespace platform

#endif  // VELKA_PLATFORM_CLOCK_H_
