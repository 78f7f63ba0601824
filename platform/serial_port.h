// A serial line opened for one owner: raw bytes with the speed, parity, data and stop bits asked
// for, writes that never block, and the driver's queues and modem lines as a printer's port needs
// them. The reasons given are "<step>: <the system's text>".
//
// Thread safety: a plain object of the thread that uses it.
#ifndef VELKA_PLATFORM_SERIAL_PORT_H_
#define VELKA_PLATFORM_SERIAL_PORT_H_

#include <cstddef>
#include <string>

#include "platform/unique_fd.h"

namespace platform {

// How the line is set; "unchanged" keeps what the line has.
struct SerialLine {
  enum class Parity { kUnchanged, kNone, kEven, kOdd };
  enum class StopBits { kUnchanged, kOne, kOneAndHalf, kTwo };
  Parity parity = Parity::kUnchanged;
  int data_bits = 0;  // 7 or 8; 0 keeps the line's
  StopBits stop_bits = StopBits::kUnchanged;
  unsigned rate = 0;  // bits per second; 0 keeps the line's
};

class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort() { Close(); }
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // True for the rates the line takes with its settings; any other goes through SetAnyRate.
  static bool IsStandardRate(unsigned rate);

  // Opens `device` for this owner alone, without waiting for a carrier and never as the
  // program's controlling terminal. False, with the reason and nothing held, when it cannot be
  // opened or made exclusive.
  bool Open(const std::string& device, std::string* error);
  bool is_open() const { return fd_.valid(); }

  // Makes the line raw (every byte as it is, no handshake, reads return at once), flushes both
  // queues and sets `line`, the rate only when it is a standard one. False, with the reason,
  // when the device is no serial line or refused the settings.
  bool SetLine(const SerialLine& line, std::string* error);
  // Sets both directions to any `rate` and reads the line back. False, with the reason, when
  // the driver refuses or settles far from it (the line then keeps its speed).
  bool SetAnyRate(unsigned rate, std::string* error);
  // Raises DTR and RTS. False, with the system's reason, on a line without modem lines.
  bool RaiseModemLines(std::string* why);
  // Drops DTR.
  void DropDtr();
  // Throws away what waits in the driver: what came in, and with `output_too` what has not gone
  // out yet.
  void Discard(bool output_too);

  // Writes what the driver takes now, going on after interrupts. Returns the bytes taken (0 when
  // its queue is full), or -1 with the system's reason when the device failed.
  long long WriteSome(const char* data, std::size_t size, std::string* why);
  // Waits up to `timeout_ms` for room in the driver's queue. False when the device reports an
  // error.
  bool WaitWritable(int timeout_ms);
  // Bytes still in the driver's output queue; -1 when the driver cannot tell.
  int QueuedOutput();

  // Gives the line up to others and closes it. Safe when not open.
  void Close();

 private:
  UniqueFd fd_;
};

}  // namespace platform

#endif  // VELKA_PLATFORM_SERIAL_PORT_H_
