// See message_text.h.
#include "nfc/agent/message_text.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/base64.h"
#include "platform/clock.h"

namespace nfc {

std::string MakeVelkaTRID() {
  struct tm tm {};
  int millis = 0;
  platform::LocalTimeNow(&tm, &millis);
  char buf[64];
  snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d%03d_%04d%04d", tm.tm_year + 1900,
           tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
           millis, platform::CurrentProcessId(), rand() % 10000);
  return buf;
}

std::string ScrambleLogText(const std::string& text, unsigned char mask) {
  std::string bytes = text;
  for (char& c : bytes) c = static_cast<char>(static_cast<unsigned char>(c) ^ mask);
  return platform::Base64Encode(bytes);
}

std::string UnscrambleLogText(const std::string& scrambled, unsigned char mask) {
  std::string out = platform::Base64Decode(scrambled);
  for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) ^ mask);
  return out;
}

}  // namespace nfc
