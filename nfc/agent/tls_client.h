// CTLSClient: one TLS connection per message to the local agent (127.0.0.1) or to the
// deploy-status service. The client connects, completes the handshake (peer verified against the
// system's trusted roots and the package trust folder <base>/trust, name or address matched),
// writes one request in the agent's GET framing (or a JSON POST), reads the reply until the peer
// closes, and frees the connection. The read-thread form writes the request and hands the reply to
// a window from a worker thread.
//
// The TLS context with its trust anchors is built once and reused (loading the system's roots costs
// far more than a handshake); a session ticket of the last connection is offered to the same
// target so that a reconnect resumes; every socket has TCP_NODELAY.
//
// Thread safety: one client is used by one thread at a time (the request client by the host's
// thread; the read-thread client by the read thread between StartReadThread and its message).
#ifndef VELKA_NFC_AGENT_TLS_CLIENT_H_
#define VELKA_NFC_AGENT_TLS_CLIENT_H_

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

#include "common/net/tls_connection.h"
#include "common/net/tls_context.h"
#include "platform/msg/msg_types.h"

class CQRXThread;

namespace nfc {

// The read thread's message to the session window: an agent answer arrived.
inline constexpr UINT UM_SSL_RECEIVE_MSG = WM_USER + 5000;

class CTLSClient {
 public:
  CTLSClient();
  virtual ~CTLSClient();
  CTLSClient(const CTLSClient&) = delete;
  CTLSClient& operator=(const CTLSClient&) = delete;

  // Connects to `target` ("https://host[:port][/path][?query]") with send and receive time-outs
  // of `timeout_ms` (0: none). The path and query are kept as written (escapes included) for the
  // POST framing. 1 connected and verified, 0 failed (the caller frees).
  int SSL_Init(const std::string& target, int timeout_ms);
  void SSL_ResourceFree();
  // Writes `json` (CP949) in the GET framing and reads the reply until the peer closes, the
  // receive time-out expires or a read fails. 1 when the connection was set up, whatever was read.
  int SSL_Request(const std::string& target, const std::string& json, std::string* reply,
                  int timeout_ms);
  // Writes `json` in the GET framing (`get_framing`) or as a JSON POST, waits 500 ms, frees.
  int SSL_Request_SendOnly(const std::string& target, const std::string& json, int timeout_ms,
                           bool get_framing);

  // Read-thread form: connects without time-outs, writes `json` and starts a thread that waits for
  // the reply (at most three reads) and posts UM_SSL_RECEIVE_MSG (wParam 1 when there was a
  // session, lParam the address of the receive buffer) to `target_window`, or, when that window is
  // gone, sends it to the first "VelkaNFCDLL" window. 1 when the request was written.
  int StartReadThread(HWND target_window, const std::string& target, const std::string& json);
  // Ends an earlier read thread: a read still waiting is cut off (the socket is shut down) and the
  // thread then delivers nothing. Returns 1.
  int StopReadThread();
  static int StReadThreadProc(void* client);
  // The reply the read thread collected; valid until the next StartReadThread.
  const std::string& receive_buffer() const { return m_strRcvBuf; }

  // The exact request bytes (UTF-8) for `json_utf8`.
  std::string GetFraming(const std::string& json_utf8) const;
  std::string PostFraming(const std::string& json_utf8) const;

  // Folder whose *.crt files are trusted besides the system's roots (the package's root
  // certificate is installed there). Changing its content is noticed at the next connection.
  void set_trust_folder(const std::string& folder) { trust_.set_trust_folder(folder); }

  const std::string& host() const { return m_strHost; }
  uint16_t port() const { return m_nPort; }
  const std::string& path() const { return m_strPath; }
  // Offering the kept session to a reconnect (on by default); off only to measure full handshakes.
  void set_session_resumption(bool on) { resumption_ = on; }
  // True when the last handshake resumed an earlier session.
  bool last_session_reused() const { return last_reused_; }

 protected:
  // Writes the whole text on the open session; the number of bytes written (<= 0 on failure).
  int WriteAll(const std::string& bytes);

 private:
  bool ParseTarget(const std::string& target);
  bool EnsureContext();
  // The log lines of a connect, up to the step where it ended.
  void LogConnect(const velka::TlsConnectResult& result, int timeout_ms) const;

  // Closes the connection under the lock that StopReadThread takes to cut a waiting read off.
  void CloseConnection();

  std::unique_ptr<CQRXThread> m_pReadThread;
  std::string m_strRcvBuf;
  HWND m_hTargetWnd = 0;
  std::mutex socket_mu_;
  std::atomic<bool> read_cancelled_{false};

  uint16_t m_nPort = 0;
  std::string m_strHost;
  std::string m_strPath;  // path and query of the target, byte for byte as written
  // The context with its trust anchors and the kept session, reused across connections.
  velka::TlsClientContext trust_;
  velka::TlsConnection connection_;
  bool last_reused_ = false;
  bool resumption_ = true;
};

}  // namespace nfc

#endif  // VELKA_NFC_AGENT_TLS_CLIENT_H_
