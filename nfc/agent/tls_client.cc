// One TLS connection per message; see tls_client.h.
#include "nfc/agent/tls_client.h"

#include <netinet/in.h>
#include <openssl/err.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "common/log/simple_log.h"
#include "common/net/service_address.h"
#include "common/net/socket_bio.h"
#include "common/net/tcp_connect.h"
#include "common/thread/qrx_thread.h"
#include "platform/codepage.h"
#include "platform/msg/message_layer.h"

namespace nfc {
namespace {

constexpr int kReadChunk = 30000;

// Where a context keeps the client it belongs to (for the new-session callback).
int ClientIndex() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

}  // namespace

CTLSClient::CTLSClient() = default;

CTLSClient::~CTLSClient() {
  StopReadThread();
  SSL_ResourceFree();
  if (resume_ != nullptr) SSL_SESSION_free(resume_);
}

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

int CTLSClient::OnNewSession(SSL* ssl, SSL_SESSION* session) {
  auto* self = static_cast<CTLSClient*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), ClientIndex()));
  if (self == nullptr) return 0;
  if (self->resume_ != nullptr) SSL_SESSION_free(self->resume_);
  self->resume_ = session;  // we keep the reference
  self->resume_target_ = self->m_strHost + ":" + std::to_string(self->m_nPort);
  return 1;
}

bool CTLSClient::EnsureContext() {
  bool fresh = false;
  SSL_CTX* ctx = trust_.Context(&fresh);
  if (ctx == nullptr) {
    g_Log.WriteLog(LOG_WARN, "[CTLSClient::SSL_Init] Unable to create a new SSL context structure");
    return false;
  }
  if (fresh) {
    g_Log.WriteLog(LOG_DEBUG, "[CTLSClient::SSL_Init] SSLv23_client_method.");
    g_Log.WriteLog(LOG_DEBUG, "[CTLSClient::SSL_Init] SSL_CTX_new Success.");
    // A new context (the trust changed) starts without a session to resume.
    if (resume_ != nullptr) SSL_SESSION_free(resume_);
    resume_ = nullptr;
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(ctx, &CTLSClient::OnNewSession);
    SSL_CTX_set_ex_data(ctx, ClientIndex(), this);
  }
  m_pCTX = ctx;
  return true;
}

