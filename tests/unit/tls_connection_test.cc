// The TLS connection type against a real TLS server in this test process (the suite's test
// certificates): a refused connect, refused certificates, reads to a length and to the end, the
// bounds of a silent peer (time-out, deadline, stop flag, a cut-off read) and resumption.
#include "common/net/tls_connection.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/net/tls_context.h"
#include "sim/common/loopback_server.h"
#include "sim/common/test_certs.h"
#include "sim/common/tls.h"
#include "sim/testing/sim_testing.h"

namespace {

using velka::TlsConnection;
using velka::TlsConnectOptions;
using velka::TlsConnectResult;
using velka::TlsStep;
using Clock = std::chrono::steady_clock;

// A bound against a hang only; every wait below is far shorter.
constexpr auto kHangBound = std::chrono::seconds(20);

// One TLS server presenting the given certificate: it takes one request (up to its blank line),
// writes `answer`, and then closes or stays silent until it is stopped.
class ScriptedServer : public sim::LoopbackServer {
 public:
  ScriptedServer(const std::string& certs, const char* cert, const char* key, std::string answer,
                 bool close_after)
      : sim::LoopbackServer("tls test server"),
        answer_(std::move(answer)),
        close_after_(close_after) {
    std::string error;
    ctx_ = sim::MakeServerContext(certs + "/" + cert, certs + "/" + key, &error);
    EXPECT_TRUE(ctx_ != nullptr) << error;
  }
  ~ScriptedServer() override { Stop(); }

  bool Begin() {
    uint16_t bound = 0;
    std::string error;
    if (ctx_ == nullptr || !Listen(0, &bound, &error)) return false;
    Start();
    return true;
  }
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> lock(mu_);
    return requests_;
  }

 protected:
  void Serve(sim::UniqueFd fd) override {
    // The server's own writes to a client that has gone must not end the test process; the
    // client under test never raises the signal, and it is not blocked on the test's thread.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    sim::TlsStream stream;
    std::string error;
    if (!stream.Accept(ctx_.get(), std::move(fd), 5000, &error)) return;
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const int n = stream.Read(buf, sizeof buf, 5000);
      if (n <= 0) break;
      request.append(buf, static_cast<std::size_t>(n));
    }
    {
      std::lock_guard<std::mutex> lock(mu_);
      requests_.push_back(request);
    }
    if (!answer_.empty()) stream.Write(answer_, 5000);
    if (close_after_) {
      stream.Shutdown();
      return;
    }
    while (!stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

 private:
  sim::SslCtxPtr ctx_;
  const std::string answer_;
  const bool close_after_;
  std::mutex mu_;
  std::vector<std::string> requests_;
};

// A loopback port bound by this test: a connect to it is refused until it listens, and then
// nobody accepts (the TCP connect succeeds, a TLS handshake gets no answer).
class LoopbackPort {
 public:
  LoopbackPort() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(fd_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&addr), &len) == 0)
      port_ = ntohs(addr.sin_port);
  }
  uint16_t port() const { return port_; }
  bool Listen() { return listen(fd_.get(), 4) == 0; }

 private:
  platform::UniqueFd fd_;
  uint16_t port_ = 0;
};

std::string Pattern(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>('a' + (i * 7) % 26);
  return out;
}

class TlsConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    certs_ = sim::testing::CertFolder();
    ASSERT_FALSE(certs_.empty());
    std::filesystem::create_directory(dir_.File("trust"));
    std::filesystem::copy_file(certs_ + "/" + sim::kRootCaCert, dir_.File("trust/root.crt"));
    context_.set_trust_folder(dir_.File("trust"));
    ASSERT_TRUE(velka::InitTlsLibrary());
    bool fresh = false;
    ASSERT_TRUE(context_.Prepare(&fresh));
    EXPECT_TRUE(fresh);
  }
  TlsConnectOptions Options(int ms) const {
    TlsConnectOptions options;
    options.connect_ms = ms;
    options.send_ms = ms;
    options.receive_ms = ms;
    return options;
  }

  sim::testing::TempDir dir_;
  std::string certs_;
  velka::TlsClientContext context_;
  TlsConnection connection_;
};

