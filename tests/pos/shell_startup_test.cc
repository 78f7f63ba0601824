// The console program's start-up, run for real: VelkaPos.exe in a shop folder with the real
// library, the simulated agent and servers, on a private Xvfb display. The daily run, the record
// clean-up, one instance, the library that cannot be loaded, the report of a trade found
// interrupted, and the orderly end.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "platform/codepage.h"
#include "sim/testing/sim_testing.h"
#include "tests/pos/pos_program.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// The popup's OK button (PopupDialog: 120,281 280x54).
constexpr int kPopupOkX = 260, kPopupOkY = 308;

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

void SetMtime(const std::string& path, time_t t) {
  struct timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(Startup, DailyRunOnlyWhenUpdateDateIsNotToday) {
  const struct {
    const char* what;
    bool daily_run;      // false: UPDATE_DATE.ini names today
    std::string update;  // written when not empty (and the daily run is wanted)
    bool expect_run;
  } cases[] = {
      {"UPDATE_DATE today", false, "", false},
      {"no UPDATE_DATE.ini", true, "", true},
      {"UPDATE_DATE another day", true, "20000101", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    posprog::ShopOptions options;
    options.daily_run = c.daily_run;
    posprog::PosProgram pos(options);
    ASSERT_TRUE(pos.ok()) << pos.error();
    if (!c.update.empty())
      pos.WriteFile("Velka_Resource/UPDATE_DATE.ini",
                    "[COMMON]\r\nUPDATE_DATE=" + c.update + "\r\n");
    ASSERT_TRUE(pos.Start()) << pos.error();
    ASSERT_NE(pos.WaitWindow("IconDialog"), 0u) << pos.LogUtf8();
    // Read the moment the icon is there: the daily opening must already have reached the agent.
    const size_t runs = pos.AgentMessagesOf("DailyRun").size();
    EXPECT_EQ(runs, c.expect_run ? 1u : 0u);
    const std::string log = pos.LogUtf8();
    EXPECT_THAT(
        log, HasSubstr("DailyRun [Update : " +
                       (c.update.empty() ? std::string(c.daily_run ? "00000000" : posprog::Today())
                                         : c.update) +
                       " , Today : " + posprog::Today() + "]"));
    if (c.expect_run) {
      const std::size_t done = log.find("==========DailyRun 실행 완료!!===========");
      ASSERT_NE(done, std::string::npos);
      EXPECT_LT(done, log.find("Call ICON"));
      EXPECT_THAT(log, HasSubstr("NfcDailyRun 함수 포인터 불러옴 "));
    } else {
      EXPECT_THAT(log, Not(HasSubstr("DailyRun 실행")));
    }
  }
}

TEST(Startup, SecondStartEndsAtOnceAndSilently) {
  posprog::PosProgram pos;
  ASSERT_TRUE(pos.ok()) << pos.error();
  ASSERT_TRUE(pos.Start()) << pos.error();
  ASSERT_NE(pos.WaitWindow("IconDialog"), 0u) << pos.LogUtf8();
  sim::testing::ChildProcess second;
  ASSERT_TRUE(pos.StartCopy(&second));
  EXPECT_EQ(second.WaitExit(10000), 0) << "a second start must end by itself";
  EXPECT_EQ(pos.Windows("IconDialog").size(), 1u);
  EXPECT_EQ(Count(pos.LogUtf8(), "VelkaPOS START"), 1) << "the second start writes nothing";
  EXPECT_TRUE(pos.running());
  // The first one still answers: a click opens its console.
  ASSERT_TRUE(pos.Click("IconDialog", 20, 20));
  EXPECT_NE(pos.WaitWindow("StartDialog"), 0u) << pos.LogUtf8();
}

TEST(Startup, WithoutTheLibraryThePopupShowsAndTheProgramEnds) {
  posprog::ShopOptions options;
  options.library = false;
  posprog::PosProgram pos(options);
  ASSERT_TRUE(pos.ok()) << pos.error();
  ASSERT_TRUE(pos.Start()) << pos.error();
  ASSERT_NE(pos.WaitWindow("PopupDialog"), 0u) << pos.LogUtf8();
  EXPECT_TRUE(pos.Windows("IconDialog").empty());
  EXPECT_EQ(pos.WaitExit(300), -1) << "the program waits for the clerk";
  ASSERT_TRUE(pos.Click("PopupDialog", kPopupOkX, kPopupOkY));
  EXPECT_EQ(pos.WaitExit(15000), 0);
  const std::string log = pos.LogUtf8();
  EXPECT_THAT(log, HasSubstr("[CVelkaPosDlg::OnLoadNfcLibrary] " + pos.Path("VelkaNfc.dll")));
  EXPECT_THAT(log, Not(HasSubstr("Call ICON")));
  EXPECT_THAT(log, Not(HasSubstr("DailyRun [Update")));
}

TEST(Startup, WithoutADisplayTheProgramEndsAtOnce) {
  posprog::PosProgram pos;
  ASSERT_TRUE(pos.ok()) << pos.error();
  ASSERT_TRUE(pos.Start({"DISPLAY=", "WAYLAND_DISPLAY="})) << pos.error();
  EXPECT_EQ(pos.WaitExit(15000), 0);
  EXPECT_THAT(pos.LogUtf8(), HasSubstr("no display : the console cannot be shown"));
  EXPECT_TRUE(pos.AgentMessages().empty()) << "nothing was run for a console nobody can see";
}

TEST(Startup, OldRecordsAreCleanedUpAtTheExactBoundary) {
  posprog::ShopOptions options;
  options.velka_pos = {{"FILE_SAVE", "30"}};
  posprog::PosProgram pos(options);
  ASSERT_TRUE(pos.ok()) << pos.error();
  const time_t now = time(nullptr);
  const std::string records = pos.ApprovalFolder();
  struct Entry {
    std::string name;
    time_t mtime;
    bool stays;
  } entries[] = {
      {"20240101", now - 30 * 86400, false},  // exactly FILE_SAVE days
      {"20240102", now - 29 * 86400, true},   // one day younger
      {"20230101", now - 300 * 86400, false},
      {"VELKA_RESULT.ini", now - 31 * 86400, false},
  };
  for (const Entry& e : entries) {
    if (e.name.find(".ini") != std::string::npos) {
      pos.WriteFile("Velka_Approval/" + e.name, "[COMMON]\r\nApprovalNo=1\r\n");
    } else {
      pos.WriteFile("Velka_Approval/" + e.name + "/12345678.ini", "[COMMON]\r\nApprovalNo=1\r\n");
    }
    SetMtime(records + "/" + e.name, e.mtime);
  }
  // A link out of the approval folder, old enough to go: it goes as a link.
  pos.WriteFile("elsewhere/keep.ini", "not a record of ours");
  fs::create_symlink(pos.Path("elsewhere"), records + "/20220101");
  SetMtime(records + "/20220101", now - 100 * 86400);

  ASSERT_TRUE(pos.Start()) << pos.error();
  ASSERT_NE(pos.WaitWindow("IconDialog"), 0u) << pos.LogUtf8();
  for (const Entry& e : entries) EXPECT_EQ(fs::exists(records + "/" + e.name), e.stays) << e.name;
  EXPECT_FALSE(fs::exists(fs::symlink_status(records + "/20220101")));
  EXPECT_EQ(pos.ReadFile("elsewhere/keep.ini"), "not a record of ours");
  EXPECT_THAT(pos.LogUtf8(), HasSubstr("[20240101] 30 days (FILE_SAVE 30) : deleted"));
}

// A cancel found interrupted: reported once with what happened, shown with its amount, number
// and time, kept in the history; a cancel is settled by cancelling again, so no network cancel.
TEST(Startup, ATradeFoundInterruptedIsReportedOnceAndKeptInTheHistory) {
  posprog::PosProgram pos;
  ASSERT_TRUE(pos.ok()) << pos.error();
  const std::string pending =
      "[PENDING]\r\nTradeMethod=CANCEL\r\nAmount=15000\r\nApprovalNo=87654321\r\n"
      "RequestedAt=20240101120000\r\n";
  pos.WriteFile("Velka_Approval/PENDING_TRADE.ini", pending);
  ASSERT_TRUE(pos.Start()) << pos.error();
  ASSERT_NE(pos.WaitWindow("InterruptedTradeDialog"), 0u) << pos.LogUtf8();
  EXPECT_TRUE(pos.Windows("IconDialog").empty()) << "the report comes before the icon";
  ASSERT_TRUE(posprog::PosProgram::WaitFor([&] { return !pos.WebhookPosts().empty(); }, 10000));
  std::vector<Json::Value> posts = pos.WebhookPosts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ("https://localhost:" + std::to_string(pos.https_port()) + posts[0]["path"].asString(),
            pos.webhook_test());
  const std::string body = posts[0]["body"].asString();
  EXPECT_THAT(body, HasSubstr("거래구분 [CANCEL]"));
  EXPECT_THAT(body, HasSubstr("주문번호[87654321]"));
  EXPECT_THAT(body, HasSubstr("가맹정명 [벨카 테스트 상점]"));
  EXPECT_THAT(body, HasSubstr("(T)결제 중 프로그램 종료"));
  EXPECT_THAT(pos.LogUtf8(), HasSubstr("/ 취소 15,000원 (승인번호 87654321) / 요청 시각 "
                                       "2024-01-01 12:00:00 /  / 취소 결과는 같은 승인번호로 "
                                       "다시 취소하여 확인해 주세요."));

  ASSERT_TRUE(pos.Click("InterruptedTradeDialog", kPopupOkX, kPopupOkY));
  ASSERT_NE(pos.WaitWindow("IconDialog"), 0u) << pos.LogUtf8();
  EXPECT_FALSE(fs::exists(pos.Path("Velka_Approval/PENDING_TRADE.ini")));
  const std::string record = "Velka_Approval/INTERRUPTED/20240101120000.ini";
  ASSERT_TRUE(fs::exists(pos.Path(record)));
  EXPECT_EQ(pos.ReadFile(record).substr(0, pending.size()), pending);
  EXPECT_THAT(pos.ReadFile(record), HasSubstr("NetworkCancel=NOT_OFFERED_CANCEL_TRADE\r\n"));
  EXPECT_THAT(pos.LogUtf8(), HasSubstr("[Check Result Start !!!]"));
  EXPECT_THAT(pos.LogUtf8(), HasSubstr("MSG 전송"));
  EXPECT_THAT(pos.Log(), Not(HasSubstr("TEST-TOKEN")));
  EXPECT_TRUE(pos.AgentMessagesOf("VelkaNetworkCancel").empty());

  // An orderly end releases the library; the next start reports nothing and keeps the record.
  EXPECT_EQ(pos.Stop(), 0);
  EXPECT_THAT(pos.LogUtf8(), HasSubstr("[CVelkaPosDlg::SelectButton] DLL FreeLibrary."));
  ASSERT_TRUE(pos.Start()) << pos.error();
  ASSERT_NE(pos.WaitWindow("IconDialog"), 0u) << pos.LogUtf8();
  EXPECT_FALSE(posprog::PosProgram::WaitFor(
      [&] { return !pos.Windows("InterruptedTradeDialog").empty(); }, 1500));
  EXPECT_EQ(pos.WebhookPosts().size(), 1u);
  EXPECT_EQ(Count(pos.LogUtf8(), "[Check Result Start !!!]"), 1);
  EXPECT_TRUE(fs::exists(pos.Path(record)));
}

}  // namespace
