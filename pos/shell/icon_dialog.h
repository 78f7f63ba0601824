// IconDialog: the small floating picture that is all the console program shows while idle. A click
// opens the payment console, a drag moves the picture, a right click or a close request (Alt+F4)
// ends the program. It stays above other windows.
//
// Staying above is the window manager's keep-above state, kept by the window's state events: the
// icon asks for it again when it is taken away and restores itself when it was minimised. Without a
// window manager (nobody keeps a stacking order) the icon raises itself when another window covers
// it. Nothing runs periodically, so an idle icon costs no wake-ups.
//
// A drag is done by the icon itself while the left button is held: the picture follows the
// pointer once it has moved past the desktop's drag threshold. A press and release without such a
// move is a click. The picture's moves are counted as the window reports them; the first two
// (creation and placement) never count as a drag.
//
// Thread safety: REQUIRES the user-interface thread.
#ifndef VELKA_POS_SHELL_ICON_DIALOG_H_
#define VELKA_POS_SHELL_ICON_DIALOG_H_

#include <memory>
#include <string>

#include "platform/msg/msg_types.h"
#include "ui/floating_window.h"
#include "ui/obj_dialog.h"

namespace pos {

class IconDialogView;

class IconDialog : public ObjDialog {
 public:
  enum { IDD = 132 };
  enum { kLargePicture = 133, kSmallPicture = 152 };

  // `main_window` receives WM_SHOW_CONSOLE and WM_EXIT_PROGRAM.
  explicit IconDialog(HWND main_window);
  ~IconDialog() override;

  // The picture for a [VELKA_POS] ICON_SIZE value: the small one only for exactly "SMALL".
  static int PictureFor(const std::string& icon_size);

  // The icon's position on the screen as the window last reported it.
  int x() const { return m_nX; }
  int y() const { return m_nY; }
  int picture() const { return m_nPicture; }

 protected:
  bool OnInitDialog() override;
  void OnLButtonDown(int x, int y) override;
  // A close request (Alt+F4, the window manager's close, WM_CLOSE): the program ends.
  void OnCancel() override;
  // Enter does not end the icon.
  void OnOK() override {}
  // Enter and Esc would end a dialog; the icon swallows them.
  bool PreTranslateKey(const DialogKey& key) override;
  void OnDestroy() override;

 private:
  friend class IconDialogView;

  // Hides the icon, keeps its position and asks the main window for the console.
  void OpenConsole(const char* log_line);
  void RequestExit(bool close_window);
  void OnMoved(int x, int y);
  void KeepAbove();

  HWND m_hMain;
  int m_nPicture = kLargePicture;
  int m_nWidth = 0, m_nHeight = 0;
  int m_nX = 0, m_nY = 0;
  int m_nMoveCount = 0;
  bool m_bMoved = false;
  // A left-button press in progress: where it started and where the icon was.
  bool m_bPressed = false;
  bool m_bDragging = false;
  int m_nPressRootX = 0, m_nPressRootY = 0;
  int m_nPressWinX = 0, m_nPressWinY = 0;
  // The console or the end of the program was asked for: later input is ignored.
  bool m_bDone = false;
  // Raising without a window manager: the time of the last raise (a pending one waits in
  // m_window).
  long long m_nLastRaiseUs = 0;
  // The window's events reach the handlers through m_view; the toolkit's side is m_window.
  std::unique_ptr<IconDialogView> m_view;
  ui::FloatingWindow m_window;
};

}  // namespace pos

#endif  // VELKA_POS_SHELL_ICON_DIALOG_H_
