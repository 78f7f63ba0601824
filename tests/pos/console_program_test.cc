// The console in the running program: VelkaPos.exe in a shop folder of its own with the simulated
// agent, on an Xvfb display, driven by window positions with xdotool (the program harness). A
// payment typed on the keypad, a split payment, a cancel by approval date and number, automatic
// mode, and the failure report with an agent the library starts. The finer rules of each are
// tested with the console in the test's own process (console_*_test.cc).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/codepage.h"
#include "platform/ini_file.h"
#include "tests/pos/pos_program.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Places inside the console's windows (centres of the controls as laid out).
struct At {
  // Offsets inside the named window, passed to the harness's Click together with that window's
  // title.
  int x, y;
};
// Places on the start console for pay, split payment, cancel and close; Click pairs each with
// "StartDialog".
constexpr At kPay{212, 377}, kSplit{212, 465}, kCancel{587, 377}, kClose{750, 60};
constexpr At kLogsend{96, 569};
// kPopupOk is clicked in both PopupDialog and CPopupWaitDialog; kSummaryOk only in the split
// payment's closing PopupConfirmDialog.
constexpr At kPopupOk{260, 308}, kSummaryOk{305, 368};

// Maps a keypad label to its place in AmountDialog. "ok", "0", "00" and "000" have fixed places.
// Any other key is read by its first character alone, so it must be a digit from 1 to 9, laid out
// three to a row.
At KeypadKey(const std::string& key) {
  if (key == "ok") return {539, 494};
  if (key == "0") return {489, 415};
  if (key == "00") return {589, 415};
  if (key == "000") return {689, 415};
  // Digit "1" gives i = 0. "5" gives i = 4, which is column 4 % 3 = 1 and row 4 / 3 = 1, so the
  // key is at (589, 259).
  const int i = key[0] - '1';
  return {489 + 100 * (i % 3), 181 + 78 * (i / 3)};
}

// The cancel popup's number pad has the same three-column layout as the amount keypad, but a row
// step of 79 and its own "ok" and "0" places; "6" gives i = 5, so (689, 260).
At CancelKey(const std::string& key) {
  if (key == "ok") return {639, 492};
  if (key == "0") return {489, 418};
  const int i = key[0] - '1';
  return {489 + 100 * (i % 3), 181 + 79 * (i / 3)};
}

// Builds the result the simulated agent answers with. Code "0" gets the first message and any
// other code the second, so a scenario can mix approvals with a customer cancel.
Json::Value Result(const std::string& code, const std::string& approval_no) {
  Json::Value r;
  r["ResCd"] = code;
  r["ResMsg"] = code == "0" ? "정상승인" : "사용자 취소";
  // Values in ${...} form stay as text in the scenario; the tests expect them filled in, e.g.
  // ApprovalAmount is recorded as 12000 after a request of 12000.
  r["TradeMethod"] = "${req:TradeMethod}";
  r["ServiceType"] = "CARD";
  r["ApprovalNo"] = approval_no;
  r["ApprovalDatetime"] = "${now}";
  r["ApprovalAmount"] = "${req:TotalAmount}";
  r["CouponAmt"] = "0";
  r["PointAmt"] = "0";
  return r;
}

// Builds one run per result, in order. Each run raises a single CardDetect event and then answers
// with its result, so the nth payment the console starts gets the nth result.
Json::Value Scenario(const std::vector<Json::Value>& results) {
  Json::Value scenario;
  scenario["status"] = "Ready";
  for (const Json::Value& result : results) {
    Json::Value run;
    run["events"][0]["ResEvent"] = "CardDetect";
    run["result"] = result;
    scenario["runs"].append(run);
  }
  return scenario;
}

