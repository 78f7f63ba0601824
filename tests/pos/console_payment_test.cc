// Normal payments at the console, in this process against the real library and the simulated
// agent on a private Xvfb, driven by real clicks: the keypad, the fixed-amount rules, the records
// an approval leaves, declined payments, the registration query, and end events that must not be
// taken twice.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ini_file.h"
#include "platform/msg/message_layer.h"
#include "pos/console/approval_records.h"
#include "pos/console/start_dialog.h"
#include "pos/console/trade_receiver.h"
#include "tests/pos/console_disk.h"
#include "tests/pos/console_fixture.h"

namespace fs = std::filesystem;
using console_test::ClickControl;
using console_test::ClickIn;
using console_test::ConsoleShop;
using console_test::FindWindow;
using console_test::K;
using console_test::RunConsole;
using console_test::Scenario;
using console_test::TypeAmount;

namespace {

// This is the bound given to every RunConsole. Past it, the drain ends the console's modal loops
// and the test fails with the stuck step.
constexpr int kRunTimeoutMs = 60000;

// The console counts as shown once a visible toplevel titled "StartDialog" exists; the check goes
// by title only.
bool Shown(const pos::StartDialog& console) { return FindWindow("StartDialog") != nullptr; }

std::string Record(const ConsoleShop& shop, const std::string& file, const char* key) {
  return platform::IniRead(shop.Path("Velka_Approval/" + file), "COMMON", key, "<none>");
}

// Clicks OK of the console's message popup once it shows.
bool AnswerPopup() { return ClickIn("PopupDialog", 260, 308); }

// Sends the console what the library sends: event `event` (0 the end) with its text.
void SendEvent(const pos::StartDialog& console, uintptr_t event, const char* text) {
  // dwData is kCopyDataEnd plus the event number, so event 0 is the end itself. cbData counts the
  // terminating NUL.
  COPYDATASTRUCT cds{pos::StartDialog::kCopyDataEnd + event,
                     static_cast<uint32_t>(strlen(text) + 1), const_cast<char*>(text)};
  // This is sent from the test's own process, the process that also holds the library. The forger
  // test sends the same kind of message from another process.
  platform::SendMessage(console.GetSafeHwnd(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
}

// An end event carries the trade method as its text.
void SendEnd(const pos::StartDialog& console, const char* method) { SendEvent(console, 0, method); }

TEST(ConsolePayment, KeypadPaymentSendsEveryFieldAndLeavesTheRecords) {
  ConsoleShop shop;
  Json::Value scenario = Scenario({console_test::Approved("12345678")});
  // The agent holds its first answer a little, so the trade is seen while it is under way.
  scenario["runs"][0]["events"][0]["delay_ms"] = 800;
  ASSERT_TRUE(shop.Open(scenario)) << shop.error();
  pos::StartDialog console;
  bool pending_seen = false;
  guitest::Script script;
  script.WaitFor("console shown", [&] { return Shown(console); })
      .Do("press pay", [&] { ClickControl(console, pos::StartDialog::IDC_PAY); })
      .WaitFor("keypad", [&] { return FindWindow("AmountDialog") != nullptr; })
      .Do("type 1 2 000",
          [&] {
            // "1", "2", "000" makes 12000, the TotalAmount checked in both the agent's request and
            // the records.
            TypeAmount({"1", "2", "000", "ok"});
          })
      .WaitFor("the agent has the payment", [&] {
        if (shop.MessagesOf("VelkaRun").empty()) return false;
        // This is sampled at the first poll that sees VelkaRun in the journal. The 800 delay on
        // the agent's answer keeps the trade under way at that moment.
        pending_seen = fs::exists(shop.Path("Velka_Approval/PENDING_TRADE.ini"));
        return true;
      });
  ASSERT_TRUE(RunConsole(console, script, kRunTimeoutMs, pos::StartDialog::kEndClosed));

  const std::vector<Json::Value> runs = shop.MessagesOf("VelkaRun");
  ASSERT_EQ(runs.size(), 1u);
  const Json::Value& request = runs[0]["json"];
  EXPECT_EQ(request["TotalAmount"].asString(), "12000");
  // The journal is UTF-8 JSON, so ProductName is compared as written. The library log in
  // RequestOfRun is CP949, hence K() in the list below.
  EXPECT_EQ(request["ProductName"].asString(), "단일상품");
  EXPECT_EQ(request["PosSolutionVersion"].asString(), "1.0.0.1");
  // The fields in the order the console set them (the agent gets them in key order).
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"TotalAmount", "12000"},
      {"VanCode", "QRX"},
      {"ProductName", K("단일상품")},
      {"TradeMethod", "APPROVAL"},
      {"ErrEndPopYN", "N"},
      {"ASyncEndEventID", "1000"},
      {"PosType", "SAPOS"},
      {"PosSolutionName", "VelkaPos"},
      {"PosSolutionVersion", "1.0.0.1"},
      {"PosDevCorpName", "VELKA"},
      {"mTrnPosAutoMode", "N"},
  };
  // The library log keeps the order in which the console set the fields, unlike the agent's
  // request, whose keys are sorted.
  EXPECT_EQ(shop.RequestOfRun(0), expected);
  EXPECT_EQ(shop.MessagesOf("VelkaEnd").size(), 1u) << "the console tells the agent it is done";

  // The records: today's folder, and the last trade with the same six keys.
  const std::string dated = console_test::Today() + "/12345678.ini";
  // The dated record and VELKA_RESULT.ini must carry the same six values.
  for (const std::string& file : {dated, std::string("VELKA_RESULT.ini")}) {
    const std::string trade_date = Record(shop, file, "TradeDate");
    // TradeDate has 14 characters. Only its first eight, the date part, are pinned here, to
    // today's local date.
    EXPECT_EQ(trade_date.size(), 14u) << file;
    EXPECT_EQ(trade_date.substr(0, 8), console_test::Today());
    EXPECT_EQ(Record(shop, file, "ServiceType"), "CARD");
    EXPECT_EQ(Record(shop, file, "ApprovalNo"), "12345678");
    EXPECT_EQ(Record(shop, file, "ApprovalAmount"), "12000");
    EXPECT_EQ(Record(shop, file, "CouponAmt"), "0");
    EXPECT_EQ(Record(shop, file, "PointAmt"), "0");
  }
  // The pending record was seen while the agent held its answer. After the run it must be gone.
  EXPECT_TRUE(pending_seen) << "the trade is recorded before the library has it";
  EXPECT_FALSE(fs::exists(shop.Path("Velka_Approval/PENDING_TRADE.ini")))
      << "and the record goes once its end was handled";
  EXPECT_NE(shop.ConsoleLog().find("approval receipt not printed: no printer configured"),
            std::string::npos);
}

// Each case opens a fresh shop with FIXED_AMOUNT_USE=Y and the given FIXED_AMOUNT under
// [VELKA_POS].
TEST(ConsolePayment, FixedAmountRules) {
  const struct {
    const char* fixed;
    bool keypad;
    const char* sent;
    const char* fixed_after;
  } cases[] = {
      {"5000", false, "5000", "5000"},  // a fixed amount is sent without asking
      {"0", true, "7000", "7000"},      // "0": asked, and the amount becomes the fixed one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixed);
    ConsoleShop shop;
    ASSERT_TRUE(
        shop.Open(Scenario({console_test::Approved("22223333")}),
                  {.pos_settings = {"FIXED_AMOUNT_USE=Y", std::string("FIXED_AMOUNT=") + c.fixed}}))
        << shop.error();
    pos::StartDialog console;
    bool keypad_seen = false;
    guitest::Script script;
    script.WaitFor("console shown", [&] { return Shown(console); })
        .Do("press pay", [&] { ClickControl(console, pos::StartDialog::IDC_PAY); })
        .WaitFor("keypad or payment",
                 [&] {
                   keypad_seen = FindWindow("AmountDialog") != nullptr;
                   return keypad_seen || !shop.MessagesOf("VelkaRun").empty();
                 })
        .Do("type 7000 when asked", [&] {
          // This step types only when the keypad was shown. With a fixed amount it does nothing
          // and the payment proceeds.
          if (keypad_seen) TypeAmount({"7", "000", "ok"});
        });
    ASSERT_TRUE(RunConsole(console, script, kRunTimeoutMs, pos::StartDialog::kEndClosed));
    EXPECT_EQ(keypad_seen, c.keypad);
    const std::vector<Json::Value> runs = shop.MessagesOf("VelkaRun");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]["json"]["TotalAmount"].asString(), c.sent);
    // The setting is read back after the run. In the "0" case, the typed 7000 has been written
    // back as the new fixed amount.
    EXPECT_EQ(platform::IniRead(shop.Path("VELKA_ENV.ini"), "VELKA_POS", "FIXED_AMOUNT", ""),
              c.fixed_after);
  }
}

