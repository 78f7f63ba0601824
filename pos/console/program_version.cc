// The console's version; see program_version.h.
#include "pos/console/program_version.h"

#include "common/no_destructor.h"
#include "common/settings/pos_config.h"

namespace pos {
namespace {

std::string& Stored() {
  static NoDestructor<std::string> version;
  return *version;
}

}  // namespace

void SetProgramVersion(const std::string& version) { Stored() = version; }

const std::string& ProgramVersion() {
  std::string& v = Stored();
  if (v.empty()) {
    if (!TheConfig().GetFileVersionText("VelkaPos.exe", &v, true) || v.empty()) v = "0.0.0.0";
  }
  return v;
}

}  // namespace pos