TEST_F(TlsConnectionTest, RefusedConnectNamesTheConnectStepAndItsCause) {
  LoopbackPort closed;
  ASSERT_NE(closed.port(), 0);
  const TlsConnectResult r =
      connection_.Connect(&context_, "127.0.0.1", closed.port(), Options(2000));
  EXPECT_EQ(r.step, TlsStep::kConnect);
  EXPECT_FALSE(r.ok());
  EXPECT_LT(connection_.WriteAll("x"), 1) << "nothing goes out on a failed connection";

  const TlsConnectResult unknown =
      connection_.Connect(&context_, "no-such-host.invalid", 443, Options(2000));
  EXPECT_EQ(unknown.step, TlsStep::kResolve);
}

// Certificates that must be refused, each with the reason the TLS library gives.
TEST_F(TlsConnectionTest, ACertificateThatIsNotOursOrNotForThePeerIsRefused) {
  struct Case {
    const char* cert;
    const char* key;
    const char* host;
    const char* why;
  } cases[] = {
      {sim::kUntrustedCert, sim::kUntrustedKey, "127.0.0.1", "untrusted root"},
      {sim::kServerCert, sim::kServerKey, "127.0.0.1", "a certificate for another name"},
      {sim::kAgentCert, sim::kAgentKey, "localhost", "a certificate for another address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ScriptedServer server(certs_, c.cert, c.key, "never sent", true);
    ASSERT_TRUE(server.Begin());
    const TlsConnectResult r = connection_.Connect(&context_, c.host, server.port(), Options(3000));
    EXPECT_EQ(r.step, TlsStep::kHandshake);
    EXPECT_FALSE(r.peer_refused.empty());
    EXPECT_NE(r.handshake_rc, 1);
    connection_.Close();
    server.Stop();
    EXPECT_TRUE(server.requests().empty()) << "nothing reaches a peer we do not trust";
  }
  // The same server with the right certificate is taken.
  ScriptedServer good(certs_, sim::kAgentCert, sim::kAgentKey, "ok", true);
  ASSERT_TRUE(good.Begin());
  const TlsConnectResult r =
      connection_.Connect(&context_, "127.0.0.1", good.port(), Options(3000));
  EXPECT_TRUE(r.ok()) << static_cast<int>(r.step) << " " << r.peer_refused;
  EXPECT_TRUE(r.peer_refused.empty());
  EXPECT_TRUE(r.linger_set);
}

TEST_F(TlsConnectionTest, WritesAllAndReadsToTheEnd) {
  const std::string answer = Pattern(150000);
  ScriptedServer server(certs_, sim::kAgentCert, sim::kAgentKey, answer, true);
  ASSERT_TRUE(server.Begin());
  ASSERT_TRUE(connection_.Connect(&context_, "127.0.0.1", server.port(), Options(5000)).ok());
  const std::string request = "GET / HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
  EXPECT_EQ(connection_.WriteAll(request), static_cast<int>(request.size()));
  std::string got;
  EXPECT_EQ(connection_.ReadToEnd(10000, &got), 0) << "the peer closed";
  EXPECT_EQ(got, answer);
  connection_.Close();
  server.Stop();
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0], request) << "the request arrives byte for byte";
}

TEST_F(TlsConnectionTest, ReadsToALengthAndFailsWhenThePeerEndsEarly) {
  const std::string answer = Pattern(100000);
  struct Case {
    std::size_t length;
    TlsConnection::LengthRead end;
    std::size_t received;
  } cases[] = {
      {60001, TlsConnection::LengthRead::kComplete, 60001},  // less than was sent
      {100000, TlsConnection::LengthRead::kComplete, 100000},
      {100001, TlsConnection::LengthRead::kFailed, 100000},  // more than will ever come
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    ScriptedServer server(certs_, sim::kAgentCert, sim::kAgentKey, answer, true);
    ASSERT_TRUE(server.Begin());
    TlsConnectOptions options = Options(5000);
    // The length read runs with limits too, as a file download does.
    velka::FetchLimits limits;
    limits.deadline = Clock::now() + kHangBound;
    options.limits = &limits;
    ASSERT_TRUE(connection_.Connect(&context_, "127.0.0.1", server.port(), options).ok());
    connection_.WriteAll("GET /\r\n\r\n");
    std::string got;
    std::size_t received = 0;
    const auto end = connection_.ReadToLength(
        c.length, 7000,
        [&got](const char* data, std::size_t size) {
          got.append(data, size);
          return true;
        },
        &received);
    EXPECT_EQ(end, c.end);
    EXPECT_EQ(received, c.received);
    EXPECT_EQ(got, answer.substr(0, c.received));
    connection_.Close();
  }
  // A sink that refuses a piece ends the read.
  ScriptedServer server(certs_, sim::kAgentCert, sim::kAgentKey, answer, true);
  ASSERT_TRUE(server.Begin());
  ASSERT_TRUE(connection_.Connect(&context_, "127.0.0.1", server.port(), Options(5000)).ok());
  connection_.WriteAll("GET /\r\n\r\n");
  std::size_t received = 0;
  EXPECT_EQ(connection_.ReadToLength(
                answer.size(), 7000, [](const char*, std::size_t) { return false; }, &received),
            TlsConnection::LengthRead::kRefused);
  EXPECT_EQ(received, 0u);
}

