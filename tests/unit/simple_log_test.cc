// The log writer: file and folder names, line layout, the day change, cut lines, threads.
#include "common/log/simple_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

using velka_test::ReadFile;
using velka_test::ReadLines;
using velka_test::TempDir;

namespace {

// A clock the test moves: 2025-12-14 23:59:59.998, then whatever the test sets.
std::atomic<int> g_day{14};
std::atomic<int> g_hour{23};

void TestClock(struct tm* tm, int* millis) {
  *tm = {};
  tm->tm_year = 125;
  tm->tm_mon = 11;
  tm->tm_mday = g_day;
  tm->tm_hour = g_hour;
  tm->tm_min = 59;
  tm->tm_sec = 59;
  *millis = 998;
}

TEST(SimpleLog, NamesLinesAndTags) {
  TempDir dir;
  g_day = 14;
  g_hour = 9;
  CSimpleLog log;
  log.set_clock_for_test(TestClock);
  log.StartLog(dir.path().c_str(), "POS_DLL_20");
  ASSERT_TRUE(log.is_open());
  const std::string file = dir / "20251214/POS_DLL_20251214.log";
  EXPECT_EQ(log.CurrentFilePath(), file);
  char stamp[7];
  log.GetDateStamp(stamp);
  EXPECT_STREQ(stamp, "251214");

  for (int level : {0, 1, 2, 3, 4, 5, 99, 100}) log.WriteLog(level, "level %d", level);
  log.WriteLog(LOG_INFO, "%s", "100% literal");
  log.WriteLog(LOG_INFO, "LOG_LEVEL : [%d]", 4);
  log.Stop();
  log.WriteLog(LOG_INFO, "after stop");  // dropped

  const std::vector<std::string> want = {
      "[09:59:59.998][DEBUG] ==========CSimpleLog START !!===========",
      "[09:59:59.998][WARN ] level 0",
      "[09:59:59.998]level 1",
      "[09:59:59.998][INFO ] level 2",
      "[09:59:59.998][DEBUG] level 3",
      "[09:59:59.998][TRACE] level 4",
      "[09:59:59.998]level 5",
      "[09:59:59.998][THRD ] level 99",
      "[09:59:59.998]level 100",
      "[09:59:59.998][INFO ] 100% literal",
      "[09:59:59.998][INFO ] LOG_LEVEL : [4]",
      "[09:59:59.998][DEBUG] ==========CSimpleLog STOP !!===========",
  };
  EXPECT_EQ(ReadLines(file), want);
  EXPECT_NE(ReadFile(file).find("[4]\r\n"), std::string::npos) << "lines end CR LF";
}

TEST(SimpleLog, SecondRunOfTheDayAppends) {
  TempDir dir;
  g_day = 14;
  g_hour = 9;
  for (int run = 0; run < 2; ++run) {
    CSimpleLog log;
    log.set_clock_for_test(TestClock);
    log.StartLog(dir.path().c_str(), "VelkaPOS_20");
    log.WriteLog(LOG_INFO, "run %d", run);
  }
  auto lines = ReadLines(dir / "20251214/VelkaPOS_20251214.log");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1], "[09:59:59.998][INFO ] run 0");
  EXPECT_EQ(lines[3], "[09:59:59.998][DEBUG] ==========CSimpleLog START !!===========");
  EXPECT_EQ(lines[4], "[09:59:59.998][INFO ] run 1");
}