TEST(ConsolePayment, DeclinedPaymentsShowTheMessageAndDecideTheNextStep) {
  const struct {
    const char* code;
    bool stays_open;
  } cases[] = {{"C1025", true}, {"C0500", true}, {"C7777", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ConsoleShop shop;
    ASSERT_TRUE(shop.Open(Scenario({console_test::Declined(c.code, "카드 승인 거절")})))
        << shop.error();
    pos::StartDialog console;
    std::string popup_text;
    bool stayed_open = false;
    guitest::Script script;
    script.WaitFor("console shown", [&] { return Shown(console); })
        .Do("press pay", [&] { ClickControl(console, pos::StartDialog::IDC_PAY); })
        .WaitFor("keypad", [&] { return FindWindow("AmountDialog") != nullptr; })
        .Do("type 1000",
            [&] {
              TypeAmount({"1", "000", "ok"});
            })
        .WaitFor("message", [&] { return FindWindow("PopupDialog") != nullptr; })
        .Do("read and answer it",
            [&] {
              popup_text = console.message_popup().DisplayText();
              AnswerPopup();
            })
        // Only reached when the console did not close itself after the popup.
        .WaitFor("idle again", [&] { return !console.busy(); })
        .Do("still open: close it", [&] {
          // The pause gives a console that is about to close itself time to do so before IsOpen is
          // read.
          guitest::PumpFor(300);
          stayed_open = console.IsOpen();
          // When the console has already closed, this click finds no visible control and does
          // nothing; RunConsole still expects kEndClosed.
          ClickControl(console, pos::StartDialog::IDC_CLOSE);
        });
    ASSERT_TRUE(RunConsole(console, script, kRunTimeoutMs, pos::StartDialog::kEndClosed));
    EXPECT_EQ(popup_text, K("카드 승인 거절"));
    EXPECT_EQ(stayed_open, c.stays_open);
    EXPECT_EQ(shop.MessagesOf("VelkaRun").size(), 1u);
    EXPECT_FALSE(fs::exists(shop.Path("Velka_Approval/VELKA_RESULT.ini")));
    EXPECT_FALSE(fs::exists(shop.Path("Velka_Approval/PENDING_TRADE.ini")));
    // The console's failure lines are for real failures; a customer's cancel is noted apart.
    const std::string log = shop.ConsoleLog();
    // The error line appears for every code but C0500. The cancel line, checked next, appears for
    // C0500 only.
    EXPECT_EQ(log.find(K("[VELKA POS] 승인 에러")) != std::string::npos,
              std::string(c.code) != "C0500");
    EXPECT_EQ(log.find(K("[VELKA POS] 승인 취소 - 사용자 취소")) != std::string::npos,
              std::string(c.code) == "C0500");
  }
}

TEST(ConsolePayment, ASecondEndEventIsNeverTakenTwice) {
  ConsoleShop shop;
  ASSERT_TRUE(shop.Open(Scenario({console_test::Declined("C7777", "거절")}))) << shop.error();
  pos::StartDialog console;
  int popups_open = 0;
  guitest::Script script;
  script
      .WaitFor("console shown", [&] { return Shown(console); })
      // An end event while the keypad is open and nothing was handed to the library.
      .Do("press pay", [&] { ClickControl(console, pos::StartDialog::IDC_PAY); })
      .WaitFor("keypad", [&] { return FindWindow("AmountDialog") != nullptr; })
      .Do("stray end event",
          [&] {
            // This end arrives while only the keypad is open and no trade has been handed to the
            // library, so it must be ignored.
            SendEnd(console, "APPROVAL");
            // PIN events of the agent's keypad: their data reaches no log line.
            SendEvent(console, 4, "4321");
            SendEvent(console, 5, "ENC-98765");
          })
      .Do("type 1000",
          [&] {
            TypeAmount({"1", "000", "ok"});
          })
      .WaitFor("message", [&] { return FindWindow("PopupDialog") != nullptr; })
      // The same end again while its popup is open: no second popup, no second payment.
      .Do("second end event",
          [&] {
            // Both ends arrive after the decline's end was already handled and while its popup is
            // open.
            SendEnd(console, "APPROVAL");
            SendEnd(console, "CANCEL");
            guitest::PumpFor(300);
            // The visible popups are counted directly, because FindWindow returns only one window
            // even when several exist.
            GList* windows = gtk_window_list_toplevels();
            for (GList* l = windows; l; l = l->next) {
              const char* t = gtk_window_get_title(GTK_WINDOW(l->data));
              if (t && std::string(t) == "PopupDialog" &&
                  gtk_widget_get_visible(GTK_WIDGET(l->data)))
                ++popups_open;
            }
            g_list_free(windows);
          })
      .Do("answer", [&] { AnswerPopup(); });
  ASSERT_TRUE(RunConsole(console, script, kRunTimeoutMs, pos::StartDialog::kEndClosed));
  EXPECT_EQ(popups_open, 1);
  EXPECT_EQ(shop.MessagesOf("VelkaRun").size(), 1u);
  const std::string log = shop.ConsoleLog();
  // Three end events were sent outside a trade: the stray one and the two after the decline. The
  // PIN events are not counted in this line.
  EXPECT_EQ(console_test::Count(log, "without a trade under way: ignored"), 3u);
  EXPECT_EQ(log.find("4321"), std::string::npos);
  EXPECT_EQ(log.find("ENC-98765"), std::string::npos);
  // The event's text appears masked in the entry line.
  EXPECT_NE(log.find("[Start_Dialog::OnCopyData] Start - ****"), std::string::npos);
}

// Another program of the same user sends the console's windows what the library sends: the end
// (to the console, and to the window the library reports to) and a PIN event. Each is dropped;
// the real end that follows is taken, so the approval is recorded.
TEST(ConsolePayment, EventsFromAnotherProcessAreDropped) {
  ConsoleShop shop;
  Json::Value scenario = Scenario({console_test::Approved("55550001")});
  // The 3000 delay keeps the trade under way while all three forgers run.
  scenario["runs"][0]["events"][0]["delay_ms"] = 3000;
  ASSERT_TRUE(shop.Open(scenario)) << shop.error();
  pos::StartDialog console;
  std::vector<pid_t> forgers;
  std::vector<int> exits;
  bool busy_after = false;
  // Runs the forger against `target` while this thread keeps serving the console's windows.
  auto forge = [&](HWND target, uintptr_t dw_data, const char* text) {
    char hex[32];
    // The handle is printed in hex without a prefix, the form the forger parses with base 16.
    snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(target));
    sim::testing::ChildProcess child;
    // -2 marks a forger that never started, apart from the forger's own 0, 1 and 2.
    if (!child.Start({VELKA_CONSOLE_FORGER, hex, std::to_string(dw_data), text}, shop.dir())) {
      exits.push_back(-2);
      return;
    }
    forgers.push_back(child.pid());
    // The main loop is pumped while the forger waits for its answer. The target windows belong to
    // this thread, so a plain blocking wait would leave the message unanswered until the forger's
    // bound.
    guitest::PumpUntil([&] { return !child.running(); }, 20000);
    exits.push_back(child.WaitExit(1000));
  };
  guitest::Script script;
  script.WaitFor("console shown", [&] { return Shown(console); })
      .Do("press pay", [&] { ClickControl(console, pos::StartDialog::IDC_PAY); })
      .WaitFor("keypad", [&] { return FindWindow("AmountDialog") != nullptr; })
      .Do("1,000",
          [&] {
            TypeAmount({"1", "000", "ok"});
          })
      .WaitFor("the agent has the payment", [&] { return !shop.MessagesOf("VelkaRun").empty(); })
      .Do("forged events", [&] {
        forge(console.GetSafeHwnd(), pos::StartDialog::kCopyDataEnd, "APPROVAL");
        // The window the library reports to, as well as the console itself, must reject messages
        // from a foreign process.
        forge(pos::TheTradeReceiver().window(), pos::StartDialog::kCopyDataEnd, "APPROVAL");
        forge(pos::TheTradeReceiver().window(), pos::StartDialog::kCopyDataEnd + 4, "9999");
        // This is read right after the three forgeries, while the agent still holds its answer.
        busy_after = console.busy() && console.trade_under_way();
      });
  ASSERT_TRUE(RunConsole(console, script, kRunTimeoutMs, pos::StartDialog::kEndClosed));
  // Exit code 0 from the forger means each message was delivered and answered, so the drops were
  // the console's own doing.
  EXPECT_EQ(exits, (std::vector<int>{0, 0, 0})) << "each message reached the console's process";
  EXPECT_TRUE(busy_after) << "the payment was still under way after the forged ends";
  EXPECT_EQ(shop.MessagesOf("VelkaEnd").size(), 1u) << "only the real end is answered";
  EXPECT_EQ(Record(shop, console_test::Today() + "/55550001.ini", "ApprovalAmount"), "1000");
  EXPECT_EQ(Record(shop, "VELKA_RESULT.ini", "ApprovalNo"), "55550001");
  EXPECT_FALSE(fs::exists(shop.Path("Velka_Approval/PENDING_TRADE.ini")));
  const std::string log = shop.ConsoleLog();
  ASSERT_EQ(forgers.size(), 3u);
  for (pid_t pid : forgers) {
    EXPECT_NE(log.find("from process " + std::to_string(pid) + ", not from the library: dropped"),
              std::string::npos)
        << pid;
  }
  EXPECT_EQ(console_test::Count(log, "not from the library: dropped"), 3u);
  EXPECT_EQ(log.find("9999"), std::string::npos) << "a forged PIN event's text reaches no log";
  // Of all the end events, only the real one from the library is handled as an end.
  EXPECT_EQ(console_test::Count(log, "(TYPE_COPY_DATA_END)"), 1u);
}

