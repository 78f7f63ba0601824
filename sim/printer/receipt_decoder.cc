// The printer's reading of ESC/POS bytes; see receipt_decoder.h.
#include "sim/printer/receipt_decoder.h"

namespace sim {

std::vector<PrintedReceipt> DecodeReceipts(std::string_view bytes) {
  std::vector<PrintedReceipt> receipts;
  PrintedReceipt current;
  std::string text;
  int align = 0;
  int mode = 0;
  int line_mode = 0;  // the mode the line's first character was printed in
  auto end_line = [&] {
    current.lines.push_back({text, align, text.empty() ? mode : line_mode});
    text.clear();
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1b && i + 1 < bytes.size()) {
      const char command = bytes[++i];
      const bool has_arg = i + 1 < bytes.size();
      switch (command) {
        case '@':
          if (!text.empty()) end_line();
          align = 0;
          mode = 0;
          break;
        case 'a':
          if (has_arg) {
            const int n = static_cast<unsigned char>(bytes[++i]);
            align = (n >= '0' ? n - '0' : n) % 3;
          }
          break;
        case '!':
          if (has_arg) mode = static_cast<unsigned char>(bytes[++i]);
          break;
        case 'i':
        case 'm':
          if (!text.empty()) end_line();
          current.cut = true;
          receipts.push_back(std::move(current));
          current = PrintedReceipt();
          break;
        default:
          if (has_arg) ++i;  // one parameter byte, as most one-letter commands have
          break;
      }
    } else if (c == '\n') {
      end_line();
    } else if (c < 0x20 || c == 0x7f) {
      // CR, NUL fill and other control bytes print nothing.
    } else {
      if (text.empty()) line_mode = mode;
      text += static_cast<char>(c);
    }
  }
  if (!text.empty()) end_line();
  bool printed = false;
  for (const PrintedLine& line : current.lines) printed = printed || !line.text.empty();
  if (printed) receipts.push_back(std::move(current));
  return receipts;
}

}  // namespace sim
