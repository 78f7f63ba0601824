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

constexpr int kIoTimeoutMs = 10000;
// More connections than this at once are closed at once: a runaway client must not exhaust
// the process.
constexpr size_t kMaxConnections = 128;

}  // namespace

HttpServer::HttpServer(std::string name, SSL_CTX* ctx, Router* router, JsonLinesWriter* record)
    : name_(std::move(name)), ctx_(ctx), router_(router), record_(record) {}

HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Listen(uint16_t port, uint16_t* bound, std::string* error) {
  listener_ = ListenLoopback(port, bound, error);
  return listener_.valid();
}

void HttpServer::Start() {
  accept_thread_ = std::thread([this] { AcceptLoop(); });
}

void HttpServer::Stop() {
  if (stopping_.exchange(true)) return;
  if (listener_.valid()) ::shutdown(listener_.get(), SHUT_RDWR);
  if (accept_thread_.joinable()) accept_thread_.join();
  {
    std::lock_guard<std::mutex> lock(conn_mu_);
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  threads_.JoinAll();
}

void HttpServer::AcceptLoop() {
  while (!stopping_) {
    UniqueFd fd = AcceptOne(listener_.get());
    if (!fd.valid()) {
      if (stopping_) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    {
      std::lock_guard<std::mutex> lock(conn_mu_);
      if (stopping_) break;
      if (threads_.running() >= kMaxConnections) {
        std::fprintf(stderr, "[velka-servers] %s: too many connections; one dropped\n",
                     name_.c_str());
        continue;
      }
      open_fds_.insert(fd.get());
    }
    auto shared_fd = std::make_shared<UniqueFd>(std::move(fd));
    threads_.Spawn([this, shared_fd] {
      int raw_fd = shared_fd->get();
      Serve(std::move(*shared_fd));
      std::lock_guard<std::mutex> lock(conn_mu_);
      open_fds_.erase(raw_fd);
    });
  }
}

void HttpServer::Serve(UniqueFd fd) {
  std::unique_ptr<Connection> conn;
  if (ctx_) {
    TlsStream stream;
    std::string error;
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
  if (!ReadHttpRequest(conn.get(), kIoTimeoutMs, &request)) return;  // a port probe

  std::string fault;
  HttpAnswer answer;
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
  record["seq"] = ++seq_;
  record["server"] = name_;
  record["method"] = ToUtf8Lossy(request.method);
  record["target"] = ToUtf8Lossy(request.target);
  record["path"] = ToUtf8Lossy(request.path);
  record["version"] = ToUtf8Lossy(request.version);
  Json::Value headers(Json::objectValue);
  Json::Value header_list(Json::arrayValue);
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
  record["body"] = ToUtf8Lossy(request.body);
  record["body_b64"] = Base64(request.body);
  record["body_is_utf8"] = IsValidUtf8(request.body);
  record["status"] = answer.status;
  record["fault"] = fault;
  if (!request.error.empty()) record["error"] = request.error;
  record_->Append(record);

  WriteHttpAnswer(conn.get(), answer, kIoTimeoutMs);
}

}  // namespace sim::servers
