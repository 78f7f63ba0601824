// See message_text.h.
#include "nfc/agent/message_text.h"

#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "common/time/time_text.h"

namespace nfc {

std::string MakeVelkaTRID() {
  char buf[64];
  snprintf(buf, sizeof buf, "_%04d%04d", static_cast<int>(getpid()), rand() % 10000);
  return velka::NowText(velka::TimeForm::kDateTimeMillis) + buf;
}

std::string ScrambleLogText(const std::string& text, unsigned char mask) {
  std::string bytes = text;
  for (char& c : bytes) c = static_cast<char>(static_cast<unsigned char>(c) ^ mask);
  gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out = b64;
  g_free(b64);
  return out;
}

std::string UnscrambleLogText(const std::string& scrambled, unsigned char mask) {
  gsize len = 0;
  guchar* raw = g_base64_decode(scrambled.c_str(), &len);
  std::string out(reinterpret_cast<const char*>(raw), len);
  g_free(raw);
  for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) ^ mask);
  return out;
}

}  // namespace nfc