int CTLSClient::SSL_Init(const std::string& target, int timeout_ms) {
  g_Log.WriteLog(LOG_DEBUG, "%s", "[CTLSClient::SSL_Init] Start !!");
  SSL_ResourceFree();
  last_reused_ = false;
  if (!ParseTarget(target)) return 0;
  g_Log.WriteLog(LOG_DEBUG, "[CTLSClient::SSL_Init] algorithms.");
  if (OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr) != 1) {
    g_Log.WriteLog(LOG_WARN, "[CTLSClient::SSL_Init] Could not initialize the OpenSSL library");
    return 0;
  }
  g_Log.WriteLog(LOG_DEBUG, "[CTLSClient::SSL_Init] SSL_library_init Success.");
  if (!EnsureContext()) return 0;
  m_pSSL = SSL_new(m_pCTX);
  if (m_pSSL == nullptr) {
    g_Log.WriteLog(LOG_WARN, "[CTLSClient::SSL_Init] Unable to create a new SSL context structure");
    return 0;
  }
  // The peer must be the one we asked for: its address (the agent) or its host name.
  velka::TlsTrust::ExpectPeer(m_pSSL, m_strHost);
  g_Log.WriteLog(LOG_DEBUG, "[CTLSClient::SSL_Init] WSAStartup Success.");

  m_nSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_nSocket < 0) {
    g_Log.WriteLog(LOG_WARN, "%s[%d]",
                   "[CTLSClient::SSL_Init] socket(AF_INET,SOCK_STREAM, 0)) == INVALID_SOCKET", errno);
    return 0;
  }
  g_Log.WriteLog(LOG_DEBUG, "[CTLSClient::SSL_Init] socket Success.");
  if (timeout_ms > 0) {
    velka::SetTimeouts(m_nSocket, timeout_ms, 0);
    g_Log.WriteLog(LOG_DEBUG, "[CTLSClient::SSL_Init] setsocket opt SO_SNDTIMEO set %d", timeout_ms);
    velka::SetTimeouts(m_nSocket, 0, timeout_ms);
    g_Log.WriteLog(LOG_DEBUG, "[CTLSClient::SSL_Init] setsocket opt SO_RCVTIMEO set %d", timeout_ms);
  }
  velka::SetLingerReset(m_nSocket);
  g_Log.WriteLog(LOG_DEBUG, "[CTLSClient::SSL_Init] setsocket opt SO_LINGER Success.");
  velka::SetNoDelay(m_nSocket);

  sockaddr_in addr{};
  if (!velka::ResolveIPv4(m_strHost, m_nPort, &addr)) {
    g_Log.WriteLog(LOG_WARN, "%s", "[CTLSClient::SSL_Init] Error: Cannot resolve hostname");
    return 0;
  }
  g_Log.WriteLog(LOG_DEBUG, "[CTLSClient::SSL_Init] gethostbyname Success.");
  if (!velka::ConnectBounded(m_nSocket, addr, timeout_ms)) {
    g_Log.WriteLog(LOG_WARN, "%s [%d]", "[CTLSClient::SSL_Init] connect ERROR", m_nPort);
    return 0;
  }
  g_Log.WriteLog(LOG_DEBUG, "[CTLSClient::SSL_Init] connect Success.");

  velka::AttachSocket(m_pSSL, m_nSocket);
  if (resumption_ && resume_ != nullptr && resume_target_ == m_strHost + ":" + std::to_string(m_nPort))
    SSL_set_session(m_pSSL, resume_);
  int rc = SSL_connect(m_pSSL);
  if (rc != 1) {
    int kind = SSL_get_error(m_pSSL, rc);
    g_Log.WriteLog(LOG_WARN, "%s, %d", "[CTLSClient::SSL_Init] Error: Could not build a SSL session : ", rc);
    g_Log.WriteLog(LOG_WARN, "%s, %d", "[CTLSClient::SSL_Init] Could not build a SSL session : ", kind);
    long verify = SSL_get_verify_result(m_pSSL);
    if (verify != X509_V_OK)
      g_Log.WriteLog(LOG_WARN, "[CTLSClient::SSL_Init] peer certificate refused : %s",
                     X509_verify_cert_error_string(verify));
    ERR_clear_error();
    return 0;
  }
  last_reused_ = SSL_session_reused(m_pSSL) == 1;
  g_Log.WriteLog(LOG_DEBUG, "[RequestControl::SSL_Init] SSL_Init  - SSL_connect Success.");
  m_pCert = SSL_get1_peer_certificate(m_pSSL);
  if (m_pCert == nullptr) {
    g_Log.WriteLog(LOG_WARN, "[CTLSClient::SSL_Init] Error: Could not get a certificate");
    return 0;
  }
  g_Log.WriteLog(LOG_DEBUG, "[CTLSClient::SSL_Init] SSL_get_peer_certificate Success.");
  g_Log.WriteLog(LOG_TRACE, "%s", "[CTLSClient::SSL_Init] End !!");
  return 1;
}

void CTLSClient::SSL_ResourceFree() {
  g_Log.WriteLog(LOG_TRACE, "[CTLSClient::SSL_ResourceFree] Start !!");
  if (m_pSSL != nullptr) {
    // No closing handshake goes out (the reset below ends the connection), but the session is
    // marked as closed on purpose so that its ticket stays good for the next connection.
    SSL_set_shutdown(m_pSSL, SSL_SENT_SHUTDOWN);
    SSL_free(m_pSSL);
  }
  CloseSocket();
  if (m_pCert != nullptr) X509_free(m_pCert);
  m_pSSL = nullptr;
  m_pCert = nullptr;
  g_Log.WriteLog(LOG_DEBUG, "[CTLSClient::SSL_ResourceFree] End !! ");
}

void CTLSClient::CloseSocket() {
  std::lock_guard<std::mutex> lock(socket_mu_);
  if (m_nSocket >= 0) close(m_nSocket);
  m_nSocket = -1;
}

