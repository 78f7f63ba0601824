// What platform/socket.h does with real loopback sockets: a refused connect, a connect that waits
// on a full backlog ends at its bound, a name that does not resolve, and one receive that runs
// out of time or finds the peer gone.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <string>

#include "platform/socket.h"
#include "platform/unique_fd.h"

namespace {

using Clock = std::chrono::steady_clock;

// Generous: only a hang fails it.
constexpr auto kHangBound = std::chrono::seconds(8);

// A loopback socket bound to a port of the system's choosing; it listens when `backlog` >= 0.
platform::UniqueFd BoundLoopback(int backlog, uint16_t* port) {
  platform::UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (!fd.valid() || bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
      (backlog >= 0 && listen(fd.get(), backlog) != 0))
    return platform::UniqueFd();
  *port = ntohs(addr.sin_port);
  return fd;
}

platform::Ipv4Endpoint Loopback(uint16_t port) {
  platform::Ipv4Endpoint peer;
  EXPECT_TRUE(platform::ResolveIPv4("127.0.0.1", port, &peer));
  return peer;
}

TEST(PlatformSocket, ResolvesAddressesAndTurnsAwayWhatIsNone) {
  platform::Ipv4Endpoint peer;
  ASSERT_TRUE(platform::ResolveIPv4("127.0.0.1", 8443, &peer));
  EXPECT_EQ(peer.address[0], 127);
  EXPECT_EQ(peer.address[1], 0);
  EXPECT_EQ(peer.address[2], 0);
  EXPECT_EQ(peer.address[3], 1);
  EXPECT_EQ(peer.port, 8443);
  EXPECT_FALSE(platform::ResolveIPv4("", 443, &peer));

  const struct {
    const char* host;
    bool literal;
  } cases[] = {{"127.0.0.1", true},  {"10.20.30.40", true}, {"localhost", false},
               {"256.1.1.1", false}, {"1.2.3", false},      {"", false},
               {"::1", false},       {"pay.example", false}};
  for (const auto& c : cases) EXPECT_EQ(platform::IsIPv4Literal(c.host), c.literal) << c.host;
}

// A port bound but not listening refuses at once.
TEST(PlatformSocket, RefusedConnectFails) {
  uint16_t port = 0;
  platform::UniqueFd closed = BoundLoopback(-1, &port);
  ASSERT_TRUE(closed.valid());
  platform::UniqueFd fd(platform::OpenTcpSocket());
  ASSERT_TRUE(fd.valid());
  const auto start = Clock::now();
  EXPECT_FALSE(platform::ConnectBounded(fd.get(), Loopback(port), 5000));
  EXPECT_LT(Clock::now() - start, kHangBound);
}

// A listener that never accepts drops new attempts once its queue is full: the connect ends at
// its bound instead of waiting for the peer.
TEST(PlatformSocket, ConnectToAFullBacklogEndsAtItsBound) {
  uint16_t port = 0;
  platform::UniqueFd listener = BoundLoopback(0, &port);
  ASSERT_TRUE(listener.valid());
  platform::UniqueFd attempts[16];
  bool refused = false;
  for (auto& fd : attempts) {
    fd.Reset(platform::OpenTcpSocket());
    ASSERT_TRUE(fd.valid());
    const auto start = Clock::now();
    const bool connected = platform::ConnectBounded(fd.get(), Loopback(port), 300);
    EXPECT_LT(Clock::now() - start, kHangBound);
    if (!connected) {
      refused = true;
      break;
    }
  }
  EXPECT_TRUE(refused) << "the full queue took every connection";
}

// One receive on a connection: with a time-out and nothing sent it fails for now; after the
// peer closed it reads the end; what the peer sent arrives whole.
TEST(PlatformSocket, ReceiveRunsOutOfTimeOrSeesTheEnd) {
  uint16_t port = 0;
  platform::UniqueFd listener = BoundLoopback(4, &port);
  ASSERT_TRUE(listener.valid());
  platform::UniqueFd client(platform::OpenTcpSocket());
  ASSERT_TRUE(client.valid());
  platform::SetTimeouts(client.get(), 1000, 100);
  EXPECT_TRUE(platform::SetLingerReset(client.get()));
  platform::SetNoDelay(client.get());
  ASSERT_TRUE(platform::ConnectBounded(client.get(), Loopback(port), 2000));
  platform::UniqueFd server(accept(listener.get(), nullptr, nullptr));
  ASSERT_TRUE(server.valid());

  char buffer[16];
  const auto start = Clock::now();
  platform::SocketIo io = platform::ReceiveSome(client.get(), buffer, sizeof buffer);
  EXPECT_EQ(io.bytes, -1);
  EXPECT_TRUE(io.retry);
  EXPECT_LT(Clock::now() - start, kHangBound);

  io = platform::SendSome(server.get(), "ping", 4);
  EXPECT_EQ(io.bytes, 4);
  io = platform::ReceiveSome(client.get(), buffer, sizeof buffer);
  ASSERT_EQ(io.bytes, 4);
  EXPECT_EQ(std::string(buffer, 4), "ping");

  server.Reset();
  io = platform::ReceiveSome(client.get(), buffer, sizeof buffer);
  EXPECT_EQ(io.bytes, 0);
  EXPECT_FALSE(io.retry);
}

// A send to a peer that reset the connection fails and raises no signal that would end the
// process.
TEST(PlatformSocket, SendToAResetPeerFailsWithoutASignal) {
  uint16_t port = 0;
  platform::UniqueFd listener = BoundLoopback(4, &port);
  ASSERT_TRUE(listener.valid());
  platform::UniqueFd client(platform::OpenTcpSocket());
  ASSERT_TRUE(client.valid());
  ASSERT_TRUE(platform::ConnectBounded(client.get(), Loopback(port), 2000));
  platform::UniqueFd server(accept(listener.get(), nullptr, nullptr));
  ASSERT_TRUE(server.valid());
  ASSERT_TRUE(platform::SetLingerReset(server.get()));
  server.Reset();  // closing with linger 0 resets the connection
  platform::SocketIo io;
  for (int i = 0; i < 50 && io.bytes >= 0; ++i) io = platform::SendSome(client.get(), "x", 1);
  EXPECT_EQ(io.bytes, -1);
  EXPECT_FALSE(io.retry);
}

}  // namespace
