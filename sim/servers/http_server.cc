// One listener of the simulated servers.
#include "sim/servers/http_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "sim/common/net.h"
#include "sim/servers/connection.h"
#include "sim/servers/http_message.h"

namespace sim::servers {
namespace {

// Bounds the TLS handshake, the whole request read and each write of the answer.
constexpr int kIoTimeoutMs = 10000;
// More connections than this at once are closed at once: a runaway client must not exhaust
// the process.
constexpr size_t kMaxConnections = 128;

}  // namespace

// The prefixed name labels the base listener, which also receives the connection cap.
HttpServer::HttpServer(std::string name, SSL_CTX* ctx, Router* router, JsonLinesWriter* record)
    : LoopbackServer("[velka-servers] " + name, kMaxConnections),
      name_(std::move(name)),
      ctx_(ctx),
      router_(router),
      record_(record) {}

HttpServer::~HttpServer() { Stop(); }

void HttpServer::Serve(UniqueFd fd) {
  std::unique_ptr<Connection> conn;
  if (ctx_) {
    TlsStream stream;
    std::string error;
    // A failed handshake is logged and the connection is dropped without a record.
    if (!stream.Accept(ctx_, std::move(fd), kIoTimeoutMs, &error)) {
      std::fprintf(stderr, "[velka-servers] %s: TLS handshake refused: %s\n", name_.c_str(),
                   error.c_str());
      return;
    }
    conn = std::make_unique<TlsConnection>(std::move(stream));
  } else {
    conn = std::make_unique<PlainConnection>(std::move(fd));
  }

  HttpRequest request;
  // A connection that sent nothing is neither recorded nor answered.
  if (!ReadHttpRequest(conn.get(), kIoTimeoutMs, &request)) return;  // a port probe

  std::string fault;
  HttpAnswer answer;
  // Malformed requests bypass the Router, so no fault applies and "fault" is recorded empty.
  if (request.error.empty()) {
    answer = router_->Answer(name_, request, &fault);
  } else {
    answer.status = 400;
    answer.reason = "Bad Request";
    answer.content_type = "text/plain";
    answer.body = "400 Bad Request: " + request.error + "\n";
    std::fprintf(stderr, "[velka-servers] %s: malformed request: %s\n", name_.c_str(),
                 request.error.c_str());
  }

  Json::Value record(Json::objectValue);
  record["kind"] = "request";
  record["time"] = NowText();
  // seq_ is atomic because connections are served on their own threads; each request gets a
  // distinct number.
  record["seq"] = ++seq_;
  record["server"] = name_;
  record["method"] = ToUtf8Lossy(request.method);
  record["target"] = ToUtf8Lossy(request.target);
  record["path"] = ToUtf8Lossy(request.path);
  record["version"] = ToUtf8Lossy(request.version);
  Json::Value headers(Json::objectValue);
  Json::Value header_list(Json::arrayValue);
  // "headers" keeps only the last value of a repeated name, while "header_list" keeps every pair
  // in order.
  for (const auto& [name, value] : request.headers) {
    headers[ToUtf8Lossy(name)] = ToUtf8Lossy(value);
    Json::Value pair(Json::arrayValue);
    pair.append(ToUtf8Lossy(name));
    pair.append(ToUtf8Lossy(value));
    header_list.append(pair);
  }
  record["headers"] = headers;
  record["header_list"] = header_list;
  record["head_raw"] = ToUtf8Lossy(request.raw_head);
  // The body is recorded both as lossy text and as Base64, so bytes that are not UTF-8 still
  // appear in "body_b64".
  record["body"] = ToUtf8Lossy(request.body);
  record["body_b64"] = Base64(request.body);
  record["body_is_utf8"] = IsValidUtf8(request.body);
  record["status"] = answer.status;
  record["fault"] = fault;
  if (!request.error.empty()) record["error"] = request.error;
  // The record is appended before the answer is written, so requests answered with a delay,
  // silence or a drip are logged at once.
  record_->Append(record);

  WriteHttpAnswer(conn.get(), answer, kIoTimeoutMs);
}

}  // namespace sim::servers
