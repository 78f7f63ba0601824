// Whole-process figures of the payment path against the simulated agent over real TLS:
//   - one agent request/answer on the request client: the first of a client (its context is
//     built), with a full handshake, and resumed;
//   - the round trip of one payment event (answer -> host window -> next reconnect -> answer)
//     over a payment of many events, and the library's share of it: that round trip less a bare
//     resumed request/answer to the same agent that carries the same kind of event;
//   - two whole 5-event payments from NfcASyncRun to the end notification.
// A figure is printed only for work that was done right: every payment must end with ResCd "0"
// and bring every notification it promised, in order. Anything else prints a FAILED line
// instead of a time, and the program exits with 1.
// Run from the build folder: bench/payment_bench (--help for the options and how long it takes).
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "nfc/agent/tls_client.h"
#include "platform/codepage.h"
#include "sim/testing/sim_testing.h"
#include "tests/support/shop.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kUsage[] =
    "usage: payment_bench [--events N] [--scenario FILE]\n"
    "\n"
    "Measures the payment path against the simulated agent over real TLS:\n"
    "  1. agent request/answer: first of a client, full handshake, resumed session\n"
    "  2. the round trip of one payment event over a payment of N events (default 200), and the\n"
    "     library's share of it (the round trip less a bare resumed request/answer to the same\n"
    "     agent, measured right after; said to be unmeasurable when the load made it so)\n"
    "  3. two whole 5-event payments, NfcASyncRun to the end notification\n"
    "Every payment must end with ResCd \"0\" and deliver every notification it promised (one per\n"
    "event, then the end), in order; a payment that fails or loses notifications prints a FAILED\n"
    "line instead of its time, and the exit status is 1.\n"
    "\n"
    "  --events N       events of the payment of part 2 (10 to 1000)\n"
    "  --scenario FILE  the agent's scenario for the payments of parts 2 and 3 instead of the\n"
    "                   built-in ones (the simulated agent's format, sim/README.md), e.g. a\n"
    "                   payment that ends with an error or an agent that crashes\n"
    "                   (bench/scenarios/ in the source folder has both); the notifications to\n"
    "                   expect are read from its runs\n"
    "\n"
    "Takes about 20 s on a 2-core machine with other work on it. A payment that never ends is\n"
    "given up after 2 minutes (part 2) or 1 minute (part 3).\n";

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Stats {
  double median, p99;
};

Stats Of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)]};
}

int g_failures = 0;
// The bench's own report. The programs it starts (the certificate tool, the agents) write to the
// process's stdout and stderr, which go to a file so their chatter does not bury the figures.
FILE* g_report = stdout;

void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Report(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(g_report, format, args);
  va_end(args);
  std::fflush(g_report);
}

void Fail(const std::string& what) {
  ++g_failures;
  Report("FAILED: %s\n", what.c_str());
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
  return scenario;
}

// The notifications a host must receive for run `index` of `scenario` (the agent plays runs in
// turn, the last one repeats): the agent's window messages and one notification per event the
// library forwards, in order, up to the first event that ends the session, then the end (35000).
std::vector<uintptr_t> ExpectedNotifications(const Json::Value& scenario, int index) {
  static const struct {
    const char* name;
    int number;
  } kForwarded[] = {{"CardDetect", 1}, {"Select", 2},     {"SignData", 3}, {"SignPadTimeOut", 7},
                    {"PinData", 4},    {"EncPinData", 5}, {"ETC", 6}};
  std::vector<uintptr_t> out;
  const Json::Value& runs = scenario["runs"];
  const Json::Value run =
      runs.isArray() && !runs.empty()
          ? runs[static_cast<Json::ArrayIndex>(std::min<int>(index, runs.size() - 1))]
          : Json::Value();
  for (const Json::Value& e : run["events"]) {
    for (const Json::Value& c : e["copydata"]) out.push_back(c.get("dwData", 35000).asUInt());
    const std::string name = e.get("ResEvent", "").asString();
    int number = -1;
    for (const auto& f : kForwarded)
      if (name == f.name) number = f.number;
    if (number < 0) break;  // "End" or an event the library does not forward ends the session
    out.push_back(35000 + number);
  }
  out.push_back(35000);
  return out;
}

