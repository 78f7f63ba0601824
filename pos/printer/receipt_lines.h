// The line kinds of a receipt: CP949 texts laid out for a paper `width` bytes wide (PRT_PAPER).
// Lengths are bytes, as the printer counts them: a Hangul character takes two.
//
// Right-aligned kinds (everything but the plain pair and the separator) fill exactly `width`
// bytes: the label at the start, the value ending at the last byte. When label and value do not
// fit, the line falls back to "label: value".
//
// A kind that returns no line leaves the line out of the receipt.
//
// Safe anywhere (pure functions).
#ifndef VELKA_POS_PRINTER_RECEIPT_LINES_H_
#define VELKA_POS_PRINTER_RECEIPT_LINES_H_

#include <optional>
#include <string>

namespace pos::receipt {

// "label value"; none for an empty value.
std::optional<std::string> PlainPair(const std::string& label, const std::string& value);
// `width` dashes; an empty line for a width below 1.
std::string Separator(int width);
// The value's leading integer grouped with "," ("-" in front for `negative`); none below 1.
std::optional<std::string> Amount(const std::string& label, const std::string& value, int width,
                                  bool negative);
// The value as it is; none when empty.
std::optional<std::string> Text(const std::string& label, const std::string& value, int width);
// "n개월", "일시불" for "0" and "00"; none when empty.
std::optional<std::string> Instalments(const std::string& label, const std::string& value,
                                       int width);
// yyyymmddhhmmss as "yyyy-mm-dd hh:mm:ss"; none when empty. A shorter value keeps the parts it
// has.
std::optional<std::string> DateTime(const std::string& label, const std::string& value, int width);

// `label` and `shown` in one line of exactly `width` bytes, or "label: shown" when they do not
// fit.
std::string RightAligned(const std::string& label, const std::string& shown, int width);

// A registration number of more than 5 characters as 3-2-rest with dashes; shorter ones as they
// are.
std::string RegisterNumber(const std::string& number);

}  // namespace pos::receipt

#endif  // VELKA_POS_PRINTER_RECEIPT_LINES_H_
