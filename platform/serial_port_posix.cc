// A serial line through termios; see serial_port.h.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/serial_any_rate.h"
#include "platform/serial_port.h"

namespace platform {
namespace {

// The rates termios names itself; B0 for any other.
speed_t StandardSpeed(unsigned rate) {
  static const struct {
    unsigned rate;
    speed_t code;
  } kRates[] = {{300, B300},     {600, B600},      {1200, B1200},   {2400, B2400},
                {4800, B4800},   {9600, B9600},    {19200, B19200}, {38400, B38400},
                {57600, B57600}, {115200, B115200}};
  for (const auto& r : kRates)
    if (r.rate == rate) return r.code;
  return B0;
}

std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

bool SerialPort::IsStandardRate(unsigned rate) { return StandardSpeed(rate) != B0; }

bool SerialPort::Open(const std::string& device, std::string* error) {
  Close();
  // Non-blocking: a serial line without carrier would otherwise hold open() forever; no
  // controlling terminal, so the printer's line can never signal the program.
  UniqueFd fd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    if (error) *error = Errno(device.c_str());
    return false;
  }
  if (::ioctl(fd.get(), TIOCEXCL) != 0) {
    if (error) *error = Errno("TIOCEXCL");
    return false;
  }
  fd_ = std::move(fd);
  return true;
}

bool SerialPort::SetLine(const SerialLine& line, std::string* error) {
  const int fd = fd_.get();
  termios t{};
  if (::tcgetattr(fd, &t) != 0) {
    if (error) *error = Errno("not a serial line");
    return false;
  }
  ::tcflush(fd, TCIOFLUSH);
  // Binary: every byte goes out and comes in as it is, no line-end or signal processing.
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  t.c_iflag |= INPCK;
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~CRTSCTS;  // no CTS/DSR handshake: the other end is always taken as ready
  // A read returns at once with what is there.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;

  switch (line.parity) {
    case SerialLine::Parity::kNone:
      t.c_cflag &= ~(PARENB | PARODD);
      break;
    case SerialLine::Parity::kEven:
      t.c_cflag = (t.c_cflag | PARENB) & ~PARODD;
      break;
    case SerialLine::Parity::kOdd:
      t.c_cflag |= PARENB | PARODD;
      break;
    case SerialLine::Parity::kUnchanged:
      break;
  }
  if (line.data_bits != 0) t.c_cflag = (t.c_cflag & ~CSIZE) | (line.data_bits == 7 ? CS7 : CS8);
  switch (line.stop_bits) {
    case SerialLine::StopBits::kOne:
      t.c_cflag &= ~CSTOPB;
      break;
    // termios knows one or two; a line of one and a half is set as two.
    case SerialLine::StopBits::kOneAndHalf:
    case SerialLine::StopBits::kTwo:
      t.c_cflag |= CSTOPB;
      break;
    case SerialLine::StopBits::kUnchanged:
      break;
  }

  const speed_t standard = StandardSpeed(line.rate);
  if (standard != B0) {
    ::cfsetispeed(&t, standard);
    ::cfsetospeed(&t, standard);
  }
  if (::tcsetattr(fd, TCSANOW, &t) != 0) {
    if (error) *error = Errno("tcsetattr");
    return false;
  }
  return true;
}

bool SerialPort::SetAnyRate(unsigned rate, std::string* error) {
  return platform::SetAnyRate(fd_.get(), rate, error);
}

bool SerialPort::RaiseModemLines(std::string* why) {
  int lines = TIOCM_DTR | TIOCM_RTS;
  if (::ioctl(fd_.get(), TIOCMBIS, &lines) == 0) return true;
  if (why) *why = std::strerror(errno);
  return false;
}

void SerialPort::DropDtr() {
  int dtr = TIOCM_DTR;
  ::ioctl(fd_.get(), TIOCMBIC, &dtr);
}

void SerialPort::Discard(bool output_too) {
  ::tcflush(fd_.get(), output_too ? TCIOFLUSH : TCIFLUSH);
}

long long SerialPort::WriteSome(const char* data, std::size_t size, std::string* why) {
  for (;;) {
    const ssize_t n = ::write(fd_.get(), data, size);
    if (n >= 0) return static_cast<long long>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    if (why) *why = std::strerror(errno);
    return -1;
  }
}

bool SerialPort::WaitWritable(int timeout_ms) {
  pollfd p{fd_.get(), POLLOUT, 0};
  if (::poll(&p, 1, timeout_ms) < 0 && errno != EINTR) return false;
  return (p.revents & (POLLERR | POLLNVAL)) == 0;
}

int SerialPort::QueuedOutput() {
  int queued = 0;
  if (::ioctl(fd_.get(), TIOCOUTQ, &queued) != 0) return -1;
  return queued;
}

void SerialPort::Close() {
  if (!fd_.valid()) return;
  ::ioctl(fd_.get(), TIOCNXCL);
  fd_.Reset();
}

}  // namespace platform
