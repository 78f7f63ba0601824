// PopupDownloadDialog: the self-update's window "VELKA 다운로드" with a status text, a progress
// bar (a ProgressDialog) and a button that skips the update. Its download thread runs
// CUpdateDownload and reports through message 6025 (wParam 1: the progress and a status text; 0:
// the work is over). At the end the agent runs (it is started when none does; a running one is
// left alone) and the window closes by itself; until then it refuses to close (keys, close
// requests and the window manager's close are ignored). The run ends by its deadline, or at once
// when the clerk presses the skip button before the files are being put in place: nothing is
// replaced then and the console opens. A window whose thread cannot be made counts as a failed
// run and closes at once.
//
// The download thread never outlives the window: when the window goes, the thread's messages
// still waiting are given up and the thread is waited for.
//
// Thread safety: REQUIRES the user-interface thread; the download thread reaches the window only
// through the message layer.
#ifndef VELKA_POS_SHELL_POPUP_DOWNLOAD_DIALOG_H_
#define VELKA_POS_SHELL_POPUP_DOWNLOAD_DIALOG_H_

#include <string>

#include "pos/shell/update_download.h"
#include "ui/plain_button.h"
#include "ui/progress_dialog.h"

namespace pos {

// The download thread's message to the window.
inline constexpr UINT WM_DOWNLOAD_EVENT = ProgressDialog::kProgressEvent;  // 0x1789

class PopupDownloadDialog : public ProgressDialog, public UpdateEvents {
 public:
  enum { IDD = 289, IDC_PROGRESS = 1025, IDC_SKIP = 1026, IDC_STATUS = 2045 };

  // `program_folder` holds the list, the downloads and the files to replace; `tls_port` is the
  // agent's argument when it is started again. The run ends by the console's time limit
  // ([VELKA_POS] UPDATE_TIME_LIMIT, counted from here).
  PopupDownloadDialog(std::string program_folder, std::string tls_port);
  ~PopupDownloadDialog() override;

  // UpdateEvents, called on the download thread: message 6025 with wParam 1, sent.
  void OnProgress(int position, const std::string& text) override;

  // The result of the last run (1 done, 0 failed), known once DoModal has returned.
  int result() const { return m_nResult; }
  CUpdateDownload& download() { return m_download; }

  // The skip button's place in the window (for tests and screenshots).
  static constexpr int kSkipX = 336, kSkipY = 122, kSkipWidth = 112, kSkipHeight = 30;

 protected:
  bool OnInitDialog() override;
  LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) override;
  void OnDestroy() override;
  // The download, on its own thread: its result is the window's before the end is sent.
  int DoWork() override;
  void OnWorkProgress(int position, const std::string& text) override;
  // The end: the status at 100, then the agent, then the window closes.
  void OnWorkEnd() override;
  void OnWorkNotStarted() override;

 private:
  // ExcuteProcess of the agent, then the window ends; runs once.
  void StartAgentAndClose();
  void ShowStatus(int position, const std::string& text);
  // The skip button was pressed.
  void OnSkip();

  std::string m_strProgramFolder;
  std::string m_strTlsPort;
  CUpdateDownload m_download;
  PlainButton m_btnSkip;
  bool m_bEnding = false;
  // The end step has begun and the agent is not started yet.
  bool m_bAgentPending = false;
  int m_nResult = 0;
};

}  // namespace pos

#endif  // VELKA_POS_SHELL_POPUP_DOWNLOAD_DIALOG_H_
