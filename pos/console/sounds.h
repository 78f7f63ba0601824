// The result sounds of automatic mode: a success and a failure sound the shop hears instead of
// reading the screen. The two files are fetched once from the sound folder of the service
// (SOUND_SERVER in VELKA_SERVICE.ini) into <program folder>/pos_wav and played through libcanberra.
// A machine without sound plays nothing and that is no error.
//
// Thread safety: REQUIRES the user-interface thread.
#ifndef VELKA_POS_CONSOLE_SOUNDS_H_
#define VELKA_POS_CONSOLE_SOUNDS_H_

#include <string>

namespace pos {

inline constexpr char kSuccessSound[] = "Succ.wav";
inline constexpr char kFailureSound[] = "fail.wav";

// Makes sure both files are in <program folder>/pos_wav, downloading what is missing (first the
// success sound, then the failure sound; a failed download ends the operation). False when a
// file is still missing (SOUND_SERVER not set, or a download failed), with the reason in the log.
bool DownloadSounds(const std::string& program_folder);

// Plays <folder of kind>/<file> asynchronously. Kind "KIOSK" is <program folder>/Kiosk_Wav,
// "VelkaPos" <program folder>/Pos_Wav, anything else a folder of its own. Folder and file names
// are matched without regard to letter case (the files are fetched into "pos_wav"). False when
// nothing is played (no such file, no sound device).
bool PlaySoundFile(const std::string& program_folder, const std::string& kind,
                   const std::string& file);

// In automatic mode only (`auto_mode` "Y"): the success or the failure sound.
void PlayResultSound(const std::string& program_folder, const std::string& auto_mode, bool success);

// The entry of `folder` named `name` without regard to letter case (an exact match first); empty
// when there is none.
std::string FindNoCase(const std::string& folder, const std::string& name);

}  // namespace pos

#endif  // VELKA_POS_CONSOLE_SOUNDS_H_
