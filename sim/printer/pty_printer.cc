// A stand-in receipt printer on a pseudo-terminal.
#include "sim/printer/pty_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace sim {

// Writing one byte to the stop pipe makes the reader's poll return with an event on the pipe,
// which ends ReadLoop so the join can finish; the byte's value does not matter. When Open never
// started the thread, nothing is signalled or joined.
PtyPrinter::~PtyPrinter() {
  if (reader_.joinable()) {
    char x = 'q';
    (void)!::write(stop_pipe_[1].get(), &x, 1);
    reader_.join();
  }
}

bool PtyPrinter::Open(std::string* error) {
  // posix_openpt, grantpt and unlockpt must run in this order before the slave device can be
  // opened.
  master_.Reset(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!master_.valid() || ::grantpt(master_.get()) != 0 || ::unlockpt(master_.get()) != 0) {
    if (error) *error = std::string("posix_openpt: ") + std::strerror(errno);
    return false;
  }
  char name[128];
  // ptsname_r fills the caller's buffer, so nothing is shared between threads.
  if (::ptsname_r(master_.get(), name, sizeof name) != 0) {
    if (error) *error = std::string("ptsname: ") + std::strerror(errno);
    return false;
  }
  slave_path_ = name;
  // Keeping this slave descriptor open is what stops the master from seeing a hang-up whenever the
  // console closes its own descriptor.
  slave_keep_.Reset(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!slave_keep_.valid()) {
    if (error) *error = slave_path_ + ": " + std::strerror(errno);
    return false;
  }
  // tcgetattr and tcsetattr results are not checked, so a failure leaves the line in its default
  // mode.
  termios t{};
  ::tcgetattr(slave_keep_.get(), &t);
  ::cfmakeraw(&t);
  ::tcsetattr(slave_keep_.get(), TCSANOW, &t);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    if (error) *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  // Both pipe ends are stored before the thread starts, because ReadLoop polls the read end from
  // its first pass.
  stop_pipe_[0].Reset(fds[0]);
  stop_pipe_[1].Reset(fds[1]);
  reader_ = std::thread([this] { ReadLoop(); });
  return true;
}

void PtyPrinter::ReadLoop() {
  char buf[4096];
  for (;;) {
    // The pollfd array is rebuilt on each pass so that revents starts cleared, and the -1 timeout
    // waits without limit.
    pollfd p[2] = {{master_.get(), POLLIN, 0}, {stop_pipe_[0].get(), POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The stop pipe is checked before the master, so the loop ends even when bytes are still
    // pending.
    if (p[1].revents) return;
    if (p[0].revents & POLLIN) {
      ssize_t n = ::read(master_.get(), buf, sizeof buf);
      if (n > 0) {
        std::lock_guard<std::mutex> lock(mu_);
        bytes_.append(buf, static_cast<size_t>(n));
        // generation_ changes on every chunk read, so WaitQuiet sees each arrival even after Clear
        // has emptied bytes_.
        ++generation_;
        cv_.notify_all();
        continue;
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    }
    // The slave side is held open by us, so a hang-up here is unexpected; back off briefly.
    if (p[0].revents & (POLLHUP | POLLERR)) {
      // Without this pause, a poll that keeps reporting a hang-up would spin the thread at full
      // speed.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
}

std::string PtyPrinter::Bytes() const {
  std::lock_guard<std::mutex> lock(mu_);
  return bytes_;
}

void PtyPrinter::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  bytes_.clear();
}

bool PtyPrinter::WaitFor(const std::function<bool(const std::string&)>& done,
                         int timeout_ms) const {
  std::unique_lock<std::mutex> lock(mu_);
  return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return done(bytes_); });
}

bool PtyPrinter::WaitForSize(size_t count, int timeout_ms) const {
  return WaitFor([count](const std::string& b) { return b.size() >= count; }, timeout_ms);
}

std::string PtyPrinter::WaitQuiet(int quiet_ms, int timeout_ms) const {
  // Each pass waits up to quiet_ms for a new arrival, and the deadline is only checked after a
  // pass. With quiet 200 and timeout 1000 and bytes every 100 ms, it returns at the first pass
  // ending after 1000 ms, so it can run up to quiet_ms past the timeout.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    unsigned long long seen = generation_;
    bool changed = cv_.wait_for(lock, std::chrono::milliseconds(quiet_ms),
                                [&] { return generation_ != seen; });
    if (!changed || std::chrono::steady_clock::now() >= deadline) return bytes_;
  }
}

bool PtyPrinter::Hold(bool held) {
  // A stop of the line's output (as by XOFF) stays until it is lifted here: the writer's purges
  // and settings do not lift it.
  return ::tcflow(slave_keep_.get(), held ? TCOOFF : TCOON) == 0;
}

// Bytes written to the master become input on the slave; short writes are continued and EINTR
// retried.
bool PtyPrinter::Reply(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(master_.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace sim
