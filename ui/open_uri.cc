// Opening an address with the desktop's default program; see open_uri.h.
#include "ui/open_uri.h"

#include <gio/gio.h>

namespace ui {

bool OpenUri(const std::string& uri, std::string* error) {
  GError* gerror = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &gerror)) return true;
  *error = gerror != nullptr ? gerror->message : "unknown";
  if (gerror != nullptr) g_error_free(gerror);
  return false;
}

}  // namespace ui
