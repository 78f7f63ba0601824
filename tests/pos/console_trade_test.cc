// The console's trade flow without a window: a fake view answers the keypad and the cancel popup
// and records every popup, receipt, sound and posted step; a fake library records the runs and
// answers the end; the approval records are real files in a temporary folder. One table of
// paths: approve, fail, the customer's cancel, no amount, a start refused, split turns, a late
// approval, a trade taken over from an earlier console, the cancels, and a stray end event.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/log/simple_log.h"
#include "common/settings/pos_config.h"
#include "pos/console/approval_records.h"
#include "pos/console/program_version.h"
#include "pos/console/trade_controller.h"
#include "tests/support/cp949.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using pos::TradeController;
using velka_test::K;

namespace {

using Calls = std::vector<std::string>;

// Stands in for the console's windows. Every callback appends one line to the shared Calls, so a
// case checks the controller's whole order of view and library calls against one expected list.
class FakeView : public pos::TradeView {
 public:
  // calls is not owned; Harness holds the vector, and it outlives both fakes.
  explicit FakeView(Calls* calls) : calls_(calls) {}

  std::deque<std::string> amounts;  // the keypad's answers in turn; "" closes it
  std::string cancel_date, cancel_no;
  // When false, AskCancelKeys reports the popup closed and leaves date and number untouched.
  bool cancel_confirmed = true;
  // Returned by every PrintReceipt; a case sets kCutShort to make the controller add a notice.
  pos::ReceiptOutcome receipt = pos::ReceiptOutcome::kNoPrinter;

  // Logs "keypad" in normal mode and the turn's four figures in split mode, so the expected list
  // shows what each turn was asked with. For example, turn 2 of a 30000 split after 20000 logs
  // "keypad turn 2 total 30000 remaining 10000 previous 20000".
  bool AskAmount(const pos::SplitTurn* split, std::string* amount) override {
    calls_->push_back(split == nullptr ? "keypad"
                                       : "keypad turn " + std::to_string(split->turn) + " total " +
                                             std::to_string(split->total) + " remaining " +
                                             std::to_string(split->remaining) + " previous " +
                                             std::to_string(split->previous));
    *amount = amounts.empty() ? "" : amounts.front();
    // Answers are consumed front first. Once the queue is empty the answer is "", which returns
    // false, just as a keypad closed without an amount does.
    if (!amounts.empty()) amounts.pop_front();
    return !amount->empty();
  }
  bool AskCancelKeys(std::string* date, std::string* number) override {
    calls_->push_back("cancel keys");
    if (!cancel_confirmed) return false;
    *date = cancel_date;
    *number = cancel_no;
    return true;
  }
  // The code is appended in brackets only when non-empty, as in the missing-export case ending "
  // [NfcASyncRun]"; the popup is always reported as answered.
  bool ShowMessage(const std::string& message, const std::string& code) override {
    calls_->push_back("message " + message + (code.empty() ? "" : " [" + code + "]"));
    return true;
  }
  void ShowOutcome(const std::string& text) override { calls_->push_back("outcome " + text); }
  // Only whether the list was empty is recorded, not its text.
  void ShowSplitSummary(int total, int turns, const std::string& list) override {
    calls_->push_back("summary " + std::to_string(total) + " in " + std::to_string(turns) +
                      (list.empty() ? " (no list)" : ""));
  }
  void ArmWaitPopup() override { calls_->push_back("arm wait"); }
  void CloseWaitPopup() override { calls_->push_back("close wait"); }
  void DropFailureNotice() override { calls_->push_back("drop failure"); }
  void CloseConsole() override { calls_->push_back("close console"); }
  void PostSplitTurnResult(bool approved) override {
    calls_->push_back(approved ? "post turn approved" : "post turn failed");
  }
  void PostNextPayment() override { calls_->push_back("post next payment"); }
  // Records method, amount and the result's approval number, then returns the preset receipt
  // outcome.
  pos::ReceiptOutcome PrintReceipt(const pos::ResultRecord& result, const std::string& trade_method,
                                   const std::string& amount) override {
    calls_->push_back("receipt " + trade_method + " " + amount + " no " + result.ApprovalNo);
    return receipt;
  }
  void PlayResultSound(bool success) override {
    calls_->push_back(success ? "sound ok" : "sound failed");
  }

