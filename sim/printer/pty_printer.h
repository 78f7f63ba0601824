// A stand-in receipt printer for tests: a pseudo-terminal pair whose slave path serves as
// PRT_PORT, with a reader thread that collects every byte written to it.
//
// The helper keeps one descriptor of the slave open itself, so the console may open and close
// the port as often as it likes without the master seeing a hang-up. The slave starts in raw
// mode (no line-end translation), so the collected bytes are exactly the bytes written.
//
// Thread safety: every member is safe for concurrent use.
#ifndef VELKA_SIM_PRINTER_PTY_PRINTER_H_
#define VELKA_SIM_PRINTER_PTY_PRINTER_H_

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "sim/common/unique_fd.h"

namespace sim {

class PtyPrinter {
 public:
  PtyPrinter() = default;
  PtyPrinter(const PtyPrinter&) = delete;
  PtyPrinter& operator=(const PtyPrinter&) = delete;
  // Stops the reader and closes both ends.
  ~PtyPrinter();

  // Opens the pair and starts collecting. False with `*error` on failure.
  bool Open(std::string* error);

  // The device path to give as PRT_PORT (for example "/dev/pts/7").
  const std::string& slave_path() const { return slave_path_; }

  // Every byte received so far.
  std::string Bytes() const;
  // Forgets the bytes received so far.
  void Clear();
  // Waits until `done(bytes)` holds or `timeout_ms` passed; returns whether it holds.
  bool WaitFor(const std::function<bool(const std::string&)>& done, int timeout_ms) const;
  // Waits until at least `count` bytes arrived.
  bool WaitForSize(size_t count, int timeout_ms) const;
  // Waits until no byte arrived for `quiet_ms` (at most `timeout_ms` in all); returns the bytes.
  std::string WaitQuiet(int quiet_ms, int timeout_ms) const;

  // A printer that stops taking bytes (out of paper, cover open) while `held`: the line's output
  // is stopped, so a write to the port finds no room and waits, whatever the writer purges or
  // sets on the line. Bytes written before stay collected.
  bool Hold(bool held);

  // Bytes the printer sends back to the console (a status answer, for example).
  bool Reply(const std::string& bytes);

 private:
  void ReadLoop();

  UniqueFd master_;
  UniqueFd slave_keep_;
  UniqueFd stop_pipe_[2];
  std::string slave_path_;
  std::thread reader_;

  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::string bytes_;
  unsigned long long generation_ = 0;  // counts arrivals, for WaitQuiet
};

}  // namespace sim

#endif  // VELKA_SIM_PRINTER_PTY_PRINTER_H_