class ConsoleProgram : public ::testing::Test {
 protected:
  // Creates the shop and program and starts it. It then waits for the tray icon, clicks it to open
  // the console and waits for StartDialog, where every test using it begins.
  void Open(const posprog::ShopOptions& options) {
    pos_ = std::make_unique<posprog::PosProgram>(options);
    ASSERT_TRUE(pos_->ok()) << pos_->error();
    ASSERT_TRUE(pos_->Start()) << pos_->error();
    ASSERT_NE(pos_->WaitWindow("IconDialog"), 0u) << pos_->LogUtf8();
    ASSERT_TRUE(pos_->Click("IconDialog", 20, 20));
    ASSERT_NE(pos_->WaitWindow("StartDialog"), 0u) << pos_->LogUtf8();
  }
  // The title is streamed so a failed click names the dialog it missed.
  void Click(const char* title, At at) { ASSERT_TRUE(pos_->Click(title, at.x, at.y)) << title; }
  void Keypad(const std::vector<std::string>& keys) {
    // Each key is one click; {"1", "2", "000", "ok"} types 12000 and confirms it.
    for (const std::string& k : keys) Click("AmountDialog", KeypadKey(k));
  }
  // The number of VelkaRun messages the agent has received, which is the number of payments the
  // console has started.
  size_t Runs() const { return pos_->AgentMessagesOf("VelkaRun").size(); }
  // A keypad shown after `runs` payments reached the agent (the keypad of the turn before went
  // before its payment started).
  bool WaitKeypadAfter(size_t runs) {
    // Both conditions are needed: the run count alone would also match while the previous turn's
    // keypad is still on screen.
    return posprog::PosProgram::WaitFor(
        [&] { return Runs() == runs && !pos_->Windows("AmountDialog").empty(); }, 20000);
  }
  // The console has ended and the icon is back.
  void ExpectConsoleEnded() {
    ASSERT_TRUE(pos_->WaitWindowGone("StartDialog")) << pos_->LogUtf8();
    ASSERT_NE(pos_->WaitWindow("IconDialog"), 0u) << pos_->LogUtf8();
    EXPECT_THAT(pos_->LogUtf8(), Not(HasSubstr("GO_RUNNING_END")));
    EXPECT_FALSE(fs::exists(pos_->Path("Velka_Approval/PENDING_TRADE.ini")));
  }
  std::string Record(const std::string& file, const char* key) const {
    return platform::IniRead(pos_->Path("Velka_Approval/" + file), "COMMON", key, "<none>");
  }

  std::unique_ptr<posprog::PosProgram> pos_;
};

TEST_F(ConsoleProgram, KeypadPaymentOfTwelveThousand) {
  posprog::ShopOptions options;
  options.scenario = Scenario({Result("0", "12345678")});
  Open(options);
  Click("StartDialog", kPay);
  ASSERT_NE(pos_->WaitWindow("AmountDialog"), 0u);
  Keypad({"1", "2", "000", "ok"});
  // The console ends by itself after this payment, so the test waits only for the one run and then
  // for the end.
  ASSERT_TRUE(posprog::PosProgram::WaitFor([&] { return Runs() == 1; })) << pos_->LogUtf8();
  ExpectConsoleEnded();
  const Json::Value request = pos_->AgentMessagesOf("VelkaRun")[0]["json"];
  // The fields a single keypad payment must send, checked one by one so a failure names its field.
  const std::pair<const char*, std::string> fields[] = {
      {"TotalAmount", "12000"},    {"VanCode", "QRX"},
      {"ProductName", "단일상품"}, {"TradeMethod", "APPROVAL"},
      {"ErrEndPopYN", "N"},        {"ASyncEndEventID", "1000"},
      {"PosType", "SAPOS"},        {"PosSolutionName", "VelkaPos"},
      {"PosDevCorpName", "VELKA"}, {"mTrnPosAutoMode", "N"},
  };
  for (const auto& f : fields) EXPECT_EQ(request[f.first].asString(), f.second) << f.first;
  // The program's own version record.
  EXPECT_EQ(request["PosSolutionVersion"].asString(), "1.1.13.3");
  // The approval is written twice: as a record in today's folder named by the approval number, and
  // as the last trade in VELKA_RESULT.ini.
  for (const std::string& file :
       {posprog::Today() + "/12345678.ini", std::string("VELKA_RESULT.ini")}) {
    EXPECT_EQ(Record(file, "ApprovalNo"), "12345678") << file;
    EXPECT_EQ(Record(file, "ApprovalAmount"), "12000") << file;
    EXPECT_EQ(Record(file, "ServiceType"), "CARD") << file;
    // Only the eight-digit day of TradeDate is compared, because the time differs from run to run.
    EXPECT_EQ(Record(file, "TradeDate").substr(0, 8), posprog::Today()) << file;
    EXPECT_EQ(Record(file, "CouponAmt"), "0") << file;
    EXPECT_EQ(Record(file, "PointAmt"), "0") << file;
  }
  // Exactly one VelkaEnd reaches the agent after the approval.
  EXPECT_EQ(pos_->AgentMessagesOf("VelkaEnd").size(), 1u);
}

