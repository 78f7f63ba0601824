// Benchmark (not a test): how long from the clerk's confirm on the keypad until the agent has the
// payment. The console runs in this process on a private Xvfb with the real library and the
// simulated agent; each payment is typed with real clicks. The clock starts at the keypad's
// confirm handler (its log line "금액 입력 클릭됨") and stops at the agent's journal line of the
// VelkaRun (both local wall-clock times with milliseconds); the time from the click's start to the
// journal line appearing is given too.
//
//   console_confirm_bench [payments, default 15]
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "pos/console/start_dialog.h"
#include "tests/pos/console_fixture.h"

namespace {

// Milliseconds since midnight of "[hh:mm:ss.mmm]" at `at` in a log, or of "…Thh:mm:ss.mmm".
long Millis(const std::string& hhmmss_mmm) {
  int h = 0, m = 0, s = 0, ms = 0;
  if (std::sscanf(hhmmss_mmm.c_str(), "%d:%d:%d.%d", &h, &m, &s, &ms) != 4) return -1;
  return ((h * 60L + m) * 60L + s) * 1000L + ms;
}

// The time of the last log line containing `what`.
long LastLogTime(const std::string& log, const std::string& what) {
  const std::string::size_type at = log.rfind(what);
  if (at == std::string::npos) return -1;
  const std::string::size_type line = log.rfind('\n', at);
  const std::string::size_type start = line == std::string::npos ? 0 : line + 1;
  return Millis(log.substr(start + 1, 12));
}

void Print(const char* what, std::vector<double> v) {
  if (v.empty()) return;
  std::sort(v.begin(), v.end());
  std::printf("%-44s n=%zu  min %.1f  median %.1f  max %.1f ms\n", what, v.size(), v.front(),
              v[v.size() / 2], v.back());
}

}  // namespace

int main(int argc, char** argv) {
  const int payments = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  if (!guitest::StartDisplay()) {
    std::fprintf(stderr, "Xvfb or GTK did not start\n");
    return 1;
  }
  std::vector<Json::Value> results;
  for (int i = 0; i < payments; ++i)
    results.push_back(console_test::Approved(std::to_string(90000000 + i)));
  console_test::ConsoleShop shop;
  if (!shop.Open(console_test::Scenario(results))) {
    std::fprintf(stderr, "shop: %s\n", shop.error().c_str());
    return 1;
  }
  std::vector<double> handler_to_agent, click_to_seen, console_part;
  for (int i = 0; i < payments; ++i) {
    pos::StartDialog console;
    gint64 click_start = 0, seen = 0;
    guitest::Script script;
    script.WaitFor("console", [&] { return console_test::FindWindow("StartDialog") != nullptr; })
        .Do("pay", [&] { console_test::ClickControl(console, pos::StartDialog::IDC_PAY); })
        .WaitFor("keypad", [&] { return console_test::FindWindow("AmountDialog") != nullptr; })
        .Do("type",
            [&] {
              console_test::TypeAmount({"1", "000"});
            })
        .Do("confirm",
            [&] {
              click_start = g_get_monotonic_time();
              console_test::TypeAmount({"ok"});
            })
        .WaitFor("agent has it", [&] {
          if (shop.MessagesOf("VelkaRun").size() < static_cast<size_t>(i + 1)) return false;
          seen = g_get_monotonic_time();
          return true;
        });
    bool timed_out = false;
    console_test::RunWithScript(
        script, [&] { return console.DoModal(); }, 60000, &timed_out);
    if (timed_out) {
      std::fprintf(stderr, "payment %d stuck at %s\n", i, script.stuck_at().c_str());
      return 1;
    }
    const std::string log = shop.ConsoleLog();
    const long confirm = LastLogTime(log, console_test::K("금액 입력 클릭됨"));
    const long handed = LastLogTime(log, "-> NfcASyncRun");
    const std::string time = shop.MessagesOf("VelkaRun")[i]["time"].asString();
    const long agent = Millis(time.substr(time.find('T') + 1));
    if (confirm >= 0 && agent >= 0)
      handler_to_agent.push_back(static_cast<double>(agent - confirm));
    if (confirm >= 0 && handed >= 0) console_part.push_back(static_cast<double>(handed - confirm));
    // The console may have ended before the poll ran: no sample then.
    if (seen > 0) click_to_seen.push_back((seen - click_start) / 1000.0);
  }
  std::printf("keypad confirm -> agent receives VelkaRun (%d payments)\n", payments);
  Print("confirm handler -> agent journal time", handler_to_agent);
  Print("  of which confirm -> NfcASyncRun called", console_part);
  Print("click start -> journal line seen (polled)", click_to_seen);
  return 0;
}
