// The receipt printer's line settings as the shop writes them in VELKA_ENV.ini: the port name
// (PRT_PORT), the speed name (PRT_BAUD), and the parity, data-bit and stop-bit texts of the line.
// Pure text rules, no device: CommCtrl applies what they give.
//
// Safe anywhere (pure functions).
#ifndef VELKA_POS_PRINTER_SERIAL_SETTINGS_H_
#define VELKA_POS_PRINTER_SERIAL_SETTINGS_H_

#include <string>

namespace pos {

// The device of a PRT_PORT text: an absolute path is used as it is, "COMn" (n from 1) is the
// n-th serial line /dev/ttyS<n-1>, and a plain name is a device under /dev ("ttyUSB0"). Empty
// when the text names nothing usable: empty, "COM0", or a relative name with a folder part or
// "..", which could otherwise lead the printer's bytes anywhere on the disk.
std::string PrinterDevicePath(const std::string& port);

struct SerialSpeed {
  // Bits per second; 0 when the name is not in the table (the port keeps the speed it had).
  unsigned rate = 0;
  // One of the serial boards' own rates (the "PCI_..." names): only a driver that accepts
  // arbitrary rates can set it.
  bool board_rate = false;
};

// The speed table: "300" ... "256000" give their own value, "28800", "33600" and "38400" all give
// 38400, the board names "PCI_9600" 1075, "PCI_19200" 2212, "PCI_38400" 4300, "PCI_57600" 6450,
// "PCI_500K" 56000.
SerialSpeed SpeedOf(const std::string& name);

enum class Parity { kUnchanged, kNone, kEven, kOdd };
enum class StopBits { kUnchanged, kOne, kOneAndHalf, kTwo };

// "None"/"NONE", "Even"/"EVEN", "Odd"/"ODD"; anything else leaves the port's parity.
Parity ParityOf(const std::string& text);
// "7 Bit"/"7BIT" -> 7, "8 Bit"/"8BIT" -> 8; 0 for anything else (left as it is).
int DataBitsOf(const std::string& text);
// "1 Bit"/"1BIT", "1.5 Bit"/"1.5BIT", "2 Bit"/"2BIT".
StopBits StopBitsOf(const std::string& text);

}  // namespace pos

#endif  // VELKA_POS_PRINTER_SERIAL_SETTINGS_H_
