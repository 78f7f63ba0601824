// Sound files played without waiting: the console's result sounds. A computer without a sound
// device is no error; it stays silent.
//
// Thread safety: callable from any thread; the sound system is opened once for the process.
#ifndef VELKA_PLATFORM_SOUND_H_
#define VELKA_PLATFORM_SOUND_H_

#include <string>

namespace platform {

enum class SoundStart {
  kPlaying,   // the sound plays on the sound system's own thread
  kNoDevice,  // there is no sound system: nothing is played
  kFailed,    // the sound system refused the file (the reason is given)
};

// Starts playing the sound file `path` and returns at once. The sound system is opened on the
// first call; when it cannot be, that call returns kNoDevice with the reason in *why, and every
// later call kNoDevice with *why left empty (a silent machine costs one attempt).
SoundStart PlaySoundFile(const std::string& path, std::string* why);

}  // namespace platform

#endif  // VELKA_PLATFORM_SOUND_H_