 private:
  Calls* calls_;
};

// Records each start and finish, returns the preset start result, and serves the response store of
// the ended run from answer.
class FakeLibrary : public pos::TradeLibrary {
 public:
  explicit FakeLibrary(Calls* calls) : calls_(calls) {}

  // A non-empty name is returned as the export the library lacks.
  std::string missing;
  pos::TradeRun::StartResult start = pos::TradeRun::StartResult::kStarted;
  std::map<std::string, std::string> answer;  // the response store of the run that ended

  std::string MissingExport() override { return missing; }
  // Cancel fields are appended only for cancels; the folder is kept so the first case can check
  // it.
  pos::TradeRun::StartResult Start(const std::string& approval_folder,
                                   const pos::TradeRequest& r) override {
    std::string line = "start " + r.trade_method + " " + r.amount + " version " + r.pos_version +
                       " auto " + r.auto_mode;
    if (r.trade_method == pos::kTradeCancel)
      line += " cancel " + r.cancel_service_type + " " + r.cancel_date + " " + r.cancel_no + " " +
              r.cancel_amount;
    calls_->push_back(line);
    folder = approval_folder;
    return start;
  }
  void Finish(const std::string&) override { calls_->push_back("finish"); }
  // Keys not in answer read as "", so Failed answers have no approval fields.
  std::string Get(const char* key) override {
    auto it = answer.find(key);
    return it == answer.end() ? "" : it->second;
  }
  // Always succeeds. In the expected lists "async end" comes first on every end event the
  // controller handles, and never on an ignored one.
  bool SendASyncEnd() override {
    calls_->push_back("async end");
    return true;
  }

  std::string folder;

 private:
  Calls* calls_;
};

// ResCd "0" together with the approval fields the controller reads back through Get.
std::map<std::string, std::string> Approved(const std::string& no, const std::string& amount) {
  return {{"ResCd", "0"},     {"ResMsg", "OK"},           {"ServiceType", "CARD"},
          {"ApprovalNo", no}, {"ApprovalAmount", amount}, {"ApprovalDatetime", "20241217101010"}};
}
// Only code and message are set; every other key reads as "".
std::map<std::string, std::string> Failed(const std::string& code, const std::string& message) {
  return {{"ResCd", code}, {"ResMsg", message}};
}

// A card approval of 10,000 (with 200 coupon and 300 points) of 5 January 2024.
pos::ApprovalRecord SavedCard() {
  // The cancel cases expect 10500 from this record, the sum of its three amounts 10000, 200 and
  // 300, while 10000 alone goes as the cancel amount.
  return {"20240105093015", "CARD", "77778888", "10000", "200", "300"};
}

// Members are built in declaration order, so calls, view and library exist before trade is
// constructed with their addresses.
struct Harness {
  velka_test::TempDir dir;
  Calls calls;
  FakeView view{&calls};
  FakeLibrary library{&calls};
  TradeController trade{&view, &library};