// One asynchronous payment on `shop`; true when it ended with ResCd "0" and brought exactly the
// `expected` notifications in order. `arrivals` gets the moment each notification arrived.
bool Pay(velka_test::Shop& shop, const std::string& what, const std::vector<uintptr_t>& expected,
         int timeout_ms, std::vector<Clock::time_point>* arrivals) {
  shop.Bind<void (*)()>("NfcInit")();
  shop.Set("SetMethodType", "PAY");
  const std::size_t first = shop.notifications().size();
  std::size_t seen = first;
  shop.Bind<void (*)(uint64_t)>("NfcASyncRun")(shop.host_window());
  const bool ended = velka_test::Shop::Pump(
      [&] {
        for (; seen < shop.notifications().size(); ++seen) arrivals->push_back(Clock::now());
        return seen > first && shop.notifications()[seen - 1].dwData == 35000;
      },
      timeout_ms);
  std::vector<uintptr_t> got;
  for (std::size_t i = first; i < shop.notifications().size(); ++i)
    got.push_back(shop.notifications()[i].dwData);
  const std::string count = "received " + std::to_string(got.size()) + " of " +
                            std::to_string(expected.size()) + " notifications";
  if (!ended) {
    Fail(what + ": no end notification within " + std::to_string(timeout_ms / 1000) + " s (" +
         count + ")");
    return false;
  }
  const std::string code = shop.Get("GetResCd");
  if (code != "0") {
    Fail(what + ": the payment ended with ResCd \"" + code + "\" (" +
         platform::Cp949ToUtf8(shop.Get("GetResMsg")) + "), " + count);
    return false;
  }
  if (got != expected) {
    Fail(what + ": " + count + (got.size() == expected.size() ? ", out of order" : ""));
    return false;
  }
  shop.Bind<int (*)()>("NfcSendASyncEnd")();
  return true;
}

// Bare request/answer pairs on the request client, inside an agent session of their own so that
// each answer is an event like those of a payment. An answer without an event is no measurement.
struct BareRequests {
  BareRequests(uint16_t port, std::string trust_folder, const std::string& trid)
      : target("https://127.0.0.1:" + std::to_string(port)),
        trust(std::move(trust_folder)),
        run("{\n   \"Cmd\" : \"VelkaRun\",\n   \"VelkaTRID\" : \"" + trid + "\"\n}\n"),
        reconnect("{\n   \"Cmd\" : \"VelkaReConnect\",\n   \"VelkaTRID\" : \"" + trid + "\"\n}\n") {
  }

  // One request on `client`; its time in ms.
  double Request(nfc::CTLSClient& client, const std::string& text) {
    reply.clear();
    const auto t0 = Clock::now();
    const int rc = client.SSL_Request(target, text, &reply, 5000);
    const double ms = Ms(Clock::now() - t0);
    if (rc != 1 || reply.find("\"ResEvent\"") == std::string::npos) answered = false;
    return ms;
  }
  // `count` requests on one client that resumes its session (after one that makes it).
  std::vector<double> Resumed(int count) {
    nfc::CTLSClient client;
    client.set_trust_folder(trust);
    Request(client, reconnect);
    std::vector<double> out;
    for (int i = 0; i < count; ++i) out.push_back(Request(client, reconnect));
    return out;
  }
  bool Check(const std::string& what) {
    if (!answered)
      Fail(what + ": a request got no event answer (last reply: \"" + reply.substr(0, 200) + "\")");
    return answered;
  }

  const std::string target, trust, run, reconnect;
  std::string reply;
  bool answered = true;
};

// Part 1: what one request/answer on the agent channel costs.
void RequestAnswer(const std::string& trust) {
  velka_test::TempDir dir;
  sim::testing::AgentProcess agent;
  if (!agent.Start(dir.path(), EventsScenario(400), {}, sim::testing::AgentBuildPath())) {
    Fail("request/answer: the agent did not start: " + agent.error());
    return;
  }
  BareRequests bare(agent.port(), trust, "bench");
  {
    nfc::CTLSClient starter;
    starter.set_trust_folder(trust);
    bare.Request(starter, bare.run);
  }
  std::vector<double> first, full;
  for (int i = 0; i < 20; ++i) {
    nfc::CTLSClient fresh;  // a new client: its context (trust anchors) is built first
    fresh.set_trust_folder(trust);
    first.push_back(bare.Request(fresh, bare.reconnect));
  }
  nfc::CTLSClient no_resume;
  no_resume.set_trust_folder(trust);
  no_resume.set_session_resumption(false);
  bare.Request(no_resume, bare.reconnect);
  for (int i = 0; i < 100; ++i) full.push_back(bare.Request(no_resume, bare.reconnect));
  const std::vector<double> resumed = bare.Resumed(100);
  if (!bare.Check("request/answer")) return;
  const Stats n = Of(first), f = Of(full), r = Of(resumed);
  Report("request/answer, first of a client (context):   median %.2f ms  p99 %.2f ms\n", n.median,
         n.p99);
  Report("request/answer, full handshake:                median %.2f ms  p99 %.2f ms\n", f.median,
         f.p99);
  Report("request/answer, resumed session:               median %.2f ms  p99 %.2f ms\n", r.median,
         r.p99);
}