TEST_F(ConsoleProgram, SplitPaymentOfThirtyThousandInThreeTurns) {
  posprog::ShopOptions options;
  options.scenario =
      Scenario({Result("0", "40000001"), Result("0", "40000002"), Result("0", "40000003")});
  Open(options);
  Click("StartDialog", kSplit);
  ASSERT_NE(pos_->WaitWindow("AmountDialog"), 0u);
  // Types the total of 30000 before the turns begin.
  Keypad({"3", "0", "000", "ok"});
  // The first turn's keypad follows the total's once the split is under way.
  ASSERT_TRUE(posprog::PosProgram::WaitFor([&] {
    // "[1회]" in the log marks the first turn; without it, the total's own keypad could be mistaken
    // for the first turn's.
    return pos_->LogUtf8().find("[1회]") != std::string::npos &&
           !pos_->Windows("AmountDialog").empty();
  }));
  for (size_t turn = 0; turn < 3; ++turn) {
    // The keypad for turn t must appear after t runs. Each turn types 10000, so the three turns
    // make up the 30000.
    ASSERT_TRUE(WaitKeypadAfter(turn)) << "turn " << turn + 1 << pos_->LogUtf8();
    Keypad({"1", "0", "000", "ok"});
  }
  // A summary confirmation follows the last turn, and the console ends only once it is
  // acknowledged.
  ASSERT_NE(pos_->WaitWindow("PopupConfirmDialog"), 0u) << pos_->LogUtf8();
  Click("PopupConfirmDialog", kSummaryOk);
  ExpectConsoleEnded();
  ASSERT_EQ(Runs(), 3u);
  for (const Json::Value& run : pos_->AgentMessagesOf("VelkaRun"))
    EXPECT_EQ(run["json"]["TotalAmount"].asString(), "10000");
  for (const char* no : {"40000001", "40000002", "40000003"})
    EXPECT_EQ(Record(posprog::Today() + "/" + no + ".ini", "ApprovalAmount"), "10000") << no;
}

