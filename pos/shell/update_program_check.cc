// The check of a downloaded program; see update_program_check.h.
#include "pos/shell/update_program_check.h"

#include "platform/version_record.h"
#include "pos/shell/update_version.h"

namespace pos {

DownloadVerdict CheckDownloadedProgram(const std::string& downloaded, const std::string& name,
                                       const std::string& installed_version) {
  DownloadVerdict verdict;
  // A name outside the two kept files is refused before its download is even read.
  const std::string minimum = MinimumVersionOf(name);
  if (minimum.empty()) {
    verdict.why = "not a file this console keeps current";
    return verdict;
  }
  platform::FileVersion record;
  const platform::ProgramKind kind = platform::CheckProgramFile(downloaded, &record);
  // Anything but a program is refused with the kind's text, and `version` stays "".
  if (kind != platform::ProgramKind::kProgram) {
    verdict.why = platform::ProgramKindText(kind);
    return verdict;
  }
  verdict.version = platform::FormatFileVersion(record);
  if (CompareVersionText(verdict.version, minimum) < 0) {
    verdict.why = "version " + verdict.version + " is below the minimum " + minimum;
    return verdict;
  }
  // Equal to the installed version is refused too (<= 0), so fetching the same version never
  // replaces the file; an empty installed text skips this test.
  if (!installed_version.empty() && CompareVersionText(verdict.version, installed_version) <= 0) {
    verdict.why =
        "version " + verdict.version + " is not newer than the installed " + installed_version;
    return verdict;
  }
  verdict.usable = true;
  return verdict;
}

}  // namespace pos
