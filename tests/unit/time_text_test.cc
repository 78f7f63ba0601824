// The time stamps: each form's digits for set calendar fields, the same text the C library's
// strftime gives over many instants and two time zones, and the clock read now.
#include "common/time/time_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/local_time.h"

namespace {

using velka::TimeForm;

// Builds a std::tm from plain calendar numbers: tm_year counts from 1900 and tm_mon from zero, so
// Fields(2026, 12, 17, …) stores 126 and 11. The fields it does not set, such as the weekday and
// daylight flag, stay zero.
std::tm Fields(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return tm;
}

TEST(TimeTextTest, EachFormHasItsDigits) {
  struct Case {
    std::tm tm;
    int millis;
    TimeForm form;
    const char* text;
  };
  const std::tm late = Fields(2026, 12, 17, 23, 59, 58);
  const std::tm early = Fields(2001, 2, 3, 4, 5, 6);
  const Case cases[] = {
      {late, 999, TimeForm::kDate, "20261217"},
      {late, 999, TimeForm::kDateTime, "20261217235958"},
      {late, 999, TimeForm::kDateTimeMillis, "20261217235958999"},
      {late, 999, TimeForm::kDashedDate, "2026-12-17"},
      {late, 999, TimeForm::kDashedDateTime, "2026-12-17 23:59:58"},
      {late, 999, TimeForm::kClockMillis, "23:59:58.999"},
      // Every field below ten keeps its leading zero; milliseconds are three digits.
      {early, 7, TimeForm::kDate, "20010203"},
      {early, 7, TimeForm::kDateTime, "20010203040506"},
      {early, 7, TimeForm::kDateTimeMillis, "20010203040506007"},
      {early, 0, TimeForm::kDateTimeMillis, "20010203040506000"},
      {early, 7, TimeForm::kDashedDate, "2001-02-03"},
      {early, 7, TimeForm::kDashedDateTime, "2001-02-03 04:05:06"},
      {early, 7, TimeForm::kClockMillis, "04:05:06.007"},
      {early, 42, TimeForm::kClockMillis, "04:05:06.042"},
  };
  // The expected text is streamed as well, so a failure names its case.
  for (const Case& c : cases) {
    EXPECT_EQ(velka::TimeText(c.tm, c.millis, c.form), c.text) << c.text;
  }
}

// Sets TZ for the test and puts the old value back.
class ZoneScope {
 public:
  // had_ tells an unset TZ from a set one, so the destructor can put back exactly that state.
  // tzset makes the C library read the new zone before localtime_r is called.
  explicit ZoneScope(const char* zone) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  // When TZ was unset before, it is removed again rather than left holding some value.
  ~ZoneScope() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

// This is the reference the test compares against. It converts in whatever zone TZ holds at the
// call, and 64 bytes is more than the longest format needs, which is 19 characters.
std::string Strftime(std::time_t t, const char* format) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[64];
  std::strftime(text, sizeof text, format, &tm);
  return text;
}

TEST(TimeTextTest, LocalTimeMatchesStrftimeInTwoZones) {
  struct Form {
    TimeForm form;
    const char* format;
  };
  // A time_t carries whole seconds, so LocalTimeText must print zero milliseconds; the literal 000
  // in these formats stands for that.
  const Form forms[] = {
      {TimeForm::kDate, "%Y%m%d"},
      {TimeForm::kDateTime, "%Y%m%d%H%M%S"},
      {TimeForm::kDateTimeMillis, "%Y%m%d%H%M%S000"},
      {TimeForm::kDashedDate, "%Y-%m-%d"},
      {TimeForm::kDashedDateTime, "%Y-%m-%d %H:%M:%S"},
      {TimeForm::kClockMillis, "%H:%M:%S.000"},
  };
  // These are POSIX zone strings, whose sign runs backwards: KST-9 is nine hours ahead of UTC.
  for (const char* zone : {"UTC0", "KST-9"}) {
    ZoneScope scope(zone);
    // From 2000 to about 2038, at a step that meets every hour, day and month over the years.
    for (std::time_t t = 946684800; t < 2145916800; t += 86400 * 7 + 3607) {
      for (const Form& f : forms) {
        // Each step moves the clock by one hour and seven seconds, over about 1970 steps. ASSERT
        // stops at the first mismatch rather than flooding the output.
        ASSERT_EQ(velka::LocalTimeText(t, f.form), Strftime(t, f.format)) << zone << " " << t;
      }
    }
  }
}

TEST(TimeTextTest, KnownInstantInTwoZones) {
  const std::time_t t = 1797499865;  // 2026-12-17 09:31:05 UTC
  {
    ZoneScope scope("UTC0");
    EXPECT_EQ(velka::LocalTimeText(t, TimeForm::kDashedDateTime), "2026-12-17 09:31:05");
  }
  {
    ZoneScope scope("KST-9");
    // 09:31:05 UTC plus nine hours gives 18:31:05.
    EXPECT_EQ(velka::LocalTimeText(t, TimeForm::kDashedDateTime), "2026-12-17 18:31:05");
    // 19 hours earlier is 14:31:05 UTC on the 16th, which is 23:31:05 in KST, still the 16th.
    EXPECT_EQ(velka::LocalTimeText(t - 19 * 3600, TimeForm::kDate), "20261216");
  }
}

TEST(TimeTextTest, NowTextIsTheClockNow) {
  const std::time_t before = std::time(nullptr);
  const std::string stamp = velka::NowText(TimeForm::kDateTimeMillis);
  const std::time_t after = std::time(nullptr);
  // Fourteen digits of date and time plus three of milliseconds.
  ASSERT_EQ(stamp.size(), 17u) << stamp;
  const std::string seconds = stamp.substr(0, 14);
  // The stamp is taken between two clock reads. If a second ticks over in between, either read may
  // hold its seconds.
  EXPECT_TRUE(seconds == velka::LocalTimeText(before, TimeForm::kDateTime) ||
              seconds == velka::LocalTimeText(after, TimeForm::kDateTime))
      << stamp;
  int millis = -1;
  platform::LocalNow(&millis);
  EXPECT_GE(millis, 0);
  EXPECT_LE(millis, 999);
}

}  // namespace