// The approval folder on a disk that fills up while the agent works: the approval stands, the
// clerk gets its number and amount to write down, and VELKA_RESULT.ini no longer names the trade
// before it (the last-trade cancel would cancel the wrong one).
TEST(ConsolePayment, AnApprovalThatCannotBeRecordedIsShownWithItsNumber) {
  ConsoleShop shop;
  Json::Value scenario = Scenario({console_test::Approved("87650001")});
  // The delay leaves time to fill the disk after the agent has the request but before its answer
  // arrives.
  scenario["runs"][0]["events"][0]["delay_ms"] = 1500;
  ASSERT_TRUE(shop.Open(scenario)) << shop.error();
  console_test::SmallDisk disk;
  // The small disk is mounted over the approval folder only; the logs and the journal stay
  // writable.
  ASSERT_TRUE(disk.Mount(shop.Path("Velka_Approval"))) << disk.error();
  SCOPED_TRACE(disk.fault());
  // The trade before this one, recorded while there was room.
  ASSERT_TRUE(pos::SaveApprovalRecord(shop.dir(), console_test::Today(),
                                      {"20240105093015", "CARD", "11110001", "3000", "0", "0"}));
  pos::StartDialog console;
  bool filled = false;
  std::string outcome;
  guitest::Script script;
  script.WaitFor("console shown", [&] { return Shown(console); })
      .Do("press pay", [&] { ClickControl(console, pos::StartDialog::IDC_PAY); })
      .WaitFor("keypad", [&] { return FindWindow("AmountDialog") != nullptr; })
      .Do("12,000",
          [&] {
            TypeAmount({"1", "2", "000", "ok"});
          })
      .WaitFor("the agent has the payment", [&] { return !shop.MessagesOf("VelkaRun").empty(); })
      .Do("the disk fills up", [&] { filled = disk.Fill(); })
      .WaitFor("outcome popup", [&] { return console.outcome_popup().IsOpen(); })
      .Do("read and confirm it", [&] {
        outcome = console_test::ControlText(console.outcome_popup(), PopupDialog::IDC_TEXT);
        AnswerPopup();
      });
  ASSERT_TRUE(RunConsole(console, script, kRunTimeoutMs, pos::StartDialog::kEndClosed));
  ASSERT_TRUE(filled) << disk.error();
  EXPECT_NE(outcome.find(K("결제는 승인되었습니다.")), std::string::npos) << outcome;
  EXPECT_NE(outcome.find(K("승인번호 [87650001]")), std::string::npos) << outcome;
  EXPECT_NE(outcome.find(K("금액 [12,000원]")), std::string::npos) << outcome;
  pos::ApprovalRecord last;
  // No readable last trade remains, so a last-trade cancel cannot reach the earlier approval.
  EXPECT_FALSE(pos::ReadLastTrade(shop.dir(), &last)) << "the older trade is not the last one";
  EXPECT_NE(Record(shop, "VELKA_RESULT.ini", "ApprovalNo"), "11110001");
  EXPECT_FALSE(fs::exists(shop.Path("Velka_Approval/" + console_test::Today() + "/87650001.ini")));
  EXPECT_EQ(shop.MessagesOf("VelkaEnd").size(), 1u);
  const std::string log = shop.ConsoleLog();
  EXPECT_NE(log.find("approval record not written"), std::string::npos);
  EXPECT_NE(log.find("[VELKA POS] outcome shown"), std::string::npos);
}

