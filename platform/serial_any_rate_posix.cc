// Arbitrary serial rates through termios2; see serial_any_rate.h.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

#include "platform/serial_any_rate.h"

namespace platform {

bool SetAnyRate(int fd, unsigned rate, std::string* error) {
  struct termios2 before {};
  if (ioctl(fd, TCGETS2, &before) != 0) {
    if (error) *error = std::string("TCGETS2: ") + std::strerror(errno);
    return false;
  }
  struct termios2 wanted = before;
  wanted.c_cflag &= ~CBAUD;
  wanted.c_cflag |= BOTHER;
  wanted.c_cflag &= ~(CBAUD << IBSHIFT);
  wanted.c_cflag |= BOTHER << IBSHIFT;
  wanted.c_ispeed = rate;
  wanted.c_ospeed = rate;
  if (ioctl(fd, TCSETS2, &wanted) != 0) {
    if (error) *error = std::string("TCSETS2: ") + std::strerror(errno);
    return false;
  }
  struct termios2 now {};
  if (ioctl(fd, TCGETS2, &now) != 0) {
    if (error) *error = std::string("TCGETS2: ") + std::strerror(errno);
    return false;
  }
  // A driver with a fixed clock settles on the nearest rate it can make; more than 3 % away is
  // a line the printer cannot read, so the old speed is put back.
  const unsigned got = now.c_ospeed;
  const unsigned diff = got > rate ? got - rate : rate - got;
  if (diff * 100 > rate * 3) {
    ioctl(fd, TCSETS2, &before);
    if (error) *error = "the driver settled on " + std::to_string(got) + " bit/s";
    return false;
  }
  return true;
}

}  // namespace platform
