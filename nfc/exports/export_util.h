// Small pieces every export uses: null texts, the masked log form of payment identifiers, the
// environment test.
#ifndef VELKA_NFC_EXPORTS_EXPORT_UTIL_H_
#define VELKA_NFC_EXPORTS_EXPORT_UTIL_H_

#include <string>

namespace nfc {

// A null pointer from the host program is an empty text.
inline std::string Text(const char* p) { return p != nullptr ? std::string(p) : std::string(); }

// A copy with the 3rd to 6th characters replaced by '*' when the text has 8 or more characters
// ("12345678" -> "12****78"); shorter texts come back unchanged.
std::string MaskMiddle(const std::string& value);

// True when ENV_MODE is "T" (test environment: identifiers are logged in full).
bool IsTestEnvironment();

}  // namespace nfc

#endif  // VELKA_NFC_EXPORTS_EXPORT_UTIL_H_
