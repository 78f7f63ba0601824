// The printer's line settings; see serial_settings.h.
#include "pos/printer/serial_settings.h"

namespace pos {

std::string PrinterDevicePath(const std::string& port) {
  if (port.empty()) return {};
  if (port[0] == '/') return port;
  // "COM" needs at least one character after it. A bare "COM" falls through to the plain-name rule
  // and gives "/dev/COM".
  if (port.size() > 3 && (port.compare(0, 3, "COM") == 0 || port.compare(0, 3, "com") == 0)) {
    unsigned long n = 0;
    bool digits = true;
    for (size_t i = 3; i < port.size() && digits; ++i) {
      digits = port[i] >= '0' && port[i] <= '9';
      // `n` stops growing once it reaches 100000, so a long digit string cannot overflow, and the
      // range check below rejects it. For example, "COM3" gives n = 3 and "/dev/ttyS2".
      if (digits && n < 100000) n = n * 10 + static_cast<unsigned long>(port[i] - '0');
    }
    // "COM0" gives n = 0 and so an empty path. When a non-digit follows "COM" (as in "COM1a"),
    // `digits` is false and the text is handled as a plain device name below.
    if (digits) return n >= 1 && n < 100000 ? "/dev/ttyS" + std::to_string(n - 1) : std::string();
  }
  // Any separator, "." or ".." is refused here, so a plain name can only name an entry directly
  // under /dev.
  if (port.find('/') != std::string::npos || port.find('\\') != std::string::npos || port == "." ||
      port == "..")
    return {};
  return "/dev/" + port;
}

SerialSpeed SpeedOf(const std::string& name) {
  static const struct {
    const char* name;
    unsigned rate;
    bool board;
  } kTable[] = {
      {"300", 300, false},       {"600", 600, false},       {"1200", 1200, false},
      {"2400", 2400, false},     {"4800", 4800, false},     {"9600", 9600, false},
      {"14400", 14400, false},   {"19200", 19200, false},   {"28800", 38400, false},
      {"33600", 38400, false},   {"38400", 38400, false},   {"57600", 57600, false},
      {"56000", 56000, false},   {"115200", 115200, false}, {"128000", 128000, false},
      {"256000", 256000, false}, {"PCI_9600", 1075, true},  {"PCI_19200", 2212, true},
      {"PCI_38400", 4300, true}, {"PCI_57600", 6450, true}, {"PCI_500K", 56000, true},
  };
  // The match is exact and case-sensitive. A name that is not in the table returns the default
  // SerialSpeed, with rate 0 and board_rate false.
  for (const auto& entry : kTable)
    if (name == entry.name) return {entry.rate, entry.board};
  return {};
}

// Only the two spellings listed are recognised. A lower-case "none" gives kUnchanged, as does any
// other text.
Parity ParityOf(const std::string& text) {
  if (text == "None" || text == "NONE") return Parity::kNone;
  if (text == "Even" || text == "EVEN") return Parity::kEven;
  if (text == "Odd" || text == "ODD") return Parity::kOdd;
  return Parity::kUnchanged;
}

int DataBitsOf(const std::string& text) {
  if (text == "7 Bit" || text == "7BIT") return 7;
  if (text == "8 Bit" || text == "8BIT") return 8;
  return 0;
}

StopBits StopBitsOf(const std::string& text) {
  if (text == "1 Bit" || text == "1BIT") return StopBits::kOne;
  if (text == "1.5 Bit" || text == "1.5BIT") return StopBits::kOneAndHalf;
  if (text == "2 Bit" || text == "2BIT") return StopBits::kTwo;
  return StopBits::kUnchanged;
}

}  // namespace pos
