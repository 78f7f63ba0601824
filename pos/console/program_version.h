// The console's own version, sent to the agent as PosSolutionVersion: the version record of
// VelkaPos.exe in the program folder, read once at program start ("0.0.0.0" when it has none).
//
// Thread safety: REQUIRES the user-interface thread.
#ifndef VELKA_POS_CONSOLE_PROGRAM_VERSION_H_
#define VELKA_POS_CONSOLE_PROGRAM_VERSION_H_

#include <string>

namespace pos {

// The shell sets it at start (after reading VelkaPos.exe's record).
void SetProgramVersion(const std::string& version);
// The version set at start; when nothing set it yet, VelkaPos.exe's record in the program folder
// is read now (once), else "0.0.0.0".
const std::string& ProgramVersion();

}  // namespace pos

#endif  // VELKA_POS_CONSOLE_PROGRAM_VERSION_H_
