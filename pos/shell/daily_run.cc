// The day's opening run; see daily_run.h.
#include "pos/shell/daily_run.h"

#include "common/log/simple_log.h"
#include "common/time/time_text.h"
#include "platform/ini_file.h"
#include "platform/module_path.h"
#include "pos/base/nfc_library.h"

namespace pos {

// The text comes from velka::LocalTimeText in its date form, so it follows the machine's local
// time zone; CheckDailyRun compares it with the stored value as a plain string.
std::string DateText(time_t now) { return velka::LocalTimeText(now, velka::TimeForm::kDate); }

bool CheckDailyRun(const std::string& program_folder, time_t now) {
  const std::string resource = program_folder + "/Velka_Resource";
  platform::MakeDirectory(resource);
  // When the file or the key is absent the default "00000000" comes back, which no real date
  // equals, so a missing file makes the run due.
  const std::string update =
      platform::IniRead(resource + "/UPDATE_DATE.ini", "COMMON", "UPDATE_DATE", "00000000", 1024);
  const std::string today = DateText(now);
  g_Log.WriteLog(LOG_INFO, "DailyRun [Update : %s , Today : %s]", update.c_str(), today.c_str());
  // Any difference counts, not only an older date: a stored date later than today also makes the
  // run due.
  return update != today;
}

bool NfcDailyRunIfDue(const std::string& program_folder) {
  if (!CheckDailyRun(program_folder, time(nullptr))) return false;
  g_Log.WriteLog(LOG_INFO, "==========DailyRun 실행!!===========");
  auto* daily_run = TheLibrary().Get<nfc_export::NfcDailyRun>("NfcDailyRun");
  g_Log.WriteLog(LOG_INFO, "NfcDailyRun 함수 포인터 불러옴 %lu",
                 static_cast<unsigned long>(reinterpret_cast<uintptr_t>(daily_run)));
  // A null export skips the call, yet the completion line is still logged; only the return value
  // tells the two cases apart.
  if (daily_run != nullptr) daily_run();
  g_Log.WriteLog(LOG_INFO, "==========DailyRun 실행 완료!!===========");
  return daily_run != nullptr;
}

}  // namespace pos
