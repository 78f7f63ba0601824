// The HTTPS request client; see request_control.h.
#include "common/net/request_control.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "common/file/streamed_file.h"
#include "common/log/simple_log.h"
#include "common/net/service_address.h"
#include "platform/codepage.h"
#include "platform/ini_file.h"
#include "platform/socket.h"

namespace velka {
namespace {

// This is the size of every read of a file answer. The first read must hold the whole header
// block, because the header end is searched for only there.
constexpr std::size_t kFileRead = 30000;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A request as it may be written to the log: the target of its request line is left out, because
// a webhook address carries its access token in the path or query.
std::string Loggable(const std::string& request) {
  // Example: "POST /hook?t=x HTTP/1.0\r\n..." is logged as "POST [address not logged]
  // HTTP/1.0\r\n...".
  const std::size_t line_end = request.find("\r\n");
  const std::size_t first = request.find(' ');
  const std::size_t second = first == std::string::npos ? first : request.find(' ', first + 1);
  // Without two blanks inside the first line the target cannot be cut out, so nothing of the
  // request is shown.
  if (second == std::string::npos || second > line_end) return "(request not shown)";
  return request.substr(0, first + 1) + "[address not logged]" + request.substr(second);
}

constexpr std::string_view kContentLength = "Content-Length:";

// The first line of an answer, without its line end (what the first read holds of it).
std::string StatusLine(std::string_view answer) {
  // With no CR LF, find gives npos and min caps the line at 128 characters, or at the whole answer
  // when that is shorter.
  return std::string(answer.substr(0, std::min(answer.find("\r\n"), std::size_t{128})));
}

// "HTTP/1.x 200" and then a blank or the line end: the only answer that carries a file.
bool StatusLineSaysOk(std::string_view answer) {
  const std::size_t line_end = answer.find("\r\n");
  if (line_end == std::string_view::npos) return false;
  const std::string_view line = answer.substr(0, line_end);
  static constexpr std::string_view kVersion = "HTTP/1.";
  // The shortest accepted line is "HTTP/1." plus a digit plus " 200", which is twelve characters.
  if (line.size() < kVersion.size() + 5 || line.substr(0, kVersion.size()) != kVersion)
    return false;
  if (!isdigit(static_cast<unsigned char>(line[kVersion.size()]))) return false;
  const std::string_view rest = line.substr(kVersion.size() + 1);
  // rest starts after the minor digit. " 200 OK" matches by its first five characters and a bare "
  // 200" matches, while " 201" or " 2000" do not.
  return rest.substr(0, 5) == " 200 " || rest == " 200";
}

// Position of the header line named `name` (with its colon, compared without regard to case)
// among the header lines before `header_end`, or npos.
std::size_t FindHeader(std::string_view answer, std::size_t header_end, std::string_view name) {
  // The search starts at the end of the status line, so the status line itself is never taken for
  // a header. Each pass tests the line just after a CR LF, and the blank line at header_end is not
  // reached.
  std::size_t line = answer.find("\r\n");
  while (line != std::string_view::npos && line < header_end) {
    line += 2;
    // The size check keeps strncasecmp from reading past the end of the answer.
    if (answer.size() - line >= name.size() &&
        strncasecmp(answer.data() + line, name.data(), name.size()) == 0)
      return line;
    line = answer.find("\r\n", line);
  }
  return std::string_view::npos;
}

}  // namespace

const RequestProfile& RequestProfile::Library() {
  // Timeouts are milliseconds passed to SSL_Init. A library request waits up to 20,000,000 ms; a
  // library exchange is rounded up to whole seconds.
  static const RequestProfile profile{
      .post_timeout_ms = 20 * 1000,
      .post_pause_ms = 20,
      .log_post = false,
      .text_timeout_ms = 10 * 1000,
      .request_timeout_ms = 20000 * 1000,
      .exchange_unit_ms = 1000,
      .file_timeout_ms = 10 * 1000,
      .reuse_address = true,
      .port_line = nullptr,
      .connect_error = "connect ERROR [%d]",
      .connect_error_shows_port = true,
      .handshake_error = "Error: Could not build a SSL session",
      .log_file_start = true,
      .first_piece_level = LOG_TRACE,
      .length_line = "nStartPos[%d] nEndPos[%d] strLen[%s] file[%d]",
      .header_error = "비정상 자료 수신 (전체 길이 산정 오류 )!!",
      .streamed_done_level = LOG_INFO,
  };
  return profile;
}

const RequestProfile& RequestProfile::Console() {
  // The console logs the port line and each post, gives the system error number in its connect
  // error, and uses a unit of 1 ms, so exchange timeouts are not rounded.
  static const RequestProfile profile{
      .post_timeout_ms = 1000,
      .post_pause_ms = 100,
      .log_post = true,
      .text_timeout_ms = 10,
      .request_timeout_ms = 20000,
      .exchange_unit_ms = 1,
      .file_timeout_ms = 5000,
      .reuse_address = false,
      .port_line = "port number:  %d",
      .connect_error = "%d",
      .connect_error_shows_port = false,
      .handshake_error = "Error: Could not build a SSL session, %d",
      .log_file_start = false,
      .first_piece_level = LOG_DEBUG,
      .length_line = "nStartPos[%d] nEndPos[%d] strLen[%s]",
      .header_error = "Header Length Error!!",
      .streamed_done_level = LOG_DEBUG,
  };
  return profile;
}

FileAnswerHead ParseFileAnswerHead(std::string_view first) {
  FileAnswerHead head;
  head.status_ok = StatusLineSaysOk(first);
  head.status_line = StatusLine(first);
  // The header end is looked for only within the first read.
  head.header_end = first.find("\r\n\r\n");
  if (head.header_end != std::string_view::npos)
    head.length_start = FindHeader(first, head.header_end, kContentLength);
  if (head.length_start != std::string_view::npos) {
    const std::size_t value = head.length_start + kContentLength.size();
    head.length_end = first.find("\r\n", head.length_start);
    // The value text keeps everything after the colon up to the line end, leading blank included.
    // strtol skips that blank, so " 512" gives 512.
    head.length_text = std::string(first.substr(value, head.length_end - value));
    char* digits_end = nullptr;
    head.content_length = strtol(head.length_text.c_str(), &digits_end, 10);
    // The length counts as announced only when strtol consumed a digit. "Content-Length: abc"
    // leaves content_length at 0 and announced false.
    head.length_announced = digits_end != head.length_text.c_str();
  }
  return head;
}

bool RequestControl::ParseAddress(const std::string& address, uint16_t default_port) {
  ServiceAddress parts;
  std::string why;
  const bool ok = SplitServiceAddress(address, default_port, &parts, &why);
  // Port, host and path are copied from parts whether or not the split succeeded.
  m_nPort = parts.port;
  m_strHost = parts.host;
  m_strPath = parts.target;
  // The address itself is not written: a webhook address carries its access token.
  if (!ok) g_Log.WriteLog(LOG_WARN, "[RequestControl] service address unusable : %s", why.c_str());
  return ok;
}

std::string RequestControl::JsonPost(const std::string& utf8_body) const {
  // Content-Length counts the UTF-8 bytes of the body, not the CP949 text the caller passed.
  return "POST " + m_strPath + " HTTP/1.0\r\nContent-Type: application/json\r\nHost: " + m_strHost +
         "\r\nContent-Length: " + std::to_string(utf8_body.size()) + "\r\n\r\n" + utf8_body;
}

std::string RequestControl::TextGet(const std::string& utf8_body) const {
  return "GET " + m_strPath +
         " HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\nHost: " + m_strHost +
         "\r\nContent-Length: " + std::to_string(utf8_body.size()) + "\r\n\r\n" + utf8_body;
}

std::string RequestControl::FileGet() const {
  // The file request is HTTP/1.1 with keep-alive, so the end of the body is found from
  // Content-Length by ReadToLength, not from the connection closing.
  return "GET " + m_strPath +
         " HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\nHost: " + m_strHost +
         "\r\nContent-Length: 0\r\nConnection:Keep-Alive\r\n\r\n";
}

void RequestControl::Close() {
  // Both the TLS connection and the plain socket are ended, so every entry point can start with
  // Close whichever kind was open last.
  connection_.Close();
  plain_.Reset();
}

int RequestControl::SSL_Init(const std::string& address, int timeout_ms,
                             const FetchLimits* limits) {
  // Any earlier connection is dropped before the address is parsed.
  Close();
  // 443 applies when the address names no port; a bad address returns 0 before the TLS library is
  // touched.
  if (!ParseAddress(address, 443)) return 0;
  // A failed library initialisation is only logged; the connection attempt still goes on.
  if (!InitTlsLibrary()) g_Log.WriteLog(LOG_WARN, "Could not initialize the OpenSSL library");
  bool fresh = false;
  if (!trust_.Prepare(&fresh)) {
    g_Log.WriteLog(LOG_WARN, "Unable to create a new SSL context structure");
    return 0;
  }
  TlsConnectOptions options;
  // One timeout serves connect, send and receive.
  options.connect_ms = timeout_ms;
  options.send_ms = timeout_ms;
  options.receive_ms = timeout_ms;
  options.reuse_address = profile_.reuse_address;
  options.limits = limits;
  const TlsConnectResult result = connection_.Connect(&trust_, m_strHost, m_nPort, options);
  LogConnect(result);
  return result.ok() ? 1 : 0;
}

void RequestControl::LogConnect(const TlsConnectResult& r) const {
  // The checks follow how far the connection got. A session or socket failure returns before the
  // socket options are logged, and a resolve failure returns before the port line.
  if (r.step == TlsStep::kSession) {
    g_Log.WriteLog(LOG_WARN, "Unable to create a new SSL context structure");
    return;
  }
  if (r.step == TlsStep::kSocket) {
    g_Log.WriteLog(LOG_WARN, "%s  %d", "socket(AF_INET,SOCK_STREAM, 0)) == INVALID_SOCKET",
                   r.sys_error);
    return;
  }
  if (profile_.reuse_address) {
    g_Log.WriteLog(LOG_INFO, r.linger_set ? "setsocket opt SO_LINGER Success"
                                          : "setsocket opt SO_LINGER Error");
    g_Log.WriteLog(LOG_INFO, r.reuse_set ? "setsocket opt SO_REUSEADDR Success"
                                         : "setsocket opt SO_REUSEADDR Error");
  }
  if (r.step == TlsStep::kResolve) {
    g_Log.WriteLog(LOG_WARN, "Error: Cannot resolve hostname");
    return;
  }
  // Every result that got past resolving logs the port line when the profile has one, success
  // included, at WARN level.
  if (profile_.port_line != nullptr) g_Log.WriteLog(LOG_WARN, profile_.port_line, m_nPort);
  if (r.step == TlsStep::kLimits) return;
  if (r.step == TlsStep::kConnect) {
    g_Log.WriteLog(LOG_WARN, profile_.connect_error,
                   profile_.connect_error_shows_port ? static_cast<int>(m_nPort) : r.sys_error);
    return;
  }
  if (r.step == TlsStep::kHandshake) {
    g_Log.WriteLog(LOG_WARN, profile_.handshake_error, r.handshake_rc);
    // A refusal reason logs the certificate error and the reason after the handshake line.
    if (!r.peer_refused.empty()) {
      g_Log.WriteLog(LOG_WARN, "Error: Could not get a certificate");
      g_Log.WriteLog(LOG_WARN, "server certificate refused : %s", r.peer_refused.c_str());
    }
    return;
  }
  if (r.step == TlsStep::kCertificate)
    g_Log.WriteLog(LOG_WARN, "Error: Could not get a certificate");
}

std::string RequestControl::ReadAll(std::size_t piece) {
  std::string out;
  connection_.ReadToEnd(piece, &out);
  return out;
}

int RequestControl::SSL_Post_SendOnly(const std::string& address, const std::string& body) {
  if (SSL_Init(address, profile_.post_timeout_ms) != 1) {
    Close();
    return 0;
  }
  // The body is converted to UTF-8 before it is framed, and the log keeps the caller's CP949 body.
  const std::string utf8_body = platform::Cp949ToUtf8(body);
  const std::string request = JsonPost(utf8_body);
  const int written = connection_.WriteAll(request);
  // The log is CP949: the head as sent, the body as the caller gave it.
  if (profile_.log_post)
    g_Log.WriteLog(LOG_INFO, "[SSL_Request] SSL_write ret [%d] %s", written,
                   Loggable(request.substr(0, request.size() - utf8_body.size()) + body).c_str());
  // The pause comes before the connection is closed. The result reports only that the connection
  // was made, whatever `written` holds.
  Sleep(profile_.post_pause_ms);
  Close();
  return 1;
}

int RequestControl::SSL_Request_Text(const std::string& address, const std::string& body,
                                     std::string* text) {
  if (SSL_Init(address, profile_.text_timeout_ms) != 1) {
    Close();
    return 0;
  }
  const std::string request = TextGet(platform::Cp949ToUtf8(body));
  connection_.WriteAll(request);
  g_Log.WriteLog(LOG_INFO, "전송 자료 : [%s]", request.c_str());
  const std::string answer = ReadAll(10240);
  Close();
  // The text is returned from the first "[COMMON]" on, without the headers. When the marker is
  // absent, *text is left untouched and the result is still 1.
  const std::size_t at = answer.find("[COMMON]");
  if (at == std::string::npos)
    g_Log.WriteLog(LOG_WARN, "Error: File내용이 없습니다.");
  else
    *text = answer.substr(at);
  return 1;
}

int RequestControl::SSL_Request(const std::string& address, const std::string& body,
                                std::string* text) {
  if (SSL_Init(address, profile_.request_timeout_ms) != 1) {
    Close();
    return 0;
  }
  const int written = connection_.WriteAll(JsonPost(platform::Cp949ToUtf8(body)));
  g_Log.WriteLog(LOG_INFO, "[SSL_Request] SSL_write ret [%d]", written);
  const std::string answer = ReadAll(10000);
  Close();
  // The body starts after the first blank line; when there is none, *text is left untouched.
  const std::size_t at = answer.find("\r\n\r\n");
  if (at != std::string::npos) *text = answer.substr(at + 4);
  return 1;
}

int RequestControl::SSL_Exchange(const std::string& address, const std::string& request,
                                 int timeout_ms, std::string* answer) {
  answer->clear();
  const int unit = profile_.exchange_unit_ms;
  // The timeout is rounded up to a whole unit. With unit 1000, 1500 becomes 2000; with unit 1 it
  // is unchanged.
  if (SSL_Init(address, (timeout_ms + unit - 1) / unit * unit) != 1) {
    Close();
    return 0;
  }
  // The request is sent exactly as given, with no framing and no code-page conversion.
  connection_.WriteAll(request);
  *answer = ReadAll(10000);
  Close();
  return 1;
}

int RequestControl::SSL_Request_File(const std::string& address, const std::string& local_path,
                                     bool* length_announced, const FetchLimits* limits_in) {
  // This is reset first, so every failure return leaves it false.
  if (length_announced != nullptr) *length_announced = false;
  // Without limits from the caller the download is bounded by the receive time-out alone.
  const FetchLimits unbounded;
  const FetchLimits& limits = limits_in != nullptr ? *limits_in : unbounded;
  if (profile_.log_file_start)
    g_Log.WriteLog(LOG_INFO, "[RequestControl::SSL_Request_File] Start !!!");
  if (SSL_Init(address, profile_.file_timeout_ms, &limits) != 1) {
    Close();
    // Limits can already be exceeded while connecting, and that is logged with zero counts.
    if (limits.Over()) LogStopped(limits, 0, 0);
    return 0;
  }
  connection_.WriteAll(FileGet());
  std::string first(kFileRead, '\0');
  // One read is meant to hold the headers. A stop or a failure gives a negative n, and first is
  // emptied for those.
  const int n = connection_.Read(first.data(), static_cast<int>(kFileRead));
  first.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  if (n == TlsConnection::kStopped) {
    LogStopped(limits, 0, 0);
    Close();
    return 0;
  }
  // c_str stops at the first zero byte, so a binary body is logged only up to that byte.
  g_Log.WriteLog(profile_.first_piece_level, "bytes : %d buf : %s", n, first.c_str());
  // The status comes from the status line alone: "200 OK" in a header or a body of an error
  // answer is no success.
  const FileAnswerHead head = ParseFileAnswerHead(first);
  if (!head.status_ok) {
    g_Log.WriteLog(LOG_WARN, "SSL_read Rcv Error!!");
    g_Log.WriteLog(LOG_WARN, "[RequestControl::SSL_Request_File] status line [%s]",
                   head.status_line.c_str());
    Close();
    return 0;
  }
  const std::size_t header_end = head.header_end;
  const long content_length = head.content_length;
  const bool announced = head.length_announced;
  // -1 stands in for positions that were not found.
  g_Log.WriteLog(LOG_INFO, profile_.length_line,
                 head.length_start == std::string::npos ? -1 : static_cast<int>(head.length_start),
                 head.length_end == std::string::npos ? -1 : static_cast<int>(head.length_end),
                 head.length_text.c_str(), static_cast<int>(content_length));
  // When the header block did not fit in the first read, the download fails here.
  if (header_end == std::string::npos) {
    g_Log.WriteLog(LOG_WARN, profile_.header_error);
    Close();
    return 0;
  }
  // Without a length the answer counts as an empty file (what the servers have always been
  // taken to mean); the caller learns that no length was announced and decides what such a
  // file may replace.
  if (!announced)
    g_Log.WriteLog(LOG_WARN,
                   "[RequestControl::SSL_Request_File] no Content-Length announced, empty file");
  g_Log.WriteLog(LOG_INFO, "수신 길이 계산 OK [%d]  [%d]", static_cast<int>(header_end),
                 static_cast<int>(content_length));
  // Only what the server announced is taken, and no more than a file of ours can be.
  if (content_length < 0 || static_cast<std::size_t>(content_length) > max_file_bytes_) {
    g_Log.WriteLog(LOG_WARN, "비정상 자료 수신 (전체 길이 산정 오류 )!!");
    Close();
    return 0;
  }
  const std::size_t body_start = header_end + 4;
  const std::size_t length = static_cast<std::size_t>(content_length);
  // Example: a header end at 100 gives a body start of 104, and a length of 5000 gives a total of
  // 5104.
  const std::size_t total = body_start + length;
  // The body goes to disk as it arrives; the file takes its name only once it is whole.
  StreamedFile file(local_path);
  std::string why;
  if (!file.Open(&why)) {
    g_Log.WriteLog(LOG_WARN, "[RequestControl::SSL_Request_File] file not written [%s] : %s",
                   local_path.c_str(), why.c_str());
    Close();
    return 0;
  }
  // received is capped at total, so bytes beyond the announced length are not stored. first holds
  // at least body_start bytes because the header end was found in it.
  std::size_t received = std::min(first.size(), total);
  bool stored = file.Append(first.data() + body_start, received - body_start);
  const bool in_first = received >= total;
  if (stored && received < total) {
    std::size_t more = 0;
    // Exactly the remaining bytes are requested, in pieces of kFileRead, and each piece goes to
    // Append. more counts the bytes read.
    const TlsConnection::LengthRead end = connection_.ReadToLength(
        total - received, kFileRead,
        [&file](const char* data, std::size_t size) { return file.Append(data, size); }, &more);
    if (end == TlsConnection::LengthRead::kStopped) {
      LogStopped(limits, total, received + more);
      Close();
      return 0;
    }
    if (end == TlsConnection::LengthRead::kFailed) {
      g_Log.WriteLog(LOG_WARN, "SSL_read Rcv Error!! Total[%d]  nRcv[%d]", static_cast<int>(total),
                     static_cast<int>(received + more));
      Close();
      return 0;
    }
    // Only kComplete counts as stored; any other outcome leaves the file uncommitted.
    stored = end == TlsConnection::LengthRead::kComplete;
    received += more;
  }
  // The connection is closed before the file is checked and committed, on every path from here.
  Close();
  if (!stored) {
    g_Log.WriteLog(LOG_WARN, "[RequestControl::SSL_Request_File] file not written [%s] : %s",
                   local_path.c_str(), strerror(errno));
    return 0;
  }
  g_Log.WriteLog(in_first ? LOG_INFO : profile_.streamed_done_level,
                 in_first ? "[out while]Rcv Completed Total[%d]  nRcv[%d]"
                          : "Rcv Completed Total[%d]  nRcv[%d]",
                 static_cast<int>(total), static_cast<int>(received));
  g_Log.WriteLog(LOG_INFO, "File Start[%d] [%d] [%d]", static_cast<int>(body_start),
                 static_cast<int>(received), static_cast<int>(content_length));
  g_Log.WriteLog(LOG_INFO, "File Create [%d]", static_cast<int>(content_length));
  // Written whole or not at all: a reader never finds half a file.
  if (!file.Commit(&why)) {
    g_Log.WriteLog(LOG_WARN, "[RequestControl::SSL_Request_File] file not written [%s] : %s",
                   local_path.c_str(), why.c_str());
    return 0;
  }
  // The flag is set only after a successful commit.
  if (length_announced != nullptr) *length_announced = announced;
  return 1;
}

void RequestControl::LogStopped(const FetchLimits& limits, std::size_t total,
                                std::size_t received) {
  // Stopped separates a stop requested by the caller from a limit that ran out.
  g_Log.WriteLog(LOG_WARN, "[RequestControl::SSL_Request_File] %s : Total[%d]  nRcv[%d]",
                 limits.Stopped() ? "stopped by the caller" : "time limit reached",
                 static_cast<int>(total), static_cast<int>(received));
}

int RequestControl::Init_No_SSL(const std::string& address) {
  Close();
  g_Log.WriteLog(LOG_TRACE, "[RequestControl] SSL_Init Start >>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>");
  // 80 applies when the address names no port.
  if (!ParseAddress(address, 80)) return 0;
  g_Log.WriteLog(LOG_DEBUG, "[RequestControl] SSL_Init  - WSAStartup Success");
  plain_.Reset(platform::OpenTcpSocket());
  if (!plain_.valid()) {
    g_Log.WriteLog(LOG_WARN, "%s %d",
                   "[RequestControl] socket(AF_INET,SOCK_STREAM, 0)) == INVALID_SOCKET", errno);
    return 0;
  }
  g_Log.WriteLog(LOG_DEBUG, "[RequestControl] SSL_Init  - socket Success");
  platform::SetTimeouts(plain_.get(), 0, 20);
  g_Log.WriteLog(LOG_DEBUG, "[RequestControl] setsocket opt SO_RCVTIMEO Success");
  platform::SetLingerReset(plain_.get());
  g_Log.WriteLog(LOG_DEBUG, "[RequestControl] setsocket opt SO_LINGER Success");
  platform::Ipv4Endpoint addr;
  if (!platform::ResolveIPv4(m_strHost, m_nPort, &addr)) {
    g_Log.WriteLog(LOG_WARN, "[RequestControl] Error: Cannot resolve hostname");
    return 0;
  }
  g_Log.WriteLog(LOG_DEBUG, "[RequestControl] SSL_Init  - gethostbyname Success");
  if (!platform::ConnectBounded(plain_.get(), addr, 10000)) {
    g_Log.WriteLog(LOG_WARN, "[RequestControl] connect ERROR");
    return 0;
  }
  g_Log.WriteLog(LOG_DEBUG, "[RequestControl] SSL_Init  - connect Success");
  g_Log.WriteLog(LOG_TRACE, "[RequestControl] SSL_Init End <<<<<<<<<<<<<<<<<<<<<<<<<<<<");
  return 1;
}

int RequestControl::SendRequest_No_SSL_SendOnly(const std::string& address,
                                                const std::string& body) {
  g_Log.WriteLog(LOG_TRACE, "[SendRequest_No_SSL_SendOnly] Start !!!");
  if (Init_No_SSL(address) != 1) {
    Close();
    return 0;
  }
  const std::string request = JsonPost(platform::Cp949ToUtf8(body));
  // Only a negative byte count fails the call.
  const platform::SocketIo sent = platform::SendSome(plain_.get(), request.data(), request.size());
  if (sent.bytes < 0) {
    g_Log.WriteLog(LOG_WARN, "[RequestControl] [SendRequest_No_SSL_SendOnly] send Error");
    Close();
    return 0;
  }
  // The fixed pause comes before the socket is closed.
  Sleep(20);
  Close();
  g_Log.WriteLog(LOG_TRACE, "[SendRequest_No_SSL_SendOnly] End !!!");
  return 1;
}

}  // namespace velka
