// Any bits-per-second rate on a serial line, for the rates outside the standard set (the serial
// boards' own rates, 14400, 56000 ...). Linux takes them through termios2 with BOTHER; its
// structure cannot share a file with <termios.h>, so this call lives apart, used only by the
// serial port's own code (serial_port.h is the face for everyone else).
//
// Thread safety: touches only the descriptor it is given.
#ifndef VELKA_PLATFORM_SERIAL_ANY_RATE_H_
#define VELKA_PLATFORM_SERIAL_ANY_RATE_H_

#include <string>

namespace platform {

// Sets both directions of `fd` to `rate` and reads the line back. False with `*error` when the
// driver refuses arbitrary rates or settles far from the one asked (the line then keeps the speed
// it had).
bool SetAnyRate(int fd, unsigned rate, std::string* error);

}  // namespace platform

#endif  // VELKA_PLATFORM_SERIAL_ANY_RATE_H_
