// The self-update's download window; see popup_download_dialog.h.
#include "pos/shell/popup_download_dialog.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>

#include "common/log/simple_log.h"
#include "common/settings/pos_config.h"
#include "common/thread/qrx_thread.h"
#include "platform/codepage.h"
#include "pos/shell/update_process.h"
#include "pos/shell/update_version.h"

namespace pos {
namespace {

// The short pause after the end status is shown, before the agent is started (which holds the
// window's thread for a second and more): the status is drawn first.
constexpr UINT_PTR kStartAgentTimer = 1;
constexpr UINT kStartAgentDelayMs = 100;

// Room for the status text in its 30-pixel font (a file name can make it two lines) above the bar,
// and the skip button under it.
constexpr int kWidth = 460, kHeight = 164;

// What event 1 carries: the files done so far and the status text.
struct DownloadEvent {
  int position;
  std::string text;
};

}  // namespace

PopupDownloadDialog::PopupDownloadDialog(std::string program_folder, std::string tls_port)
    : m_strProgramFolder(std::move(program_folder)),
      m_strTlsPort(std::move(tls_port)),
      m_download(m_strProgramFolder, this, m_strTlsPort) {
  const int limit = TheConfig().GetUpdateTimeLimit();
  g_Log.WriteLog(LOG_INFO, "[PopupDownloadDialog] time limit [%d] s", limit);
  m_download.set_deadline(std::chrono::steady_clock::now() + std::chrono::seconds(limit));
}

PopupDownloadDialog::~PopupDownloadDialog() {
  // Here OnDestroy still reaches this class (the base destructor cannot).
  DestroyWindow();
  m_pDownLoadThread.reset();
}

bool PopupDownloadDialog::OnInitDialog() {
  ObjDialog::OnInitDialog();
  SetWindowText("VELKA 다운로드");
  SetWindowSize(kWidth, kHeight);
  CenterWindow();
  // The window manager's close button does nothing until the work is over (WindowProc).
  if (GetGtkWindow() != nullptr) gtk_window_set_deletable(GTK_WINDOW(GetGtkWindow()), FALSE);
  m_bMayClose = false;
  AddControl(&m_stStatus, IDC_STATUS, 12, 12, kWidth - 24, 72);
  m_stStatus.ConfigureTextFont("Verdana", 30, RGB(65, 105, 225), CFontStatic::kCenter);
  m_stStatus.m_bBackColour = true;
  m_stStatus.SetVerticalCentre(true);  // the status stands in the middle of its box
  m_pProgress = gtk_progress_bar_new();
  gtk_widget_set_size_request(m_pProgress, kWidth - 24, 18);
  gtk_fixed_put(GTK_FIXED(container()), m_pProgress, 12, 96);
  gtk_widget_show(m_pProgress);
  m_pSkip = gtk_button_new_with_label(platform::Cp949ToUtf8("건너뛰기").c_str());
  gtk_widget_set_size_request(m_pSkip, kSkipWidth, kSkipHeight);
  gtk_fixed_put(GTK_FIXED(container()), m_pSkip, kSkipX, kSkipY);
  g_signal_connect(m_pSkip, "clicked", G_CALLBACK(&PopupDownloadDialog::OnSkipClicked), this);
  gtk_widget_show(m_pSkip);
  ShowStatus(0, "다운로드 진행....");
  g_Log.WriteLog(LOG_INFO, "==========Velka 파일 다운로드 시작==========");
  ShowStatus(0, "[VELKA] 파일 다운로드 시작");

  m_hNotifyWnd = GetSafeHwnd();
  m_pCancel = std::make_unique<platform::SendCanceller>();
  m_pDownLoadThread = std::make_unique<CQRXThread>(&PopupDownloadDialog::StDownLoadThreadProc);
  if (m_pDownLoadThread->GetThreadStatus() != CQRXThread::kCreated ||
      m_pDownLoadThread->Start(this) != 1) {
    // Without its thread nothing would ever close the window: it ends as a failed run (the agent
    // is started again as after any run).
    g_Log.WriteLog(LOG_WARN, "[StDownLoadThreadProc] m_pDownLoadThread is NULL !!!");
    m_pDownLoadThread.reset();
    m_nResult = 0;
    platform::PostMessage(GetSafeHwnd(), WM_DOWNLOAD_EVENT, 0, 0);
  }
  return true;
}

int PopupDownloadDialog::StDownLoadThreadProc(void* dialog) {
  auto* self = static_cast<PopupDownloadDialog*>(dialog);
  const int result = self->m_download.Run();
  // The result is the window's before event 0 tells it that the work is over.
  self->m_nResult = result;
  self->SendEvent(0, 0, nullptr);
  return 0;
}

void PopupDownloadDialog::SendEvent(WPARAM event, int position, const std::string* text) {
  DownloadEvent data{position, text != nullptr ? *text : std::string()};
  platform::SendOptions options;
  options.cancel = m_pCancel.get();
  LRESULT ignored = 0;
  platform::SendMessageTimeout(m_hNotifyWnd, WM_DOWNLOAD_EVENT, event,
                               text != nullptr ? reinterpret_cast<LPARAM>(&data) : 0, options,
                               &ignored);
}

void PopupDownloadDialog::OnProgress(int position, const std::string& text) {
  SendEvent(1, position, &text);
}

bool PopupDownloadDialog::PreTranslateKey(const DialogKey& key) {
  return key.vk == 9 || key.vk == 13 || key.vk == 27;  // the window cannot be dismissed by keys
}

LRESULT PopupDownloadDialog::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_DOWNLOAD_EVENT) {
    const auto* event = reinterpret_cast<const DownloadEvent*>(lparam);
    Receive_DownLoad_Event(wparam, event ? event->position : 0, event ? &event->text : nullptr);
    return 0;
  }
  if (msg == WM_TIMER && wparam == kStartAgentTimer) {
    platform::KillTimer(GetSafeHwnd(), kStartAgentTimer);
    StartAgentAndClose();
    return 0;
  }
  // Not before the work is over and the agent runs again.
  if (msg == WM_CLOSE && (!m_bMayClose || m_bAgentPending)) return 0;
  return ObjDialog::WindowProc(msg, wparam, lparam);
}

