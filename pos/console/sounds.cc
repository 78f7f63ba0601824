// Result sounds; see sounds.h.
#include "pos/console/sounds.h"

#include <strings.h>

#include <filesystem>
#include <system_error>

#include "common/log/simple_log.h"
#include "common/net/request_control.h"
#include "common/settings/service_settings.h"
#include "platform/module_path.h"
#include "platform/sound.h"
#include "pos/base/console_text.h"

namespace pos {
namespace {

bool Download(const std::string& program_folder, const std::string& server,
              const std::string& folder, const char* file) {
  std::string address = server;
  // No slash is added to an empty server or one that already ends in '/'.
  if (!address.empty() && address.back() != '/') address += '/';
  address += file;
  velka::RequestControl request(velka::RequestControl::Flavor::kConsole);
  request.set_trust_folder(program_folder + "/trust");
  const std::string path = folder + "/" + file;
  bool announced = false;
  // Any result but 1 returns false at once, before the file is checked.
  if (request.SSL_Request_File(address, path, &announced) != 1) return false;
  // A sound is fetched only while it is missing: an empty or unannounced answer would leave a
  // silent file for good, so it is removed and the next opening tries again.
  std::error_code ec;
  // A size that cannot be read sets `ec` and is treated like an empty file.
  if (!announced || std::filesystem::file_size(path, ec) == 0 || ec) {
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] %s : answer without its length or empty, not kept", file);
    std::filesystem::remove(path, ec);
    return false;
  }
  return true;
}

}  // namespace

// The exact path is tried first, so a name of the right case needs no walk of the folder;
// otherwise each entry is compared with strcasecmp and the entry's own spelling is returned, e.g.
// "SUCC.WAV" for "Succ.wav". A missing or unreadable folder ends the walk and gives empty.
std::string FindNoCase(const std::string& folder, const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(folder + "/" + name, ec)) return folder + "/" + name;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (strcasecmp(entry.c_str(), name.c_str()) == 0) return it->path().string();
  }
  return {};
}

bool DownloadSounds(const std::string& program_folder) {
  g_Log.WriteLog(LOG_INFO, "%s", POS_TEXT("[VELKA POS] WAV file 확인 ").c_str());
  const std::string folder = program_folder + "/pos_wav";
  // Only when the folder and both files are found, in any letter case, does this return true
  // without reading SOUND_SERVER.
  const std::string existing = FindNoCase(program_folder, "pos_wav");
  if (!existing.empty() && !FindNoCase(existing, kSuccessSound).empty() &&
      !FindNoCase(existing, kFailureSound).empty())
    return true;
  g_Log.WriteLog(LOG_INFO, "[VELKA POS] WAV file download ");
  const std::string server = velka::ServiceSetting(program_folder, "SOUND_SERVER");
  if (server.empty()) {
    g_Log.WriteLog(LOG_WARN,
                   "[VELKA POS] SOUND_SERVER not set in VELKA_SERVICE.ini: no result "
                   "sounds");
    return false;
  }
  // An existing folder is reused under its own spelling, e.g. "POS_WAV", so a second folder
  // differing only in case is not made.
  const std::string target = existing.empty() ? folder : existing;
  platform::MakeDirectories(target);
  g_Log.WriteLog(LOG_INFO, "[VELKA POS] : Succ Wave");
  // Both files are downloaded again even when one was already there; a failed success sound stops
  // before the failure sound is tried.
  if (!Download(program_folder, server, target, kSuccessSound)) {
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] Error : Succ Wave file download error ");
    return false;
  }
  g_Log.WriteLog(LOG_INFO, "[VELKA POS] : Fail Wave");
  if (!Download(program_folder, server, target, kFailureSound)) {
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] Error : Fail Wave file download error ");
    return false;
  }
  return true;
}

bool PlaySoundFile(const std::string& program_folder, const std::string& kind,
                   const std::string& file) {
  std::string folder;
  // Kind is compared without regard to case; any other kind is taken as a folder path as given.
  if (strcasecmp(kind.c_str(), "KIOSK") == 0) {
    folder = FindNoCase(program_folder, "Kiosk_Wav");
  } else if (strcasecmp(kind.c_str(), "VelkaPos") == 0) {
    folder = FindNoCase(program_folder, "Pos_Wav");
  } else {
    folder = kind;
  }
  // An empty folder skips the lookup, so FindNoCase is never handed an empty folder.
  const std::string path = folder.empty() ? std::string() : FindNoCase(folder, file);
  if (path.empty()) {
    g_Log.WriteLog(LOG_DEBUG, "[VELKA POS] sound %s not found: nothing played", file.c_str());
    return false;
  }
  // Returns at once; the sound plays on the sound system's own thread. A silent machine is told
  // once, on the first sound.
  std::string why;
  switch (platform::PlaySoundFile(path, &why)) {
    case platform::SoundStart::kPlaying:
      return true;
    case platform::SoundStart::kNoDevice:
      // The device message is logged only when the platform gave a reason.
      if (!why.empty()) {
        g_Log.WriteLog(LOG_INFO, "[VELKA POS] no sound device: result sounds stay silent (%s)",
                       why.c_str());
      }
      return false;
    case platform::SoundStart::kFailed:
      // Falls out of the switch to the log line below.
      break;
  }
  g_Log.WriteLog(LOG_INFO, "[VELKA POS] sound %s not played (%s)", file.c_str(), why.c_str());
  return false;
}

void PlayResultSound(const std::string& program_folder, const std::string& auto_mode,
                     bool success) {
  // Only the exact text "Y" plays; "y" or "YES" stays silent.
  if (auto_mode != "Y") return;
  PlaySoundFile(program_folder, "VelkaPos", success ? kSuccessSound : kFailureSound);
}

}  // namespace pos
