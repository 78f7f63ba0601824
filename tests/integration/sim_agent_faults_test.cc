// The simulated agent's deliberate faults, seen from a real TLS client: what arrives on the wire
// for each kind, that a faulted message does not use up its payment event, and the ends on
// purpose (crash, message limit).
#include <gtest/gtest.h>

#include "sim/common/records.h"
#include "sim/common/test_certs.h"
#include "sim/testing/sim_testing.h"

namespace {

// The agent under its build name: product tests running at the same time stop every process
// named Velka.exe.
const std::string kAgent = sim::testing::AgentBuildPath();

using sim::testing::AgentProcess;
using sim::testing::AgentRequestBytes;
using sim::testing::ReplyBody;
using sim::testing::TempDir;
using sim::testing::TlsClient;

// Path of the generated root certificate that the client verifies the agent against. Each test
// first asserts that the certificate folder is not empty.
std::string RootCa() { return sim::testing::CertFolder() + "/" + sim::kRootCaCert; }

// Writes the body by hand as indented JSON with only Cmd and VelkaTRID, then frames it with
// AgentRequestBytes. For example, Request("Status", "T") gives a body holding "Cmd" : "Status" and
// "VelkaTRID" : "T".
std::string Request(const char* cmd, const char* trid) {
  return AgentRequestBytes(std::string("{\n   \"Cmd\" : \"") + cmd + "\",\n   \"VelkaTRID\" : \"" +
                           trid + "\"\n}\n");
}

// One entry for the scenario's "faults" array. A null cmd leaves "cmd" out, which the crash test
// uses so that the fault counts messages of any command.
Json::Value Fault(const char* cmd, const char* kind) {
  Json::Value f(Json::objectValue);
  if (cmd) f["cmd"] = cmd;
  f["kind"] = kind;
  return f;
}

// True only when the text parses and gives an object, so an empty body and a bare array both count
// as not JSON.
bool IsJson(const std::string& text) {
  Json::Value v;
  return sim::ParseJson(text, &v, nullptr) && v.isObject();
}

// Each case starts a fresh agent whose single fault hits the first Status. It checks that first
// exchange against the case's flags and the journal entry, then checks that a second Status is
// answered "Ready".
TEST(AgentFaults, EachKindShowsOnTheWire) {
  ASSERT_FALSE(sim::testing::CertFolder().empty());
  // expect_closed means the agent closed the connection, expect_empty means nothing was read, and
  // the other two flags look for the header line and a JSON body. extra is merged into the fault
  // entry.
  struct Case {
    const char* kind;
    Json::Value extra;
    int read_timeout_ms;
    bool expect_closed;
    bool expect_connection_close;
    bool expect_json_body;
    bool expect_empty;
  };
  // Both holds, 5000 ms and 30000 ms, are far above the 300 ms read timeout of their cases, so the
  // client stops waiting before anything arrives.
  Json::Value stall(Json::objectValue);
  stall["ms"] = 5000;
  Json::Value hold(Json::objectValue);
  hold["ms"] = 30000;
  std::vector<Case> cases = {
      {"empty_reply", {}, 10000, true, false, false, true},
      {"no_reply", hold, 300, false, false, false, true},
      {"header_only", {}, 10000, true, true, false, false},
      {"non_json", {}, 10000, true, true, false, false},
      {"no_connection_close", {}, 10000, true, false, false, false},
      // A stall longer than the client waits: nothing yet, the line still open.
      {"stall", stall, 300, false, false, false, true},
  };
  // One client serves every case, and each case sends to the port of its own agent.
  TlsClient client(RootCa());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    TempDir dir;
    AgentProcess agent;
    Json::Value scenario(Json::objectValue);
    Json::Value f = Fault("Status", c.kind);
    f["nth"] = 1;
    // A case written with {} holds a null value, not an object, so it adds nothing to the fault.
    if (c.extra.isObject()) {
      for (const auto& n : c.extra.getMemberNames()) f[n] = c.extra[n];
    }
    scenario["faults"].append(f);
    ASSERT_TRUE(agent.Start(dir.path(), scenario, {}, kAgent)) << agent.error();
    // The case's timeout is what separates a reply that is held back from one that ends the
    // connection.
    auto ex = client.Send(agent.port(), "127.0.0.1", Request("Status", "T"), c.read_timeout_ms);
    ASSERT_TRUE(ex.connected) << ex.error;
    EXPECT_EQ(ex.closed, c.expect_closed);
    EXPECT_EQ(ex.reply.empty(), c.expect_empty) << ex.reply;
    EXPECT_EQ(ex.reply.find("Connection: close") != std::string::npos, c.expect_connection_close)
        << ex.reply;
    EXPECT_EQ(IsJson(ReplyBody(ex.reply)), c.expect_json_body) << ex.reply;
    // For this kind a JSON body is not expected from ReplyBody, so the bytes after the first blank
    // line are checked directly.
    if (std::string(c.kind) == "no_connection_close") {
      EXPECT_TRUE(IsJson(ex.reply.substr(ex.reply.find("\r\n\r\n") + 4))) << ex.reply;
    }
    // The journal is polled for up to 5000 ms because it need not be written by the time the
    // client returns, above all for the held kinds.
    ASSERT_TRUE(sim::testing::WaitUntil([&] { return agent.Messages().size() == 1; }, 5000));
    EXPECT_EQ(agent.Messages()[0]["fault"].asString(), c.kind);
    // The fault hit only the first Status; the next one is answered normally.
    auto next = client.Send(agent.port(), "127.0.0.1", Request("Status", "U"));
    Json::Value body;
    ASSERT_TRUE(sim::ParseJson(ReplyBody(next.reply), &body, nullptr)) << next.reply;
    EXPECT_EQ(body["Status"].asString(), "Ready");
  }
}

