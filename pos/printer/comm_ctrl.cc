// The receipt printer's serial port; see comm_ctrl.h.
#include "pos/printer/comm_ctrl.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "common/log/simple_log.h"
#include "pos/printer/serial_any_rate.h"
#include "pos/printer/serial_settings.h"

namespace pos {
namespace {

// The rates termios names itself; any other goes through SetAnyRate.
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

CommCtrl::CommCtrl(std::string device, std::string speed)
    : device_(std::move(device)), speed_(std::move(speed)) {}

CommCtrl::~CommCtrl() { Close(); }

bool CommCtrl::Open(std::string* error) {
  Close();
  // Non-blocking: a serial line without carrier would otherwise hold open() forever; no
  // controlling terminal, so the printer's line can never signal the console.
  platform::UniqueFd fd(::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    if (error) *error = Errno(device_.c_str());
    return false;
  }
  // The port is ours alone while a receipt prints: bytes of two writers would mix on the paper.
  if (::ioctl(fd.get(), TIOCEXCL) != 0) {
    if (error) *error = Errno("TIOCEXCL");
    return false;
  }
  fd_ = std::move(fd);
  if (!Configure(error)) {
    ::ioctl(fd_.get(), TIOCNXCL);
    fd_.Reset();
    return false;
  }
  return true;
}

bool CommCtrl::Configure(std::string* error) {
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
  t.c_cflag &= ~CRTSCTS;  // no CTS/DSR handshake: the printer is always taken as ready
  // A read returns at once with what is there.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;

  switch (ParityOf(parity_)) {
    case Parity::kNone:
      t.c_cflag &= ~(PARENB | PARODD);
      break;
    case Parity::kEven:
      t.c_cflag = (t.c_cflag | PARENB) & ~PARODD;
      break;
    case Parity::kOdd:
      t.c_cflag |= PARENB | PARODD;
      break;
    case Parity::kUnchanged:
      break;
  }
  if (const int bits = DataBitsOf(data_bits_); bits != 0)
    t.c_cflag = (t.c_cflag & ~CSIZE) | (bits == 7 ? CS7 : CS8);
  switch (StopBitsOf(stop_bits_)) {
    case StopBits::kOne:
      t.c_cflag &= ~CSTOPB;
      break;
    // termios knows one or two; a line of one and a half is read by a receiver set to one.
    case StopBits::kOneAndHalf:
    case StopBits::kTwo:
      t.c_cflag |= CSTOPB;
      break;
    case StopBits::kUnchanged:
      break;
  }

  const SerialSpeed speed = SpeedOf(speed_);
  const speed_t standard = StandardSpeed(speed.rate);
  if (standard != B0) {
    ::cfsetispeed(&t, standard);
    ::cfsetospeed(&t, standard);
  }
  if (::tcsetattr(fd, TCSANOW, &t) != 0) {
    if (error) *error = Errno("tcsetattr");
    return false;
  }
  if (speed.rate == 0) {
    g_Log.WriteLog(LOG_WARN, "[CommCtrl] speed [%s] unknown: the port keeps its speed",
                   speed_.c_str());
  } else if (standard == B0) {
    std::string why;
    if (SetAnyRate(fd, speed.rate, &why)) {
      g_Log.WriteLog(LOG_INFO, "[CommCtrl] speed [%s] set as %u bit/s", speed_.c_str(), speed.rate);
    } else {
      g_Log.WriteLog(LOG_WARN,
                     "[CommCtrl] speed [%s] (%u bit/s) not taken (%s): the port keeps "
                     "its speed",
                     speed_.c_str(), speed.rate, why.c_str());
    }
  }

  // DTR and RTS on, as a printer waiting for a host expects. A line without modem lines (a
  // USB adapter without them, a pseudo-terminal) prints all the same.
  int lines = TIOCM_DTR | TIOCM_RTS;
  if (::ioctl(fd, TIOCMBIS, &lines) != 0)
    g_Log.WriteLog(LOG_DEBUG, "[CommCtrl] DTR/RTS not raised (%s)", std::strerror(errno));
  ::tcflush(fd, TCIOFLUSH);
  return true;
}

bool CommCtrl::Write(std::string_view bytes) {
  if (!fd_.valid()) return false;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kWriteBoundMs);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_.get(), bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      g_Log.WriteLog(LOG_WARN, "[CommCtrl] write failed after %zu of %zu bytes (%s)", done,
                     bytes.size(), std::strerror(errno));
      return false;
    }
    // The driver's queue is full: wait for room, never past the bound.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      g_Log.WriteLog(LOG_WARN, "[CommCtrl] the printer took %zu of %zu bytes in %d ms", done,
                     bytes.size(), kWriteBoundMs);
      stalled_ = true;
      return false;
    }
    pollfd p{fd_.get(), POLLOUT, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
    if (p.revents & (POLLERR | POLLNVAL)) return false;
  }
  return true;
}

bool CommCtrl::Drain() {
  using Clock = std::chrono::steady_clock;
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kWriteBoundMs);
  int last = -1;
  for (;;) {
    int queued = 0;
    // A driver that cannot tell keeps nothing of its own to wait for.
    if (::ioctl(fd_.get(), TIOCOUTQ, &queued) != 0 || queued <= 0) return true;
    // As long as the printer takes bytes the wait goes on; a printer that took none for a
    // write's bound has stopped.
    if (queued != last) {
      last = queued;
      deadline = Clock::now() + std::chrono::milliseconds(kWriteBoundMs);
    } else if (Clock::now() >= deadline) {
      g_Log.WriteLog(LOG_WARN, "[CommCtrl] the printer stopped taking bytes: %d not sent", queued);
      return false;
    }
    ::usleep(10 * 1000);
  }
}

bool CommCtrl::Close() {
  if (!fd_.valid()) return true;
  // A write ends when the bytes are in the driver, not on the paper: the tail of a receipt is
  // still going out at the line's speed and must not be thrown away with the printer's replies.
  // A printer that already let a write run out of time gets no second wait.
  const bool drained = !stalled_ && Drain();
  int dtr = TIOCM_DTR;
  ::ioctl(fd_.get(), TIOCMBIC, &dtr);
  // What a stopped printer did not take is thrown away, so close never waits for it.
  ::tcflush(fd_.get(), drained ? TCIFLUSH : TCIOFLUSH);
  ::ioctl(fd_.get(), TIOCNXCL);
  fd_.Reset();
  stalled_ = false;
  return drained;
}

}  // namespace pos
