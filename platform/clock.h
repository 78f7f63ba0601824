// The numbers the system gives the running process and thread, as the log lines and message
// identifiers print them (the time of day is local_time.h's).
//
// Thread safety: callable from any thread.
#ifndef VELKA_PLATFORM_CLOCK_H_
#define VELKA_PLATFORM_CLOCK_H_

#include <cstdint>

namespace platform {

// The system's number of the running process.
int CurrentProcessId();

// The system's number of the calling thread (the one a process list shows for it).
uint32_t CurrentThreadId();

}  // namespace platform

#endif  // VELKA_PLATFORM_CLOCK_H_
