// VELKA_SERVICE.ini beside each deliverable: the addresses of the outside services (deploy-status
// service, messenger webhook, log-collection service, download and fallback servers, sales
// servers, help and merchant pages, sound folder, bot icon) and the log service's application key.
// None is built into the code; a missing one makes its feature log a warning and do nothing.
// Webhook addresses carry access tokens and are never written to a log.
#ifndef VELKA_COMMON_SETTINGS_SERVICE_SETTINGS_H_
#define VELKA_COMMON_SETTINGS_SERVICE_SETTINGS_H_

#include <string>

namespace velka {

inline constexpr char kServiceFile[] = "VELKA_SERVICE.ini";
inline constexpr char kServiceSection[] = "SERVICE";

// The value of [SERVICE] key in <folder>/VELKA_SERVICE.ini, empty when missing.
std::string ServiceSetting(const std::string& folder, const char* key);

}  // namespace velka

#endif  // VELKA_COMMON_SETTINGS_SERVICE_SETTINGS_H_