TEST_F(TlsConnectionTest, ASilentPeerEndsAtTheTimeOutTheDeadlineOrTheStopFlag) {
  ScriptedServer server(certs_, sim::kAgentCert, sim::kAgentKey, "", false);
  ASSERT_TRUE(server.Begin());
  char buf[256];

  // The receive time-out.
  ASSERT_TRUE(connection_.Connect(&context_, "127.0.0.1", server.port(), Options(300)).ok());
  connection_.WriteAll("GET /\r\n\r\n");
  velka::TlsReadEnd end = velka::TlsReadEnd::kNone;
  auto start = Clock::now();
  EXPECT_LT(connection_.Read(buf, sizeof buf, &end), 0);
  EXPECT_EQ(end, velka::TlsReadEnd::kWantRead);
  EXPECT_LT(Clock::now() - start, kHangBound);

  // The silence bound of a connection with limits.
  velka::FetchLimits open_ended;
  TlsConnectOptions options = Options(300);
  options.limits = &open_ended;
  ASSERT_TRUE(connection_.Connect(&context_, "127.0.0.1", server.port(), options).ok());
  EXPECT_EQ(connection_.Read(buf, sizeof buf, &end), -1);
  EXPECT_EQ(end, velka::TlsReadEnd::kWantRead);

  // The caller's deadline, well before a long receive time-out.
  velka::FetchLimits deadline;
  deadline.deadline = Clock::now() + std::chrono::milliseconds(500);
  options = Options(600000);
  options.limits = &deadline;
  ASSERT_TRUE(connection_.Connect(&context_, "127.0.0.1", server.port(), options).ok());
  start = Clock::now();
  EXPECT_EQ(connection_.Read(buf, sizeof buf, &end), TlsConnection::kStopped);
  EXPECT_EQ(end, velka::TlsReadEnd::kStopped);
  EXPECT_LT(Clock::now() - start, kHangBound);

  // The stop flag, set from another thread.
  std::atomic<bool> stop{false};
  velka::FetchLimits flag;
  flag.stop = &stop;
  options.limits = &flag;
  ASSERT_TRUE(connection_.Connect(&context_, "127.0.0.1", server.port(), options).ok());
  std::thread stopper([&stop] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop.store(true);
  });
  start = Clock::now();
  EXPECT_EQ(connection_.Read(buf, sizeof buf), TlsConnection::kStopped);
  EXPECT_LT(Clock::now() - start, kHangBound);
  stopper.join();

  // Limits that are over before the connect end it at once.
  const TlsConnectResult late = connection_.Connect(&context_, "127.0.0.1", server.port(), options);
  EXPECT_EQ(late.step, TlsStep::kLimits);
}

TEST_F(TlsConnectionTest, AReadWithoutTimeOutIsCutOffByInterrupt) {
  ScriptedServer server(certs_, sim::kAgentCert, sim::kAgentKey, "", false);
  ASSERT_TRUE(server.Begin());
  ASSERT_TRUE(connection_.Connect(&context_, "127.0.0.1", server.port(), Options(0)).ok());
  connection_.WriteAll("GET /\r\n\r\n");
  std::thread cutter([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    connection_.Interrupt();
  });
  char buf[256];
  const auto start = Clock::now();
  EXPECT_LE(connection_.Read(buf, sizeof buf), 0);
  EXPECT_LT(Clock::now() - start, kHangBound);
  cutter.join();
}