TEST_F(ConsoleProgram, CancelByDateAndNumber) {
  posprog::ShopOptions options;
  // The result echoes the request's approval number and, below, its amount.
  Json::Value cancelled = Result("0", "${req:ApprovalNo}");
  cancelled["ApprovalAmount"] = "${req:ApprovalAmount}";
  options.scenario = Scenario({cancelled});
  Open(options);
  // The approval to cancel, as the console recorded it today (with coupon and point parts).
  const std::string record = "[COMMON]\r\nTradeDate=" + posprog::Today() +
                             "101010\r\nServiceType=CARD\r\nApprovalNo=55556666\r\n"
                             "ApprovalAmount=10000\r\nCouponAmt=200\r\nPointAmt=300\r\n";
  // The record is put on disk before the cancel starts, as today's dated record and as the last
  // trade, so the console can find it by number.
  pos_->WriteFile("Velka_Approval/" + posprog::Today() + "/55556666.ini", record);
  pos_->WriteFile("Velka_Approval/VELKA_RESULT.ini", record);
  Click("StartDialog", kCancel);
  ASSERT_NE(pos_->WaitWindow("CancelPopupDialog"), 0u);
  // Types 55556666 on the cancel popup and confirms it.
  for (const char* key : {"5", "5", "5", "5", "6", "6", "6", "6", "ok"})
    Click("CancelPopupDialog", CancelKey(key));
  ASSERT_TRUE(posprog::PosProgram::WaitFor([&] {
    // The pending trade file going away shows that the cancel's outcome was handled, not just
    // sent.
    return Runs() == 1 && !fs::exists(pos_->Path("Velka_Approval/PENDING_TRADE.ini"));
  })) << pos_->LogUtf8();
  const Json::Value request = pos_->AgentMessagesOf("VelkaRun")[0]["json"];
  EXPECT_EQ(request["TradeMethod"].asString(), "CANCEL");
  // The cancel amount is approval plus coupon plus point: 10000 + 200 + 300 = 10500.
  EXPECT_EQ(request["TotalAmount"].asString(), "10500");
  EXPECT_EQ(request["ApprovalNo"].asString(), "55556666");
  // The date and time come from the record's TradeDate.
  EXPECT_EQ(request["ApprovalDatetime"].asString(), posprog::Today() + "101010");
  // After a cancel the console stays open for the clerk.
  EXPECT_FALSE(pos_->Windows("StartDialog").empty());
  Click("StartDialog", kClose);
  ExpectConsoleEnded();
  // The dated record is renamed with the cancelled-name suffix, not deleted, so the trade stays on
  // file.
  EXPECT_FALSE(fs::exists(pos_->Path("Velka_Approval/" + posprog::Today() + "/55556666.ini")));
  EXPECT_TRUE(fs::exists(
      pos_->Path("Velka_Approval/" + posprog::Today() + "/55556666_\xEC\xB7\xA8\xEC\x86\x8C.ini")));
  EXPECT_EQ(Record("VELKA_RESULT.ini", "TradeDate"), "<none>");
}

TEST_F(ConsoleProgram, AutomaticModeAsksOnceAndStopsWhenTheCustomerCancels) {
  posprog::ShopOptions options;
  // Two approvals follow, then a non-zero code with no approval number, which ends the automatic
  // runs.
  options.scenario =
      Scenario({Result("0", "60000001"), Result("0", "60000002"), Result("C0500", "")});
  // Shop settings: automatic mode on and a fixed amount of 5000 in use.
  options.velka_pos = {{"AUTO_MODE_YN", "Y"}, {"FIXED_AMOUNT_USE", "Y"}, {"FIXED_AMOUNT", "5000"}};
  Open(options);
  Click("StartDialog", kPay);
  ASSERT_NE(pos_->WaitWindow("AmountDialog"), 0u);
  // 6000 is typed once; every run below carries it rather than the configured 5000.
  Keypad({"6", "000", "ok"});
  ASSERT_TRUE(posprog::PosProgram::WaitFor([&] {
    return Runs() == 3 && !fs::exists(pos_->Path("Velka_Approval/PENDING_TRADE.ini"));
  })) << pos_->LogUtf8();
  // The predicate is never true, so this is a plain pause in which a fourth run would have to
  // appear.
  posprog::PosProgram::WaitFor([] { return false; }, 1500);  // nothing more starts
  EXPECT_EQ(Runs(), 3u);
  EXPECT_FALSE(pos_->Windows("StartDialog").empty()) << "the console stays open";
  EXPECT_TRUE(pos_->Windows("AmountDialog").empty()) << "the fixed amount is asked once";
  EXPECT_TRUE(pos_->Windows("PopupDialog").empty());
  for (const Json::Value& run : pos_->AgentMessagesOf("VelkaRun"))
    EXPECT_EQ(run["json"]["TotalAmount"].asString(), "6000");
  Click("StartDialog", kClose);
  ExpectConsoleEnded();
}

