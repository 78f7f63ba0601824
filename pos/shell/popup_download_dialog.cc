// The self-update's download window; see popup_download_dialog.h.
#include "pos/shell/popup_download_dialog.h"

#include <algorithm>
#include <chrono>

#include "common/log/simple_log.h"
#include "common/settings/pos_config.h"
#include "pos/shell/update_process.h"
#include "pos/shell/update_version.h"
#include "ui/window_redraw.h"

namespace pos {
namespace {

// The short pause after the end status is shown, before the agent is started (which holds the
// window's thread for a second and more): the status is drawn first.
constexpr UINT_PTR kStartAgentTimer = 1;
constexpr UINT kStartAgentDelayMs = 100;

// Room for the status text in its 30-pixel font (a file name can make it two lines) above the bar,
// and the skip button under it. The status stands in the middle of its box, and the window
// manager's close button does nothing until the work is over.
ProgressDialog::Style DownloadStyle() {
  ProgressDialog::Style style;
  style.caption = "VELKA 다운로드";
  style.height = 164;
  style.status_id = PopupDownloadDialog::IDC_STATUS;
  style.font_height = 30;
  style.centre_status = true;
  style.deletable = false;
  style.log_name = "[PopupDownloadDialog]";
  return style;
}

}  // namespace

PopupDownloadDialog::PopupDownloadDialog(std::string program_folder, std::string tls_port)
    : ProgressDialog(DownloadStyle()),
      m_strProgramFolder(std::move(program_folder)),
      m_strTlsPort(std::move(tls_port)),
      m_download(m_strProgramFolder, this, m_strTlsPort) {
  const int limit = TheConfig().GetUpdateTimeLimit();
  g_Log.WriteLog(LOG_INFO, "[PopupDownloadDialog] time limit [%d] s", limit);
  m_download.set_deadline(std::chrono::steady_clock::now() + std::chrono::seconds(limit));
}

PopupDownloadDialog::~PopupDownloadDialog() {
  // Here OnDestroy still reaches this class (the base destructor cannot), and the download
  // thread, which uses m_download, ends before it goes.
  DestroyWindow();
}

bool PopupDownloadDialog::OnInitDialog() {
  ObjDialog::OnInitDialog();
  BuildProgressWindow();
  m_btnSkip.Place(this, "건너뛰기", kSkipX, kSkipY, kSkipWidth, kSkipHeight, [this] { OnSkip(); });
  ShowStatus(0, "다운로드 진행....");
  g_Log.WriteLog(LOG_INFO, "==========Velka 파일 다운로드 시작==========");
  ShowStatus(0, "[VELKA] 파일 다운로드 시작");
  StartWork();
  return true;
}

int PopupDownloadDialog::DoWork() {
  const int result = m_download.Run();
  // The result is the window's before event 0 tells it that the work is over.
  m_nResult = result;
  SendWorkEnd();
  return 0;
}

// Without its thread the run is a failed one (the agent is started again as after any run).
void PopupDownloadDialog::OnWorkNotStarted() { m_nResult = 0; }

void PopupDownloadDialog::OnProgress(int position, const std::string& text) {
  SendProgress(position, text);
}

void PopupDownloadDialog::OnWorkProgress(int position, const std::string& text) {
  ShowStatus(position, text);
}

LRESULT PopupDownloadDialog::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_TIMER && wparam == kStartAgentTimer) {
    platform::KillTimer(GetSafeHwnd(), kStartAgentTimer);
    StartAgentAndClose();
    return 0;
  }
  // Not before the agent runs again (nor before the work is over: ProgressDialog).
  if (msg == WM_CLOSE && m_bAgentPending) return 0;
  return ProgressDialog::WindowProc(msg, wparam, lparam);
}

void PopupDownloadDialog::OnSkip() {
  if (m_bEnding) return;
  // Once the files are being put in place that is finished first.
  if (!m_download.RequestSkip()) {
    g_Log.WriteLog(LOG_INFO, "[PopupDownloadDialog] skip pressed while the files are put in place");
    return;
  }
  g_Log.WriteLog(LOG_WARN, "[PopupDownloadDialog] update skipped by the clerk");
  m_btnSkip.SetEnabled(false);
}

void PopupDownloadDialog::ShowStatus(int position, const std::string& text) {
  // What the clerk saw, for a support engineer.
  g_Log.WriteLog(LOG_DEBUG, "[PopupDownloadDialog] [%d] %s", std::min(100, std::max(0, position)),
                 text.c_str());
  ShowProgress(position, text);
  if (progress_bar() != nullptr) ui::RedrawWindow(*this);
  // No skip while the files are put in place, nor after the end.
  if (m_btnSkip.placed() && (m_bEnding || m_download.installing())) m_btnSkip.SetEnabled(false);
}

void PopupDownloadDialog::OnWorkEnd() {
  if (m_bEnding) return;
  m_bEnding = true;
  set_may_close(true);
  g_Log.WriteLog(LOG_INFO, "==========Velka 파일 다운로드 종료==========");
  ShowStatus(100, "[VELKA] Velka Running...");
  m_bAgentPending = true;
  if (platform::SetTimer(GetSafeHwnd(), kStartAgentTimer, kStartAgentDelayMs) == 0)
    StartAgentAndClose();
}

void PopupDownloadDialog::StartAgentAndClose() {
  if (!m_bAgentPending) return;
  m_bAgentPending = false;
  // The agent runs after every run: started when none does (its file replaced, or it never ran);
  // a running one is not ended for nothing.
  StartAgentIfStopped(m_download.processes(), kAgentFile, m_strTlsPort);
  if (IsOpen()) EndDialog(IDOK);
}

void PopupDownloadDialog::OnDestroy() {
  platform::KillTimer(GetSafeHwnd(), kStartAgentTimer);
  // The thread's messages are given up and the thread has ended before the work it uses goes.
  ProgressDialog::OnDestroy();
  m_btnSkip.Forget();
  // A window that goes before its end step ran (the program ends) still leaves the agent running.
  if (m_bAgentPending) {
    m_bAgentPending = false;
    StartAgentIfStopped(m_download.processes(), kAgentFile, m_strTlsPort);
  }
}

}  // namespace pos