int CTLSClient::StopReadThread() {
  if (!m_pReadThread) return 1;
  g_Log.WriteLog(LOG_TRACE, "[CTLSClient::StopReadThread] 쓰레드 종료 !!!");
  read_cancelled_.store(true);
  {
    // A read without time-out would wait for the agent for ever: cut it off.
    std::lock_guard<std::mutex> lock(socket_mu_);
    if (m_nSocket >= 0) shutdown(m_nSocket, SHUT_RDWR);
  }
  m_pReadThread.reset();  // stops the thread (bounded) and joins it
  return 1;
}

int CTLSClient::StartReadThread(HWND target_window, const std::string& target,
                                const std::string& json) {
  StopReadThread();
  read_cancelled_.store(false);
  if (SSL_Init(target, 0) != 1) {
    SSL_ResourceFree();
    return 0;
  }
  m_hTargetWnd = target_window;
  int written = WriteAll(GetFraming(platform::Cp949ToUtf8(json)));
  if (written < 1) return 0;
  g_Log.WriteLog(LOG_DEBUG, "[SSL_Request_Send] After SSL_Write nRet[%d] - Start Recv Thread", written);
  g_Log.WriteLog(LOG_INFO, "[CTLSClient::StartReadThread] 쓰레드 시작 !!!");
  m_pReadThread = std::make_unique<CQRXThread>(&CTLSClient::StReadThreadProc);
  if (m_pReadThread->GetThreadStatus() != CQRXThread::kCreated || m_pReadThread->Start(this) != 1) {
    g_Log.WriteLog(LOG_WARN, "[StReadThreadProc] m_pReadThread is NULL !!!");
    m_pReadThread.reset();
  }
  return 1;
}

int CTLSClient::StReadThreadProc(void* arg) {
  auto* self = static_cast<CTLSClient*>(arg);
  g_Log.WriteLog(LOG_DEBUG, "[StReadThreadProc] START!!!");
  WPARAM wparam = 0;
  int n = 0;
  if (self->m_pSSL != nullptr) {
    wparam = 1;
    self->m_strRcvBuf.clear();
    std::string buf(kReadChunk, '\0');
    for (int count = 0; count < 3;) {
      n = SSL_read(self->m_pSSL, buf.data(), kReadChunk);
      g_Log.WriteLog(LOG_DEBUG, "[StReadThreadProc] fd[%d] nRet[%d] Count[%d] !!!", self->m_nSocket, n, count);
      if (n < 1) {
        if (n < 0) {
          int err = errno;
          switch (SSL_get_error(self->m_pSSL, n)) {
            case SSL_ERROR_SSL: g_Log.WriteLog(LOG_WARN, "[StReadThreadProc] SSL_ERROR_SSL"); break;
            case SSL_ERROR_WANT_READ: g_Log.WriteLog(LOG_WARN, "[StReadThreadProc] SSL_ERROR_WANT_READ"); break;
            case SSL_ERROR_WANT_WRITE: g_Log.WriteLog(LOG_WARN, "[StReadThreadProc] SSL_ERROR_WANT_WRITE"); break;
            case SSL_ERROR_WANT_X509_LOOKUP:
              g_Log.WriteLog(LOG_WARN, "[StReadThreadProc] SSL_ERROR_WANT_X509_LOOKUP");
              break;
            case SSL_ERROR_SYSCALL:
              g_Log.WriteLog(LOG_WARN, "[StReadThreadProc] SSL_ERROR_SYSCALL");
              g_Log.WriteLog(LOG_WARN, "[StReadThreadProc] [%d] [%u] [%x]", err, static_cast<unsigned>(err),
                             static_cast<unsigned>(err));
              break;
            default: g_Log.WriteLog(LOG_WARN, "[StReadThreadProc] UNKNOW"); break;
          }
        }
        break;
      }
      ++count;
      if (buf[0] == '\0') {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      } else {
        self->m_strRcvBuf.append(buf.data(), strnlen(buf.data(), static_cast<std::size_t>(n)));
      }
    }
    if (self->m_strRcvBuf.empty())
      g_Log.WriteLog(LOG_DEBUG, "[StReadThreadProc] 데이터없음!! fd[%d] nRet[%d] Data[%s] !!!", self->m_nSocket,
                     n, self->m_strRcvBuf.c_str());
    g_Log.WriteLog(LOG_TRACE, "[UM_SSL_RECEIVE_MSG]  Rcv Ok!!");
  }
  ERR_clear_error();
  self->SSL_ResourceFree();
  if (self->read_cancelled_.load()) return 0;  // a newer request replaced this one
  g_Log.WriteLog(LOG_INFO, "[StReadThreadProc] Before Send Data!!!");
  const LPARAM lparam = reinterpret_cast<LPARAM>(&self->m_strRcvBuf);
  const bool posted = platform::PostMessage(self->m_hTargetWnd, UM_SSL_RECEIVE_MSG, wparam, lparam);
  g_Log.WriteLog(LOG_INFO, posted ? "[StReadThreadProc] Message 전송 !!!" : "[StReadThreadProc] Message 전송 실패 !!!");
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
  if (!posted) {
    HWND fallback = platform::FindWindow("VelkaNFCDLL");
    snprintf(line, sizeof line, "FindWindow m_hwnd : [%02llX]", static_cast<unsigned long long>(fallback));
    g_Log.WriteLog(LOG_INFO, "[StReadThreadProc] - [%s] ", line);
    if (fallback != 0) platform::SendMessage(fallback, UM_SSL_RECEIVE_MSG, wparam, lparam);
  }
  g_Log.WriteLog(LOG_INFO, "[StReadThreadProc] Error Code(#2)[%d]", 0);
  return 0;
}

