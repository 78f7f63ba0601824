// A plain dialog for the window tests: a size, a background picture, optional set-up code run in
// OnInitDialog, and a record of the commands it received.
#ifndef VELKA_TESTS_GUI_TEST_DIALOG_H_
#define VELKA_TESTS_GUI_TEST_DIALOG_H_

#include <functional>
#include <string>
#include <vector>

#include "ui/obj_dialog.h"

class TestDialog : public ObjDialog {
 public:
  explicit TestDialog(std::string class_name = kDialogClass) : ObjDialog(std::move(class_name)) {}

  int picture = 212;
  int width = 520, height = 384;
  // Where the window opens; x below 0 leaves the place to ObjDialog.
  int x = 40, y = 40;
  bool background_result = false;
  std::function<void(TestDialog*)> on_init;
  std::vector<int> commands;
  std::vector<UINT> messages;

  using ObjDialog::EndDialog;

 protected:
  bool OnInitDialog() override {
    ObjDialog::OnInitDialog();
    SetWindowSize(width, height);
    if (x >= 0) MoveWindow(x, y);
    background_result = SetBackground(picture);
    if (on_init) on_init(this);
    return true;
  }
  void OnCommand(int id) override {
    commands.push_back(id);
    ObjDialog::OnCommand(id);
  }
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    messages.push_back(msg);
    return ObjDialog::WindowProc(msg, w, l);
  }
};

#endif  // VELKA_TESTS_GUI_TEST_DIALOG_H_
