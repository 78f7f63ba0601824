// The number the system gives the calling thread, as the log lines print it (the process's is
// process.h's, the time of day local_time.h's).
//
// Thread safety: callable from any thread.
#ifndef VELKA_PLATFORM_CLOCK_H_
#define VELKA_PLATFORM_CLOCK_H_

#include <cstdint>

namespace platform {

// The system's number of the calling thread (the one a process list shows for it).
uint32_t CurrentThreadId();

}  // namespace platform

#endif  // VELKA_PLATFORM_CLOCK_H_
