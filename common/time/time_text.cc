// The time stamps of both deliverables; see time_text.h.
#include "common/time/time_text.h"

#include <cstdio>

#include "platform/local_time.h"

namespace velka {

// The tm fields count years from 1900 and months from 0, so both are shifted first: tm_year 126
// and tm_mon 11 give 2026 and 12.
std::string TimeText(const std::tm& tm, int millis, TimeForm form) {
  const int year = tm.tm_year + 1900;
  const int month = tm.tm_mon + 1;
  // Starting empty means a form that matches no case returns an empty string.
  char text[96] = "";  // room for any int the forms could meet
  switch (form) {
    case TimeForm::kDate:
      std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, tm.tm_mday);
      break;
    case TimeForm::kDateTime:
      std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", year, month, tm.tm_mday,
                    tm.tm_hour, tm.tm_min, tm.tm_sec);
      break;
    case TimeForm::kDateTimeMillis:
      // %03d pads the milliseconds, so 42 becomes 042 and the stamp stays at 17 digits.
      std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%03d", year, month, tm.tm_mday,
                    tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
      break;
    case TimeForm::kDashedDate:
      std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, tm.tm_mday);
      break;
    case TimeForm::kDashedDateTime:
      std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, tm.tm_mday,
                    tm.tm_hour, tm.tm_min, tm.tm_sec);
      break;
    case TimeForm::kClockMillis:
      std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec,
                    millis);
      break;
  }
  return text;
}

std::string LocalTimeText(std::time_t t, TimeForm form) {
  // Passing 0 milliseconds means the millisecond forms always end in 000 here.
  return TimeText(platform::LocalCalendar(t), 0, form);
}

std::string NowText(TimeForm form) {
  int millis = 0;
  // The calendar fields and the milliseconds both come from this one LocalNow call.
  const std::tm tm = platform::LocalNow(&millis);
  return TimeText(tm, millis, form);
}

}  // namespace velka
