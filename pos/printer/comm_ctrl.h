// CommCtrl: the receipt printer's serial port. Opens the device without blocking, sets the line
// (raw bytes, speed, parity, data and stop bits, DTR and RTS on, no handshake), writes with a
// bound, and on close lets the queued bytes go out, drops DTR and throws away what a stopped
// printer did not take. The printer's
// commands are bytes of the receipt builder (receipt_builder.h); this class only carries them.
//
// The printer's replies are never used, so no reader runs: what it sends waits in the driver and
// is purged with the rest at close.
//
// A printer that stops reading (paper out, cover open, cable pulled) must not hold the console:
// every write gives up after kWriteBoundMs, and close waits only while the printer takes bytes.
//
// Thread safety: a plain object of the thread that uses it (the console's user-interface thread).
#ifndef VELKA_POS_PRINTER_COMM_CTRL_H_
#define VELKA_POS_PRINTER_COMM_CTRL_H_

#include <string>
#include <string_view>

#include "platform/serial_port.h"

namespace pos {

class CommCtrl {
 public:
  // How long one write may wait for the printer.
  static constexpr int kWriteBoundMs = 1000;

  // `device` is a device path (see PrinterDevicePath), `speed` a PRT_PORT speed name.
  CommCtrl(std::string device, std::string speed);
  CommCtrl(const CommCtrl&) = delete;
  CommCtrl& operator=(const CommCtrl&) = delete;
  // Closes the port when it is open.
  ~CommCtrl();

  // Opens and configures the port for this owner alone. False with `*error` (and nothing held)
  // when the device cannot be opened or is no serial line.
  bool Open(std::string* error);
  bool is_open() const { return port_.is_open(); }

  // Writes all of `bytes` within kWriteBoundMs. False when the port is closed, the device failed,
  // or the printer did not take them in time (then part of them may have gone out).
  bool Write(std::string_view bytes);
  // Waits while the printer takes the bytes still queued (never longer than kWriteBoundMs
  // without progress), drops DTR, purges what is left and closes. False when bytes were left
  // for a printer that stopped taking them. Safe to call twice.
  bool Close();

 private:
  bool Configure(std::string* error);
  // True when the driver's output queue emptied; false when the printer stopped taking bytes.
  bool Drain();

  std::string device_;
  std::string speed_;
  std::string parity_ = "NONE";
  std::string data_bits_ = "8BIT";
  std::string stop_bits_ = "1BIT";
  platform::SerialPort port_;
  bool stalled_ = false;  // a write ran out of time since the port was opened
};

}  // namespace pos

#endif  // VELKA_POS_PRINTER_COMM_CTRL_H_
