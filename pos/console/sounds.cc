// Result sounds; see sounds.h.
#include "pos/console/sounds.h"

#include <canberra.h>
#include <strings.h>

#include <filesystem>
#include <system_error>

#include "common/log/simple_log.h"
#include "common/net/request_control.h"
#include "common/settings/service_settings.h"
#include "platform/module_path.h"
#include "pos/base/console_text.h"

namespace pos {
namespace {

// One context for the process, opened on the first sound. A context that cannot be made (no
// sound system) is not tried again, so a silent machine costs one attempt.
ca_context* SoundContext() {
  static ca_context* context = nullptr;
  static bool tried = false;
  if (tried) return context;
  tried = true;
  ca_context* c = nullptr;
  int rc = ca_context_create(&c);
  if (rc == CA_SUCCESS) rc = ca_context_open(c);
  if (rc != CA_SUCCESS) {
    g_Log.WriteLog(LOG_INFO, "[VELKA POS] no sound device: result sounds stay silent (%s)",
                   ca_strerror(rc));
    if (c != nullptr) ca_context_destroy(c);
    return nullptr;
  }
  context = c;
  return context;
}

bool Download(const std::string& program_folder, const std::string& server,
              const std::string& folder, const char* file) {
  std::string address = server;
  if (!address.empty() && address.back() != '/') address += '/';
  address += file;
  velka::RequestControl request(velka::RequestControl::Flavor::kConsole);
  request.set_trust_folder(program_folder + "/trust");
  const std::string path = folder + "/" + file;
  bool announced = false;
  if (request.SSL_Request_File(address, path, &announced) != 1) return false;
  // A sound is fetched only while it is missing: an empty or unannounced answer would leave a
  // silent file for good, so it is removed and the next opening tries again.
  std::error_code ec;
  if (!announced || std::filesystem::file_size(path, ec) == 0 || ec) {
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] %s : answer without its length or empty, not kept",
                   file);
    std::filesystem::remove(path, ec);
    return false;
  }
  return true;
}

}  // namespace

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
  const std::string target = existing.empty() ? folder : existing;
  platform::MakeDirectories(target);
  g_Log.WriteLog(LOG_INFO, "[VELKA POS] : Succ Wave");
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
  if (strcasecmp(kind.c_str(), "KIOSK") == 0) {
    folder = FindNoCase(program_folder, "Kiosk_Wav");
  } else if (strcasecmp(kind.c_str(), "VelkaPos") == 0) {
    folder = FindNoCase(program_folder, "Pos_Wav");
  } else {
    folder = kind;
  }
  const std::string path = folder.empty() ? std::string() : FindNoCase(folder, file);
  if (path.empty()) {
    g_Log.WriteLog(LOG_DEBUG, "[VELKA POS] sound %s not found: nothing played", file.c_str());
    return false;
  }
  ca_context* context = SoundContext();
  if (context == nullptr) return false;
  // Returns at once; the sound plays on libcanberra's own thread.
  const int rc = ca_context_play(context, 0, CA_PROP_MEDIA_FILENAME, path.c_str(), nullptr);
  if (rc != CA_SUCCESS) {
    g_Log.WriteLog(LOG_INFO, "[VELKA POS] sound %s not played (%s)", file.c_str(), ca_strerror(rc));
    return false;
  }
  return true;
}

void PlayResultSound(const std::string& program_folder, const std::string& auto_mode,
                     bool success) {
  if (auto_mode != "Y") return;
  PlaySoundFile(program_folder, "VelkaPos", success ? kSuccessSound : kFailureSound);
}

}  // namespace pos
