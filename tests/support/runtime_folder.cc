// See runtime_folder.h.
#include "tests/support/runtime_folder.h"

#include <stdlib.h>

#include "tests/support/temp_dir.h"

namespace velka_test {

const std::string& OwnRuntimeFolder() {
  // Made on first use, so a static initialiser of another file may call it before this file's.
  static TempDir runtime;
  static const bool set = setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1) == 0;
  (void)set;
  return runtime.path();
}

namespace {

// Before main: the message layer reads the variable when it first looks for its folder.
const bool kOwnRuntimeFolder = !OwnRuntimeFolder().empty();

}  // namespace

}  // namespace velka_test
