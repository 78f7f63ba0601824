#include "pos/console/start_dialog.h"

namespace pos {

StartDialog::StartDialog() = default;

bool StartDialog::OnInitDialog() {
  ObjDialog::OnInitDialog();
  SetBackground(329);
  SetWindowSize(800, 600);
  return true;
}

}  // namespace pos