// A trade whose pending record cannot be written is not handed to the library: were the program
// to end during it, nothing would tell that it ran.
TEST(ConsolePayment, APaymentThatCannotBeRecordedIsNotStarted) {
  ConsoleShop shop;
  ASSERT_TRUE(shop.Open(Scenario({console_test::Approved("1")}))) << shop.error();
  console_test::SmallDisk disk;
  ASSERT_TRUE(disk.Mount(shop.Path("Velka_Approval"))) << disk.error();
  SCOPED_TRACE(disk.fault());
  // The disk is full before the payment, so even the pending record cannot be written.
  ASSERT_TRUE(disk.Fill()) << disk.error();
  pos::StartDialog console;
  std::string message;
  bool idle_after = false;
  guitest::Script script;
  script.WaitFor("console shown", [&] { return Shown(console); })
      .Do("press pay", [&] { ClickControl(console, pos::StartDialog::IDC_PAY); })
      .WaitFor("keypad", [&] { return FindWindow("AmountDialog") != nullptr; })
      .Do("1,000",
          [&] {
            TypeAmount({"1", "000", "ok"});
          })
      .WaitFor("message", [&] { return console.message_popup().IsOpen(); })
      .Do("read and confirm it",
          [&] {
            message = console_test::ControlText(console.message_popup(), PopupDialog::IDC_TEXT);
            AnswerPopup();
          })
      .WaitFor("popup gone", [&] { return !console.message_popup().IsOpen(); })
      .Do("close", [&] {
        // This is read after the popup closes: the console must be idle again rather than waiting
        // on a trade it never started.
        idle_after = !console.busy();
        ClickControl(console, pos::StartDialog::IDC_CLOSE);
      });
  ASSERT_TRUE(RunConsole(console, script, kRunTimeoutMs, pos::StartDialog::kEndClosed));
  EXPECT_NE(message.find(K("거래 기록을 저장할 수 없어")), std::string::npos) << message;
  EXPECT_TRUE(idle_after);
  // No VelkaRun in the journal means nothing reached the agent.
  EXPECT_TRUE(shop.MessagesOf("VelkaRun").empty());
  EXPECT_NE(shop.ConsoleLog().find("not started: no pending record"), std::string::npos);
}

