// See export_util.h.
#include "nfc/exports/export_util.h"

#include "common/settings/nfc_config.h"

namespace nfc {

// Replaces four characters starting at index 2, whatever the length: "ABCDEFGHIJ" becomes
// "AB****GHIJ".
std::string MaskMiddle(const std::string& value) {
  if (value.size() < 8) return value;
  std::string masked = value;
  masked.replace(2, 4, "****");
  return masked;
}

// Reads the configuration on each call instead of caching the answer.
bool IsTestEnvironment() { return TheConfig().env_mode() == "T"; }

}  // namespace nfc
