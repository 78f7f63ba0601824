// Helpers of the keypad and cancel-entry window tests: a modal run with scripted steps that fails
// instead of hanging, presses by real clicks (or, where a step must not wait for a popup, by a
// command delivered from the main loop), the texts of controls and popups, and screenshots.
#ifndef VELKA_TESTS_POS_DIALOGS_FIXTURE_H_
#define VELKA_TESTS_POS_DIALOGS_FIXTURE_H_

#include <functional>
#include <string>

#include "tests/gui/gui_harness.h"
#include "ui/obj_dialog.h"
#include "ui/popup_dialog.h"

namespace dialogs_test {

// Runs `open` (the dialog's DoModal) with the steps of `s` going on once `d` is shown and has the
// keyboard focus; a window still open after the steps (or stuck steps) ends the test's run.
int RunModal(ObjDialog& d, guitest::Script& s, const std::function<int()>& open);

// The text of control `id` of `d` ("<no control n>" when there is none).
std::string Text(const ObjDialog& d, int id);
bool Visible(const ObjDialog& d, int id);
// Control `id` is the one that takes the keys typed into `d`'s window.
bool HasCursor(const ObjDialog& d, int id);

// A real click in the middle of control `id`.
bool Click(const ObjDialog& d, int id);
// Delivers the command of control `id` from the main loop, so a step that opens a modal popup
// returns at once and the next steps can answer the popup.
void PressLater(ObjDialog& d, int id);

// True once `popup` is open and on screen. It does not run the main loop: a step that did would
// run a popup's modal loop inside itself, and the steps after it could never come.
bool IsShown(const ObjDialog& popup);
std::string PopupText(const PopupDialog& popup);

// Saves the window's pixels as <build>/screenshots/<name>.png; false when it could not.
bool SaveShot(const ObjDialog& d, const std::string& name);
// The same of the whole screen (a popup over its dialog, as the clerk sees them).
bool SaveScreen(const std::string& name);

}  // namespace dialogs_test

#endif  // VELKA_TESTS_POS_DIALOGS_FIXTURE_H_
