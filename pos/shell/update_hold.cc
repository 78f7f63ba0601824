// Downloads refused today; see update_hold.h.
#include "pos/shell/update_hold.h"

#include <ctime>

#include "common/log/simple_log.h"
#include "common/time/time_text.h"
#include "platform/ini_file.h"
#include "platform/module_path.h"
#include "pos/shell/update_list.h"

namespace pos {
namespace {

// The hold file sits in the same resource folder as the update list, so both are found under one
// program folder.
std::string HoldPath(const std::string& program_folder) {
  return program_folder + "/" + kUpdateResourceFolder + "/" + kUpdateHoldFile;
}

std::string Today() { return velka::LocalTimeText(time(nullptr), velka::TimeForm::kDate); }

}  // namespace

void HoldBackUpdate(const std::string& program_folder, const std::string& name,
                    const std::string& address, const std::string& installed,
                    const std::string& why) {
  // The folder is made before the file is written, because the hold file lives inside it and a
  // first refusal may come before anything else created it.
  platform::MakeDirectory(program_folder + "/" + kUpdateResourceFolder);
  const std::string path = HoldPath(program_folder);
  platform::IniDocument doc;
  // A failed load only means an empty document; other files' sections kept in a file that did load
  // are written back unchanged below.
  doc.Load(path);  // a missing or broken file starts afresh
  // The section is dropped before the four keys are set, so `name` keeps only its latest refusal
  // and no key of an older entry survives.
  doc.RemoveSection(name);
  doc.Set(name, "DATE", Today());
  doc.Set(name, "INSTALLED", installed);
  doc.Set(name, "ADDRESS", address);
  doc.Set(name, "REASON", why);
  const platform::IniStatus st = platform::ReplaceFileAtomically(path, doc.Serialize());
  // A failed write costs only one more download tomorrow's way: no hold is read back, so the file
  // is fetched again at the next opening.
  if (st != platform::IniStatus::kOk)
    g_Log.WriteLog(LOG_WARN, "[OnUpdate] %s [%s] not written : %s is fetched again next time",
                   platform::IniStatusText(st), path.c_str(), name.c_str());
  else
    g_Log.WriteLog(LOG_WARN, "[OnUpdate] %s held back for today : %s", name.c_str(), why.c_str());
}

bool UpdateHeldBack(const std::string& program_folder, const std::string& name,
                    const std::string& address, const std::string& installed) {
  platform::IniDocument doc;
  if (doc.Load(HoldPath(program_folder)) != platform::IniStatus::kOk) return false;
  // All three must match the stored section: today's date, the same installed version text and the
  // same address; any difference, or a file that does not load, returns false and the file is
  // fetched.
  if (doc.Get(name, "DATE", "") != Today() || doc.Get(name, "INSTALLED", "") != installed ||
      doc.Get(name, "ADDRESS", "") != address)
    return false;
  g_Log.WriteLog(LOG_WARN, "[OnUpdate] %s not fetched : refused today (%s), fetched again tomorrow",
                 name.c_str(), doc.Get(name, "REASON", "").c_str());
  return true;
}

}  // namespace pos