  std::string Path(const std::string& rest) const { return dir.path() + "/" + rest; }
  // Sets an approval answer, then delivers the end event as the agent would after a run.
  void Approve(const std::string& no, const std::string& amount) {
    library.answer = Approved(no, amount);
    trade.OnEndEvent(pos::kTradeApproval);
  }
};

// One row of the table: the body run on a fresh Harness, the exact call list it must produce, and
// the controller's flags afterwards.
struct Case {
  const char* name;
  // Written to the settings file both as AUTO_MODE_YN and as FIXED_AMOUNT_USE.
  const char* auto_mode;
  std::function<void(Harness&)> run;
  Calls calls;  // every call of the view and the library, in order
  // Expected busy() and trade_under_way() once run has returned.
  bool busy;
  bool under_way;
  std::function<void(Harness&)> check;  // files and copies, when the case has more to show
};

std::vector<Case> Cases() {
  const std::string version = " version 1.2.3.4 auto ";
  return {
      {"an approved payment is recorded, printed and closes the console",
       "N",
       [](Harness& h) {
         h.view.amounts = {"12000"};
         h.trade.OnNormalPayment();
         h.Approve("12345678", "12000");
         // Adds nothing to the call list, because the first end already finished the trade.
         h.trade.OnEndEvent(pos::kTradeApproval);  // a second end: ignored
       },
       {"arm wait", "keypad", "start APPROVAL 12000" + version + "N", "async end", "close wait",
        "drop failure", "receipt APPROVAL 12000 no 12345678", "sound ok", "finish",
        "close console"},
       false,
       false,
       [](Harness& h) {
         // The approval record sits under today's stamp, named by approval number.
         EXPECT_TRUE(fs::exists(h.Path("Velka_Approval/" + pos::TodayStamp() + "/12345678.ini")));
         EXPECT_EQ(h.library.folder, h.Path("Velka_Approval"));
       }},
      {"a receipt cut short is told",
       "N",
       [](Harness& h) {
         h.view.amounts = {"12000"};
         // The notice is built by ReceiptNotice, so the expectation follows its text; it comes
         // before the sound.
         h.view.receipt = pos::ReceiptOutcome::kCutShort;
         h.trade.OnNormalPayment();
         h.Approve("12345678", "12000");
       },
       {"arm wait", "keypad", "start APPROVAL 12000" + version + "N", "async end", "close wait",
        "drop failure", "receipt APPROVAL 12000 no 12345678",
        "message " + pos::ReceiptNotice(pos::ReceiptOutcome::kCutShort, false), "sound ok",
        "finish", "close console"},
       false,
       false,
       nullptr},
      {"automatic mode starts the next payment after an approval",
       "Y",
       [](Harness& h) {
         h.view.amounts = {"7000"};
         h.trade.OnNormalPayment();
         // With auto mode on, the approval adds "post next payment" after finish instead of
         // closing the console. The next payment starts with 7000 and no keypad line, leaving busy
         // and under way true.
         h.Approve("12345678", "7000");
         // The amount asked once is the fixed amount from now on: no keypad.
         h.trade.OnNormalPayment();
       },
       {"arm wait", "keypad", "start APPROVAL 7000" + version + "Y", "async end", "close wait",
        "drop failure", "receipt APPROVAL 7000 no 12345678", "sound ok", "finish",
        "post next payment", "arm wait", "start APPROVAL 7000" + version + "Y"},
       true,
       true,
       nullptr},
      {"a failed payment is heard and shown, and closes the console",
       "N",
       [](Harness& h) {
         h.view.amounts = {"12000"};
         h.trade.OnNormalPayment();
         // This failure plays the failure sound before the message and closes the console.
         h.library.answer = Failed("C1234", K("카드 오류"));
         h.trade.OnEndEvent(pos::kTradeApproval);
       },
       {"arm wait", "keypad", "start APPROVAL 12000" + version + "N", "async end", "close wait",
        "drop failure", "sound failed", "message " + K("카드 오류"), "finish", "close console"},
       false,
       false,
       nullptr},
      {"the customer's own cancel leaves the console open",
       "N",
       [](Harness& h) {
         h.view.amounts = {"12000"};
         h.trade.OnNormalPayment();
         // With this code the message is shown without a sound, and the console stays open.
         h.library.answer = Failed("C0500", K("사용자 취소"));
         h.trade.OnEndEvent(pos::kTradeApproval);
       },
       {"arm wait", "keypad", "start APPROVAL 12000" + version + "N", "async end", "close wait",
        "drop failure", "message " + K("사용자 취소"), "finish"},
       false,
       false,
       nullptr},
      {"in automatic mode the customer's cancel is silent and stops the payments",
       "Y",
       [](Harness& h) {
         h.view.amounts = {"12000"};
         h.trade.OnNormalPayment();
         // In auto mode the same code shows nothing and posts no next payment.
         h.library.answer = Failed("C0500", K("사용자 취소"));
         h.trade.OnEndEvent(pos::kTradeApproval);
       },
       {"arm wait", "keypad", "start APPROVAL 12000" + version + "Y", "async end", "close wait",
        "drop failure", "finish"},
       false,
       false,
       nullptr},
      {"a keypad closed without an amount starts nothing",
       "N",
       [](Harness& h) { h.trade.OnNormalPayment(); },
       {"arm wait", "keypad"},
       false,
       false,
       nullptr},
      {"a library without the run's export starts nothing",
       "N",
       [](Harness& h) {
         h.view.amounts = {"12000"};
         h.library.missing = "NfcASyncRun";
         // The missing export stops the payment after the keypad and before any start; the
         // export's name follows the message in brackets.
         h.trade.OnNormalPayment();
       },
       {"arm wait", "keypad",
        "message " + K("VELKA 결제를 진행할 수 없습니다.\n(VelkaNfc.dll 파일 확인)") +
            " [NfcASyncRun]"},
       false,
       false,
       nullptr},
      {"a trade whose pending record cannot be written is not started",
       "N",
       [](Harness& h) {
         h.view.amounts = {"12000"};
         // Start is still called and logged, but with kNotRecorded the controller shows the
         // storage message and waits for nothing, so busy and under way end false.
         h.library.start = pos::TradeRun::StartResult::kNotRecorded;
         h.trade.OnNormalPayment();
       },
       {"arm wait", "keypad", "start APPROVAL 12000" + version + "N",
        "message " + K("거래 기록을 저장할 수 없어\n거래를 시작하지 않았습니다.\n저장 공간을 "
                       "확인해 주세요.")},
       false,
       false,
       nullptr},
      {"a split payment runs turn by turn to its summary",
       "N",
       [](Harness& h) {
         // The first answer is the total and the next two are the turns' amounts; split mode logs
         // no "arm wait".
         h.view.amounts = {"30000", "20000", "10000"};
         h.trade.OnSplitPayment();
         h.Approve("11110001", "20000");
         // busy stays true between turns, although the first run has finished.
         EXPECT_TRUE(h.trade.busy()) << "busy between turns";
         // Stands for the turn result the view posts; the controller then asks turn 2 with 10000
         // remaining and 20000 before it.
         h.trade.OnSplitTurnResult(true);
         h.Approve("11110002", "10000");
         // Remaining reaches 0 after this turn, so the summary comes instead of another keypad,
         // and then the console closes.
         h.trade.OnSplitTurnResult(true);
       },
       {"keypad",
        "keypad turn 1 total 30000 remaining 30000 previous 0",
        "start APPROVAL 20000" + version + "N",
        "async end",
        "close wait",
        "drop failure",
        "receipt APPROVAL 20000 no 11110001",
        "sound ok",
        "post turn approved",
        "finish",
        "keypad turn 2 total 30000 remaining 10000 previous 20000",
        "start APPROVAL 10000" + version + "N",
        "async end",
        "close wait",
        "drop failure",
        "receipt APPROVAL 10000 no 11110002",
        "sound ok",
        "post turn approved",
        "finish",
        "summary 30000 in 2",
        "close console"},
       false,
       false,
       nullptr},
      {"a failed split turn is asked again; stopping it closes the console",
       "N",
       [](Harness& h) {
         h.view.amounts = {"30000", "20000"};
         h.trade.OnSplitPayment();
         h.library.answer = Failed("C1234", K("한도 초과"));
         h.trade.OnEndEvent(pos::kTradeApproval);
         // The failed turn is asked again with the same figures. The answer queue is empty by
         // then, so the keypad returns no amount, which ends the split with "close console".
         h.trade.OnSplitTurnResult(false);
       },
       {"keypad", "keypad turn 1 total 30000 remaining 30000 previous 0",
        "start APPROVAL 20000" + version + "N", "async end", "close wait", "drop failure",
        "sound failed", "message " + K("한도 초과"), "post turn failed", "finish",
        "keypad turn 1 total 30000 remaining 30000 previous 0", "close console"},
       false,
       false,
       nullptr},
      {"an approval after the clerk was told it failed gets its own popup",
       "N",
       [](Harness& h) {
         h.view.amounts = {"12000"};
         h.trade.OnNormalPayment();
         // After MarkLate an approval also gets its own outcome popup after the sound, with the
         // amount grouped as 12,000.
         h.trade.MarkLate();  // the failure notice was shown
         h.Approve("12345678", "12000");
       },
       {"arm wait", "keypad", "start APPROVAL 12000" + version + "N", "async end", "close wait",
        "drop failure", "receipt APPROVAL 12000 no 12345678", "sound ok",
        "outcome " + K("VELKA 결제가 승인되었습니다!\n앞서 본 실패 안내는 무시하세요.\n승인번호 "
                       "[12345678]\n금액 [12,000원]"),
        "finish", "close console"},
       false,
       false,
       nullptr},
      {"a payment left under way keeps what it sent for the interrupted report",
       "N",
       [](Harness& h) {
         h.view.amounts = {"12000"};
         // No end event follows, so the trade stays busy and under way, with what was sent kept.
         h.trade.OnNormalPayment();
       },
       {"arm wait", "keypad", "start APPROVAL 12000" + version + "N"},
       true,
       true,
       [](Harness& h) {
         const pos::PendingTrade sent = h.trade.SentCopies();
         EXPECT_EQ(sent.trade_method, "APPROVAL");
         EXPECT_EQ(sent.amount, "12000");
         // An approval has no approval number yet.
         EXPECT_EQ(sent.approval_no, "");
         EXPECT_FALSE(h.trade.taken_over());
       }},
      {"a cancel taken over from an earlier console is marked and shown on its own",
       "N",
       [](Harness& h) {
         // Saved under date folder 20240105 so the takeover can mark it cancelled afterwards.
         ASSERT_TRUE(pos::SaveApprovalRecord(h.dir.path(), "20240105", SavedCard()));
         pos::TradeRequest earlier;
         earlier.trade_method = pos::kTradeCancel;
         earlier.amount = "10500";
         earlier.cancel_service_type = "CARD";
         earlier.cancel_date = "20240105093015";
         earlier.cancel_no = "77778888";
         earlier.cancel_amount = "10000";
         // TakeOver adopts a request sent by an earlier console without calling Start, so the
         // expected list has no "arm wait" and no start line.
         h.trade.TakeOver(earlier);
         EXPECT_TRUE(h.trade.taken_over());
         // For a cancel, the sent copy carries the number being cancelled.
         EXPECT_EQ(h.trade.SentCopies().approval_no, "77778888");
         h.library.answer = Approved("77778888", "10000");
         h.trade.OnEndEvent(pos::kTradeCancel);
       },
       {"async end", "close wait", "drop failure", "close wait", "receipt CANCEL 10500 no 77778888",
        "sound ok",
        "outcome " + K("VELKA 취소가 완료되었습니다!\n앞서 본 실패 안내는 무시하세요.\n승인번호 "
                       "[77778888]\n금액 [10,000원]"),
        "finish"},
       false,
       false,
       [](Harness& h) {
         // The cancelled record's file name ends in kCancelledMark before ".ini".
         EXPECT_TRUE(fs::exists(h.Path(std::string("Velka_Approval/20240105/77778888") +
                                       pos::kCancelledMark + ".ini")));
         pos::ApprovalRecord last;
         // With its only record cancelled, ReadLastTrade finds no last trade.
         EXPECT_FALSE(pos::ReadLastTrade(h.dir.path(), &last)) << "no longer the last trade";
       }},
      {"a cancel by number sends the stored trade's total",
       "N",
       [](Harness& h) {
         ASSERT_TRUE(pos::SaveApprovalRecord(h.dir.path(), "20240105", SavedCard()));
         // The date is given as eight digits though the record holds a full date and time; the
         // start line still sends the stored date and time.
         h.view.cancel_date = "20240105";
         h.view.cancel_no = "77778888";
         h.trade.OnCancelByNumber();
         // While busy, a second request adds no call, not even "arm wait".
         h.trade.OnCancelByNumber();  // busy: ignored
       },
       {"arm wait", "cancel keys",
        "start CANCEL 10500" + version + "N cancel CARD 20240105093015 77778888 10000"},
       true,
       true,
       [](Harness& h) {
         EXPECT_EQ(h.trade.SentCopies().trade_method, "CANCEL");
         EXPECT_EQ(h.trade.SentCopies().amount, "10500");
         EXPECT_EQ(h.trade.SentCopies().approval_no, "77778888");
       }},
      {"a cancel by a number with no record is told",
       "N",
       [](Harness& h) {
         // No record is saved, so the lookup fails and nothing starts.
         h.view.cancel_date = "20240105";
         h.view.cancel_no = "99990000";
         h.trade.OnCancelByNumber();
       },
       {"arm wait", "cancel keys", "message " + K("거래 내역이 없습니다.")},
       false,
       false,
       nullptr},
      {"the cancel popup closed starts nothing",
       "N",
       [](Harness& h) {
         // A closed popup returns false before date and number are read; nothing starts and no
         // message is shown.
         h.view.cancel_confirmed = false;
         h.trade.OnCancelByNumber();
       },
       {"arm wait", "cancel keys"},
       false,
       false,
       nullptr},
      {"the last trade is cancelled with the amount stored with it",
       "N",
       [](Harness& h) {
         ASSERT_TRUE(pos::SaveApprovalRecord(h.dir.path(), "20240105", SavedCard()));
         // No keys are asked; the record itself supplies number, date and the 10500 total.
         h.trade.OnCancelLastTrade();
       },
       {"arm wait", "start CANCEL 10500" + version + "N cancel CARD 20240105093015 77778888 10000"},
       true,
       true,
       nullptr},
      {"no last trade is told",
       "N",
       [](Harness& h) { h.trade.OnCancelLastTrade(); },
       {"arm wait", "message " + K("직전 거래 내역이 없습니다.")},
       false,
       false,
       nullptr},
      {"an end event without a trade under way is ignored",
       "N",
       [](Harness& h) {
         // With no trade under way the end event adds no call, not even "async end", and leaves
         // both flags false.
         h.library.answer = Approved("12345678", "12000");
         h.trade.OnEndEvent(pos::kTradeApproval);
       },
       {},
       false,
       false,
       nullptr},
  };
}

// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TradeControllerTest : public ::testing::TestWithParam<Case> {};

// Each row rebuilds the log, the settings file, the global config and the folders, so no state
// carries over between rows.
TEST_P(TradeControllerTest, Path) {
  const Case& c = GetParam();
  SCOPED_TRACE(c.name);
  Harness h;
  fs::create_directories(h.Path("Log"));
  // The log is started in the temp folder and stopped at the end of the row.
  g_Log.StartLog(h.Path("Log").c_str(), "T_");
  // Lines end in CRLF under [VELKA_POS]; FIXED_AMOUNT_USE follows auto_mode.
  velka_test::WriteFile(h.Path("VELKA_ENV.ini"),
                        std::string("[VELKA_POS]\r\nAUTO_MODE_YN=") + c.auto_mode +
                            "\r\nFIXED_AMOUNT_USE=" + c.auto_mode + "\r\nFIXED_AMOUNT=0\r\n");
  // TheConfig is shared global state, so it is pointed at this row's folder and reloaded before
  // anything runs.
  pos::TheConfig().set_program_folder(h.dir.path());
  pos::TheConfig().LoadSettings();
  pos::SetProgramVersion("1.2.3.4");
  // The approval folder comes from ApprovalFolder; the first case checks that it equals
  // Path("Velka_Approval").
  h.trade.SetFolders(h.dir.path(), pos::ApprovalFolder(h.dir.path()));

  c.run(h);
  // Compared as whole vectors: an extra, missing or reordered call fails the row.
  EXPECT_EQ(h.calls, c.calls);
  EXPECT_EQ(h.trade.busy(), c.busy);
  EXPECT_EQ(h.trade.trade_under_way(), c.under_way);
  if (c.check) c.check(h);
  g_Log.Stop();
}

// Rows are named case0, case1 and so on by index, since case names contain spaces that gtest does
// not allow in test names.
INSTANTIATE_TEST_SUITE_P(Paths, TradeControllerTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return "case" + std::to_string(info.index);
                         });

}  // namespace