TEST_F(TlsConnectionTest, APeerThatNeverAnswersTheHandshakeEndsAtTheTimeOut) {
  LoopbackPort mute;
  ASSERT_NE(mute.port(), 0);
  ASSERT_TRUE(mute.Listen());
  const auto start = Clock::now();
  const TlsConnectResult r = connection_.Connect(&context_, "127.0.0.1", mute.port(), Options(300));
  EXPECT_EQ(r.step, TlsStep::kHandshake);
  EXPECT_TRUE(r.peer_refused.empty()) << "no certificate was judged";
  EXPECT_LT(Clock::now() - start, kHangBound);
}

TEST_F(TlsConnectionTest, AKeptSessionIsOfferedWhenAsked) {
  velka::TlsClientContext keeping;
  keeping.set_trust_folder(dir_.File("trust"));
  keeping.set_keep_sessions(true);
  bool fresh = false;
  ASSERT_TRUE(keeping.Prepare(&fresh));
  ScriptedServer server(certs_, sim::kAgentCert, sim::kAgentKey, "answer", true);
  ASSERT_TRUE(server.Begin());
  TlsConnectOptions options = Options(5000);
  options.offer_session = true;
  options.close_notify = false;
  std::string got;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    TlsConnectOptions these = options;
    these.offer_session = round != 2;  // the last round asks for a full handshake
    const TlsConnectResult r = connection_.Connect(&keeping, "127.0.0.1", server.port(), these);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.resumed, round == 1);
    connection_.WriteAll("GET /\r\n\r\n");
    got.clear();
    connection_.ReadToEnd(1000, &got);  // the session ticket comes with the answer
    EXPECT_EQ(got, "answer");
    connection_.Close();
  }
}

// The trust folder is read again only when it changed: a root put there later is trusted from the
// next connection on, and an unchanged folder keeps the context it made.
TEST_F(TlsConnectionTest, TheTrustFolderIsReadAgainWhenItChanges) {
  std::filesystem::create_directory(dir_.File("later"));
  velka::TlsClientContext later;
  later.set_trust_folder(dir_.File("later"));
  bool fresh = false;
  ASSERT_TRUE(later.Prepare(&fresh));
  EXPECT_TRUE(fresh);
  ASSERT_TRUE(later.Prepare(&fresh));
  EXPECT_FALSE(fresh) << "an unchanged folder is not read again";

  ScriptedServer server(certs_, sim::kAgentCert, sim::kAgentKey, "answer", true);
  ASSERT_TRUE(server.Begin());
  TlsConnectResult r = connection_.Connect(&later, "127.0.0.1", server.port(), Options(5000));
  EXPECT_FALSE(r.ok()) << "no root trusted yet";
  connection_.Close();

  std::filesystem::copy_file(certs_ + "/" + sim::kRootCaCert, dir_.File("later/root.crt"));
  // The folder's time moves on even where the file system counts whole seconds.
  const auto changed = std::filesystem::last_write_time(dir_.File("later"));
  std::filesystem::last_write_time(dir_.File("later"), changed + std::chrono::seconds(2));
  ASSERT_TRUE(later.Prepare(&fresh));
  EXPECT_TRUE(fresh);
  ScriptedServer again(certs_, sim::kAgentCert, sim::kAgentKey, "answer", true);
  ASSERT_TRUE(again.Begin());
  r = connection_.Connect(&later, "127.0.0.1", again.port(), Options(5000));
  EXPECT_TRUE(r.ok());
  connection_.Close();
}

TEST(TlsContext, TellsACertificateFileFromOtherFiles) {
  const std::string certs = sim::testing::CertFolder();
  ASSERT_FALSE(certs.empty());
  sim::testing::TempDir dir;
  std::filesystem::copy_file(certs + "/" + sim::kRootCaCert, dir.File("root.crt"));
  {
    FILE* f = fopen(dir.File("junk.crt").c_str(), "we");
    ASSERT_NE(f, nullptr);
    fputs("-----BEGIN CERTIFICATE-----\nnot one\n-----END CERTIFICATE-----\n", f);
    fclose(f);
  }
  EXPECT_TRUE(velka::IsPemCertificateFile(dir.File("root.crt")));
  EXPECT_FALSE(velka::IsPemCertificateFile(dir.File("junk.crt")));
  EXPECT_FALSE(velka::IsPemCertificateFile(dir.File("missing.crt")));
}

}  // namespace