// Logs hold masked card numbers and shop keys: the dated folder is 0700 and the file 0600 whatever
// the umask, also when a run of an older version left today's file readable by all.
TEST(SimpleLog, FolderAndFileAreOursAlone) {
  g_day = 14;
  g_hour = 9;
  for (mode_t mask : {022, 000, 0277}) {
    SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << mask);
    TempDir dir;
    const mode_t old = umask(mask);
    {
      CSimpleLog log;
      log.set_clock_for_test(TestClock);
      log.StartLog(dir.path().c_str(), "POS_DLL_20");
      log.WriteLog(LOG_INFO, "masked card 1234-****");
    }
    umask(old);
    struct stat st {};
    ASSERT_EQ(stat((dir / "20251214").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    const std::string file = dir / "20251214/POS_DLL_20251214.log";
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_NE(ReadFile(file).find("masked card"), std::string::npos);
  }

  TempDir dir;
  std::filesystem::create_directory(dir / "20251214");
  velka_test::WriteFile(dir / "20251214/VelkaPOS_20251214.log", "earlier run\r\n");
  chmod((dir / "20251214/VelkaPOS_20251214.log").c_str(), 0644);
  {
    CSimpleLog log;
    log.set_clock_for_test(TestClock);
    log.StartLog(dir.path().c_str(), "VelkaPOS_20");
    log.WriteLog(LOG_INFO, "this run");
  }
  struct stat st {};
  ASSERT_EQ(stat((dir / "20251214/VelkaPOS_20251214.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(ReadLines(dir / "20251214/VelkaPOS_20251214.log").front(), "earlier run");
}

// Several threads write across midnight: the first line of the new day opens the new day's folder
// and file, the old file keeps what came before, and no line is torn or lost.
TEST(SimpleLog, DayChangeUnderConcurrentWriters) {
  TempDir dir;
  g_day = 14;
  g_hour = 23;
  CSimpleLog log;
  log.set_clock_for_test(TestClock);
  log.StartLog(dir.path().c_str(), "POS_DLL_20");
  constexpr int kThreads = 4, kLines = 2000;
  std::atomic<int> written{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i) {
        log.WriteLog(LOG_INFO, "thread %d line %d %s", t, i, std::string(100, 'x').c_str());
        if (++written == kThreads * kLines / 2) g_day = 15;  // midnight, half-way through
      }
    });
  for (auto& th : threads) th.join();
  log.Stop();

  const auto day1 = ReadLines(dir / "20251214/POS_DLL_20251214.log");
  const auto day2 = ReadLines(dir / "20251215/POS_DLL_20251215.log");
  std::regex shape(R"(\[23:59:59\.998\]\[INFO \] thread \d line \d+ x{100})");
  int data_lines = 0;
  for (const auto* lines : {&day1, &day2})
    for (const auto& l : *lines) {
      if (l.find("CSimpleLog") != std::string::npos) continue;
      EXPECT_TRUE(std::regex_match(l, shape)) << l;
      ++data_lines;
    }
  EXPECT_EQ(data_lines, kThreads * kLines);
  EXPECT_GT(day1.size(), 1u);
  EXPECT_GT(day2.size(), 1u);
  EXPECT_EQ(day2.back(), "[23:59:59.998][DEBUG] ==========CSimpleLog STOP !!===========");
}

// The path of the open file is read while writers move the log to a new day: every read names
// one whole day's file, never a mix of two.
TEST(SimpleLog, CurrentFilePathWhileTheDayChanges) {
  TempDir dir;
  g_day = 1;
  g_hour = 23;
  CSimpleLog log;
  log.set_clock_for_test(TestClock);
  log.StartLog(dir.path().c_str(), "POS_DLL_20");
  ASSERT_TRUE(log.is_open());
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int change = 0; change < 300; ++change) {
      g_day = 1 + change % 28;
      log.WriteLog(LOG_INFO, "day change %d", change);
    }
    done = true;
  });
  const std::string folder = dir.path() + "/20";
  const std::regex day_file(R"((\d{6})/POS_DLL_20(\d{6})\.log)");
  int reads = 0;
  while (!done || reads == 0) {
    const std::string path = log.CurrentFilePath();
    std::smatch m;
    const std::string rest = path.rfind(folder, 0) == 0 ? path.substr(folder.size()) : "";
    const bool whole = std::regex_match(rest, m, day_file) && m[1] == m[2];
    EXPECT_TRUE(whole) << path;
    if (!whole) break;
    ++reads;
  }
  writer.join();
  log.Stop();
  EXPECT_EQ(log.CurrentFilePath(), "");
}

TEST(SimpleLog, BadFoldersAndHugeLinesNeverFail) {
  TempDir dir;
  g_day = 14;
  g_hour = 9;
  {
    CSimpleLog log;  // the log folder itself is missing: nothing is logged, nothing is made
    log.set_clock_for_test(TestClock);
    log.StartLog((dir / "missing").c_str(), "POS_DLL_20");
    EXPECT_FALSE(log.is_open());
    log.WriteLog(LOG_WARN, "dropped");
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  }
  {
    CSimpleLog log;  // null arguments: no log
    log.StartLog(nullptr, nullptr);
    EXPECT_FALSE(log.is_open());
    log.WriteLog(LOG_WARN, "dropped");
  }
  CSimpleLog log;
  log.set_clock_for_test(TestClock);
  log.StartLog(dir.path().c_str(), "P_");
  log.WriteLog(LOG_INFO, "%s", std::string(100000, 'z').c_str());
  log.WriteLog(LOG_INFO, "next");
  auto lines = ReadLines(dir / "20251214/P_251214.log");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].size() + 2, CSimpleLog::kLineBufferSize - 1) << "cut to the buffer";
  EXPECT_EQ(lines[2], "[09:59:59.998][INFO ] next");
}

}  // namespace
