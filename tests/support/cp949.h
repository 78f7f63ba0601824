// Test support: the library's texts are CP949; tests write their expectations in UTF-8 and
// convert them with K("...") before comparing with what the library returned or logged.
#ifndef VELKA_TESTS_SUPPORT_CP949_H_
#define VELKA_TESTS_SUPPORT_CP949_H_

#include <string>

#include "platform/codepage.h"

namespace velka_test {

inline std::string K(const std::string& utf8) { return platform::Utf8ToCp949(utf8); }

}  // namespace velka_test

#endif  // VELKA_TESTS_SUPPORT_CP949_H_
