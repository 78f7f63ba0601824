// Helpers for tests that run the product against the simulators.
#include "sim/testing/sim_testing.h"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "sim/common/net.h"
#include "sim/common/records.h"

// ChildProcess::Start reads the test process's environment through this entry by entry, then
// merges in the caller's entries.
extern char** environ;

namespace sim::testing {
namespace {

using Clock = std::chrono::steady_clock;

// This bounds how long AgentProcess::Start and ServersProcess::Start wait for a port file or for
// the child to end; after it they read whatever the port file holds.
constexpr int kStartTimeoutMs = 15000;

// Serializes doc with non-ASCII text kept as UTF-8 rather than escaped, writes it through
// WriteFileAtomically, and returns path so the call can sit inside an argument list.
std::string WriteScenarioLike(const std::string& path, const Json::Value& doc) {
  Json::StreamWriterBuilder builder;
  builder["emitUTF8"] = true;
  WriteFileAtomically(path, Json::writeString(builder, doc));
  return path;
}

// Why a simulator did not come up: it ended (with its code) or never wrote its port file.
std::string StartFailure(ChildProcess* process, bool port_file_seen) {
  // A port file that exists but cannot be used points at its content, not at the child.
  if (port_file_seen) return "its port file could not be read";
  // A zero time-out makes this a single waitpid check: -1 means the child still runs, so the wait
  // for the port file ran out.
  int code = process->WaitExit(0);
  if (code != -1) return "it ended with code " + std::to_string(code);
  return "it wrote no port file in time";
}

}  // namespace

// Each of these returns a path fixed when this file was compiled, through a macro the build
// defines.
std::string CertToolPath() { return VELKA_SIM_CERT_TOOL; }
std::string AgentPath() { return VELKA_SIM_AGENT; }
std::string AgentV2Path() { return VELKA_SIM_AGENT_V2; }
std::string AgentBuildPath() { return VELKA_SIM_AGENT_BUILD; }
std::string ServersPath() { return VELKA_SIM_SERVERS; }
std::string PrinterToolPath() { return VELKA_SIM_PRINTER_TOOL; }

std::string CertFolder() {
  std::string dir = VELKA_SIM_CERT_DIR;
  ChildProcess tool;
  // The tool runs in the current folder; a failed spawn or a run longer than 60 s gives "". After
  // a time-out, tool's destructor stops the tool that still runs.
  if (!tool.Start({CertToolPath(), "--dir", dir}, ".")) return "";
  return tool.WaitExit(60000) == 0 ? dir : "";
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // This builds the mkdtemp template: TMPDIR=/var/tmp gives /var/tmp/velka-sim-XXXXXX, and an
  // unset or empty TMPDIR falls back to /tmp.
  std::string templ = std::string(base && *base ? base : "/tmp") + "/velka-sim-XXXXXX";
  // mkdtemp rewrites the six X's in place, so it needs a writable, zero-ended copy.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  // On failure path_ stays empty, which the destructor takes as nothing to remove.
  if (::mkdtemp(buf.data())) path_ = buf.data();
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

ChildProcess::~ChildProcess() {
  // A child started here and not yet reaped gets SIGTERM and, after 1 s, SIGKILL.
  if (pid_ > 0) Stop(1000);
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& cwd,
                         const std::vector<std::string>& env) {
  std::vector<std::string> envs;
  // An inherited entry is kept unless some entry of env has the same name (the text before the
  // first '='); env's entries then follow. With PATH=/usr/bin inherited and env {"PATH=/x"}, only
  // PATH=/x remains, at the end.
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& x : env) replaced = replaced || x.substr(0, x.find('=')) == name;
    if (!replaced) envs.push_back(entry);
  }
  envs.insert(envs.end(), env.begin(), env.end());
  std::vector<char*> argp, envp;
  // The char* arrays point into argv and envs, which outlive posix_spawn; both end with the null
  // pointer the call needs.
  for (const auto& a : argv) argp.push_back(const_cast<char*>(a.c_str()));
  argp.push_back(nullptr);
  for (const auto& e : envs) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = -1;
  // posix_spawn does not search PATH for argv[0], and it reports failure through its return value,
  // not errno.
  int rc = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  pid_ = pid;
  // This clears the code of an earlier child, so WaitExit reports -1 until this one ends.
  exit_code_ = -1;
  return true;
}

bool ChildProcess::running() {
  if (pid_ <= 0) return false;
  // This polls without waiting; if the child has ended, the call reaps it and stores its code.
  return WaitExit(0) == -1;
}

