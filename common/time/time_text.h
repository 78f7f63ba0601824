// The time stamps both deliverables write (record names, dates sent to services, receipt times,
// log line clocks), made in one place so every stamp of a form has the same digits.
//
// Safe for concurrent use.
#ifndef VELKA_COMMON_TIME_TIME_TEXT_H_
#define VELKA_COMMON_TIME_TIME_TEXT_H_

#include <ctime>
#include <string>

namespace velka {

enum class TimeForm {
  kDate,            // 20261217
  kDateTime,        // 20261217063105
  kDateTimeMillis,  // 20261217063105042 (17 digits)
  kDashedDate,      // 2026-12-17
  kDashedDateTime,  // 2026-12-17 06:31:05
  kClockMillis,     // 06:31:05.042
};

// `tm` (calendar fields as localtime gives them) and `millis` (0-999) in `form`.
std::string TimeText(const std::tm& tm, int millis, TimeForm form);

// `t` in the local time zone, in `form` (milliseconds 0).
std::string LocalTimeText(std::time_t t, TimeForm form);

// The local time now, to the millisecond, in `form`.
std::string NowText(TimeForm form);

}  // namespace velka

#endif  // VELKA_COMMON_TIME_TIME_TEXT_H_
