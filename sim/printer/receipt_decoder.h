// What a receipt printer makes of the bytes it receives: the ESC/POS commands the console sends
// (ESC @ initialise, ESC a alignment, ESC ! print mode, CR LF, ESC i / ESC m cut) turned into
// printed lines, one receipt per cut. Text stays CP949, as the printer gets it.
//
// Safe anywhere (pure function).
#ifndef VELKA_SIM_PRINTER_RECEIPT_DECODER_H_
#define VELKA_SIM_PRINTER_RECEIPT_DECODER_H_

#include <string>
#include <string_view>
#include <vector>

namespace sim {

// ESC ! n bits.
inline constexpr int kModeFontB = 0x01;
inline constexpr int kModeBold = 0x08;
inline constexpr int kModeDoubleHeight = 0x10;
inline constexpr int kModeDoubleWidth = 0x20;
inline constexpr int kModeUnderline = 0x80;

struct PrintedLine {
  std::string text;  // CP949 bytes; empty for a line feed alone
  int align = 0;     // 0 left, 1 centre, 2 right
  int mode = 0;      // ESC ! n in force when the line was printed
};

struct PrintedReceipt {
  std::vector<PrintedLine> lines;
  bool cut = false;  // ended by a cut (false: the bytes ended first)
};

// Every receipt in `bytes`: one per cut, and a last one without a cut when text followed the
// last cut. Unknown commands are skipped with their parameter byte; other control bytes and
// zero fill are ignored, as a printer ignores them.
std::vector<PrintedReceipt> DecodeReceipts(std::string_view bytes);

}  // namespace sim

#endif  // VELKA_SIM_PRINTER_RECEIPT_DECODER_H_
