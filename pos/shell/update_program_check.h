// The check a downloaded file passes before it takes the place of the agent or the bridge library:
// it must be a program of this machine (platform::CheckProgramFile: an executable of this kind
// with a version record of four numbers), at least at the version this console needs, and newer
// than the installed file. A web page, junk of the right size, a program for another machine or
// one still too old is refused, and the installed file stays.
//
// Thread safety: file reads only; safe for concurrent use.
#ifndef VELKA_POS_SHELL_UPDATE_PROGRAM_CHECK_H_
#define VELKA_POS_SHELL_UPDATE_PROGRAM_CHECK_H_

#include <string>

namespace pos {

struct DownloadVerdict {
  bool usable = false;
  std::string version;  // the download's version, "" when it carries none
  std::string why;      // why it was refused (English, for the log); "" when usable
};

// `downloaded` is the file that arrived for `name`; `installed_version` is the installed file's
// version ("" when it has none, which any usable download is newer than).
DownloadVerdict CheckDownloadedProgram(const std::string& downloaded, const std::string& name,
                                       const std::string& installed_version);

}  // namespace pos

#endif  // VELKA_POS_SHELL_UPDATE_PROGRAM_CHECK_H_
