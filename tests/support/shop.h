// Test support: a shop PC in a temporary folder. The library and the simulated agent are copied
// in, the test root is installed into the trust folder, VELKA_ENV.ini names a free agent port, and
// the library is loaded by file name like a POS program loads it. A host window of the test's own
// copy of the message layer collects the notifications; Pump runs the thread's loop meanwhile.
//
// The library takes only the agent of its own folder for its agent, and the shop ends only the
// agents of its own folder, so shops of tests running at the same time never touch each other.
// Every test program that links it announces its windows in a runtime folder of its own.
#ifndef VELKA_TESTS_SUPPORT_SHOP_H_
#define VELKA_TESTS_SUPPORT_SHOP_H_

#include <json/json.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/msg/msg_types.h"
#include "tests/support/temp_dir.h"

namespace velka_test {

struct Notification {
  uintptr_t dwData;
  uint32_t cbData;
  std::string text;
};

// A JSON text of a test (UTF-8) as a value; a text that does not parse fails the test.
Json::Value ParseJson(const std::string& text);

// A free TCP port on 127.0.0.1 (free at the moment of the call).
uint16_t FreePort();

// The message records of a simulated agent's journal file, in order; only those of `cmd` unless it
// is empty.
std::vector<Json::Value> ReadJournal(const std::string& path, const std::string& cmd = "");

class Shop {
 public:
  struct Options {
    std::string env_mode = "T";
    uint16_t port = 0;  // 0: a free port
    bool install_agent = true;
    // The file name the test root is trusted under (the package's own name by default).
    std::string trust_name = "VelkaNfc-rootca.crt";
  };
  explicit Shop(const Json::Value& scenario);
  Shop(const Json::Value& scenario, const Options& options);
  ~Shop();

  bool loaded() const { return handle_ != nullptr; }
  template <typename Fn>
  Fn Bind(const char* name) const {
    return reinterpret_cast<Fn>(Symbol(name));
  }
  // Shorthands for the common exports.
  void Set(const char* setter, const char* value) const;
  const char* Get(const char* getter) const;
  const char* Data(const char* key) const;  // GetVelkaData

  // The host program's window, in the test's copy of the message layer.
  HWND host_window() const { return host_; }
  const std::vector<Notification>& notifications() const;
  // Runs the calling thread's loop until `done` holds or `timeout_ms` passed; false on time-out.
  static bool Pump(const std::function<bool()>& done, int timeout_ms = 20000);
  // Pumps until the end notification (dwData == `end`) arrived.
  bool WaitForEnd(uintptr_t end = 35000, int timeout_ms = 20000) const;

  // The agent's journal: its message records, in order.
  std::vector<Json::Value> Journal() const;
  std::vector<Json::Value> JournalOf(const std::string& cmd) const;
  std::string Log() const;  // the library's log of today
  const std::string& dir() const { return dir_.path(); }
  uint16_t port() const { return port_; }
  // Whether an agent of this shop's folder runs (the one the library started).
  bool AgentRunning() const;
  // Ends the agents of this shop's folder and waits until they are gone.
  void EndAgents() const;
  void Unload();

 private:
  void* Symbol(const char* name) const;
  TempDir dir_;
  void* handle_ = nullptr;
  HWND host_ = 0;
  uint16_t port_ = 0;
};

// Ends the agents that run from `folder` as our user (the library starts them detached, so they
// are found by their folder, not by a process id of ours) and waits until they are gone. Agents
// of any other folder are left alone.
void EndAgentsIn(const std::string& folder);

}  // namespace velka_test

#endif  // VELKA_TESTS_SUPPORT_SHOP_H_
