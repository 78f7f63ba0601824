// The version rule of the console's self-update: the agent Velka.exe and the bridge library
// VelkaNfc.dll beside the console must be at least at the versions this console was built for;
// what is older is fetched from the download server. Versions are four decimal parts compared as
// numbers ("2.1.12.10" is newer than "2.1.12.9"); a file without a readable version of exactly
// four parts is never fetched here (a missing agent is the library's own repair).
//
// Thread safety: pure functions and file reads; safe for concurrent use.
#ifndef VELKA_POS_SHELL_UPDATE_VERSION_H_
#define VELKA_POS_SHELL_UPDATE_VERSION_H_

#include <string>

namespace pos {

// The files the console keeps current and the versions it needs at least.
inline constexpr char kAgentFile[] = "Velka.exe";
inline constexpr char kAgentMinimum[] = "2.1.12.1";
inline constexpr char kLibraryFile[] = "VelkaNfc.dll";
inline constexpr char kLibraryMinimum[] = "1.1.13.3";

// The minimum version of a file this console keeps current; "" for any other name (such a file
// is never fetched nor replaced by the self-update).
std::string MinimumVersionOf(const std::string& name);

// -1 when `installed` is older than `minimum`, 0 when equal, 1 when newer; both are texts of
// exactly three dots. A part that is no decimal number (or too large) counts as 0 for both.
int CompareVersionText(const std::string& installed, const std::string& minimum);

// Whether `name` in `program_folder` must be fetched: its version is older than `minimum`.
// A missing file or one without a version record reads as an empty text and is not fetched.
bool CheckVersion(const std::string& program_folder, const std::string& name,
                  const std::string& minimum);
// The rule on the version text itself: a text without exactly three dots logs "Check Version
// Format" and is not fetched; otherwise fetched when older than `minimum`.
bool CheckVersionText(const std::string& name, const std::string& installed,
                      const std::string& minimum);

// The download server's environment folder for the console: "dev" for ENV_MODE "T" or "B", "real"
// for every other mode (the library's package repair decides by "D" or "T" instead; the two
// services are laid out differently).
std::string UpdateEnvFolder(const std::string& env_mode);

}  // namespace pos

#endif  // VELKA_POS_SHELL_UPDATE_VERSION_H_
