// See uri.h; the parsing is GLib's.
#include <glib.h>

#include "platform/uri.h"

namespace platform {

bool SplitNetworkAddress(const std::string& scheme_and_authority, std::string* host, int* port,
                         std::string* why) {
  gchar* found_host = nullptr;
  gint found_port = -1;
  GError* error = nullptr;
  // With no flags the parser decodes the host's escapes; the scheme is not wanted, so its pointer
  // is null.
  if (!g_uri_split_network(scheme_and_authority.c_str(), G_URI_FLAGS_NONE, nullptr, &found_host,
                           &found_port, &error)) {
    *why = error != nullptr ? error->message : "unusable host or port";
    g_clear_error(&error);
    return false;
  }
  *host = found_host != nullptr ? found_host : "";
  g_free(found_host);
  *port = found_port;
  return true;
}

}  // namespace platform
