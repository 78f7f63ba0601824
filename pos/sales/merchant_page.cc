// The merchant web page; see merchant_page.h.
#include "pos/sales/merchant_page.h"

#include "common/log/simple_log.h"
#include "common/settings/service_settings.h"
#include "platform/open_url.h"

namespace pos {
namespace {

bool LaunchDefaultBrowser(const std::string& uri, std::string* error) {
  return platform::OpenUrlInBrowser(uri, error);
}

// The launcher is process-wide and starts as the default browser. SetUriLauncher is the only thing
// that changes it.
UriLauncher g_launcher = LaunchDefaultBrowser;

}  // namespace

UriLauncher SetUriLauncher(UriLauncher launcher) {
  const UriLauncher previous = g_launcher;
  // A nullptr falls back to the default browser, so g_launcher is never null when OpenMerchantPage
  // calls it.
  g_launcher = launcher != nullptr ? launcher : LaunchDefaultBrowser;
  return previous;
}

bool OpenMerchantPage(const std::string& program_folder) {
  // The setting is read again on each call, so a change to VELKA_SERVICE.ini takes effect on the
  // next click.
  const std::string page = velka::ServiceSetting(program_folder, "MERCHANT_PAGE");
  if (page.empty()) {
    g_Log.WriteLog(LOG_WARN,
                   "[VELKA POS] MERCHANT_PAGE not set in VELKA_SERVICE.ini: no merchant page");
    return false;
  }
  std::string error;
  if (!g_launcher(page, &error)) {
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] merchant page [%s] not opened: %s", page.c_str(),
                   error.c_str());
    return false;
  }
  g_Log.WriteLog(LOG_INFO, "[VELKA POS] merchant page opened [%s]", page.c_str());
  return true;
}

}  // namespace pos
