// HTTP/1.x reading and writing for the simulated servers.
#include "sim/servers/http_message.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace sim::servers {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds until `deadline`, clamped to 0 once it has passed, so a Read after the deadline
// gets a zero time-out and never a negative one.
int LeftMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Strips spaces and tabs from both ends; a string made only of them becomes "".
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// Splits the request line at its first and last space, so "GET /a?b=1 HTTP/1.1" gives method
// "GET", target "/a?b=1", path "/a" and version "HTTP/1.1". Fields are set before they are
// checked, so on failure `out` still holds what was read.
bool ParseHead(const std::string& head, HttpRequest* out) {
  size_t line_end = head.find("\r\n");
  std::string request_line = head.substr(0, line_end);
  size_t sp1 = request_line.find(' ');
  size_t sp2 = request_line.rfind(' ');
  if (sp1 == std::string::npos || sp2 == sp1) {
    out->error = "malformed request line";
    return false;
  }
  out->method = request_line.substr(0, sp1);
  out->target = request_line.substr(sp1 + 1, sp2 - sp1 - 1);
  out->version = request_line.substr(sp2 + 1);
  out->path = out->target.substr(0, out->target.find('?'));
  if (out->version.rfind("HTTP/1.", 0) != 0 || out->target.empty() || out->target[0] != '/') {
    out->error = "malformed request line";
    return false;
  }
  // Header lines are split at their first colon only, so "Host: h:8080" gives the value "h:8080";
  // repeated names are all kept in arrival order.
  size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
  while (pos < head.size()) {
    size_t end = head.find("\r\n", pos);
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(pos, end - pos);
    pos = end + 2;
    if (line.empty()) continue;
    size_t colon = line.find(':');
    if (colon == std::string::npos) {
      out->error = "malformed header line";
      return false;
    }
    out->headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
  }
  return true;
}

}  // namespace

std::string HttpRequest::Header(const std::string& name) const {
  for (const auto& [n, v] : headers) {
    if (strcasecmp(n.c_str(), name.c_str()) == 0) return v;
  }
  return "";
}

// One deadline covers the header block and the body together, so a slow header block leaves less
// time for the body.
bool ReadHttpRequest(Connection* conn, int timeout_ms, HttpRequest* out) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string data;
  char buf[16384];
  size_t head_end = std::string::npos;
  while (head_end == std::string::npos) {
    // Checked before each Read, so one 16 KiB read can take the buffer past the limit; the check
    // after the loop then bounds the block itself.
    if (data.size() > kMaxHeaderBytes) {
      out->raw_head = data.substr(0, 512);
      out->error = "header block larger than " + std::to_string(kMaxHeaderBytes) + " bytes";
      return true;
    }
    int n = conn->Read(buf, sizeof buf, LeftMs(deadline));
    // Nothing at all before the end or a time-out means a probe. Partial data is parsed for
    // whatever fields it yields, then this error replaces any parse error; a Read result of -1 is
    // reported as a time-out.
    if (n <= 0) {
      if (data.empty()) return false;
      out->raw_head = data;
      ParseHead(data, out);
      out->error = n == -1 ? "header block incomplete (time-out)" : "header block incomplete";
      return true;
    }
    data.append(buf, static_cast<size_t>(n));
    head_end = data.find("\r\n\r\n");
  }
  // The block, with its blank-line terminator, must fit the limit even when it was found in the
  // read that crossed it.
  if (head_end + 4 > kMaxHeaderBytes) {
    out->raw_head = data.substr(0, 512);
    out->error = "header block larger than " + std::to_string(kMaxHeaderBytes) + " bytes";
    return true;
  }
  out->raw_head = data.substr(0, head_end + 4);
  if (!ParseHead(data.substr(0, head_end), out)) return true;

  size_t length = 0;
  std::string cl = out->Header("Content-Length");
  // An empty or absent Content-Length means no body; a trailing character after the digits, as in
  // "12x", or a negative number is rejected.
  if (!cl.empty()) {
    char* end = nullptr;
    long long v = std::strtoll(cl.c_str(), &end, 10);
    if (*end != '\0' || v < 0) {
      out->error = "invalid Content-Length";
      return true;
    }
    if (static_cast<unsigned long long>(v) > kMaxBodyBytes) {
      out->error = "body too large";
      return true;
    }
    length = static_cast<size_t>(v);
  }
  out->body = data.substr(head_end + 4);
  while (out->body.size() < length) {
    int n = conn->Read(buf, sizeof buf, LeftMs(deadline));
    if (n <= 0) {
      out->error = "body shorter than Content-Length";
      return true;
    }
    out->body.append(buf, static_cast<size_t>(n));
  }
  // Bytes past Content-Length are dropped: with Content-Length 5 and "helloEXTRA" received after
  // the head, the body is "hello".
  if (out->body.size() > length) out->body.resize(length);
  return true;
}