void PopupDownloadDialog::Receive_DownLoad_Event(WPARAM event, int position,
                                                 const std::string* text) {
  if (event == 0) {
    OnDownloadEnd();
  } else if (event == 1 && text != nullptr) {
    ShowStatus(position, *text);
  } else {
    g_Log.WriteLog(LOG_WARN, "[Receive_DownLoad_Event] Unknown Event !!!");
  }
}

void PopupDownloadDialog::OnSkipClicked(GtkWidget*, void* dialog) {
  static_cast<PopupDownloadDialog*>(dialog)->OnSkip();
}

void PopupDownloadDialog::OnSkip() {
  if (m_bEnding) return;
  // Once the files are being put in place that is finished first.
  if (!m_download.RequestSkip()) {
    g_Log.WriteLog(LOG_INFO, "[PopupDownloadDialog] skip pressed while the files are put in place");
    return;
  }
  g_Log.WriteLog(LOG_WARN, "[PopupDownloadDialog] update skipped by the clerk");
  if (m_pSkip != nullptr) gtk_widget_set_sensitive(m_pSkip, FALSE);
}

void PopupDownloadDialog::ShowStatus(int position, const std::string& text) {
  m_nPos = std::min(100, std::max(0, position));
  m_strStatus = text;
  // What the clerk saw, for a support engineer.
  g_Log.WriteLog(LOG_DEBUG, "[PopupDownloadDialog] [%d] %s", m_nPos, text.c_str());
  m_stStatus.SetWindowText(m_strStatus);
  if (m_pProgress != nullptr) {
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(m_pProgress), m_nPos / 100.0);
    gtk_widget_queue_draw(GetGtkWindow());
  }
  // No skip while the files are put in place, nor after the end.
  if (m_pSkip != nullptr && (m_bEnding || m_download.installing()))
    gtk_widget_set_sensitive(m_pSkip, FALSE);
}

void PopupDownloadDialog::OnDownloadEnd() {
  if (m_bEnding) return;
  m_bEnding = true;
  m_bMayClose = true;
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
  // The window is going: the thread's messages are no longer answered (this thread waits for
  // it below), and the thread ends before the window and the work it uses are gone.
  if (m_pCancel) m_pCancel->Cancel();
  platform::KillTimer(GetSafeHwnd(), kStartAgentTimer);
  if (m_pDownLoadThread) {
    if (!m_pDownLoadThread->WaitForExit(CQRXThread::kStopWaitMs)) {
      g_Log.WriteLog(LOG_WARN, "[PopupDownloadDialog] window closing, waiting for download thread");
    }
    m_pDownLoadThread.reset();
  }
  m_pProgress = nullptr;
  m_pSkip = nullptr;
  // A window that goes before its end step ran (the program ends) still leaves the agent running.
  if (m_bAgentPending) {
    m_bAgentPending = false;
    StartAgentIfStopped(m_download.processes(), kAgentFile, m_strTlsPort);
  }
}

}  // namespace pos