// The clerk closes the console during a slow payment (the wait runs out, the failure notice is
// confirmed): the shell reports it. The agent approves afterwards: the shell's popup goes, the
// console opens by itself (the library stays loaded: no update check releases it), records the
// approval and shows its number and amount; then the icon is back.
TEST_F(ConsoleProgram, AnApprovalAfterTheConsoleClosedIsRecordedAndShown) {
  posprog::ShopOptions options;
  options.scenario = Scenario({Result("0", "70000004")});
  // The approval is held back by 24000 so the console can be closed while the payment is still
  // under way.
  options.scenario["runs"][0]["events"][0]["delay_ms"] = 24000;
  Open(options);
  Click("StartDialog", kPay);
  ASSERT_NE(pos_->WaitWindow("AmountDialog"), 0u);
  Keypad({"1", "000", "ok"});
  ASSERT_TRUE(posprog::PosProgram::WaitFor([&] { return Runs() == 1; })) << pos_->LogUtf8();
  Click("StartDialog", kClose);
  // The first close brings up the wait popup, which the test lets run out, up to 30000.
  ASSERT_NE(pos_->WaitWindow("CPopupWaitDialog"), 0u) << pos_->LogUtf8();
  ASSERT_TRUE(pos_->WaitWindowGone("CPopupWaitDialog", 30000)) << pos_->LogUtf8();
  // Closing again shows the failure notice, and confirming it lets the console go.
  Click("StartDialog", kClose);
  ASSERT_NE(pos_->WaitWindow("CPopupWaitDialog"), 0u) << pos_->LogUtf8();
  Click("CPopupWaitDialog", kPopupOk);  // the failure notice's button
  ASSERT_TRUE(pos_->WaitWindowGone("StartDialog")) << pos_->LogUtf8();
  EXPECT_TRUE(pos_->AgentMessagesOf("VelkaEnd").empty()) << "closed before the approval";
  // The approval arrives: the console is back with it.
  ASSERT_TRUE(posprog::PosProgram::WaitFor(
      [&] { return pos_->LogUtf8().find("[VELKA POS] outcome shown") != std::string::npos; },
      40000))
      << pos_->LogUtf8();
  // The approval arrived within the 40000 wait, and the console has reopened for it.
  ASSERT_NE(pos_->WaitWindow("StartDialog"), 0u) << pos_->LogUtf8();
  ASSERT_NE(pos_->WaitWindow("PopupDialog"), 0u) << pos_->LogUtf8();
  EXPECT_EQ(pos_->Windows("PopupDialog").size(), 1u) << "the shell's popup went first";
  EXPECT_TRUE(pos_->Windows("CPopupWaitDialog").empty());
  const std::string log = pos_->LogUtf8();
  EXPECT_THAT(log, HasSubstr("outcome shown: VELKA 결제가 승인되었습니다!"));
  EXPECT_THAT(log, HasSubstr("the console opens for it"));
  // The update check being skipped is what keeps the library loaded for the late approval.
  EXPECT_THAT(log, HasSubstr("[OnUpdate] skipped : a APPROVAL is still under way in the library"));
  for (const std::string& file :
       {posprog::Today() + "/70000004.ini", std::string("VELKA_RESULT.ini")}) {
    EXPECT_EQ(Record(file, "ApprovalNo"), "70000004") << file;
    // The amount is 1000, as typed with "1" and "000" before the close.
    EXPECT_EQ(Record(file, "ApprovalAmount"), "1000") << file;
  }
  EXPECT_EQ(pos_->AgentMessagesOf("VelkaEnd").size(), 1u);
  EXPECT_EQ(Runs(), 1u);
  // Confirming the outcome ends the reopened console and brings the icon back.
  Click("PopupDialog", kPopupOk);
  ASSERT_TRUE(pos_->WaitWindowGone("StartDialog")) << pos_->LogUtf8();
  ASSERT_NE(pos_->WaitWindow("IconDialog"), 0u) << pos_->LogUtf8();
  EXPECT_FALSE(fs::exists(pos_->Path("Velka_Approval/PENDING_TRADE.ini")));
}

