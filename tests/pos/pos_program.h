// Test support for the console program as a whole: a shop folder laid out like a shop PC (the
// library, VelkaPos.exe, the simulated agent and servers, the test root in trust/, VELKA_ENV.ini,
// VELKA_SERVICE.ini pointing at the simulated servers, VELKA_SHOPINFO.ini), VelkaPos.exe started
// as a child on the test's Xvfb display with a runtime folder of its own, its windows found by
// title and driven with real input (xdotool), and what the outside saw: the agent's journal, the
// servers' records, the console's log and files.
//
// Usage (link velka_test_pos_program; nothing else is needed for the display):
//
//   posprog::ShopOptions options;
//   options.scenario = ...;  // the simulated agent's scenario (sim/README.md)
//   options.velka_pos = {{"AUTO_MODE_YN", "N"}};  // [VELKA_POS] keys of VELKA_ENV.ini
//   posprog::PosProgram pos(options);  // shop, agent and servers; no program yet
//   ASSERT_TRUE(pos.ok()) << pos.error();
//   ASSERT_TRUE(pos.Start()) << pos.error();  // VelkaPos.exe
//   ASSERT_TRUE(pos.WaitWindow("IconDialog"));  // windows are found by their title
//   ASSERT_TRUE(pos.Click("IconDialog", 20, 20));  // offsets inside the window
//   ASSERT_TRUE(pos.WaitWindow("StartDialog"));
//   ASSERT_TRUE(pos.Click("StartDialog", 212, 377));  // the payment button
//   ASSERT_TRUE(pos.Key("AmountDialog", "1"));  // focuses the window, then presses the key
//   EXPECT_EQ(pos.AgentMessagesOf("VelkaRun").size(), 1u);
//   EXPECT_THAT(pos.LogUtf8(), HasSubstr("..."));
//   pos.Kill();  // SIGKILL by pid; Start() again is allowed
//
// Every window of the console sets its title to its class name ("StartDialog", "AmountDialog",
// "PopupDialog", ...), which is what the functions taking a `title` match (exactly).
//
// The display: the Xvfb this test program already started (guitest::StartDisplay sets DISPLAY),
// else a private Xvfb started here once per test program. Never the user's display.
//
// Ending: the destructor ends VelkaPos.exe (SIGTERM, then SIGKILL), the agent it started, the
// agents of this shop's own folder (the library may have started one; they are found by their
// file in this folder, never by name alone) and the servers; then the folder goes. Nothing of
// another test or of the user is touched.
//
// Thread safety: one PosProgram per test, used on the test's thread.
#ifndef VELKA_TESTS_POS_POS_PROGRAM_H_
#define VELKA_TESTS_POS_POS_PROGRAM_H_

#include <json/json.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sim::testing {
class AgentProcess;
class ServersProcess;
class ChildProcess;
class TempDir;
}  // namespace sim::testing

namespace posprog {

// The display the program runs on (":N"), started when needed; empty when Xvfb cannot start.
std::string EnsureDisplay();

// Today's local date as yyyymmdd (the dated record folders, UPDATE_DATE.ini).
std::string Today();

// Runs `argv` (no shell) and returns its exit status; its standard output goes to *out when given.
int Run(const std::vector<std::string>& argv, std::string* out = nullptr, int timeout_ms = 20000);

struct ShopOptions {
  // The simulated agent's scenario; null: the agent's built-in one (a card payment approved).
  Json::Value scenario;
  std::string env_mode = "T";
  // [VELKA_POS] keys written into VELKA_ENV.ini.
  std::vector<std::pair<std::string, std::string>> velka_pos;
  // VELKA_SHOPINFO.ini with a registered shop (false: none, the console asks the agent first).
  bool shop_info = true;
  // VelkaNfc.dll in the program folder (false: the program cannot load it).
  bool library = true;
  // The simulated agent started here before the program (false: the library starts it).
  bool start_agent = true;
  // The simulated servers, named by VELKA_SERVICE.ini.
  bool servers = true;
  Json::Value servers_config;
  // UPDATE_DATE.ini names today unless the daily run is wanted.
  bool daily_run = false;
};

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

class PosProgram {
 public:
  explicit PosProgram(const ShopOptions& options = ShopOptions());
  ~PosProgram();
  PosProgram(const PosProgram&) = delete;
  PosProgram& operator=(const PosProgram&) = delete;

