// The service's merchant web page (MERCHANT_PAGE in [SERVICE] of VELKA_SERVICE.ini), opened in
// the default browser from the sales summary. Without the setting nothing is launched: a warning
// is logged and the button does nothing.
//
// Thread safety: REQUIRES the user-interface thread (the launcher is a process-wide setting).
#ifndef VELKA_POS_SALES_MERCHANT_PAGE_H_
#define VELKA_POS_SALES_MERCHANT_PAGE_H_

#include <string>

namespace pos {

// Opens `uri` in the default browser; false with `*error` set when it could not.
using UriLauncher = bool (*)(const std::string& uri, std::string* error);

// Replaces the launcher (tests watch the launch instead of opening a browser); nullptr restores
// the default browser. Returns the launcher it replaced.
UriLauncher SetUriLauncher(UriLauncher launcher);

// Opens the merchant page of the console in `program_folder`; true when it was launched.
bool OpenMerchantPage(const std::string& program_folder);

}  // namespace pos

#endif  // VELKA_POS_SALES_MERCHANT_PAGE_H_