int ChildProcess::WaitExit(int timeout_ms) {
  // Once the child is reaped, or was never started, the stored code is returned on every call.
  if (pid_ <= 0) return exit_code_;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    // WNOHANG polls every 5 ms so the wait can stop at the deadline; a time-out of 0 makes exactly
    // one check.
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      // A normal end gives the exit status; a signal gives 128 plus its number, so SIGTERM (15)
      // gives 143 and SIGKILL (9) gives 137.
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exit_code_;
    }
    // Any waitpid error except an interrupted call drops the pid and returns the stored code,
    // which is still -1 here.
    if (r < 0 && errno != EINTR) {
      pid_ = -1;
      return exit_code_;
    }
    if (Clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int ChildProcess::Stop(int grace_ms) {
  if (pid_ <= 0) return exit_code_;
  ::kill(pid_, SIGTERM);
  // -1 here means the child was still running after grace_ms of SIGTERM.
  int code = WaitExit(grace_ms);
  if (code != -1) return code;
  ::kill(pid_, SIGKILL);
  // After SIGKILL the wait is bounded at 10 s, and -1 means even that did not end the child.
  return WaitExit(10000);
}

bool WaitUntil(const std::function<bool()>& condition, int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // The condition is checked before the deadline, so a time-out of 0 still checks it once.
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool WaitForFile(const std::string& path, int timeout_ms) {
  return WaitUntil([&] { return std::filesystem::exists(path); }, timeout_ms);
}

std::string AgentRequestBytes(const std::string& json_text, const std::string& host) {
  // The JSON text goes between square brackets inside the query of an HTTP/1.0 GET, followed by
  // fixed headers and the blank line that ends the request.
  return "GET /?JSON_DATA=[" + json_text + "]JSON_END HTTP/1.0\r\n" + "Host: " + host +
         "\r\n"
         "Connection: Keep-Alive\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\n"
         "ser-Agent: Mozilla/5.0 (Windows NT 6.1; Win64; x64; Trident/7.0; rv:11.0) like "
         "Gecko\r\n"
         "Accept-Encoding: gzip, deflate, sdch\r\n"
         "Accept-Language: ko-KR\r\n"
         "\r\n";
}

std::string ReplyBody(const std::string& reply) {
  static const std::string kMark = "Connection: close";
  size_t pos = reply.find(kMark);
  // The body keeps the line breaks after the mark: "HTTP/1.1 200 OK\r\nConnection:
  // close\r\n\r\n{}" gives "\r\n\r\n{}". A reply that lacks the mark, or starts with it, gives "".
  if (pos == std::string::npos || pos == 0) return "";
  return reply.substr(pos + kMark.size());
}

TlsClient::TlsClient(const std::string& root_ca_file) {
  ctx_ = MakeClientContext(root_ca_file, nullptr);
}

Exchange TlsClient::Send(uint16_t port, const std::string& peer_name, const std::string& request,
                         int read_timeout_ms) {
  Exchange ex;
  // Connecting is bounded at 5 s; on failure connected stays false and error carries the reason.
  UniqueFd fd = ConnectLoopback(port, 5000, &ex.error);
  if (!fd.valid()) return ex;
  SSL_SESSION* resume = nullptr;
  // The session kept from the last exchange with this port, if any, is offered for resumption.
  for (auto& [p, s] : sessions_) {
    if (p == port) resume = s.get();
  }
  TlsStream stream;
  // The handshake is bounded at 5 s; a failed handshake, like a failed write below, returns before
  // any session is stored.
  if (!stream.Connect(ctx_.get(), std::move(fd), peer_name, resume, 5000, &ex.error)) return ex;
  ex.connected = true;
  ex.resumed = stream.session_reused();
  if (!stream.Write(request, 5000)) {
    ex.error = "write failed";
    return ex;
  }
  // 16384 bytes is the largest TLS record payload, so one read never has to split a record.
  char buf[16384];
  for (;;) {
    int n = stream.Read(buf, sizeof buf, read_timeout_ms);
    if (n > 0) {
      ex.reply.append(buf, static_cast<size_t>(n));
      ++ex.reads;
      continue;
    }
    // 0 or -2 count as the peer closing; any other non-positive result ends the loop with closed
    // false.
    ex.closed = n == 0 || n == -2;
    break;
  }
  // OpenSSL marks a session that ends without close_notify as not resumable.
  stream.Shutdown();
  SslSessionPtr session = stream.TakeSession();
  // The new session replaces the one kept for this port, or becomes the port's first.
  if (session) {
    bool stored = false;
    for (auto& [p, s] : sessions_) {
      if (p == port) {
        s = std::move(session);
        stored = true;
        break;
      }
    }
    if (!stored) sessions_.emplace_back(port, std::move(session));
  }
  return ex;
}

std::string PlainSend(uint16_t port, const std::string& request, int read_timeout_ms) {
  UniqueFd fd = ConnectLoopback(port, 5000, nullptr);
  // A failed connect (bounded at 5 s) or write gives "", the same as a reply with no bytes.
  if (!fd.valid() || !WriteAll(fd.get(), request)) return "";
  std::string out;
  char buf[8192];
  // Each wait is bounded separately, so a peer that keeps sending can hold the loop longer than
  // read_timeout_ms in total; a read of 0 or an error ends it.
  while (WaitReadable(fd.get(), read_timeout_ms)) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

bool AgentProcess::Start(const std::string& dir, const Json::Value& scenario,
                         const std::vector<std::string>& extra_args, const std::string& program) {
  std::string certs = CertFolder();
  if (certs.empty()) {
    error_ = "the certificate tool failed";
    return false;
  }
  std::string port_file = dir + "/agent.port";
  // A port file left in the folder by an earlier run is removed, so the wait below cannot read a
  // stale port.
  std::filesystem::remove(port_file);
  journal_ = dir + "/velka_agent_journal.jsonl";
  std::vector<std::string> argv = {
      program,  "0",          "--port-file", port_file,      "--journal",
      journal_, "--cert-dir", certs,         "--parent-pid", std::to_string(::getpid())};
  if (!scenario.isNull()) {
    argv.push_back("--scenario");
    argv.push_back(WriteScenarioLike(dir + "/velka_scenario.json", scenario));
  }
  argv.insert(argv.end(), extra_args.begin(), extra_args.end());
  // This is a copy, so the entry added below does not stay in env_ for a later Start.
  std::vector<std::string> env = env_;
  // The built-in scenario means that one, not whatever the test's environment names for agents
  // the library starts.
  const bool named = std::any_of(env.begin(), env.end(), [](const std::string& e) {
    return e.rfind("VELKA_SIM_SCENARIO=", 0) == 0;
  });
  // Through ChildProcess::Start's merge, this entry replaces any VELKA_SIM_SCENARIO the test
  // process has; a set_env entry of that name is kept instead.
  if (scenario.isNull() && !named) env.push_back("VELKA_SIM_SCENARIO=");
  if (!process_.Start(argv, dir, env)) {
    error_ = "cannot start " + program;
    return false;
  }
  // The wait ends when the port file exists or the child has ended; after a time-out, the read
  // below still decides and reports why.
  WaitUntil([&] { return std::filesystem::exists(port_file) || !process_.running(); },
            kStartTimeoutMs);
  std::string text;
  if (!ReadFile(port_file, &text) ||
      (port_ = static_cast<uint16_t>(std::atoi(text.c_str()))) == 0) {
    error_ = StartFailure(&process_, std::filesystem::exists(port_file));
    return false;
  }
  return true;
}

// The file is read again on each call, so records written since the last call are included.
std::vector<Json::Value> AgentProcess::Journal() const { return ReadJsonLines(journal_); }

std::vector<Json::Value> AgentProcess::Messages() const {
  std::vector<Json::Value> out;
  for (auto& r : Journal()) {
    // Records whose kind is not "message" are dropped, and the file order is kept.
    if (r["kind"].asString() == "message") out.push_back(r);
  }
  return out;
}

bool ServersProcess::Start(const std::string& dir, const std::string& files_dir,
                           const Json::Value& config, const std::vector<std::string>& extra_args) {
  std::string certs = CertFolder();
  if (certs.empty()) {
    error_ = "the certificate tool failed";
    return false;
  }
  std::string port_file = dir + "/servers.ports";
  std::filesystem::remove(port_file);
  record_ = dir + "/servers_record.jsonl";
  std::vector<std::string> argv = {ServersPath(),
                                   "--port-file",
                                   port_file,
                                   "--files",
                                   files_dir,
                                   "--record",
                                   record_,
                                   "--cert-dir",
                                   certs,
                                   "--parent-pid",
                                   std::to_string(::getpid())};
  if (!config.isNull()) {
    // config_ is set only here, so config_path() stays "" when no config was given.
    config_ = WriteScenarioLike(dir + "/servers.json", config);
    argv.push_back("--config");
    argv.push_back(config_);
  }
  argv.insert(argv.end(), extra_args.begin(), extra_args.end());
  if (!process_.Start(argv, dir)) {
    error_ = "cannot start " + ServersPath();
    return false;
  }
  WaitUntil([&] { return std::filesystem::exists(port_file) || !process_.running(); },
            kStartTimeoutMs);
  std::string text;
  Json::Value ports;
  // The servers' port file must parse as JSON, unlike the agent's bare number.
  if (!ReadFile(port_file, &text) || !ParseJson(text, &ports, nullptr)) {
    error_ = StartFailure(&process_, std::filesystem::exists(port_file));
    return false;
  }
  https_ = static_cast<uint16_t>(ports["https"].asUInt());
  fallback_ = static_cast<uint16_t>(ports["fallback"].asUInt());
  http_ = static_cast<uint16_t>(ports["http"].asUInt());
  // A missing key reads as 0, so this is false unless all three ports came through; error_ is not
  // set in that case.
  return https_ && fallback_ && http_;
}

std::vector<Json::Value> ServersProcess::Records() const { return ReadJsonLines(record_); }

}  // namespace sim::testing
