// The simulated local agent, installed as Velka.exe: a TLS server on 127.0.0.1 that answers the
// bridge's messages from a scenario file and journals every message it got.
//
//   Velka.exe <port> [--scenario FILE] [--journal FILE] [--cert-dir DIR] [--untrusted]
//             [--port-file FILE] [--shopinfo-dir DIR] [--parent-pid PID] [--time-limit-s N]
//             [--refuse-start]
//
// Port 0 binds a free port (written to --port-file). Environment variables stand in for the
// options when the bridge starts the agent with the port alone: VELKA_SIM_SCENARIO,
// VELKA_SIM_JOURNAL, VELKA_SIM_CERT_DIR, VELKA_SIM_TIME_LIMIT_S. Exit codes: 0 normal end,
// 2 bad arguments or scenario, 3 refused to start on purpose, 4 port not available,
// 5 certificates unusable, 70 crash on purpose.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "sim/agent/agent_server.h"
#include "sim/agent/agent_window.h"
#include "sim/agent/scenario.h"
#include "sim/common/lifetime.h"
#include "sim/common/records.h"
#include "sim/common/test_certs.h"
#include "sim/common/tls.h"

namespace {

struct Options {
  long port = -1;
  std::string scenario;
  std::string journal;
  std::string cert_dir;
  std::string port_file;
  std::string shopinfo_dir = ".";
  bool untrusted = false;
  bool refuse_start = false;
  sim::Lifetime::Options lifetime;
};

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

bool ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--scenario") {
      if (!value(&o->scenario)) return false;
    } else if (a == "--journal") {
      if (!value(&o->journal)) return false;
    } else if (a == "--cert-dir") {
      if (!value(&o->cert_dir)) return false;
    } else if (a == "--port-file") {
      if (!value(&o->port_file)) return false;
    } else if (a == "--shopinfo-dir") {
      if (!value(&o->shopinfo_dir)) return false;
    } else if (a == "--untrusted")
      o->untrusted = true;
    else if (a == "--refuse-start")
      o->refuse_start = true;
    else if (a == "--parent-pid") {
      if (!value(&v)) return false;
      o->lifetime.parent_pid = std::atoi(v.c_str());
    } else if (a == "--time-limit-s") {
      if (!value(&v)) return false;
      o->lifetime.time_limit_s = std::atoi(v.c_str());
    } else if (!a.empty() && a[0] != '-' && o->port < 0) {
      char* end = nullptr;
      o->port = std::strtol(a.c_str(), &end, 10);
      if (*end != '\0' || o->port < 0 || o->port > 65535) return false;
    } else {
      return false;
    }
  }
  return o->port >= 0;
}

std::string ExecutableFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

// The scenario file: the option, the environment, then velka_scenario.json in the working
// folder and beside the executable. "" when none: the built-in scenario.
std::string FindScenario(const Options& o) {
  if (!o.scenario.empty()) return o.scenario;
  if (!Env("VELKA_SIM_SCENARIO").empty()) return Env("VELKA_SIM_SCENARIO");
  for (const std::string& dir : {std::string("."), ExecutableFolder()}) {
    std::string path = dir + "/velka_scenario.json";
    if (std::filesystem::exists(path)) return path;
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  sim::Lifetime::BlockStopSignals();
  Options o;
  if (!ParseOptions(argc, argv, &o)) {
    std::fprintf(stderr,
                 "usage: %s <port> [--scenario FILE] [--journal FILE] [--cert-dir DIR] "
                 "[--untrusted] [--port-file FILE] [--shopinfo-dir DIR] [--parent-pid PID] "
                 "[--time-limit-s N] [--refuse-start]\n",
                 argv[0]);
    return 2;
  }
  if (!Env("VELKA_SIM_TIME_LIMIT_S").empty()) {
    o.lifetime.time_limit_s = std::atoi(Env("VELKA_SIM_TIME_LIMIT_S").c_str());
  }

  std::string scenario_path = FindScenario(o);
  sim::agent::Scenario scenario = sim::agent::DefaultScenario();
  if (!scenario_path.empty()) {
    std::string error;
    if (!sim::agent::LoadScenario(scenario_path, &scenario, &error)) {
      std::fprintf(stderr, "[velka-agent] %s\n", error.c_str());
      return 2;
    }
  }
  if (o.refuse_start || scenario.refuse_start) {
    std::fprintf(stderr, "[velka-agent] refusing to start, as the scenario asks\n");
    return 3;
  }

  std::string cert_dir = !o.cert_dir.empty()                  ? o.cert_dir
                         : !Env("VELKA_SIM_CERT_DIR").empty() ? Env("VELKA_SIM_CERT_DIR")
                                                              : sim::DefaultCertFolder();
  std::string error;
  if (!sim::EnsureTestCerts(cert_dir, false, &error)) {
    std::fprintf(stderr, "[velka-agent] %s\n", error.c_str());
    return 5;
  }
  bool untrusted = o.untrusted || scenario.doc.get("certificate", "").asString() == "untrusted";
  sim::SslCtxPtr ctx = sim::MakeServerContext(
      cert_dir + "/" + (untrusted ? sim::kUntrustedCert : sim::kAgentCert),
      cert_dir + "/" + (untrusted ? sim::kUntrustedKey : sim::kAgentKey), &error);
  if (!ctx) {
    std::fprintf(stderr, "[velka-agent] %s\n", error.c_str());
    return 5;
  }

  std::string journal_path = !o.journal.empty()                  ? o.journal
                             : !Env("VELKA_SIM_JOURNAL").empty() ? Env("VELKA_SIM_JOURNAL")
                                                                 : "velka_agent_journal.jsonl";
  sim::JsonLinesWriter journal;
  if (!journal.Open(journal_path, &error)) {
    std::fprintf(stderr, "[velka-agent] journal: %s\n", error.c_str());
    return 2;
  }

  sim::Lifetime lifetime;
  sim::agent::Player player(std::move(scenario));
  sim::agent::AgentServer server(ctx.get(), &player, nullptr, &journal,
                                 {scenario_path, o.shopinfo_dir});
  uint16_t bound = 0;
  if (!server.Listen(static_cast<uint16_t>(o.port), &bound, &error)) {
    std::fprintf(stderr, "[velka-agent] port %ld: %s\n", o.port, error.c_str());
    return 4;
  }
  if (!o.port_file.empty() && !sim::WriteFileAtomically(o.port_file, std::to_string(bound))) {
    std::fprintf(stderr, "[velka-agent] cannot write %s\n", o.port_file.c_str());
    return 2;
  }
  // The window appears once the port listens, as the real agent's does: whoever waits for the
  // window may send at once.
  std::unique_ptr<sim::agent::AgentWindow> window =
      sim::agent::AgentWindow::Create([&lifetime] { lifetime.RequestStop("WM_CLOSE"); });
  server.set_window(window.get());
  std::fprintf(
      stderr, "[velka-agent] pid %d serving TLS on 127.0.0.1:%u (scenario %s, window %s)\n",
      static_cast<int>(getpid()), bound, scenario_path.empty() ? "built-in" : scenario_path.c_str(),
      window->available() ? "VelkaNFC" : "none");
  server.Start();
  sim::agent::AgentWindow* w = window.get();
  lifetime.Start(o.lifetime, [w](const std::string&) { w->Quit(); });
  window->Run();
  lifetime.RequestStop("window closed");
  std::fprintf(stderr, "[velka-agent] ending: %s\n", lifetime.Wait().c_str());
  server.Stop();
  return 0;
}
