// See message_text.h.
#include "nfc/agent/message_text.h"

#include <glib.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace nfc {

std::string MakeVelkaTRID() {
  struct timeval tv {};
  gettimeofday(&tv, nullptr);
  struct tm tm {};
  time_t secs = tv.tv_sec;
  localtime_r(&secs, &tm);
  char buf[64];
  snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d%03d_%04d%04d", tm.tm_year + 1900,
           tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
           static_cast<int>(tv.tv_usec / 1000), static_cast<int>(getpid()), rand() % 10000);
  return buf;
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