TEST(ConsolePayment, AnUnregisteredShopIsRegisteredFirst) {
  Json::Value scenario = Scenario({console_test::Approved("1")});
  // The agent's register answer supplies the shop's name and key. With shop_info false, the
  // console must ask for them.
  scenario["shopinfo"]["merchantName"] = "등록된 상점";
  scenario["shopinfo"]["merchantKey"] = "MK-REGISTERED";
  ConsoleShop shop;
  ASSERT_TRUE(shop.Open(scenario, {.shop_info = false})) << shop.error();
  pos::StartDialog console;
  std::string name;
  guitest::Script script;
  script.WaitFor("console shown", [&] { return Shown(console); }).Do("read the shop", [&] {
    name = console_test::ControlText(console, pos::StartDialog::IDC_SHOP_NAME);
    ClickControl(console, pos::StartDialog::IDC_CLOSE);
  });
  ASSERT_TRUE(RunConsole(console, script, kRunTimeoutMs, pos::StartDialog::kEndClosed));
  EXPECT_EQ(shop.MessagesOf("VelkaRegisterQuery").size(), 1u);
  EXPECT_TRUE(fs::exists(shop.Path("VELKA_SHOPINFO.ini")));
  // The control shows CP949 text, hence K() on the expected name.
  EXPECT_EQ(name, K("등록된 상점"));
}

TEST(ConsolePayment, AFailedRegistrationClosesTheConsole) {
  Json::Value scenario = Scenario({console_test::Approved("1")});
  scenario["answers"]["VelkaRegisterQuery"]["ResCd"] = "C1234";
  scenario["answers"]["VelkaRegisterQuery"]["ResMsg"] = "미등록 가맹점";
  ConsoleShop shop;
  ASSERT_TRUE(shop.Open(scenario, {.shop_info = false})) << shop.error();
  pos::StartDialog console;
  // The script is empty: the console must close itself after the failed registration, or the run
  // times out.
  guitest::Script script;
  ASSERT_TRUE(RunConsole(console, script, kRunTimeoutMs, pos::StartDialog::kEndClosed));
  EXPECT_EQ(shop.MessagesOf("VelkaRegisterQuery").size(), 1u);
  // A failed registration leaves no shop file behind.
  EXPECT_FALSE(fs::exists(shop.Path("VELKA_SHOPINFO.ini")));
}

}  // namespace
