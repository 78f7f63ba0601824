// With no display a window cannot be made: its modal run returns as closed at once and a modeless
// one reports failure, so a host without a display never hangs. A dialog that is never shown
// still works.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/msg/message_layer.h"
#include "tests/gui/test_dialog.h"
#include "ui/nfc_popup_dialog.h"
#include "ui/popup_dialog.h"

TEST(Headless, WindowsReturnAsClosedWithoutADisplay) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  PopupDialog popup;
  popup.SetMessage("x");
  EXPECT_EQ(popup.DoModal(), IDCANCEL);
  EXPECT_FALSE(popup.IsOpen());
  NfcPopupDialog nfc;
  EXPECT_EQ(nfc.DoModal(), IDCANCEL);
  TestDialog modeless;
  EXPECT_FALSE(modeless.Create());
  EXPECT_FALSE(modeless.IsOpen());
}

TEST(Headless, AnInvisibleDialogRunsWithoutADisplay) {
  unsetenv("DISPLAY");
  TestDialog d("VelkaNFCDLL");
  d.SetInvisible(true);
  d.on_init = [](TestDialog* self) { platform::PostMessage(self->GetSafeHwnd(), WM_CLOSE, 0, 0); };
  EXPECT_EQ(d.DoModal(), IDCANCEL);
}
