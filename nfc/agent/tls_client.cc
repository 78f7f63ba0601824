// One TLS connection per message; see tls_client.h.
#include "nfc/agent/tls_client.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "common/log/simple_log.h"
#include "common/net/service_address.h"
#include "common/thread/qrx_thread.h"
#include "platform/codepage.h"
#include "platform/msg/message_layer.h"

namespace nfc {
namespace {

// The size of each read, both in the read thread and in ReadToEnd.
constexpr int kReadChunk = 30000;

}  // namespace

CTLSClient::CTLSClient() { trust_.set_keep_sessions(true); }

// The read thread uses `connection_`, so it is stopped before the connection is freed.
CTLSClient::~CTLSClient() {
  StopReadThread();
  SSL_ResourceFree();
}

// A target without a port gets 443. Host, port and path are assigned even when splitting fails;
// GetFraming uses the host and PostFraming the path, so SSL_Init must run before either.
bool CTLSClient::ParseTarget(const std::string& target) {
  velka::ServiceAddress parts;
  std::string why;
  const bool ok = velka::SplitServiceAddress(target, 443, &parts, &why);
  m_nPort = parts.port;
  m_strHost = parts.host;
  m_strPath = parts.target;
  if (!ok)
    g_Log.WriteLog(LOG_WARN, "[CTLSClient::SSL_Init] target address unusable : %s", why.c_str());
  return ok;
}

// `fresh` is true only when Prepare built a new context, and only then are the context lines
// logged.
bool CTLSClient::EnsureContext() {
  bool fresh = false;
  if (!trust_.Prepare(&fresh)) {
    g_Log.WriteLog(LOG_WARN, "[CTLSClient::SSL_Init] Unable to create a new SSL context structure");
    return false;
  }
  if (fresh) {
    // A new context (the trust changed) starts without a session to resume.
    g_Log.WriteLog(LOG_DEBUG, "[CTLSClient::SSL_Init] SSLv23_client_method.");
    g_Log.WriteLog(LOG_DEBUG, "[CTLSClient::SSL_Init] SSL_CTX_new Success.");
  }
  return true;
}

// Each call drops the previous connection and starts a new one. `last_reused_` is cleared first,
// so a failure leaves it false. A `timeout_ms` of 0, as StartReadThread passes, sets no time-outs.
int CTLSClient::SSL_Init(const std::string& target, int timeout_ms) {
  g_Log.WriteLog(LOG_DEBUG, "%s", "[CTLSClient::SSL_Init] Start !!");
  SSL_ResourceFree();
  last_reused_ = false;
  if (!ParseTarget(target)) return 0;
  g_Log.WriteLog(LOG_DEBUG, "[CTLSClient::SSL_Init] algorithms.");
  if (!velka::InitTlsLibrary()) {
    g_Log.WriteLog(LOG_WARN, "[CTLSClient::SSL_Init] Could not initialize the OpenSSL library");
    return 0;
  }
  g_Log.WriteLog(LOG_DEBUG, "[CTLSClient::SSL_Init] SSL_library_init Success.");
  if (!EnsureContext()) return 0;

  velka::TlsConnectOptions options;
  options.connect_ms = timeout_ms;
  options.send_ms = timeout_ms;
  options.receive_ms = timeout_ms;
  options.offer_session = resumption_;
  options.close_notify = false;
  velka::TlsConnectResult result;
  {
    // Connecting sets the socket that StopReadThread may shut down.
    std::lock_guard<std::mutex> lock(socket_mu_);
    result = connection_.Connect(&trust_, m_strHost, m_nPort, options);
  }
  LogConnect(result, timeout_ms);
  if (!result.ok()) return 0;
  last_reused_ = result.resumed;
  return 1;
}

// Repeats the success lines of every step in connection order and stops at the step named in
// `r.step`. For example, a kResolve failure logs the startup, socket, time-out (only when
// `timeout_ms` > 0) and linger lines, then the resolve error.
void CTLSClient::LogConnect(const velka::TlsConnectResult& r, int timeout_ms) const {
  using velka::TlsStep;
  if (r.step == TlsStep::kSession) {
    g_Log.WriteLog(LOG_WARN, "[CTLSClient::SSL_Init] Unable to create a new SSL context structure");
    return;
  }
  g_Log.WriteLog(LOG_DEBUG, "[CTLSClient::SSL_Init] WSAStartup Success.");
  if (r.step == TlsStep::kSocket) {
    g_Log.WriteLog(LOG_WARN, "%s[%d]",
                   "[CTLSClient::SSL_Init] socket(AF_INET,SOCK_STREAM, 0)) == INVALID_SOCKET",
                   r.sys_error);
    return;
  }
  g_Log.WriteLog(LOG_DEBUG, "[CTLSClient::SSL_Init] socket Success.");
  if (timeout_ms > 0) {
    g_Log.WriteLog(LOG_DEBUG, "[CTLSClient::SSL_Init] setsocket opt SO_SNDTIMEO set %d",
                   timeout_ms);
    g_Log.WriteLog(LOG_DEBUG, "[CTLSClient::SSL_Init] setsocket opt SO_RCVTIMEO set %d",
                   timeout_ms);
  }
  g_Log.WriteLog(LOG_DEBUG, "[CTLSClient::SSL_Init] setsocket opt SO_LINGER Success.");
  if (r.step == TlsStep::kResolve) {
    g_Log.WriteLog(LOG_WARN, "%s", "[CTLSClient::SSL_Init] Error: Cannot resolve hostname");
    return;
  }
  g_Log.WriteLog(LOG_DEBUG, "[CTLSClient::SSL_Init] gethostbyname Success.");
  // A failure at the kLimits step is logged like a failed connect, with the port.
  if (r.step == TlsStep::kConnect || r.step == TlsStep::kLimits) {
    g_Log.WriteLog(LOG_WARN, "%s [%d]", "[CTLSClient::SSL_Init] connect ERROR", m_nPort);
    return;
  }
  g_Log.WriteLog(LOG_DEBUG, "[CTLSClient::SSL_Init] connect Success.");
  if (r.step == TlsStep::kHandshake) {
    g_Log.WriteLog(
        LOG_WARN, "%s, %d",
        "[CTLSClient::SSL_Init] Error: Could not build a SSL session : ", r.handshake_rc);
    g_Log.WriteLog(LOG_WARN, "%s, %d",
                   "[CTLSClient::SSL_Init] Could not build a SSL session : ", r.handshake_kind);
    if (!r.peer_refused.empty())
      g_Log.WriteLog(LOG_WARN, "[CTLSClient::SSL_Init] peer certificate refused : %s",
                     r.peer_refused.c_str());
    return;
  }
  g_Log.WriteLog(LOG_DEBUG, "[RequestControl::SSL_Init] SSL_Init  - SSL_connect Success.");
  if (r.step == TlsStep::kCertificate) {
    g_Log.WriteLog(LOG_WARN, "[CTLSClient::SSL_Init] Error: Could not get a certificate");
    return;
  }
  g_Log.WriteLog(LOG_DEBUG, "[CTLSClient::SSL_Init] SSL_get_peer_certificate Success.");
  g_Log.WriteLog(LOG_TRACE, "%s", "[CTLSClient::SSL_Init] End !!");
}

void CTLSClient::SSL_ResourceFree() {
  g_Log.WriteLog(LOG_TRACE, "[CTLSClient::SSL_ResourceFree] Start !!");
  CloseConnection();
  g_Log.WriteLog(LOG_DEBUG, "[CTLSClient::SSL_ResourceFree] End !! ");
}

void CTLSClient::CloseConnection() {
  // Takes the same lock as SSL_Init and StopReadThread, so closing never overlaps a connect or an
  // interrupt.
  std::lock_guard<std::mutex> lock(socket_mu_);
  connection_.Close();
}

// With no thread running there is nothing to stop, and 1 is returned.
int CTLSClient::StopReadThread() {
  if (!m_pReadThread) return 1;
  g_Log.WriteLog(LOG_TRACE, "[CTLSClient::StopReadThread] 쓰레드 종료 !!!");
  // The flag is set before the interrupt, so the thread sees it once its read returns and posts
  // nothing.
  read_cancelled_.store(true);
  {
    // A read without time-out would wait for the agent for ever: cut it off.
    std::lock_guard<std::mutex> lock(socket_mu_);
    connection_.Interrupt();
  }
  m_pReadThread.reset();  // stops the thread (bounded) and joins it
  return 1;
}

// Any previous read thread is stopped and its cancel flag cleared before the new request. The
// connection has no time-out, so the thread waits for the agent until it answers or StopReadThread
// cuts it off.
int CTLSClient::StartReadThread(HWND target_window, const std::string& target,
                                const std::string& json) {
  StopReadThread();
  read_cancelled_.store(false);
  if (SSL_Init(target, 0) != 1) {
    SSL_ResourceFree();
    return 0;
  }
  m_hTargetWnd = target_window;
  // The CP949 text is converted to UTF-8 and sent in GET framing. 0 is returned when no byte was
  // written.
  int written = WriteAll(GetFraming(platform::Cp949ToUtf8(json)));
  if (written < 1) return 0;
  g_Log.WriteLog(LOG_DEBUG, "[SSL_Request_Send] After SSL_Write nRet[%d] - Start Recv Thread",
                 written);
  g_Log.WriteLog(LOG_INFO, "[CTLSClient::StartReadThread] 쓰레드 시작 !!!");
  m_pReadThread = std::make_unique<CQRXThread>(&CTLSClient::StReadThreadProc);
  if (m_pReadThread->GetThreadStatus() != CQRXThread::kCreated || m_pReadThread->Start(this) != 1) {
    g_Log.WriteLog(LOG_WARN, "[StReadThreadProc] m_pReadThread is NULL !!!");
    m_pReadThread.reset();
  }
  return 1;
}

// `wparam` is 1 only when a connection was open when the thread started. With 0, the receiver gets
// an empty buffer.
int CTLSClient::StReadThreadProc(void* arg) {
  auto* self = static_cast<CTLSClient*>(arg);
  g_Log.WriteLog(LOG_DEBUG, "[StReadThreadProc] START!!!");
  WPARAM wparam = 0;
  int n = 0;
  if (self->connection_.open()) {
    wparam = 1;
    self->m_strRcvBuf.clear();
    std::string buf(kReadChunk, '\0');
    // At most three reads with a positive count, ending at the first read that returns 0 or less.
    for (int count = 0; count < 3;) {
      velka::TlsReadEnd end = velka::TlsReadEnd::kNone;
      int err = 0;
      n = self->connection_.Read(buf.data(), kReadChunk, &end, &err);
      g_Log.WriteLog(LOG_DEBUG, "[StReadThreadProc] fd[%d] nRet[%d] Count[%d] !!!",
                     self->connection_.socket_id(), n, count);
      if (n < 1) {
        if (n < 0) {
          switch (end) {
            case velka::TlsReadEnd::kProtocol:
              g_Log.WriteLog(LOG_WARN, "[StReadThreadProc] SSL_ERROR_SSL");
              break;
            case velka::TlsReadEnd::kWantRead:
              g_Log.WriteLog(LOG_WARN, "[StReadThreadProc] SSL_ERROR_WANT_READ");
              break;
            case velka::TlsReadEnd::kWantWrite:
              g_Log.WriteLog(LOG_WARN, "[StReadThreadProc] SSL_ERROR_WANT_WRITE");
              break;
            case velka::TlsReadEnd::kLookup:
              g_Log.WriteLog(LOG_WARN, "[StReadThreadProc] SSL_ERROR_WANT_X509_LOOKUP");
              break;
            case velka::TlsReadEnd::kSystem:
              g_Log.WriteLog(LOG_WARN, "[StReadThreadProc] SSL_ERROR_SYSCALL");
              g_Log.WriteLog(LOG_WARN, "[StReadThreadProc] [%d] [%u] [%x]", err,
                             static_cast<unsigned>(err), static_cast<unsigned>(err));
              break;
            default:
              g_Log.WriteLog(LOG_WARN, "[StReadThreadProc] UNKNOW");
              break;
          }
        }
        break;
      }
      ++count;
      // A chunk starting with a NUL byte still counts toward the three but adds nothing, followed
      // by a 50 ms pause.
      if (buf[0] == '\0') {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      } else {
        // strnlen stops at the first NUL byte within the `n` bytes read. For example, 120 bytes
        // with no NUL append all 120.
        self->m_strRcvBuf.append(buf.data(), strnlen(buf.data(), static_cast<std::size_t>(n)));
      }
    }
    if (self->m_strRcvBuf.empty())
      g_Log.WriteLog(LOG_DEBUG, "[StReadThreadProc] 데이터없음!! fd[%d] nRet[%d] Data[%s] !!!",
                     self->connection_.socket_id(), n, self->m_strRcvBuf.c_str());
    g_Log.WriteLog(LOG_TRACE, "[UM_SSL_RECEIVE_MSG]  Rcv Ok!!");
  }
  // The connection is freed before the answer is posted, whether or not the read was cancelled.
  self->SSL_ResourceFree();
  if (self->read_cancelled_.load()) return 0;  // a newer request replaced this one
  g_Log.WriteLog(LOG_INFO, "[StReadThreadProc] Before Send Data!!!");
  // `lparam` points at the client's own buffer, so the receiver reads it in place. The client must
  // still exist then, and the next read thread clears the buffer.
  const LPARAM lparam = reinterpret_cast<LPARAM>(&self->m_strRcvBuf);
  const bool posted = platform::PostMessage(self->m_hTargetWnd, UM_SSL_RECEIVE_MSG, wparam, lparam);
  g_Log.WriteLog(LOG_INFO, posted ? "[StReadThreadProc] Message 전송 !!!"
                                  : "[StReadThreadProc] Message 전송 실패 !!!");
  g_Log.WriteLog(LOG_DEBUG, "[StReadThreadProc] After Send Data!!!");
  char line[96];
  snprintf(line, sizeof line, "PostMessage pRcvr->m_hwnd : [%02llX]",
           static_cast<unsigned long long>(self->m_hTargetWnd));
  g_Log.WriteLog(LOG_INFO, "[StReadThreadProc] - [%s] ", line);
  g_Log.WriteLog(LOG_INFO, "[StReadThreadProc] Error Code[%d]", posted ? 0 : errno);
  if (platform::IsWindow(self->m_hTargetWnd))
    g_Log.WriteLog(LOG_DEBUG, "[StReadThreadProc] - Available Handle");
  else
    g_Log.WriteLog(LOG_WARN, "[StReadThreadProc] - Handle Error");
  // When posting fails, a window is looked up by the name "VelkaNFCDLL". SendMessage delivers to
  // it synchronously, and it is skipped if no window is found.
  if (!posted) {
    HWND fallback = platform::FindWindow("VelkaNFCDLL");
    snprintf(line, sizeof line, "FindWindow m_hwnd : [%02llX]",
             static_cast<unsigned long long>(fallback));
    g_Log.WriteLog(LOG_INFO, "[StReadThreadProc] - [%s] ", line);
    if (fallback != 0) platform::SendMessage(fallback, UM_SSL_RECEIVE_MSG, wparam, lparam);
  }
  g_Log.WriteLog(LOG_INFO, "[StReadThreadProc] Error Code(#2)[%d]", 0);
  return 0;
}

// The JSON goes between "JSON_DATA=[" and "]JSON_END" in the request line, with the host that
// ParseTarget stored.
std::string CTLSClient::GetFraming(const std::string& json_utf8) const {
  return "GET /?JSON_DATA=[" + json_utf8 + "]JSON_END HTTP/1.0\r\nHost: " + m_strHost +
         "\r\nConnection: Keep-Alive\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "ser-Agent: Mozilla/5.0 (Windows NT 6.1; Win64; x64; Trident/7.0; rv:11.0) like Gecko\r\n"
         "Accept-Encoding: gzip, deflate, sdch\r\nAccept-Language: ko-KR\r\n\r\n";
}

// Content-Length is the byte count of the UTF-8 body, and the request path is the one taken from
// the target.
std::string CTLSClient::PostFraming(const std::string& json_utf8) const {
  return "POST " + m_strPath + " HTTP/1.0\r\nContent-Type: application/json\r\nHost: " + m_strHost +
         "\r\nContent-Length: " + std::to_string(json_utf8.size()) + "\r\n\r\n" + json_utf8;
}

// A negative result from the connection becomes 0, so callers test `< 1`.
int CTLSClient::WriteAll(const std::string& bytes) {
  // What was written before a failure; a failure before the first byte counts as none.
  return std::max(0, connection_.WriteAll(bytes));
}

// Connects, writes the GET-framed request, reads until the connection ends into `reply` in chunks
// of kReadChunk, then frees the connection. The result is 1 once SSL_Init succeeded.
int CTLSClient::SSL_Request(const std::string& target, const std::string& json, std::string* reply,
                            int timeout_ms) {
  g_Log.WriteLog(LOG_INFO, "[CTLSClient::SSL_Request] Timeout [%d]", timeout_ms);
  if (SSL_Init(target, timeout_ms) != 1) {
    SSL_ResourceFree();
    return 0;
  }
  WriteAll(GetFraming(platform::Cp949ToUtf8(json)));
  reply->clear();
  const int n = connection_.ReadToEnd(kReadChunk, reply);
  if (n < 0) g_Log.WriteLog(LOG_DEBUG, "[CTLSClient::SSL_Request] bytes[%d] buf[%s]", n, "");
  SSL_ResourceFree();
  return 1;
}

int CTLSClient::SSL_Request_SendOnly(const std::string& target, const std::string& json,
                                     int timeout_ms, bool get_framing) {
  g_Log.WriteLog(LOG_TRACE, "[CTLSClient::SSL_Request_SendOnly] Start !!!!!!");
  if (SSL_Init(target, timeout_ms) != 1) {
    g_Log.WriteLog(LOG_TRACE,
                   "[CTLSClient::SSL_Request_SendOnly] SSL_Init Fail !!! SSL_ResourceFree !!!");
    SSL_ResourceFree();
    return 0;
  }
  // Callers pass CP949 text; the agent and the deploy-status service receive UTF-8.
  const std::string utf8 = platform::Cp949ToUtf8(json);
  WriteAll(get_framing ? GetFraming(utf8) : PostFraming(utf8));
  // The peer reads the message before the connection is reset.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  g_Log.WriteLog(
      LOG_TRACE,
      "[CTLSClient::SSL_Request_SendOnly] SSL_Request SendOnly End !!! SSL_ResourceFree !!!");
  // Freed after the 500 ms pause, so the peer has time to read the message before the connection
  // goes.
  SSL_ResourceFree();
  return 1;
}

}  // namespace nfc
