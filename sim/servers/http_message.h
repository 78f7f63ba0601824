// HTTP/1.x as the simulated servers speak it: reading one request (header block and a body of
// Content-Length bytes) with limits, and writing one answer, with the deliberate faults the
// tests ask for (no Content-Length, a chunked body, extra header lines, a body cut short, an
// oversized header, a slow start, a body dripping in, a server that never answers, a large body
// of junk made while it is sent).
//
// Thread safety: free functions; safe for concurrent use.
#ifndef VELKA_SIM_SERVERS_HTTP_MESSAGE_H_
#define VELKA_SIM_SERVERS_HTTP_MESSAGE_H_

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "sim/servers/connection.h"

namespace sim::servers {

inline constexpr size_t kMaxHeaderBytes = 64 * 1024;
inline constexpr size_t kMaxBodyBytes = 16 * 1024 * 1024;

struct HttpRequest {
  std::string method;
  std::string target;  // as sent, query included
  std::string path;    // target without the query
  std::string version;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string raw_head;  // the header block as received
  std::string error;     // why the request is malformed; "" when it is fine

  // The value of the first header named `name` (compared without regard to case), or "".
  std::string Header(const std::string& name) const;
};

// Reads one request. Returns false when nothing at all arrived (a port probe); otherwise true,
// with `error` set when the request is malformed (the fields then hold what could be read).
bool ReadHttpRequest(Connection* conn, int timeout_ms, HttpRequest* out);

struct HttpAnswer {
  int status = 200;
  std::string reason = "OK";
  std::string content_type = "application/octet-stream";
  std::string body;
  // Faults.
  bool content_length = true;   // false: no Content-Length header
  long cut_body_at = -1;        // >= 0: send only this many body bytes, then close
  size_t header_padding = 0;    // > 0: an extra header line of this many bytes
  int delay_ms = 0;             // wait before the first byte
  bool close_silently = false;  // write nothing at all
  bool chunked = false;         // body in chunked transfer coding, no Content-Length
  int silent_ms = 0;            // > 0: write nothing, hold the connection until the client leaves
                                // or this long has passed
  int drip_gap_ms = 0;          // > 0: the body in pieces of drip_bytes, this long apart
  size_t drip_bytes = 1;
  size_t junk_bytes = 0;  // > 0: the body is this many bytes of junk instead of `body`,
                          // made piece by piece as it is sent (never held whole)
  std::vector<std::string> extra_headers;  // whole header lines ("Name: value"), in order
};

// Writes the answer (status line, headers with "Connection: close", body) honouring its faults.
void WriteHttpAnswer(Connection* conn, const HttpAnswer& answer, int timeout_ms);

}  // namespace sim::servers

#endif  // VELKA_SIM_SERVERS_HTTP_MESSAGE_H_
