// A TLS transport for our own sockets that never raises SIGPIPE: OpenSSL's socket layer writes
// with write(), which kills a host program that keeps the default SIGPIPE action when the peer has
// gone (the agent ended, a service reset the connection). Ours sends with MSG_NOSIGNAL.
#ifndef VELKA_COMMON_NET_SOCKET_BIO_H_
#define VELKA_COMMON_NET_SOCKET_BIO_H_

#include <openssl/ssl.h>

namespace velka {

// Attaches `fd` to `ssl` for reading and writing; the socket stays ours to close. False on
// failure.
bool AttachSocket(SSL* ssl, int fd);

}  // namespace velka

#endif  // VELKA_COMMON_NET_SOCKET_BIO_H_