namespace {

// Holds the connection without a byte until the client leaves or `ms` passed.
void StaySilent(Connection* conn, int ms) {
  // Reads one byte at a time in slices of at most 200 ms, so the client's close is seen promptly;
  // received bytes are discarded.
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  char byte;
  while (LeftMs(until) > 0) {
    const int n = conn->Read(&byte, 1, std::min(LeftMs(until), 200));
    if (n == 0 || n == -2) return;  // the client closed the connection
  }
}

// `size` bytes of junk (the same for every answer), written in pieces.
bool WriteJunk(Connection* conn, size_t size, int timeout_ms) {
  // A shift-and-xor generator from a fixed starting state, so every answer's junk is the same byte
  // sequence; each byte is the top 8 bits of the state, and at most 64 KiB is held at once.
  uint64_t state = 0x9E3779B97F4A7C15ull;
  std::string piece;
  while (size > 0) {
    piece.resize(std::min<size_t>(size, 64 * 1024));
    for (char& c : piece) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      c = static_cast<char>(state >> 56);
    }
    if (!conn->Write(piece, timeout_ms)) return false;
    size -= piece.size();
  }
  return true;
}

}  // namespace

// The delay comes first; close_silently and silent_ms then each end the call before any byte is
// written.
void WriteHttpAnswer(Connection* conn, const HttpAnswer& a, int timeout_ms) {
  if (a.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(a.delay_ms));
  if (a.close_silently) return;
  if (a.silent_ms > 0) {
    StaySilent(conn, a.silent_ms);
    return;
  }
  std::string head = "HTTP/1.1 " + std::to_string(a.status) + " " + a.reason + "\r\n";
  head += "Server: velka-sim\r\n";
  head += "Content-Type: " + a.content_type + "\r\n";
  // Chunked coding takes precedence over Content-Length; with junk_bytes set, the announced length
  // is the junk size, not the size of `body`.
  if (a.chunked) {
    head += "Transfer-Encoding: chunked\r\n";
  } else if (a.content_length) {
    const size_t length = a.junk_bytes > 0 ? a.junk_bytes : a.body.size();
    head += "Content-Length: " + std::to_string(length) + "\r\n";
  }
  for (const std::string& line : a.extra_headers) head += line + "\r\n";
  if (a.header_padding > 0)
    head += "X-Velka-Padding: " + std::string(a.header_padding, 'p') + "\r\n";
  head += "Connection: close\r\n\r\n";
  std::string body = a.body;
  if (a.chunked) {
    // Pieces of at most 4096 bytes, each with its length in hexadecimal, then the empty last one.
    std::string coded;
    // A 5000-byte body becomes "1000" with 4096 bytes, then "388" with the remaining 904, then the
    // zero-length last piece.
    char size[32];
    for (size_t at = 0; at < body.size(); at += 4096) {
      const size_t piece = std::min<size_t>(4096, body.size() - at);
      std::snprintf(size, sizeof size, "%zx\r\n", piece);
      coded += size;
      coded.append(body, at, piece);
      coded += "\r\n";
    }
    coded += "0\r\n\r\n";
    body = std::move(coded);
  }
  // The cut applies after chunk coding, so it counts coded bytes; a cut at or beyond the body's
  // size changes nothing.
  if (a.cut_body_at >= 0 && static_cast<size_t>(a.cut_body_at) < body.size()) {
    body.resize(static_cast<size_t>(a.cut_body_at));
  }
  if (a.junk_bytes > 0) {
    if (!conn->Write(head, timeout_ms) || !WriteJunk(conn, a.junk_bytes, timeout_ms)) return;
  } else if (a.drip_gap_ms > 0) {
    // The header at once, then the body a few bytes at a time until the client gives up.
    if (!conn->Write(head, timeout_ms)) return;
    // A drip_bytes of 0 is treated as 1; every piece, the first included, waits drip_gap_ms before
    // it is written.
    const size_t step = std::max<size_t>(a.drip_bytes, 1);
    for (size_t at = 0; at < body.size(); at += step) {
      std::this_thread::sleep_for(std::chrono::milliseconds(a.drip_gap_ms));
      if (!conn->Write(std::string_view(body).substr(at, step), timeout_ms)) return;
    }
  } else if (!conn->Write(head + body, timeout_ms)) {
    return;
  }
  // Reached only when every write succeeded; a failed write returns without Finish.
  conn->Finish();
}

}  // namespace sim::servers
