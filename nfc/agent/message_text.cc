// See message_text.h.
#include "nfc/agent/message_text.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "common/time/time_text.h"
#include "platform/base64.h"
#include "platform/process.h"

namespace nfc {

// The result is a timestamp followed by "_", the process id padded to at least four digits, and a
// random number zero-padded to four. For example, process 1234 and rand() 56 give "_12340056".
std::string MakeVelkaTRID() {
  char buf[64];
  snprintf(buf, sizeof buf, "_%04d%04d", static_cast<int>(platform::CurrentProcessId()),
           rand() % 10000);
  return velka::NowText(velka::TimeForm::kDateTimeMillis) + buf;
}

// XOR with the same byte is its own inverse, so UnscrambleLogText only has to decode the Base64
// and apply the mask again.
std::string ScrambleLogText(const std::string& text, unsigned char mask) {
  std::string bytes = text;
  for (char& c : bytes) c = static_cast<char>(static_cast<unsigned char>(c) ^ mask);
  return platform::Base64Encode(bytes);
}

// Decoding comes first here because scrambling encoded last; the two steps run in the reverse
// order of ScrambleLogText.
std::string UnscrambleLogText(const std::string& scrambled, unsigned char mask) {
  std::string out = platform::Base64Decode(scrambled);
  for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) ^ mask);
  return out;
}

}  // namespace nfc
