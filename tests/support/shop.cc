// See shop.h.
#include "tests/support/shop.h"

#include <dlfcn.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/thread/qrx_proc_man.h"
#include "platform/msg/message_layer.h"
#include "sim/testing/sim_testing.h"
#include "tests/support/runtime_folder.h"

namespace velka_test {
namespace {

// Filled by HostProc and shared by every Shop and by the static Pump and WaitForEnd; each Shop
// constructor clears it, so a test sees only what arrived since its latest shop was made.
std::vector<Notification> g_notifications;

// Each WM_COPYDATA becomes one Notification and is answered with 1. The text drops the last of the
// cbData bytes as the terminator: cbData 6 over "hello" and its NUL gives "hello". A null pointer
// or zero length leaves the text empty.
LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    Notification n{cds->dwData, cds->cbData, ""};
    if (cds->lpData != nullptr && cds->cbData > 0)
      n.text.assign(static_cast<const char*>(cds->lpData), cds->cbData - 1);
    g_notifications.push_back(n);
    return 1;
  }
  return platform::DefWindowProc(hwnd, msg, wparam, lparam);
}

// Two digits each of year, month and day in local time; tm_year % 100 drops the century, and
// tm_mon counts from 0, hence the +1.
std::string Today() {
  time_t now = time(nullptr);
  struct tm tm;
  localtime_r(&now, &tm);
  char buf[40];  // room for any int the compiler cannot rule out
  snprintf(buf, sizeof buf, "%02d%02d%02d", tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

}  // namespace

Json::Value ParseJson(const std::string& text) {
  Json::Value v;
  Json::CharReaderBuilder builder;
  std::string err;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &v, &err)) << err;
  return v;
}

uint16_t FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

// One JSON value per line. A line that does not parse is skipped, and so is a record whose "kind"
// is not "message" or, with a non-empty cmd, whose "cmd" differs. A missing file yields an empty
// vector.
std::vector<Json::Value> ReadJournal(const std::string& path, const std::string& cmd) {
  std::vector<Json::Value> out;
  std::ifstream in(path);
  Json::CharReaderBuilder builder;
  for (std::string line; std::getline(in, line);) {
    Json::Value v;
    std::string err;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (reader->parse(line.data(), line.data() + line.size(), &v, &err) &&
        v.get("kind", "").asString() == "message" && (cmd.empty() || v["cmd"].asString() == cmd))
      out.push_back(v);
  }
  return out;
}

