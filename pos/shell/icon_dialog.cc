// IconDialog; see icon_dialog.h.
#include "pos/shell/icon_dialog.h"

#include <chrono>
#include <cstdlib>

#include "common/log/simple_log.h"
#include "common/settings/pos_config.h"
#include "platform/ini_file.h"
#include "platform/msg/message_layer.h"
#include "pos/shell/shell_messages.h"
#include "ui/picture.h"

namespace pos {

// The handlers of the icon's window events; a friend, so they reach the private state.
class IconDialogView : public ui::FloatingWindow::Listener {
 public:
  explicit IconDialogView(IconDialog* dialog) : d(dialog) {}

  void OnDoubleClick() override { d->OpenConsole("[ 메인 아이콘 종료 [DB]"); }

  bool OnLeftRelease() override {
    if (!d->m_bPressed) return false;
    d->m_bPressed = false;
    const bool dragged = d->m_bDragging || d->m_bMoved;
    d->m_bDragging = false;
    if (!dragged) d->OpenConsole("[ 메인 아이콘 종료 ! ]");
    d->m_bMoved = false;
    return true;
  }

  void OnRightRelease() override { d->RequestExit(false); }

  bool OnLeftDragMotion(int root_x, int root_y) override {
    if (!d->m_bPressed) return false;
    const int dx = root_x - d->m_nPressRootX;
    const int dy = root_y - d->m_nPressRootY;
    if (!d->m_bDragging) {
      const int threshold = d->m_window.DragThreshold();
      if (std::abs(dx) < threshold && std::abs(dy) < threshold) return true;
      d->m_bDragging = true;
    }
    d->m_window.Move(d->m_nPressWinX + dx, d->m_nPressWinY + dy);
    return true;
  }

  void OnMoved(int x, int y) override { d->OnMoved(x, y); }

  // What the icon was asked to be: never minimised, always above.
  void OnMinimised() override {
    g_Log.WriteLog(LOG_DEBUG, "[IconDialog] minimised : restored");
    d->m_window.Deiconify();
  }

  void OnKeepAboveLost() override {
    g_Log.WriteLog(LOG_DEBUG, "[IconDialog] keep-above taken away : asked again");
    d->m_window.AskKeepAbove();
  }

  void OnCovered() override { d->KeepAbove(); }

  // Alt+F4 reaches the window itself when no window manager turns it into a close request.
  void OnCloseKey() override { d->OnCancel(); }

  void OnLater() override { d->KeepAbove(); }

 private:
  IconDialog* d;
};

IconDialog::IconDialog(HWND main_window)
    : m_hMain(main_window), m_view(std::make_unique<IconDialogView>(this)) {
  SetWindowText("IconDialog");
}

IconDialog::~IconDialog() {
  // While this object is whole, so the end of the window runs its own OnDestroy.
  DestroyWindow();
}

int IconDialog::PictureFor(const std::string& icon_size) {
  return icon_size == "SMALL" ? kSmallPicture : kLargePicture;
}

bool IconDialog::OnInitDialog() {
  ObjDialog::OnInitDialog();
  g_Log.WriteLog(LOG_DEBUG, "[ 메인 아이콘 시작 !! ]");
  const std::string env = TheConfig().program_folder() + "/VELKA_ENV.ini";
  m_nPicture = PictureFor(platform::IniRead(env, "VELKA_POS", "ICON_SIZE", "LARGE", 200));
  const ui::Picture picture = ui::Picture::Load(m_nPicture);
  m_nWidth = picture.width();
  m_nHeight = picture.height();
  SetBackground(m_nPicture);
  if (m_nWidth > 0) SetWindowSize(m_nWidth, m_nHeight);
  m_bMoved = false;
  m_nMoveCount = 0;

  if (GetGtkWindow() == nullptr) return true;
  // An owned tool window of the program (not a task of its own) that stays above.
  m_window.Attach(GetGtkWindow(), m_view.get());
  m_window.Position(&m_nX, &m_nY);
  SetTopMost(true);
  return true;
}

void IconDialog::OnLButtonDown(int x, int y) {
  if (!m_window.attached() || m_bDone) return;
  int ox = 0, oy = 0;
  m_window.Origin(&ox, &oy);
  m_nPressRootX = ox + x;
  m_nPressRootY = oy + y;
  m_window.Position(&m_nPressWinX, &m_nPressWinY);
  m_bPressed = true;
  m_bDragging = false;
  // Only a move during this press makes it a drag.
  m_bMoved = false;
}

void IconDialog::OnMoved(int x, int y) {
  ++m_nMoveCount;
  if (m_nMoveCount > 2) m_bMoved = x != m_nX || y != m_nY;
  m_nX = x;
  m_nY = y;
}

void IconDialog::OpenConsole(const char* log_line) {
  if (m_bDone) return;
  m_bDone = true;
  m_bPressed = false;
  ShowWindow(false);
  g_Log.WriteLog(LOG_DEBUG, "%s", log_line);
  // The main window keeps the position: the icon comes back where it was clicked.
  platform::PostMessage(m_hMain, WM_SHOW_CONSOLE, static_cast<WPARAM>(m_nX),
                        static_cast<LPARAM>(m_nY));
}

void IconDialog::RequestExit(bool close_window) {
  if (m_bDone) return;
  m_bDone = true;
  // Posted, not sent: the main window destroys this dialog, which must not happen under one of
  // its own handlers.
  platform::PostMessage(m_hMain, WM_EXIT_PROGRAM, 0, 0);
  if (close_window) ShowWindow(false);
}

void IconDialog::OnCancel() {
  g_Log.WriteLog(LOG_DEBUG, "[IconDialog] close request");
  RequestExit(true);
}

bool IconDialog::PreTranslateKey(const DialogKey& key) { return key.vk == 13 || key.vk == 27; }

void IconDialog::KeepAbove() {
  if (!m_window.attached() || m_bDone || !m_window.Visible()) return;
  if (m_window.ManagerKeepsAbove()) return;
  // Nobody keeps a stacking order: the icon raises itself when covered, at most once a second so
  // that two windows that both want to be on top do not keep each other busy.
  const long long now = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
  const long long due = m_nLastRaiseUs + 1000000;
  if (now < due) {
    m_window.CallLater(static_cast<unsigned>((due - now) / 1000 + 1));
    return;
  }
  m_nLastRaiseUs = now;
  m_window.Raise();
}

void IconDialog::OnDestroy() {
  m_window.Detach();
  g_Log.WriteLog(LOG_DEBUG, "[ 메인 아이콘 종료 ## ]");
}

}  // namespace pos
