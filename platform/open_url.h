// Opening a web address in the user's default browser.
//
// Thread safety: REQUIRES the user-interface thread (the desktop's launcher is asked there).
#ifndef VELKA_PLATFORM_OPEN_URL_H_
#define VELKA_PLATFORM_OPEN_URL_H_

#include <string>

namespace platform {

// Opens `uri` in the default browser. False, with the desktop's reason in *why ("unknown" when
// it gives none), when it could not.
bool OpenUrlInBrowser(const std::string& uri, std::string* why);

}  // namespace platform

#endif  // VELKA_PLATFORM_OPEN_URL_H_
