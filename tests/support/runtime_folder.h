// Test support: a runtime folder of this test program's own for the message layer. Linking
// runtime_folder.cc points XDG_RUNTIME_DIR at a fresh folder before main, so the windows of this
// program, and of the agents it starts (they inherit the environment), never meet those of
// another test program or of a shop running beside it. The folder is removed at exit.
#ifndef VELKA_TESTS_SUPPORT_RUNTIME_FOLDER_H_
#define VELKA_TESTS_SUPPORT_RUNTIME_FOLDER_H_

#include <string>

namespace velka_test {

// The folder XDG_RUNTIME_DIR names for this program (made on the first call, at the latest before
// main).
const std::string& OwnRuntimeFolder();

}  // namespace velka_test

#endif  // VELKA_TESTS_SUPPORT_RUNTIME_FOLDER_H_