// Part 2: the event round trip over one long payment, and the library's share of it: the round
// trip less a bare resumed request/answer to the same agent, measured right after the payment
// (the agent's own work and the network are in both; what remains is the library's).
void EventRoundTrip(const Json::Value& scenario) {
  velka_test::Shop shop(scenario);
  std::vector<Clock::time_point> arrivals;
  const std::vector<uintptr_t> expected = ExpectedNotifications(scenario, 0);
  if (!Pay(shop, "payment of " + std::to_string(expected.size() - 1) + " events", expected, 120000,
           &arrivals))
    return;
  // Gaps between events; the first (the run's start) and the end notification are left out.
  std::vector<double> gaps;
  for (std::size_t i = 1; i + 1 < arrivals.size(); ++i)
    gaps.push_back(Ms(arrivals[i] - arrivals[i - 1]));
  if (gaps.size() < 10) {
    Report("payment event round trip: too few events (%zu) for a figure\n", gaps.size());
    return;
  }
  const Stats g = Of(gaps);
  Report("payment event round trip over %zu events:      median %.2f ms  p99 %.2f ms\n",
         gaps.size(), g.median, g.p99);
  BareRequests bare(shop.port(), shop.dir() + "/trust", "bench-share");
  {
    nfc::CTLSClient starter;
    starter.set_trust_folder(bare.trust);
    bare.Request(starter, bare.run);
  }
  const std::vector<double> resumed = bare.Resumed(std::min<int>(100, gaps.size()));
  if (!bare.Check("library's share")) return;
  const double bare_ms = Of(resumed).median;
  if (bare_ms > g.median) {
    // The machine's load changed between the two measurements: no honest figure to give.
    Report(
        "library's share of an event round trip:        not measurable in this run (a bare "
        "request/answer took %.2f ms, more than the round trip)\n",
        bare_ms);
    return;
  }
  Report(
      "library's share of an event round trip:        median %.2f ms  (%.2f ms less a bare "
      "resumed request/answer, %.2f ms)\n",
      g.median - bare_ms, g.median, bare_ms);
}

// Part 3: whole payments, start to end notification.
void WholePayments(const Json::Value& scenario) {
  velka_test::Shop shop(scenario);
  for (int i = 0; i < 2; ++i) {
    std::vector<Clock::time_point> arrivals;
    const std::vector<uintptr_t> expected = ExpectedNotifications(scenario, i);
    const auto t0 = Clock::now();
    const std::string what = "whole payment " + std::to_string(i + 1) + " (" +
                             std::to_string(expected.size() - 1) + " events)";
    if (!Pay(shop, what, expected, 60000, &arrivals)) continue;
    Report("%-47s NfcASyncRun to end: %.1f ms\n", (what + ":").c_str(), Ms(arrivals.back() - t0));
    velka_test::Shop::Pump([] { return false; }, 50);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int events = 200;
  std::string scenario_file;
  for (int i = 1; i < argc; ++i) {
    const bool has_value = i + 1 < argc;
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (std::strcmp(argv[i], "--events") == 0 && has_value) {
      events = std::atoi(argv[++i]);
      if (events < 10 || events > 1000) {
        std::fputs(kUsage, stderr);
        return 2;
      }
    } else if (std::strcmp(argv[i], "--scenario") == 0 && has_value) {
      scenario_file = argv[++i];
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  Json::Value custom;
  if (!scenario_file.empty()) {
    Json::CharReaderBuilder reader;
    std::string errors;
    const std::string text = velka_test::ReadFile(scenario_file);
    std::istringstream in(text);
    if (text.empty() || !Json::parseFromStream(reader, in, &custom, &errors) ||
        !custom.isObject()) {
      std::fprintf(stderr, "payment_bench: %s is no scenario: %s\n", scenario_file.c_str(),
                   text.empty() ? "empty or unreadable" : errors.c_str());
      return 2;
    }
  }

  // From here on the report goes to the original stdout; what the started programs print goes to
  // a file that is kept when something failed.
  const std::string output_log = (std::filesystem::temp_directory_path() /
                                  ("payment_bench-" + std::to_string(getpid()) + ".output.log"))
                                     .string();
  const int log_fd = ::open(output_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int report_fd = log_fd >= 0 ? ::dup(STDOUT_FILENO) : -1;
  if (report_fd >= 0 && (g_report = ::fdopen(report_fd, "w")) != nullptr) {
    std::fflush(stdout);
    ::dup2(log_fd, STDOUT_FILENO);
    ::dup2(log_fd, STDERR_FILENO);
  } else {
    g_report = stdout;
  }
  if (log_fd >= 0) ::close(log_fd);

  static velka_test::TempDir runtime;
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  const std::string certs = sim::testing::CertFolder();
  if (certs.empty()) {
    Fail("the test certificates could not be made (see " + output_log + ")");
    return 1;
  }
  velka_test::TempDir trust;
  velka_test::WriteFile(trust / "VelkaNfc-rootca.crt",
                        velka_test::ReadFile(certs + "/VelkaNfc-rootca.crt"));
  RequestAnswer(trust.path());
  EventRoundTrip(scenario_file.empty() ? EventsScenario(events) : custom);
  WholePayments(scenario_file.empty() ? EventsScenario(5) : custom);
  if (g_failures > 0) {
    Report(
        "payment_bench: %d check(s) FAILED; the figures above are only those of work that "
        "was done right (the agents' output: %s)\n",
        g_failures, output_log.c_str());
    return 1;
  }
  std::remove(output_log.c_str());
  return 0;
}
