// A decoded receipt as a person sees it: a PNG of the paper strip, drawn with Pango in the Korean
// Nanum coding font. The strip is kPaperColumns characters of the printer's normal font wide, so
// a 42-byte line fills it; every byte of a line takes one column (a Hangul character two), as on
// the printer.
//
// Thread safety: safe for concurrent use (each call draws on its own surface).
#ifndef VELKA_SIM_PRINTER_RECEIPT_RENDER_H_
#define VELKA_SIM_PRINTER_RECEIPT_RENDER_H_

#include <string>

#include "sim/printer/receipt_decoder.h"

namespace sim {

inline constexpr int kPaperColumns = 42;

// Writes the receipt to `png_path`. False with `*error` when the picture could not be written.
bool RenderReceiptPng(const PrintedReceipt& receipt, const std::string& png_path,
                      std::string* error);

}  // namespace sim

#endif  // VELKA_SIM_PRINTER_RECEIPT_RENDER_H_
