// One accepted connection of the simulated servers, over TLS or plain TCP, behind one small
// interface so the HTTP handling does not care which.
//
// Thread safety: a Connection belongs to the thread that serves it.
#ifndef VELKA_SIM_SERVERS_CONNECTION_H_
#define VELKA_SIM_SERVERS_CONNECTION_H_

#include <string_view>

#include "sim/common/net.h"
#include "sim/common/tls.h"

namespace sim::servers {

class Connection {
 public:
  virtual ~Connection() = default;
  // Bytes read (> 0), 0 at end of stream, -1 on time-out, -2 on error.
  virtual int Read(char* buf, int max, int timeout_ms) = 0;
  virtual bool Write(std::string_view data, int timeout_ms) = 0;
  // Ends the stream cleanly (close_notify for TLS, FIN for TCP) before the socket closes.
  virtual void Finish() = 0;
  virtual int fd() const = 0;
};

class TlsConnection : public Connection {
 public:
  explicit TlsConnection(TlsStream stream) : stream_(std::move(stream)) {}
  int Read(char* buf, int max, int timeout_ms) override {
    return stream_.Read(buf, max, timeout_ms);
  }
  bool Write(std::string_view data, int timeout_ms) override {
    return stream_.Write(data, timeout_ms);
  }
  void Finish() override { stream_.Shutdown(); }
  int fd() const override { return stream_.fd(); }

 private:
  TlsStream stream_;
};

class PlainConnection : public Connection {
 public:
  explicit PlainConnection(UniqueFd fd) : fd_(std::move(fd)) {}
  int Read(char* buf, int max, int timeout_ms) override;
  bool Write(std::string_view data, int timeout_ms) override;
  void Finish() override;
  int fd() const override { return fd_.get(); }

 private:
  UniqueFd fd_;
};

}  // namespace sim::servers

#endif  // VELKA_SIM_SERVERS_CONNECTION_H_
