// Whole-process figures of the payment path against the simulated agent over real TLS:
//   - one agent request/answer on the request client, with a full handshake and resumed;
//   - the round trip of one payment event (answer -> host window -> next reconnect -> answer)
//     over a 200-event payment, and the library's share of it (that round trip less a bare
//     request/answer of the same size);
//   - a whole 5-event payment from NfcASyncRun to the end notification.
// Run from the build folder: bench/payment_bench
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "common/log/simple_log.h"
#include "nfc/agent/tls_client.h"
#include "sim/testing/sim_testing.h"
#include "tests/support/shop.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Stats {
  double median, p99, mean;
};

Stats Of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  double sum = 0;
  for (double x : v) sum += x;
  return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)], sum / v.size()};
}

Json::Value EventsScenario(int events) {
  Json::Value scenario;
  scenario["status"] = "Ready";
  Json::Value run;
  for (int i = 0; i < events; ++i) {
    Json::Value e;
    e["ResEvent"] = "Select";
    e["ResEventData"] = std::to_string(i);
    run["events"].append(e);
  }
  Json::Value end;
  end["ResEvent"] = "End";
  run["events"].append(end);
  run["result"]["ResCd"] = "0";
  scenario["runs"].append(run);
  scenario["runs"].append(run);
  return scenario;
}

void BareRequests(const std::string& certs) {
  velka_test::TempDir dir;
  sim::testing::AgentProcess agent;
  if (!agent.Start(dir.path(), Json::Value())) return;
  const std::string target = "https://127.0.0.1:" + std::to_string(agent.port());
  const std::string msg = "{\n   \"Cmd\" : \"VelkaReConnect\",\n   \"VelkaTRID\" : \"x\"\n}\n";
  std::string reply;
  std::vector<double> first, full, resumed;
  for (int i = 0; i < 20; ++i) {
    nfc::CTLSClient fresh;  // a new client: its context (trust anchors) is built first
    fresh.set_trust_folder(certs);
    auto t0 = Clock::now();
    fresh.SSL_Request(target, msg, &reply, 5000);
    first.push_back(Ms(Clock::now() - t0));
  }
  nfc::CTLSClient no_resume;
  no_resume.set_trust_folder(certs);
  no_resume.set_session_resumption(false);
  no_resume.SSL_Request(target, msg, &reply, 5000);
  for (int i = 0; i < 100; ++i) {
    auto t0 = Clock::now();
    no_resume.SSL_Request(target, msg, &reply, 5000);
    full.push_back(Ms(Clock::now() - t0));
  }
  nfc::CTLSClient client;
  client.set_trust_folder(certs);
  client.SSL_Request(target, msg, &reply, 5000);
  for (int i = 0; i < 100; ++i) {
    auto t0 = Clock::now();
    client.SSL_Request(target, msg, &reply, 5000);
    resumed.push_back(Ms(Clock::now() - t0));
  }
  Stats n = Of(first), f = Of(full), r = Of(resumed);
  printf("request/answer, first of a client (context):   median %.2f ms  p99 %.2f ms\n", n.median, n.p99);
  printf("request/answer, full handshake:                median %.2f ms  p99 %.2f ms\n", f.median, f.p99);
  printf("request/answer, resumed session:               median %.2f ms  p99 %.2f ms\n", r.median, r.p99);
}

}  // namespace

int main() {
  static velka_test::TempDir runtime;
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  const std::string certs = sim::testing::CertFolder();
  BareRequests(certs);

  {
    velka_test::Shop shop(EventsScenario(200));
    auto async_run = shop.Bind<void (*)(uint64_t)>("NfcASyncRun");
    shop.Bind<void (*)()>("NfcInit")();
    shop.Set("SetMethodType", "PAY");
    std::vector<Clock::time_point> arrivals;
    std::size_t seen = 0;
    async_run(shop.host_window());
    velka_test::Shop::Pump([&] {
      while (seen < shop.notifications().size()) {
        arrivals.push_back(Clock::now());
        ++seen;
      }
      return !shop.notifications().empty() && shop.notifications().back().dwData == 35000;
    }, 120000);
    std::vector<double> gaps;
    for (std::size_t i = 1; i + 1 < arrivals.size(); ++i) gaps.push_back(Ms(arrivals[i] - arrivals[i - 1]));
    if (gaps.size() > 10) {
      Stats g = Of(gaps);
      printf("payment event round trip over %zu events:      median %.2f ms  p99 %.2f ms\n",
             gaps.size(), g.median, g.p99);
    }
  }
  {
    velka_test::Shop shop(EventsScenario(5));
    auto async_run = shop.Bind<void (*)(uint64_t)>("NfcASyncRun");
    std::vector<double> whole;
    for (int i = 0; i < 2; ++i) {
      shop.Bind<void (*)()>("NfcInit")();
      shop.Set("SetMethodType", "PAY");
      auto t0 = Clock::now();
      async_run(shop.host_window());
      shop.WaitForEnd(35000, 30000);
      whole.push_back(Ms(Clock::now() - t0));
      shop.Bind<int (*)()>("NfcSendASyncEnd")();
      velka_test::Shop::Pump([] { return false; }, 50);
      const_cast<std::vector<velka_test::Notification>&>(shop.notifications()).clear();
    }
    printf("whole 5-event payment, NfcASyncRun to end:     first %.1f ms  second %.1f ms\n",
           whole[0], whole[1]);
  }
  return 0;
}
