// The supervision rules of the local agent against a scripted agent: for each case the outcome of
// every step (running, start, status answer, "VelkaEnd") gives one sequence of actions, one result
// and the log lines a support engineer follows. No process is started and no connection made.
#include "nfc/orchestration/agent_supervision.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <string>
#include <vector>

#include "common/log/simple_log.h"
#include "nfc/orchestration/result_codes.h"
#include "platform/module_path.h"
#include "tests/support/cp949.h"
#include "tests/support/fake_agent.h"
#include "tests/support/temp_dir.h"

namespace {

using velka_test::Answer;
using velka_test::ForeignTrid;
using velka_test::K;
using velka_test::NoAnswer;

// A script from the outcomes in step order; what is left out is never expected to be asked.
velka_test::AgentScript Script(std::deque<bool> alive, std::deque<bool> starts = {},
                               std::deque<velka_test::StatusAnswer> statuses = {},
                               std::deque<int> ends = {}, int modal_result = 1,
                               bool modeless_opens = true) {
  // Queues left empty make any step the case did not list log "unscripted ..." in the actions,
  // which then differ from the expected list; ScriptUsed catches outcomes listed but never asked
  // for.
  velka_test::AgentScript script;
  script.alive = std::move(alive);
  script.starts = std::move(starts);
  script.statuses = std::move(statuses);
  script.ends = std::move(ends);
  script.modal_result = modal_result;
  script.modeless_opens = modeless_opens;
  return script;
}

// A script for the sender's attempts to reach the agent alone.
velka_test::AgentScript Reaches(std::deque<bool> reaches) {
  velka_test::AgentScript script;
  script.reaches = std::move(reaches);
  return script;
}

// Selects the AgentSupervision entry a case drives. kAsyncUnfinished is AsyncRun entered with the
// start flag already true, and kSyncNoPopup is SyncRun(false).
enum class Run { kCheck, kSync, kSyncNoPopup, kAsync, kAsyncUnfinished, kEnsure, kReach };

// log holds UTF-8 lines that are converted with K and must each be followed by CR LF in the log.
// port is where the fake ends up: it starts at "32411" and each SwitchPort toggles it.
struct Case {
  const char* name;
  Run run;
  velka_test::AgentScript script;
  std::vector<std::string> actions;
  int result;
  std::vector<std::string> log;  // UTF-8 texts each found in the log
  std::string port = "32411";    // the agent's port afterwards
};

// Trace "check: second start on the other port". The agent is not alive, so it is started on
// 32411; that fails, the port switches and the start on 32421 succeeds. The Ready answer then
// gives kStatusReady, and the port stays 32421. In the reach cases each failed attempt is followed
// by a 1000 ms pause, and the port switches after the fourth failure. A fifth failure brings a
// pause, a forced stop and a 500 ms pause, with result 0.
const Case kCases[] = {
    // The status check and its start path.
    {"check: running and ready",
     Run::kCheck,
     Script({true}, {}, {Answer("Ready")}),
     {"begin status", "alive", "status: Ready"},
     nfc::kStatusReady,
     {}},
    {"check: started on its port",
     Run::kCheck,
     Script({false}, {true}, {Answer("Ready")}),
     {"begin status", "not alive", "start 32411 ok", "status: Ready"},
     nfc::kStatusReady,
     {"[DEBUG] [StartProcess::OnVelkaStatus] 실행중이 아님. 1차시도..."}},
    {"check: second start on the other port",
     Run::kCheck,
     Script({false}, {false, true}, {Answer("Ready")}),
     {"begin status", "not alive", "start 32411 failed", "switch port", "start 32421 ok",
      "status: Ready"},
     nfc::kStatusReady,
     {"[DEBUG] [StartProcess::OnVelkaStatus] 1차 실행 실패. 2차시도..."},
     "32421"},
    {"check: both starts fail, nothing is sent",
     Run::kCheck,
     Script({false}, {false, false}, {}),
     {"begin status", "not alive", "start 32411 failed", "switch port", "start 32421 failed",
      "drop request"},
     nfc::kStatusNotStartable,
     {"[DEBUG] [StartProcess::OnVelkaStatus] 2차 까지 실패."},
     "32421"},
    {"check: no answer",
     Run::kCheck,
     Script({true}, {}, {NoAnswer()}),
     {"begin status", "alive", "status: no answer"},
     nfc::kStatusRequestFailed,
     {"[WARN ] [OnVelkaStatus] RequestJsonData_Velka FAIL"}},
    {"check: foreign TRID",
     Run::kCheck,
     Script({true}, {}, {ForeignTrid()}),
     {"begin status", "alive", "status: foreign TRID"},
     nfc::kStatusTridMismatch,
     {"[WARN ] [OnVelkaStatus] TRID가 일치하지 않음 !! ReqTrid[TRID1] ResTrid[FOREIGN]"}},
    {"check: updating",
     Run::kCheck,
     Script({true}, {}, {Answer("Update")}),
     {"begin status", "alive", "status: Update"},
     nfc::kStatusUpdating,
     {"[WARN ] [OnVelkaStatus] 업데이트 중입니다. !! [Update]"}},
    {"check: another state",
     Run::kCheck,
     Script({true}, {}, {Answer("Busy")}),
     {"begin status", "alive", "status: Busy"},
     nfc::kStatusNotReady,
     {"[WARN ] [OnVelkaStatus] VELKA 결제를 요청할수 있는 상태가 아님!! [Busy]"}},

    // The synchronous run.
    {"sync: ready opens the modal session",
     Run::kSync,
     Script({true}, {}, {Answer("Ready")}, {}, 7),
     {"begin status", "alive", "status: Ready", "modal session"},
     7,
     {}},
    {"sync: updating pops C0009 up",
     Run::kSync,
     Script({true}, {}, {Answer("Update")}),
     {"begin status", "alive", "status: Update", "error C0009 POP"},
     nfc::kStatusUpdating,
     {}},
    {"sync: updating without popup",
     Run::kSyncNoPopup,
     Script({true}, {}, {Answer("Update")}),
     {"begin status", "alive", "status: Update", "error C0009 NON"},
     nfc::kStatusUpdating,
     {}},
    {"sync: not startable gives C0004",
     Run::kSync,
     Script({false}, {false, false}, {}),
     {"begin status", "not alive", "start 32411 failed", "switch port", "start 32421 failed",
      "drop request", "error C0004 POP"},
     nfc::kStatusNotStartable,
     {},
     "32421"},
    {"sync: foreign TRID twice ends the agent",
     Run::kSync,
     Script({true, true}, {}, {ForeignTrid(), ForeignTrid()}, {1}),
     {"begin status", "alive", "status: foreign TRID", "VelkaEnd taken", "pause 500",
      "begin status", "alive", "status: foreign TRID", "error C0005 POP", "close window",
      "end process 0"},
     nfc::kStatusTridMismatch,
     {}},
    {"sync: retried even when VelkaEnd is refused",
     Run::kSync,
     Script({true, true}, {}, {Answer("Busy"), Answer("Ready")}, {0}, 3),
     {"begin status", "alive", "status: Busy", "VelkaEnd refused", "begin status", "alive",
      "status: Ready", "modal session"},
     3,
     {}},

    // The asynchronous run.
    {"async: ready opens the session window",
     Run::kAsync,
     Script({true}, {}, {Answer("Ready")}),
     {"begin status", "alive", "status: Ready", "modeless session 0"},
     nfc::kStatusReady,
     {"[INFO ] [StartProcess::MainASyncStart] i = 0, g_bStartVelka = FALSE",
      "[INFO ] [StartProcess::MainASyncStart] i = 0, OnVelkaStatus = TRUE"}},
    {"async: an unfinished session is ended first",
     Run::kAsyncUnfinished,
     Script({true}, {}, {Answer("Ready")}, {1}),
     {"VelkaEnd taken", "pause 500", "begin status", "alive", "status: Ready",
      "modeless session 0"},
     nfc::kStatusReady,
     {"[INFO ] [StartProcess::MainASyncStart] i = 0, g_bStartVelka = TRUE"}},
    {"async: refused VelkaEnd gives C0005 without ending the agent",
     Run::kAsync,
     Script({true}, {}, {NoAnswer()}, {0}),
     {"begin status", "alive", "status: no answer", "VelkaEnd refused", "error C0005 NON",
      "notify end"},
     nfc::kStatusRequestFailed,
     {"[DEBUG] [StartProcess::MainASyncStart] VELKA 결제 요청 실패! 결제를 처음부터 다시 "
      "진행하세요."}},
    {"async: second failure ends the agent",
     Run::kAsync,
     Script({true, true}, {}, {Answer("Busy"), Answer("Busy")}, {1}),
     {"begin status", "alive", "status: Busy", "VelkaEnd taken", "pause 500", "begin status",
      "alive", "status: Busy", "close window", "end process 0", "error C0005 NON", "notify end"},
     nfc::kStatusNotReady,
     {"[INFO ] [StartProcess::MainASyncStart] i = 1, OnVelkaStatus = TRUE"}},
    {"async: ready at the second check",
     Run::kAsync,
     Script({true, true}, {}, {ForeignTrid(), Answer("Ready")}, {1}),
     {"begin status", "alive", "status: foreign TRID", "VelkaEnd taken", "pause 500",
      "begin status", "alive", "status: Ready", "modeless session 1"},
     nfc::kStatusReady,
     {}},
    {"async: updating gives C0009",
     Run::kAsync,
     Script({true}, {}, {Answer("Update")}),
     {"begin status", "alive", "status: Update", "error C0009 NON", "notify end"},
     nfc::kStatusUpdating,
     {"[DEBUG] [StartProcess::MainASyncStart] VELKA 프로그램 업데이트 중! 잠시후 다시 결제를 "
      "진행하여 주세요."}},
    {"async: not startable gives C0004",
     Run::kAsync,
     Script({false}, {false, false}, {}),
     {"begin status", "not alive", "start 32411 failed", "switch port", "start 32421 failed",
      "drop request", "error C0004 NON", "notify end"},
     nfc::kStatusNotStartable,
     {"[DEBUG] [StartProcess::MainASyncStart] VELKA 프로그램 실행이 실패하였습니다."},
     "32421"},
    {"async: no session window gives C0005",
     Run::kAsync,
     Script({true}, {}, {Answer("Ready")}, {}, 1, false),
     {"begin status", "alive", "status: Ready", "modeless session 0 failed", "error C0005 NON",
      "notify end"},
     nfc::kStatusReady,
     {}},

    // The sender's attempts to reach the agent.
    {"reach: first attempt",
     Run::kReach,
     Reaches({true}),
     {"attempt 0 on 32411 ok"},
     1,
     {"[DEBUG] [StartProcessModel::RequestJsonData_Velka] do Running...[0]"}},
    {"reach: third attempt",
     Run::kReach,
     Reaches({false, false, true}),
     {"attempt 0 on 32411 failed", "pause 1000", "attempt 1 on 32411 failed", "pause 1000",
      "attempt 2 on 32411 ok"},
     1,
     {"[DEBUG] [StartProcessModel::RequestJsonData_Velka] do Running...[2]"}},
    {"reach: the fifth attempt on the other port",
     Run::kReach,
     Reaches({false, false, false, false, true}),
     {"attempt 0 on 32411 failed", "pause 1000", "attempt 1 on 32411 failed", "pause 1000",
      "attempt 2 on 32411 failed", "pause 1000", "attempt 3 on 32411 failed", "pause 1000",
      "switch port", "attempt 4 on 32421 ok"},
     1,
     {"[DEBUG] [StartProcessModel::RequestJsonData_Velka] do Running...[4]"},
     "32421"},
    {"reach: five failures stop the agent by force",
     Run::kReach,
     Reaches({false, false, false, false, false}),
     {"attempt 0 on 32411 failed", "pause 1000", "attempt 1 on 32411 failed", "pause 1000",
      "attempt 2 on 32411 failed", "pause 1000", "attempt 3 on 32411 failed", "pause 1000",
      "switch port", "attempt 4 on 32421 failed", "pause 1000", "force stop", "pause 500"},
     0,
     {"[WARN ] [StartProcessModel::RequestJsonData_Velka] SSL_Request : Valid error - Kill "
      "Processor"},
     "32421"},

    // The start path alone (the auxiliary commands and the start export).
    {"ensure: running", Run::kEnsure, Script({true}), {"alive"}, 1, {}},
    {"ensure: other port",
     Run::kEnsure,
     Script({false}, {false, true}),
     {"not alive", "start 32411 failed", "switch port", "start 32421 ok"},
     1,
     {},
     "32421"},
    {"ensure: neither port",
     Run::kEnsure,
     Script({false}, {false, false}),
     {"not alive", "start 32411 failed", "switch port", "start 32421 failed"},
     0,
     {},
     "32421"},
};

// One indented line per action, so a failure shows the actual sequence readably.
std::string Describe(const std::vector<std::string>& actions) {
  std::string out;
  for (const std::string& a : actions) out += "\n  " + a;
  return out;
}

// Each case gets its own log folder named by its index in kCases (the third case logs into
// "log2"), so a log line of one case can never satisfy the search of another.
TEST(AgentSupervisionTest, EachOutcomeGivesItsActionsResultAndLog) {
  velka_test::TempDir dir;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string log_dir = dir / (std::string("log") + std::to_string(&c - kCases));
    ASSERT_TRUE(platform::MakeDirectory(log_dir));
    g_Log.StartLog(log_dir.c_str(), "S_");
    // The fake serves both interfaces and works on its own copy of the script, so kCases stays
    // unchanged for the checks below.
    velka_test::FakeAgent agent(c.script);
    nfc::AgentSupervision supervision(&agent, &agent);
    // True only for kAsyncUnfinished. The check after the run expects it false in every case, so
    // AsyncRun must clear it in the unfinished case, where "VelkaEnd" is sent before the status
    // check.
    std::atomic<bool> start_velka{c.run == Run::kAsyncUnfinished};
    int result = 0;
    switch (c.run) {
      case Run::kCheck:
        result = supervision.CheckStatus();
        break;
      case Run::kSync:
        result = supervision.SyncRun(true);
        break;
      case Run::kSyncNoPopup:
        result = supervision.SyncRun(false);
        break;
      case Run::kAsync:
      case Run::kAsyncUnfinished:
        result = supervision.AsyncRun(&start_velka);
        break;
      case Run::kReach:
        // The fake's Attempt is the sender's attempt, so the reach cases record "attempt n on
        // <port>" with the port current at that moment; true and false become 1 and 0.
        result = supervision.ReachAgent([&](int n) { return agent.Attempt(n); }) ? 1 : 0;
        break;
      case Run::kEnsure:
        // Debug level with no texts of its own, so only the start steps' lines are logged.
        result = supervision.EnsureRunning({LOG_DEBUG, nullptr, nullptr, nullptr}) ? 1 : 0;
        break;
    }
    // The path is read while the log still runs, and the file after Stop.
    const std::string log_path = g_Log.CurrentFilePath();
    g_Log.Stop();
    const std::string log = velka_test::ReadFile(log_path);
    EXPECT_EQ(agent.actions(), c.actions) << "actions:" << Describe(agent.actions());
    EXPECT_EQ(result, c.result);
    EXPECT_TRUE(agent.ScriptUsed());
    EXPECT_EQ(agent.port(), c.port);
    EXPECT_FALSE(start_velka) << "an unfinished session is taken as ended";
    // The required CR LF after each converted line means the line must end there, so a longer line
    // that merely begins the same way does not match.
    for (const std::string& line : c.log)
      EXPECT_NE(log.find(K(line) + "\r\n"), std::string::npos) << line << "\nlog:\n" << log;
  }
}

// The start export's own line stands between the two starts.
TEST(AgentSupervisionTest, StartLogLinesStandBetweenTheSteps) {
  // Both starts fail, so all three texts of EnsureRunning are written at warning level: one before
  // the first start, one between the starts and one after the second. Their positions in the log
  // prove that order.
  velka_test::TempDir dir;
  g_Log.StartLog(dir.path().c_str(), "S_");
  velka_test::FakeAgent agent(Script({false}, {false, false}));
  nfc::AgentSupervision supervision(&agent, &agent);
  EXPECT_FALSE(supervision.EnsureRunning({LOG_WARN, "before", "between", "after"}));
  const std::string log_path = g_Log.CurrentFilePath();
  g_Log.Stop();
  const std::string log = velka_test::ReadFile(log_path);
  const std::size_t before = log.find("[WARN ] before\r\n");
  const std::size_t between = log.find("[WARN ] between\r\n");
  const std::size_t after = log.find("[WARN ] after\r\n");
  ASSERT_NE(before, std::string::npos) << log;
  ASSERT_NE(between, std::string::npos) << log;
  ASSERT_NE(after, std::string::npos) << log;
  EXPECT_LT(before, between);
  EXPECT_LT(between, after);
}

}  // namespace
