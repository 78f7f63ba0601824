// The simulated agent's window in the message layer, seen from another process (this test):
// FindWindow finds it by class "VelkaNFC", WM_CLOSE ends the agent, and the WM_COPYDATA the
// scenario asks for reaches the window named in ReqWinHandle.
#include <glib.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "platform/codepage.h"
#include "platform/msg/message_layer.h"
#include "sim/common/records.h"
#include "sim/common/test_certs.h"
#include "sim/testing/sim_testing.h"

namespace {

// The agent under its build name: product tests running at the same time stop every process
// named Velka.exe.
const std::string kAgent = sim::testing::AgentBuildPath();

using sim::testing::AgentProcess;
using sim::testing::TempDir;

struct Received {
  HWND sender;
  unsigned long dw_data;
  std::string bytes;
};
std::vector<Received> g_received;

LRESULT SessionProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_COPYDATA) {
    auto* cds = reinterpret_cast<COPYDATASTRUCT*>(lparam);
    g_received.push_back({static_cast<HWND>(wparam), static_cast<unsigned long>(cds->dwData),
                          std::string(static_cast<const char*>(cds->lpData), cds->cbData)});
    return 1;
  }
  return platform::DefWindowProc(hwnd, msg, wparam, lparam);
}

// Serves this thread's windows while waiting.
bool PumpUntil(const std::function<bool()>& done, int timeout_ms) {
  return sim::testing::WaitUntil(
      [&] {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        return done();
      },
      timeout_ms);
}

class AgentWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(sim::testing::CertFolder().empty());
    // A runtime folder of our own, so agents of tests running in parallel stay out of sight.
    // The layer fixes its folder at first use, so one folder serves the whole test program.
    static TempDir runtime;
    runtime_ = runtime.path();
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    agent_.set_env({"XDG_RUNTIME_DIR=" + runtime_});
  }

  TempDir dir_;
  std::string runtime_;
  AgentProcess agent_;
};

TEST_F(AgentWindowTest, FoundByClassAndEndedByWmClose) {
  ASSERT_TRUE(agent_.Start(dir_.path(), Json::Value(), {}, kAgent)) << agent_.error();
  HWND window = 0;
  ASSERT_TRUE(sim::testing::WaitUntil(
      [&] {
        window = platform::FindWindow("VelkaNFC");
        return window != 0;
      },
      10000));
  EXPECT_EQ(platform::WindowProcessId(window), agent_.process().pid());
  ASSERT_TRUE(platform::PostMessage(window, WM_CLOSE, 0, 0));
  EXPECT_EQ(agent_.process().WaitExit(10000), 0);
  EXPECT_TRUE(sim::testing::WaitUntil([] { return platform::FindWindow("VelkaNFC") == 0; }, 10000));
}

TEST_F(AgentWindowTest, SendsCopyDataToTheSessionWindow) {
  ASSERT_TRUE(platform::RegisterWindowClass("SimTestSession", &SessionProc));
  HWND session = platform::CreateWindow("SimTestSession");
  ASSERT_NE(session, 0u);

  Json::Value scenario(Json::objectValue);
  Json::Value event(Json::objectValue);
  event["ResEvent"] = "CardDetect";
  event["copydata"][0]["dwData"] = 35003;
  event["copydata"][0]["text"] = "abc";
  event["copydata"][1]["dwData"] = 35001;
  event["copydata"][1]["text"] = "카드";
  Json::Value run(Json::objectValue);
  run["events"].append(event);
  scenario["runs"].append(run);
  ASSERT_TRUE(agent_.Start(dir_.path(), scenario, {}, kAgent)) << agent_.error();

  char handle[32];
  std::snprintf(handle, sizeof handle, "%02llX", static_cast<unsigned long long>(session));
  std::string request = sim::testing::AgentRequestBytes(
      std::string("{\n   \"Cmd\" : \"VelkaRun\",\n   \"ReqWinHandle\" : \"") + handle +
      "\",\n   \"VelkaTRID\" : \"W1\"\n}\n");
  std::atomic<bool> done{false};
  sim::testing::Exchange ex;
  // The exchange runs on another thread: this one must serve the session window meanwhile.
  std::thread client([&] {
    sim::testing::TlsClient tls(sim::testing::CertFolder() + "/" + sim::kRootCaCert);
    ex = tls.Send(agent_.port(), "127.0.0.1", request);
    done = true;
  });
  bool finished = PumpUntil([&] { return done.load(); }, 20000);
  client.join();
  ASSERT_TRUE(finished);
  EXPECT_NE(ex.reply.find("CardDetect"), std::string::npos) << ex.reply;

  ASSERT_EQ(g_received.size(), 2u);
  EXPECT_EQ(g_received[0].dw_data, 35003u);
  EXPECT_EQ(g_received[0].bytes, std::string("abc", 4));  // with its terminating zero
  EXPECT_EQ(g_received[1].dw_data, 35001u);
  EXPECT_EQ(g_received[1].bytes, platform::Utf8ToCp949("카드") + std::string(1, '\0'));
  EXPECT_EQ(platform::WindowProcessId(g_received[0].sender), agent_.process().pid());

  int sent = 0;
  for (const auto& r : agent_.Journal()) {
    if (r["kind"].asString() == "copydata") {
      EXPECT_TRUE(r["sent"].asBool()) << r["error"];
      EXPECT_EQ(r["window"].asString(), handle);
      ++sent;
    }
  }
  EXPECT_EQ(sent, 2);
  platform::DestroyWindow(session);
}

TEST_F(AgentWindowTest, CopyDataToAMissingWindowIsJournalledAsNotSent) {
  Json::Value scenario(Json::objectValue);
  Json::Value event(Json::objectValue);
  event["ResEvent"] = "CardDetect";
  event["copydata"][0]["dwData"] = 35000;
  scenario["runs"][0]["events"].append(event);
  ASSERT_TRUE(agent_.Start(dir_.path(), scenario, {}, kAgent)) << agent_.error();
  sim::testing::TlsClient tls(sim::testing::CertFolder() + "/" + sim::kRootCaCert);
  for (const char* handle : {"", "XYZ", "1234000000AB"}) {
    SCOPED_TRACE(handle);
    auto ex = tls.Send(
        agent_.port(), "127.0.0.1",
        sim::testing::AgentRequestBytes(std::string("{\"Cmd\":\"VelkaRun\",\"ReqWinHandle\":\"") +
                                        handle + "\",\"VelkaTRID\":\"" + handle + "T\"}"));
    // The event still arrives: a failed WM_COPYDATA does not cost the answer.
    EXPECT_NE(ex.reply.find("CardDetect"), std::string::npos);
  }
  int not_sent = 0;
  for (const auto& r : agent_.Journal()) {
    if (r["kind"].asString() == "copydata") {
      EXPECT_FALSE(r["sent"].asBool());
      ++not_sent;
    }
  }
  EXPECT_EQ(not_sent, 3);
}

}  // namespace
