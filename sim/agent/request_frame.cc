// The agent side of the GET framing.
#include "sim/agent/request_frame.h"

#include <chrono>

namespace sim::agent {
namespace {

constexpr char kOpen[] = "JSON_DATA=[";
constexpr char kClose[] = "]JSON_END";

bool RequestComplete(const std::string& raw) {
  // The JSON text may hold bare line feeds but never CR LF CR LF (the JSON writer escapes a
  // carriage return), so the first empty line ends the header block.
  return raw.find("\r\n\r\n") != std::string::npos;
}

}  // namespace

std::string ReadRequest(TlsStream* stream, int timeout_ms) {
  std::string raw;
  char buf[8192];
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (raw.size() < kMaxRequestBytes && !RequestComplete(raw)) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) break;
    int n = stream->Read(buf, sizeof buf, static_cast<int>(left));
    if (n <= 0) break;
    raw.append(buf, static_cast<size_t>(n));
  }
  return raw;
}

bool ExtractJsonText(const std::string& raw, std::string* json_text) {
  size_t line_end = raw.find("\r\n");
  std::string line = raw.substr(0, line_end);
  size_t open = line.find(kOpen);
  size_t close = line.rfind(kClose);
  if (open == std::string::npos || close == std::string::npos) return false;
  size_t start = open + sizeof kOpen - 1;
  if (close < start) return false;
  *json_text = line.substr(start, close - start);
  return true;
}

std::string BuildReply(const std::string& body, bool connection_close) {
  std::string reply = "HTTP/1.1 200 OK\r\n";
  reply += "Content-Type: application/json; charset=utf-8\r\n";
  reply += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  if (connection_close) reply += "Connection: close\r\n";
  reply += "\r\n";
  reply += body;
  return reply;
}

std::string AnswerText(const Json::Value& answer) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "   ";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, answer) + "\n";
}

}  // namespace sim::agent
