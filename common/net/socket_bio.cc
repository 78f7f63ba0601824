// See socket_bio.h.
#include "common/net/socket_bio.h"

#include <openssl/bio.h>

#include "platform/socket.h"

namespace velka {
namespace {

int SocketOf(BIO* bio) { return static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio))); }

int Write(BIO* bio, const char* data, int len) {
  BIO_clear_retry_flags(bio);
  const platform::SocketIo io = platform::SendSome(SocketOf(bio), data, static_cast<size_t>(len));
  if (io.retry) BIO_set_retry_write(bio);
  return static_cast<int>(io.bytes);
}

int Read(BIO* bio, char* data, int len) {
  BIO_clear_retry_flags(bio);
  const platform::SocketIo io =
      platform::ReceiveSome(SocketOf(bio), data, static_cast<size_t>(len));
  if (io.retry) BIO_set_retry_read(bio);
  return static_cast<int>(io.bytes);
}

long Ctrl(BIO*, int cmd, long, void*) {
  // Flushing is all the TLS layer asks of a socket; the rest has no meaning here.
  return cmd == BIO_CTRL_FLUSH ? 1 : 0;
}

int Create(BIO* bio) {
  BIO_set_init(bio, 1);
  return 1;
}

// Freed with the module (a library that is unloaded takes its method table with it).
struct MethodHolder {
  MethodHolder()
      : method(BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "velka socket")) {
    BIO_meth_set_write(method, Write);
    BIO_meth_set_read(method, Read);
    BIO_meth_set_ctrl(method, Ctrl);
    BIO_meth_set_create(method, Create);
  }
  ~MethodHolder() { BIO_meth_free(method); }
  BIO_METHOD* method;
};

BIO_METHOD* Method() {
  static MethodHolder holder;
  return holder.method;
}

}  // namespace

bool AttachSocket(SSL* ssl, int fd) {
  BIO* bio = BIO_new(Method());
  if (bio == nullptr) return false;
  BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
  SSL_set_bio(ssl, bio, bio);  // one reference serves both directions
  return true;
}

}  // namespace velka