  // The shop was laid out (and the agent and servers started).
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // The shop (program) folder and paths in it.
  const std::string& dir() const { return dir_; }
  std::string Path(const std::string& relative) const { return dir_ + "/" + relative; }
  std::string ApprovalFolder() const { return Path("Velka_Approval"); }
  // Writes a file of the shop (folders made); `content` as given (CP949 where the product reads
  // it).
  void WriteFile(const std::string& relative, const std::string& content) const;
  std::string ReadFile(const std::string& relative) const;
  // One key of an INI file of the shop, as the product writes it.
  void SetIni(const std::string& relative, const std::string& section, const std::string& key,
              const std::string& value) const;

  // --- the program ---
  // Starts VelkaPos.exe of the shop (again after an end). `env` ("NAME=value") is added.
  bool Start(const std::vector<std::string>& env = {});
  // Starts one more copy of VelkaPos.exe with the same folder, display and runtime folder (a
  // second start); the test owns `child`.
  bool StartCopy(sim::testing::ChildProcess* child, const std::vector<std::string>& env = {});
  pid_t pid() const;
  bool running();
  // The exit code, 128 + signal when a signal ended it, -1 while it still runs after timeout_ms.
  int WaitExit(int timeout_ms);
  // Sends `sig` to the program (by pid) and waits for its end; the exit code as WaitExit.
  int Kill(int sig = 9);
  // SIGTERM (an orderly end: the library is released), then SIGKILL after `grace_ms`.
  int Stop(int grace_ms = 10000);

  // --- windows (X window ids of the program's visible windows with this exact title) ---
  std::vector<unsigned long> Windows(const std::string& title);
  // The newest window with the title once it is visible; 0 on time-out.
  unsigned long WaitWindow(const std::string& title, int timeout_ms = 20000);
  bool WaitWindowGone(const std::string& title, int timeout_ms = 20000);
  bool WindowRect(const std::string& title, Rect* rect);
  bool WindowRectOf(unsigned long window, Rect* rect);
  // A click at (x, y) inside the window (its top-left corner is 0, 0); button 1 left, 3 right.
  bool Click(const std::string& title, int x, int y, int button = 1);
  bool DoubleClick(const std::string& title, int x, int y);
  // Presses the left button at (x, y) inside the window, moves by (dx, dy) in steps, releases.
  bool Drag(const std::string& title, int x, int y, int dx, int dy);
  // Focuses the window, then presses the keys (xdotool key names: "1", "Return", "alt+F4").
  bool Key(const std::string& title, const std::string& keys);
  // Focuses the window, then types the text (ASCII).
  bool Type(const std::string& title, const std::string& text);
  // The window's pixels as a PNG file.
  bool Screenshot(const std::string& title, const std::string& png_path);
  // The pointer at a screen point (without a click).
  bool MovePointer(int x, int y);

  // --- what the outside saw ---
  uint16_t agent_port() const { return agent_port_; }
  // The agent's journal: its message records in order; those of one command.
  std::vector<Json::Value> AgentMessages() const;
  std::vector<Json::Value> AgentMessagesOf(const std::string& cmd) const;
  // The requests the simulated servers received; the posts to the messenger webhook.
  std::vector<Json::Value> ServerRecords() const;
  std::vector<Json::Value> WebhookPosts() const;
  // The webhook addresses the shop's VELKA_SERVICE.ini names (they carry test tokens).
  const std::string& webhook_test() const { return webhook_test_; }
  const std::string& webhook_real() const { return webhook_real_; }
  uint16_t https_port() const { return https_port_; }
  // The console's log of today (CP949 as written; LogUtf8 converted) and the library's.
  std::string Log() const;
  std::string LogUtf8() const;
  std::string LibraryLog() const;

  // Waits until `pred` holds (polled every 20 ms); false on time-out.
  static bool WaitFor(const std::function<bool()>& pred, int timeout_ms = 20000);

 private:
  bool Layout(const ShopOptions& options);
  bool FocusWindow(unsigned long window);
  std::vector<std::string> ProgramEnv(const std::vector<std::string>& env) const;
  void EndShopAgents();

  ShopOptions options_;
  std::unique_ptr<sim::testing::TempDir> shop_;
  std::unique_ptr<sim::testing::TempDir> work_;
  std::unique_ptr<sim::testing::TempDir> runtime_;
  std::unique_ptr<sim::testing::AgentProcess> agent_;
  std::unique_ptr<sim::testing::ServersProcess> servers_;
  std::unique_ptr<sim::testing::ChildProcess> program_;
  std::string dir_;
  std::string error_;
  std::string display_;
  uint16_t agent_port_ = 0;
  uint16_t https_port_ = 0;
  std::string webhook_test_, webhook_real_;
};

}  // namespace posprog

#endif  // VELKA_TESTS_POS_POS_PROGRAM_H_
