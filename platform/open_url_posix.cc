// Web addresses opened through the desktop's default handler (GIO); see open_url.h.
#include <gio/gio.h>

#include "platform/open_url.h"

namespace platform {

bool OpenUrlInBrowser(const std::string& uri, std::string* why) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return true;
  *why = error != nullptr ? error->message : "unknown";
  if (error != nullptr) g_error_free(error);
  return false;
}

}  // namespace platform