// Polls every 10 ms, at most 500 times (about five seconds), and stops as soon as none is listed
// alive.
void EndAgentsIn(const std::string& folder) {
  CQRXProcMan pm(folder);
  pm.KillProcessTreeByName("Velka.exe");
  // Bounded against a hang: an ended agent is no longer listed once its file cannot be read.
  for (int i = 0; i < 500 && pm.IsProcessAlive("Velka.exe"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(pm.IsProcessAlive("Velka.exe")) << "an agent of " << folder << " would not end";
}

Shop::Shop(const Json::Value& scenario) : Shop(scenario, Options()) {}

// The port is chosen first because VELKA_ENV.ini names it. Files, environment variables and the
// host window are all in place before dlopen, so an agent the library starts inherits this shop's
// variables.
Shop::Shop(const Json::Value& scenario, const Options& options) {
  namespace fs = std::filesystem;
  OwnRuntimeFolder();  // set before main already; the call keeps it linked in
  const std::string out = VELKA_OUT_DIR;
  const std::string certs = sim::testing::CertFolder();
  port_ = options.port != 0 ? options.port : FreePort();
  fs::copy_file(out + "/VelkaNfc.dll", dir_ / "VelkaNfc.dll");
  if (options.install_agent) {
    fs::copy_file(out + "/Velka.exe", dir_ / "Velka.exe");
    WriteFile(dir_ / "VelkaUpdate.exe", "updater");
    WriteFile(dir_ / "VelkaNfcLib.dll", "library");
  }
  fs::create_directory(dir_ / "trust");
  fs::copy_file(certs + "/VelkaNfc-rootca.crt", dir_ / ("trust/" + options.trust_name));
  // With the defaults and port 40000 this writes "[COMMON]\r\nENV_MODE=T\r\nTLS_PORT=40000\r\n".
  WriteFile(dir_ / "VELKA_ENV.ini", "[COMMON]\r\nENV_MODE=" + options.env_mode +
                                        "\r\nTLS_PORT=" + std::to_string(port_) + "\r\n");
  Json::StreamWriterBuilder builder;
  builder["emitUTF8"] = true;
  WriteFile(dir_ / "scenario.json", Json::writeString(builder, scenario));
  // The agent that the library starts finds its script, journal and certificates here.
  setenv("VELKA_SIM_SCENARIO", (dir_ / "scenario.json").c_str(), 1);
  setenv("VELKA_SIM_JOURNAL", (dir_ / "journal.jsonl").c_str(), 1);
  setenv("VELKA_SIM_CERT_DIR", certs.c_str(), 1);
  setenv("VELKA_SIM_TIME_LIMIT_S", "120", 1);

  g_notifications.clear();
  platform::RegisterWindowClass("TestPosHost", &HostProc);
  host_ = platform::CreateWindow("TestPosHost");
  // RTLD_LOCAL keeps the exports out of the global namespace, so they are reached only through
  // handle_. A failed load leaves handle_ null, which loaded() reports and Symbol turns into
  // nullptr.
  handle_ = dlopen((dir_ / "VelkaNfc.dll").c_str(), RTLD_NOW | RTLD_LOCAL);
}

Shop::~Shop() {
  Unload();
  if (host_ != 0) platform::DestroyWindow(host_);
  EndAgents();
  // They name files of this shop's folder, which goes now; an agent started later elsewhere must
  // not look there.
  unsetenv("VELKA_SIM_SCENARIO");
  unsetenv("VELKA_SIM_JOURNAL");
}

bool Shop::AgentRunning() const {
  CQRXProcMan pm(dir_.path());
  return pm.IsProcessAlive("Velka.exe");
}

void Shop::EndAgents() const { EndAgentsIn(dir_.path()); }

void Shop::Unload() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
}

void* Shop::Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

void Shop::Set(const char* setter, const char* value) const {
  Bind<void (*)(const char*)>(setter)(value);
}

const char* Shop::Get(const char* getter) const { return Bind<const char* (*)()>(getter)(); }

const char* Shop::Data(const char* key) const {
  return Bind<const char* (*)(const char*)>("GetVelkaData")(key);
}

const std::vector<Notification>& Shop::notifications() const { return g_notifications; }

// done is tested before each pass, so a condition that already holds returns at once. When the
// non-blocking iteration dispatched nothing, a 1 ms sleep keeps the loop from spinning. The
// deadline is checked only between passes.
bool Shop::Pump(const std::function<bool()>& done, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Also matches notifications that arrived before this call.
bool Shop::WaitForEnd(uintptr_t end, int timeout_ms) const {
  return Pump(
      [&] {
        for (const Notification& n : g_notifications)
          if (n.dwData == end) return true;
        return false;
      },
      timeout_ms);
}

std::vector<Json::Value> Shop::Journal() const { return ReadJournal(dir_ / "journal.jsonl"); }

std::vector<Json::Value> Shop::JournalOf(const std::string& cmd) const {
  return ReadJournal(dir_ / "journal.jsonl", cmd);
}

// The folder is 20YYMMDD and the file POS_DLL_20YYMMDD.log; a missing file reads as an empty text.
std::string Shop::Log() const {
  const std::string stamp = Today();
  return ReadFile(dir_ / ("Log/VelKaLog/20" + stamp + "/POS_DLL_20" + stamp + ".log"));
}

}  // namespace velka_test
