// velka_sim_servers: the servers the product talks to, on loopback. Two HTTPS listeners ("https"
// for the download server and the services, "fallback" for the fallback server; both serve the
// same routes) with the localhost certificate of the test root, and one plain HTTP listener for
// the log-collection service.
//
//   velka_sim_servers [--https-port N] [--fallback-port N] [--http-port N] [--port-file FILE]
//                     [--files DIR] [--config FILE] [--record FILE] [--cert-dir DIR]
//                     [--untrusted] [--parent-pid PID] [--time-limit-s N]
//
// Ports default to 0 (free ports); the chosen ones are written to --port-file as JSON
// {"https":..,"fallback":..,"http":..,"pid":..} once all three listen.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/common/lifetime.h"
#include "sim/common/records.h"
#include "sim/common/test_certs.h"
#include "sim/common/tls.h"
#include "sim/servers/http_server.h"
#include "sim/servers/routes.h"

namespace {

// Port fields are long so ParsePort can range-check them before main narrows them to uint16_t; 0
// asks for a free port.
struct Options {
  long https_port = 0;
  long fallback_port = 0;
  long http_port = 0;
  std::string port_file;
  std::string files = ".";
  std::string config;
  std::string record = "velka_servers_record.jsonl";
  std::string cert_dir;
  bool untrusted = false;
  sim::Lifetime::Options lifetime;
};

// Accepts a decimal number from 0 to 65535 with nothing after it; "80x" or 70000 fails.
bool ParsePort(const char* text, long* out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (*end != '\0' || v < 0 || v > 65535) return false;
  *out = v;
  return true;
}

// Each option except --untrusted consumes the next argument as its value; an unknown option or a
// missing value fails the whole parse.
bool ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool has_value = i + 1 < argc;
    const char* v = has_value ? argv[i + 1] : "";
    if (a == "--untrusted") {
      o->untrusted = true;
      continue;
    }
    // The next argument is taken as the value even when it looks like an option: "--files
    // --untrusted" sets files to "--untrusted".
    if (!has_value) return false;
    ++i;
    if (a == "--https-port") {
      if (!ParsePort(v, &o->https_port)) return false;
    } else if (a == "--fallback-port") {
      if (!ParsePort(v, &o->fallback_port)) return false;
    } else if (a == "--http-port") {
      if (!ParsePort(v, &o->http_port)) return false;
    } else if (a == "--port-file")
      o->port_file = v;
    else if (a == "--files")
      o->files = v;
    else if (a == "--config")
      o->config = v;
    else if (a == "--record")
      o->record = v;
    else if (a == "--cert-dir")
      o->cert_dir = v;
    else if (a == "--parent-pid")
      o->lifetime.parent_pid = std::atoi(v);
    else if (a == "--time-limit-s")
      o->lifetime.time_limit_s = std::atoi(v);
    else
      return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Done first, before any listener thread is started.
  sim::Lifetime::BlockStopSignals();
  Options o;
  // Exit status: 2 for bad arguments, the record file or the port file, 5 for certificates, 4 when
  // a listener cannot listen.
  if (!ParseOptions(argc, argv, &o)) {
    std::fprintf(stderr,
                 "usage: %s [--https-port N] [--fallback-port N] [--http-port N] "
                 "[--port-file FILE] [--files DIR] [--config FILE] [--record FILE] "
                 "[--cert-dir DIR] [--untrusted] [--parent-pid PID] [--time-limit-s N]\n",
                 argv[0]);
    return 2;
  }
  // Certificate folder: --cert-dir, else a non-empty VELKA_SIM_CERT_DIR, else the default folder.
  if (o.cert_dir.empty()) {
    const char* env = std::getenv("VELKA_SIM_CERT_DIR");
    o.cert_dir = env && *env ? env : sim::DefaultCertFolder();
  }
  std::string error;
  if (!sim::EnsureTestCerts(o.cert_dir, false, &error)) {
    std::fprintf(stderr, "[velka-servers] %s\n", error.c_str());
    return 5;
  }
  // --untrusted swaps both the certificate and the key for the other pair; one context serves both
  // HTTPS listeners.
  sim::SslCtxPtr ctx = sim::MakeServerContext(
      o.cert_dir + "/" + (o.untrusted ? sim::kUntrustedCert : sim::kServerCert),
      o.cert_dir + "/" + (o.untrusted ? sim::kUntrustedKey : sim::kServerKey), &error);
  if (!ctx) {
    std::fprintf(stderr, "[velka-servers] %s\n", error.c_str());
    return 5;
  }
  sim::JsonLinesWriter record;
  if (!record.Open(o.record, &error)) {
    std::fprintf(stderr, "[velka-servers] record: %s\n", error.c_str());
    return 2;
  }

  // All three listeners share the Router and the record writer, so one configuration and one
  // record file cover them all.
  sim::servers::Router router(o.files, o.config);
  sim::servers::HttpServer https("https", ctx.get(), &router, &record);
  sim::servers::HttpServer fallback("fallback", ctx.get(), &router, &record);
  sim::servers::HttpServer http("http", nullptr, &router, &record);
  uint16_t ports[3] = {0, 0, 0};
  // Listening stops at the first failure; with port 0 the chosen port comes back in `ports`.
  if (!https.Listen(static_cast<uint16_t>(o.https_port), &ports[0], &error) ||
      !fallback.Listen(static_cast<uint16_t>(o.fallback_port), &ports[1], &error) ||
      !http.Listen(static_cast<uint16_t>(o.http_port), &ports[2], &error)) {
    std::fprintf(stderr, "[velka-servers] %s\n", error.c_str());
    return 4;
  }
  Json::Value port_doc(Json::objectValue);
  port_doc["https"] = ports[0];
  port_doc["fallback"] = ports[1];
  port_doc["http"] = ports[2];
  port_doc["pid"] = static_cast<int>(getpid());
  // The port file is written only after all three sockets listen and before Start, so its ports
  // are bound by the time a reader finds it.
  if (!o.port_file.empty() && !sim::WriteFileAtomically(o.port_file, sim::CompactJson(port_doc))) {
    std::fprintf(stderr, "[velka-servers] cannot write %s\n", o.port_file.c_str());
    return 2;
  }
  https.Start();
  fallback.Start();
  http.Start();
  std::fprintf(stderr,
               "[velka-servers] pid %d: https://localhost:%u  fallback https://localhost:%u  "
               "http://127.0.0.1:%u  files %s\n",
               static_cast<int>(getpid()), ports[0], ports[1], ports[2], o.files.c_str());

  // Wait blocks until the lifetime ends and returns its reason text; the listeners are then
  // stopped in the order they were started.
  sim::Lifetime lifetime;
  lifetime.Start(o.lifetime, nullptr);
  std::fprintf(stderr, "[velka-servers] ending: %s\n", lifetime.Wait().c_str());
  https.Stop();
  fallback.Stop();
  http.Stop();
  return 0;
}
