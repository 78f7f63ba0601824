// Base64 as the log service and the agent's messages write it (the standard alphabet, padded).
//
// Thread safety: plain functions; callable from any thread.
#ifndef VELKA_PLATFORM_BASE64_H_
#define VELKA_PLATFORM_BASE64_H_

#include <string>

namespace platform {

std::string Base64Encode(const std::string& bytes);

// The bytes `text` encodes.
std::string Base64Decode(const std::string& text);

}  // namespace platform

#endif  // VELKA_PLATFORM_BASE64_H_
