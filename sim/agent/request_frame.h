// The agent side of the GET framing the bridge uses for every message: reading one request off
// a TLS connection, taking the JSON text out of it, and building the reply bytes.
//
// Thread safety: free functions; safe for concurrent use.
#ifndef VELKA_SIM_AGENT_REQUEST_FRAME_H_
#define VELKA_SIM_AGENT_REQUEST_FRAME_H_

#include <json/json.h>

#include <string>

#include "sim/common/tls.h"

namespace sim::agent {

// The largest request the agent reads; the bridge's messages are a few hundred bytes.
inline constexpr size_t kMaxRequestBytes = 1u << 20;

// Reads until the header block ends (an empty line after "]JSON_END", or after the request
// line when there is no JSON), the peer closes, kMaxRequestBytes arrived, or nothing came for
// `timeout_ms`. Returns the raw bytes read.
std::string ReadRequest(TlsStream* stream, int timeout_ms);

// The JSON text between the first "JSON_DATA=[" and the last "]JSON_END" of the request line.
// False when the request does not carry that framing.
bool ExtractJsonText(const std::string& raw, std::string* json_text);

// A reply: the header block (with or without "Connection: close") and the body.
std::string BuildReply(const std::string& body, bool connection_close);

// The JSON answer as the agent writes it (indented, UTF-8).
std::string AnswerText(const Json::Value& answer);

}  // namespace sim::agent

#endif  // VELKA_SIM_AGENT_REQUEST_FRAME_H_
