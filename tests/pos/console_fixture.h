// Test support for the console's window tests: a shop folder with the real library, the simulated
// agent (at a chosen version, started by the test or left for the library to start), the
// console's settings and log; finding the console's windows by title and clicking inside them;
// and running the console modally while a script of steps goes on.
//
// The program's windows live in a runtime folder of its own (set before main), so agents and
// windows of other test programs are never seen. A shop ends only the processes it started: its
// agent, and an agent the library started from the shop's own folder.
#ifndef VELKA_TESTS_POS_CONSOLE_FIXTURE_H_
#define VELKA_TESTS_POS_CONSOLE_FIXTURE_H_

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <json/json.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/testing/sim_testing.h"
#include "tests/gui/gui_harness.h"

class ObjDialog;
namespace pos {
class StartDialog;
}  // namespace pos

namespace console_test {

struct ShopOptions {
  // The agent program copied in as Velka.exe.
  std::string agent_program = {};
  // Start the agent now (the test owns it); false leaves it to the library.
  bool start_agent = true;
  bool shop_info = true;
  // Extra lines for [VELKA_POS] of VELKA_ENV.ini and [SERVICE] of VELKA_SERVICE.ini ("KEY=value").
  std::vector<std::string> pos_settings = {};
  std::vector<std::string> service_settings = {};
};

class ConsoleShop {
 public:
  ConsoleShop();
  ~ConsoleShop();
  ConsoleShop(const ConsoleShop&) = delete;
  ConsoleShop& operator=(const ConsoleShop&) = delete;

  // Lays the shop out, starts the agent (when asked), loads the library, points the console's
  // settings and log at the shop. False with `error()` when something could not be set up.
  bool Open(const Json::Value& scenario, const ShopOptions& options = ShopOptions());

  const std::string& dir() const { return dir_.path(); }
  std::string Path(const std::string& rel) const { return dir_.path() + "/" + rel; }
  const std::string& error() const { return error_; }
  uint16_t agent_port() const { return port_; }

  // The agent's journal: its message records, in order (also those of an agent the library
  // started), and those of one command.
  std::vector<Json::Value> Messages() const;
  std::vector<Json::Value> MessagesOf(const std::string& cmd) const;
  // The library's log and the console's log of today (CP949).
  std::string LibraryLog() const;
  std::string ConsoleLog() const;
  // SetVelkaData keys and values in the order the library got them since the last NfcInit before
  // the `nth` (from 0) NfcASyncRun.
  std::vector<std::pair<std::string, std::string>> RequestOfRun(int nth) const;

  // Ends agents of this shop's own Velka.exe (the one started here and any the library started).
  void EndAgents();

 private:
  sim::testing::TempDir dir_;
  sim::testing::AgentProcess agent_;
  std::string error_;
  uint16_t port_ = 0;
};

// The local date "%Y%m%d".
std::string Today();

// A visible top-level window of this process with the title, or null.
GtkWidget* FindWindow(const std::string& title);
// Clicks at (x, y) inside the window with the title; false when it is not shown.
//
// A click is handled once the caller returns to the main loop: a script step that clicks a button
// which opens a modal window must end with that click, so the window's loop runs the next steps.
bool ClickIn(const std::string& title, int x, int y);
// Clicks at the middle of control `id` of an open dialog.
bool ClickControl(const ObjDialog& dialog, int id);
// Clicks the keypad of the open AmountDialog: "1" ... "9", "0", "00", "000", "ok".
bool TypeAmount(const std::vector<std::string>& keys);
// The text a window shows in control `id` (a dialog object of the test).
std::string ControlText(const ObjDialog& dialog, int id);

// Runs `body` (the console's DoModal) while the script goes on. When it does not return within
// `timeout_ms`, every modal run of this program's windows is ended until it does, so a broken
// step fails the test instead of hanging it. Returns body's result; *timed_out tells which.
int RunWithScript(guitest::Script& script, const std::function<int()>& body, int timeout_ms,
                  bool* timed_out);

// Runs the console modally while the script goes on (see RunWithScript) and checks that every step
// ran and the console ended with `expected`.
::testing::AssertionResult RunConsole(pos::StartDialog& console, guitest::Script& script,
                                      int timeout_ms, int expected);

// How often `what` occurs in `text` (overlapping occurrences too).
size_t Count(const std::string& text, const std::string& what);

// A UTF-8 text of a test as CP949.
std::string K(const std::string& utf8);

// A scenario whose runs answer with the given results (the last repeats); each result gets the
// fields every run needs unless it sets them itself.
Json::Value Scenario(const std::vector<Json::Value>& results);
Json::Value Approved(const std::string& approval_no, const std::string& service = "CARD");
Json::Value Declined(const std::string& code, const std::string& message);

}  // namespace console_test

#endif  // VELKA_TESTS_POS_CONSOLE_FIXTURE_H_
