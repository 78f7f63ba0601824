// Amounts as the windows and receipts show them: an integer grouped by three digits with ","
// (12,345; -1,200). Pure; safe anywhere.
#ifndef VELKA_UI_GROUP_DIGITS_H_
#define VELKA_UI_GROUP_DIGITS_H_

#include <string>

namespace ui {

std::string GroupDigits(long long value);

}  // namespace ui

#endif  // VELKA_UI_GROUP_DIGITS_H_
