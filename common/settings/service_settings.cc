// See service_settings.h.
#include "common/settings/service_settings.h"

#include "platform/ini_file.h"

namespace velka {

// Empty default and a 1024-byte buffer, so a longer value comes back cut.
std::string ServiceSetting(const std::string& folder, const char* key) {
  return platform::IniRead(folder + "/" + kServiceFile, kServiceSection, key, "", 1024);
}

}  // namespace velka
