// Base64 through GLib's coder; see base64.h.
#include <glib.h>

#include "platform/base64.h"

namespace platform {

std::string Base64Encode(const std::string& bytes) {
  // The text GLib allocates is copied into the string and then freed.
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out = text;
  g_free(text);
  return out;
}

std::string Base64Decode(const std::string& text) {
  gsize len = 0;
  guchar* raw = g_base64_decode(text.c_str(), &len);
  // len gives the byte count, so decoded NUL bytes are kept.
  std::string out(reinterpret_cast<const char*>(raw), len);
  g_free(raw);
  return out;
}

}  // namespace platform
