// RequestControl: one HTTP request to one of the service's servers per operation. Each operation
// opens its own connection (TLS, or plain TCP for the log service), sends the request in one write
// and closes again; depending on the operation the answer is ignored, returned as text, or stored
// as a file. Server certificates are verified, host name included, against the system's roots and
// the package trust folder. The path and query of an address go on the request line byte for byte
// as the setting has them (see service_address.h); an address that cannot be split is logged
// (without the address, which may carry a token) and the request fails.
//
// The library and the console carry the same class with small differences (time-outs, pauses,
// log lines); the flavour given at construction selects its RequestProfile, which holds them.
//
// A file download goes to disk piece by piece as it arrives (common/file/streamed_file.h), so a
// large answer costs two read buffers of memory, not its size. Its caller may bound it with
// FetchLimits: a time by which it has ended whatever the server does (a body dripping in one byte
// at a time never holds the caller past it) and a flag that stops it from another thread.
//
// Thread safety: an instance is used by one thread at a time.
#ifndef VELKA_COMMON_NET_REQUEST_CONTROL_H_
#define VELKA_COMMON_NET_REQUEST_CONTROL_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/net/tls_connection.h"
#include "common/net/tls_context.h"
#include "platform/unique_fd.h"

namespace velka {

// What the head of a file download's answer says, read from the first piece that arrived.
struct FileAnswerHead {
  bool status_ok = false;   // the status line is "HTTP/1.x 200"
  std::string status_line;  // the first line, for the log (at most 128 bytes)
  // Position of the "\r\n\r\n" that ends the header block; npos when it did not arrive.
  std::size_t header_end = std::string::npos;
  std::size_t length_start = std::string::npos;  // the Content-Length header line, if any
  std::size_t length_end = std::string::npos;    // the end of that line
  std::string length_text;                       // its value as written
  bool length_announced = false;                 // a number follows the header's colon
  long content_length = 0;                       // that number (0 when none was announced)
};

// Reads the status line and the Content-Length header of an answer's first piece. Only a header
// line of the header block counts: the same letters in another header's value or in the body do
// not. Pure; safe from any thread.
FileAnswerHead ParseFileAnswerHead(std::string_view first);

// A file download's caller may bound it with FetchLimits (common/net/tls_connection.h): a
// download that meets its deadline or stop flag fails and writes nothing.

// What tells the library's request client from the console's: each operation's time-out, the
// pause after a send-only post, and the wording and levels of the log lines that differ. Formats
// are printf formats; one that shows fewer values than it is given ignores the rest.
struct RequestProfile {
  int post_timeout_ms;     // send-only post
  int post_pause_ms;       // the wait after it, before the connection is reset
  bool log_post;           // the post as sent goes to the log
  int text_timeout_ms;     // text get
  int request_timeout_ms;  // JSON post with its answer
  int exchange_unit_ms;    // an exchange's time-out is rounded up to a whole number of these
  int file_timeout_ms;     // file download: connect, handshake and each silence
  bool reuse_address;      // SO_REUSEADDR, with a log line for it and for SO_LINGER
  const char* port_line;   // the port before the connect (WARN; null: none), given the port
  // The failed connect (WARN), given the port or else errno.
  const char* connect_error;
  bool connect_error_shows_port;
  const char* handshake_error;  // the failed handshake (WARN), given its return value
  bool log_file_start;          // a file download's first line
  int first_piece_level;        // the level of a download's first piece
  const char* length_line;      // the Content-Length found (INFO): start, end, text, length
  const char* header_error;     // an answer whose header block did not end (WARN)
  int streamed_done_level;      // completion of a download that took more than one read

  static const RequestProfile& Library();
  static const RequestProfile& Console();
};
class RequestControl {
 public:
  enum class Flavor { kLibrary, kConsole };

  explicit RequestControl(Flavor flavor = Flavor::kLibrary)
      : profile_(flavor == Flavor::kLibrary ? RequestProfile::Library()
                                            : RequestProfile::Console()) {}
  virtual ~RequestControl() { Close(); }
  RequestControl(const RequestControl&) = delete;
  RequestControl& operator=(const RequestControl&) = delete;

  void set_trust_folder(const std::string& folder) { trust_.set_trust_folder(folder); }

  // Opens a verified TLS connection whose connect, sends and receives wait at most `timeout_ms`.
  // With `limits` the connect and the handshake end by their deadline or stop flag too, and later
  // reads wait in short slices. 1 connected, 0 failed (the caller closes).
  int SSL_Init(const std::string& address, int timeout_ms, const FetchLimits* limits = nullptr);
  // JSON post, answer not read. 1 once the request was handed to the connection.
  int SSL_Post_SendOnly(const std::string& address, const std::string& body);
  // Text get; `*text` becomes the answer from its first "[COMMON]" on (else unchanged). 1 when
  // the connection was made.
  int SSL_Request_Text(const std::string& address, const std::string& body, std::string* text);
  // Downloads one file: written (created or truncated) only when the status line says 200 and
  // the whole announced length arrived. An answer that announces no Content-Length is written as
  // an empty file and counts as success; `*length_announced` (when given) tells the caller
  // whether the length was announced, so that such a file never replaces a program. The body is
  // streamed to disk under a temporary name and takes `local_path` only when complete. `limits`
  // (when given) bounds the whole download. 1 written, 0 failed (nothing written).
  int SSL_Request_File(const std::string& address, const std::string& local_path,
                       bool* length_announced = nullptr, const FetchLimits* limits = nullptr);
  // Console: JSON post; `*text` becomes the answer's body (after the first blank line).
  int SSL_Request(const std::string& address, const std::string& body, std::string* text);
  // Console: sends `request` exactly as given (a caller's own framing, such as the local agent's
  // GET framing) and reads the answer until the peer closes or `timeout_ms` passes without a byte;
  // `*answer` gets all of it. 1 when the connection was made and verified, 0 otherwise.
  int SSL_Exchange(const std::string& address, const std::string& request, int timeout_ms,
                   std::string* answer);
  // Plain TCP (the log service).
  int Init_No_SSL(const std::string& address);
  int SendRequest_No_SSL_SendOnly(const std::string& address, const std::string& body);
  // Frees everything; safe at any time, also twice.
  void Close();

  // The request texts (body already UTF-8).
  std::string JsonPost(const std::string& utf8_body) const;
  std::string TextGet(const std::string& utf8_body) const;
  std::string FileGet() const;

  const std::string& host() const { return m_strHost; }
  uint16_t port() const { return m_nPort; }
  const std::string& path() const { return m_strPath; }

 private:
  bool ParseAddress(const std::string& address, uint16_t default_port);
  // Reads until the peer closes, a read fails or times out, in pieces of `piece` bytes.
  std::string ReadAll(std::size_t piece);
  // The log lines of a connect, up to the step where it ended.
  void LogConnect(const TlsConnectResult& result) const;
  // The log line of a download that its limits ended.
  static void LogStopped(const FetchLimits& limits, std::size_t total, std::size_t received);

  const RequestProfile& profile_;
  uint16_t m_nPort = 0;
  std::string m_strHost;
  std::string m_strPath;  // path and query, byte for byte as written
  TlsClientContext trust_;
  TlsConnection connection_;
  platform::UniqueFd plain_;  // the plain TCP connection of the log service
  // Largest file SSL_Request_File accepts (an announced length above it is refused before
  // anything is buffered).
  static constexpr std::size_t max_file_bytes_ = 256u * 1024u * 1024u;
};

}  // namespace velka

#endif  // VELKA_COMMON_NET_REQUEST_CONTROL_H_