TEST_F(ConsoleProgram, FailureReportStartsAMissingAgentAndHandsItTheMarker) {
  posprog::ShopOptions options;
  options.scenario = Scenario({Result("0", "1")});
  // No agent runs for this shop, so the failure report has to start one.
  options.start_agent = false;
  pos_ = std::make_unique<posprog::PosProgram>(options);
  ASSERT_TRUE(pos_->ok()) << pos_->error();
  // The given agent executable is put in the shop folder as Velka.exe.
  fs::copy_file(VELKA_AGENT_2_3_0_0, pos_->Path("Velka.exe"), fs::copy_options::overwrite_existing);
  ASSERT_TRUE(pos_->Start()) << pos_->error();
  ASSERT_NE(pos_->WaitWindow("IconDialog"), 0u) << pos_->LogUtf8();
  ASSERT_TRUE(pos_->Click("IconDialog", 20, 20));
  ASSERT_NE(pos_->WaitWindow("StartDialog"), 0u);
  Click("StartDialog", kLogsend);
  // The library log is printed on failure, because the agent's start shows there rather than in
  // the program's log.
  ASSERT_TRUE(posprog::PosProgram::WaitFor(
      [&] { return !pos_->AgentMessagesOf("SendBarcode").empty(); }, 30000))
      << pos_->LibraryLog();
  EXPECT_EQ(pos_->AgentMessagesOf("SendBarcode")[0]["json"]["Barcode"].asString(),
            "VelkaPos->Logsend");
  EXPECT_THAT(pos_->LibraryLog(), HasSubstr("DLLCALL(S) - ExcuteVelka()"));
  EXPECT_THAT(pos_->LibraryLog(),
              HasSubstr("SetVelkaData(Key[VelkaRun_Option] value[VelkaPos->Logsend])"));
  Click("StartDialog", kClose);
  ExpectConsoleEnded();
}

TEST_F(ConsoleProgram, FailureReportRefusesAnOldAgent) {
  posprog::ShopOptions options;
  options.scenario = Scenario({Result("0", "1")});
  options.start_agent = false;
  pos_ = std::make_unique<posprog::PosProgram>(options);
  ASSERT_TRUE(pos_->ok()) << pos_->error();
  // An agent whose file version the console reports before refusing.
  fs::copy_file(VELKA_AGENT_2_1_9_9, pos_->Path("Velka.exe"), fs::copy_options::overwrite_existing);
  ASSERT_TRUE(pos_->Start()) << pos_->error();
  ASSERT_NE(pos_->WaitWindow("IconDialog"), 0u) << pos_->LogUtf8();
  ASSERT_TRUE(pos_->Click("IconDialog", 20, 20));
  ASSERT_NE(pos_->WaitWindow("StartDialog"), 0u);
  Click("StartDialog", kLogsend);
  ASSERT_NE(pos_->WaitWindow("PopupDialog"), 0u) << pos_->LogUtf8();
  EXPECT_THAT(pos_->LogUtf8(), HasSubstr("Velka.exe 파일 버전 : 2.1.9.9 ."));
  Click("PopupDialog", kPopupOk);
  ASSERT_TRUE(pos_->WaitWindowGone("PopupDialog"));
  Click("StartDialog", kClose);
  ExpectConsoleEnded();
  // Nothing reaches an agent, and the library never sends the barcode.
  EXPECT_TRUE(pos_->AgentMessagesOf("SendBarcode").empty());
  EXPECT_THAT(pos_->LibraryLog(), Not(HasSubstr("NfcSendBarcode")));
}

}  // namespace
