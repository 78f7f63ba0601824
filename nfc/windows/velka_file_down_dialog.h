// VelkaFileDownDialog: the installer's window "VELKA 설치" with a status line and a progress bar
// (a ProgressDialog). Its download thread runs the package installer and reports through message
// 6025 (wParam 1: the progress and a status text; 0: the work is over, the window closes). Until
// then the window refuses to close: keys and close requests (WM_CLOSE, a window manager's Alt+F4)
// are ignored.
//
// The download thread never outlives the window: when the window goes (its modal run has ended,
// or it is destroyed), its messages still waiting are given up and the thread is waited for, so
// once DoModal returns the work is over and nothing of it runs on.
//
// Thread safety: REQUIRES the host program's (user-interface) thread; the download thread reaches
// the window only through the message layer.
#ifndef VELKA_NFC_WINDOWS_VELKA_FILE_DOWN_DIALOG_H_
#define VELKA_NFC_WINDOWS_VELKA_FILE_DOWN_DIALOG_H_

#include <string>

#include "nfc/installer/package_installer.h"
#include "ui/progress_dialog.h"

namespace nfc {

// The download thread's message to the window.
inline constexpr UINT UM_DOWNLOAD_EVENT = ProgressDialog::kProgressEvent;

class VelkaFileDownDialog : public ProgressDialog, public InstallerEvents {
 public:
  enum { IDD = 1002, IDC_STATUS = 1000, IDC_PROGRESS = 1001 };

  // `installer` does the work; it must outlive the window.
  explicit VelkaFileDownDialog(CPackageInstaller* installer);
  // Closes a window still open, waiting for the download thread.
  ~VelkaFileDownDialog() override;

  // InstallerEvents, called on the download thread: each becomes message 6025, sent.
  void OnProgress(int position, const std::string& text) override;
  void OnFinished() override;

  // True once the window was made and its work begun (DoModal's IDCANCEL alone cannot tell a
  // window that could not be made).
  bool opened() const { return m_bOpened; }

 protected:
  bool OnInitDialog() override;
  int DoWork() override;
  void OnWorkEnd() override;
  void OnWorkNotStarted() override;

 private:
  CPackageInstaller* m_pInstaller;
  bool m_bOpened = false;
};

}  // namespace nfc

#endif  // VELKA_NFC_WINDOWS_VELKA_FILE_DOWN_DIALOG_H_