// With "bytes" set to 8, the agent sends the reply in pieces of at most that size, and the client
// must keep reading until the reply is whole.
TEST(AgentFaults, SplitReplyArrivesInManySmallRecords) {
  ASSERT_FALSE(sim::testing::CertFolder().empty());
  TempDir dir;
  AgentProcess agent;
  Json::Value scenario(Json::objectValue);
  Json::Value f = Fault("Status", "split");
  f["bytes"] = 8;
  scenario["faults"].append(f);
  ASSERT_TRUE(agent.Start(dir.path(), scenario, {}, kAgent)) << agent.error();
  TlsClient client(RootCa());
  auto ex = client.Send(agent.port(), "127.0.0.1", Request("Status", "S"));
  ASSERT_TRUE(ex.connected) << ex.error;
  // One TLS read returns one record at most, so a reader that stops after three reads gets a
  // cut reply.
  EXPECT_GT(ex.reads, 10);
  // The reassembled reply still parses, and it echoes the request's TRID "S".
  Json::Value body;
  ASSERT_TRUE(sim::ParseJson(ReplyBody(ex.reply), &body, nullptr)) << ex.reply;
  EXPECT_EQ(body["VelkaTRID"].asString(), "S");
}

// The run scripts one event, CardDetect, and the fault empties the first and second VelkaReConnect
// replies.
TEST(AgentFaults, ADroppedReplyKeepsItsEventForTheNextReconnect) {
  ASSERT_FALSE(sim::testing::CertFolder().empty());
  TempDir dir;
  AgentProcess agent;
  Json::Value scenario(Json::objectValue);
  Json::Value run(Json::objectValue);
  Json::Value detect(Json::objectValue);
  detect["ResEvent"] = "CardDetect";
  run["events"].append(detect);
  scenario["runs"].append(run);
  Json::Value f = Fault("VelkaReConnect", "empty_reply");
  // "nth" given as an array hits each listed occurrence, where the tests above pass a single
  // number.
  f["nth"].append(1);
  f["nth"].append(2);
  scenario["faults"].append(f);
  ASSERT_TRUE(agent.Start(dir.path(), scenario, {}, kAgent)) << agent.error();
  TlsClient client(RootCa());
  // Reports "(none)" whenever the parsed body is not an object, as with the empty replies of the
  // faulted reconnects.
  auto event_of = [&](const char* cmd) {
    auto ex = client.Send(agent.port(), "127.0.0.1", Request(cmd, "P1"));
    Json::Value body;
    sim::ParseJson(ReplyBody(ex.reply), &body, nullptr);
    return body.isObject() ? body["ResEvent"].asString() : std::string("(none)");
  };
  EXPECT_EQ(event_of("VelkaRun"), "CardDetect");
  EXPECT_EQ(event_of("VelkaReConnect"), "(none)");
  EXPECT_EQ(event_of("VelkaReConnect"), "(none)");
  // The third reconnect gets "End", the step after CardDetect, so the two faulted reconnects did
  // not move the run forward.
  EXPECT_EQ(event_of("VelkaReConnect"), "End");
}

// The fault hits the second message of any command. Status is answered, VelkaEnd gets nothing, and
// the process exits with code 70.
TEST(AgentFaults, CrashEndsTheProcessWithoutAnswer) {
  ASSERT_FALSE(sim::testing::CertFolder().empty());
  TempDir dir;
  AgentProcess agent;
  Json::Value scenario(Json::objectValue);
  Json::Value f = Fault(nullptr, "crash");
  f["nth"] = 2;  // the second message of any command
  scenario["faults"].append(f);
  ASSERT_TRUE(agent.Start(dir.path(), scenario, {}, kAgent)) << agent.error();
  TlsClient client(RootCa());
  EXPECT_FALSE(client.Send(agent.port(), "127.0.0.1", Request("Status", "1")).reply.empty());
  auto ex = client.Send(agent.port(), "127.0.0.1", Request("VelkaEnd", "2"));
  EXPECT_TRUE(ex.reply.empty());
  EXPECT_EQ(agent.process().WaitExit(10000), 70);
  // Two journal entries show that the crashing message was written before the exit.
  EXPECT_EQ(agent.Messages().size(), 2u);  // journalled before it went down
}

// With "exit_after" set to 2, the process exits with code 0 once two messages have been answered.
// After that the port refuses new connections.
TEST(AgentFaults, ExitAfterAnsweringNMessages) {
  ASSERT_FALSE(sim::testing::CertFolder().empty());
  TempDir dir;
  AgentProcess agent;
  Json::Value scenario(Json::objectValue);
  scenario["exit_after"] = 2;
  ASSERT_TRUE(agent.Start(dir.path(), scenario, {}, kAgent)) << agent.error();
  TlsClient client(RootCa());
  EXPECT_FALSE(client.Send(agent.port(), "127.0.0.1", Request("Status", "1")).reply.empty());
  EXPECT_FALSE(client.Send(agent.port(), "127.0.0.1", Request("Status", "2")).reply.empty());
  EXPECT_EQ(agent.process().WaitExit(10000), 0);
  EXPECT_FALSE(client.Send(agent.port(), "127.0.0.1", Request("Status", "3")).connected);
}

}  // namespace
