// Sound files through libcanberra; see sound.h.
#include <canberra.h>

#include <mutex>

#include "platform/sound.h"

namespace platform {
namespace {

// One context for the process, opened on the first sound. A context that cannot be made (no
// sound system) is not tried again.
ca_context* SoundContext(std::string* why) {
  static std::once_flag once;
  static ca_context* context = nullptr;
  std::call_once(once, [why] {
    ca_context* c = nullptr;
    int rc = ca_context_create(&c);
    if (rc == CA_SUCCESS) rc = ca_context_open(c);
    if (rc != CA_SUCCESS) {
      *why = ca_strerror(rc);
      if (c != nullptr) ca_context_destroy(c);
      return;
    }
    context = c;
  });
  return context;
}

}  // namespace

SoundStart PlaySoundFile(const std::string& path, std::string* why) {
  ca_context* context = SoundContext(why);
  if (context == nullptr) return SoundStart::kNoDevice;
  const int rc = ca_context_play(context, 0, CA_PROP_MEDIA_FILENAME, path.c_str(), nullptr);
  if (rc != CA_SUCCESS) {
    *why = ca_strerror(rc);
    return SoundStart::kFailed;
  }
  return SoundStart::kPlaying;
}

}  // namespace platform