std::string CTLSClient::GetFraming(const std::string& json_utf8) const {
  return "GET /?JSON_DATA=[" + json_utf8 + "]JSON_END HTTP/1.0\r\nHost: " + m_strHost +
         "\r\nConnection: Keep-Alive\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "ser-Agent: Mozilla/5.0 (Windows NT 6.1; Win64; x64; Trident/7.0; rv:11.0) like Gecko\r\n"
         "Accept-Encoding: gzip, deflate, sdch\r\nAccept-Language: ko-KR\r\n\r\n";
}

std::string CTLSClient::PostFraming(const std::string& json_utf8) const {
  return "POST " + m_strPath + " HTTP/1.0\r\nContent-Type: application/json\r\nHost: " + m_strHost +
         "\r\nContent-Length: " + std::to_string(json_utf8.size()) + "\r\n\r\n" + json_utf8;
}

int CTLSClient::WriteAll(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    int n = SSL_write(m_pSSL, bytes.data() + done, static_cast<int>(bytes.size() - done));
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<int>(done);
}

int CTLSClient::SSL_Request(const std::string& target, const std::string& json, std::string* reply,
                            int timeout_ms) {
  g_Log.WriteLog(LOG_INFO, "[CTLSClient::SSL_Request] Timeout [%d]", timeout_ms);
  if (SSL_Init(target, timeout_ms) != 1) {
    SSL_ResourceFree();
    return 0;
  }
  WriteAll(GetFraming(platform::Cp949ToUtf8(json)));
  reply->clear();
  std::string buf(kReadChunk, '\0');
  for (;;) {
    int n = SSL_read(m_pSSL, buf.data(), kReadChunk);
    if (n < 0) {
      g_Log.WriteLog(LOG_DEBUG, "[CTLSClient::SSL_Request] bytes[%d] buf[%s]", n, "");
      break;
    }
    if (n == 0) break;
    reply->append(buf.data(), static_cast<std::size_t>(n));
  }
  ERR_clear_error();
  SSL_ResourceFree();
  return 1;
}

int CTLSClient::SSL_Request_SendOnly(const std::string& target, const std::string& json,
                                     int timeout_ms, bool get_framing) {
  g_Log.WriteLog(LOG_TRACE, "[CTLSClient::SSL_Request_SendOnly] Start !!!!!!");
  if (SSL_Init(target, timeout_ms) != 1) {
    g_Log.WriteLog(LOG_TRACE, "[CTLSClient::SSL_Request_SendOnly] SSL_Init Fail !!! SSL_ResourceFree !!!");
    SSL_ResourceFree();
    return 0;
  }
  const std::string utf8 = platform::Cp949ToUtf8(json);
  WriteAll(get_framing ? GetFraming(utf8) : PostFraming(utf8));
  // The peer reads the message before the connection is reset.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  g_Log.WriteLog(LOG_TRACE,
                 "[CTLSClient::SSL_Request_SendOnly] SSL_Request SendOnly End !!! SSL_ResourceFree !!!");
  SSL_ResourceFree();
  return 1;
}

}  // namespace nfc
