// The class "VelkaNFCDLL" belongs to the payment session: one procedure serves every window of
// it, whatever dialog opens in between, and the read thread's look-up by class finds the session,
// never a popup that named the class too.
#include <gtest/gtest.h>

#include "nfc/orchestration/start_velka_dialog.h"
#include "nfc/windows/toolkit_windows.h"
#include "platform/msg/message_layer.h"
#include "tests/unit/msg_test_util.h"
#include "ui/obj_dialog.h"

namespace {

const std::string kRuntimeDir = msg_test::UseFreshRuntimeDir();

// A dialog of the library that names the session's class, as the error popup's template does.
// Invisible: the test needs its handle, not a display.
class ClassNamingDialog : public ObjDialog {
 public:
  ClassNamingDialog() : ObjDialog("VelkaNFCDLL") { SetInvisible(true); }
  int closes = 0;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_CLOSE) ++closes;
    return ObjDialog::WindowProc(msg, w, l);
  }
};

TEST(SessionWindowClass, OneProcedureAndTheLookUpFindsTheSession) {
  // The library's windows, as the shared library installs them when it is loaded.
  nfc::InstallToolkitWindows();
  ASSERT_TRUE(nfc::StartVelkaDialog::RegisterClass());
  // Session windows without a session behind them: their procedure ignores WM_CLOSE (only a
  // synchronous session ends on it), where a dialog's default would destroy the window.
  const HWND session = platform::CreateWindow("VelkaNFCDLL");
  ASSERT_NE(session, 0u);

  ClassNamingDialog popup;
  ASSERT_TRUE(popup.Create());
  const HWND later = platform::CreateWindow("VelkaNFCDLL");
  ASSERT_NE(later, 0u);

  platform::SendMessage(later, WM_CLOSE, 0, 0);
  EXPECT_TRUE(platform::IsWindow(later)) << "a session window made after the dialog has the "
                                            "session's procedure";
  platform::SendMessage(popup.GetSafeHwnd(), WM_CLOSE, 0, 0);
  EXPECT_EQ(popup.closes, 1) << "the dialog still gets its own messages";

  platform::DestroyWindow(later);
  EXPECT_EQ(platform::FindWindow("VelkaNFCDLL"), session) << "the look-up reached the dialog";

  popup.DestroyWindow();
  platform::DestroyWindow(session);
}

}  // namespace
