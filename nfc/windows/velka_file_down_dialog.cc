// The installer's window; see velka_file_down_dialog.h.
#include "nfc/windows/velka_file_down_dialog.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "common/log/simple_log.h"
#include "common/thread/qrx_thread.h"
#include "platform/msg/message_layer.h"

namespace nfc {
namespace {

// Room for a two-line status (a file name can be long) above the bar.
constexpr int kWidth = 460, kHeight = 128;

// What event 1 carries: the files done so far and the status text.
struct DownloadEvent {
  int position;
  std::string text;
};

}  // namespace

// An ordinary dialog's class: the library's own class is the payment session's.
VelkaFileDownDialog::VelkaFileDownDialog(CPackageInstaller* installer)
    : m_pInstaller(installer) {}

VelkaFileDownDialog::~VelkaFileDownDialog() {
  // Here OnDestroy still reaches this class (the base destructor cannot).
  DestroyWindow();
  m_pDownLoadThread.reset();
}

bool VelkaFileDownDialog::OnInitDialog() {
  ObjDialog::OnInitDialog();
  g_Log.WriteLog(LOG_INFO, "==========Velka 파일 다운로드 다이얼로그 실행==========");
  g_Log.WriteLog(LOG_INFO, "==========Velka 파일 다운로드 다이얼로그 종료버튼==========");
  SetWindowText("VELKA 설치");
  SetWindowSize(kWidth, kHeight);
  CenterWindow();
  AddControl(&m_stStatus, IDC_STATUS, 12, 12, kWidth - 24, 72);
  m_stStatus.ConfigureTextFont("Verdana", 26, RGB(65, 105, 225), CFontStatic::kCenter);
  m_stStatus.m_bBackColour = true;
  m_pProgress = gtk_progress_bar_new();
  gtk_widget_set_size_request(m_pProgress, kWidth - 24, 18);
  gtk_fixed_put(GTK_FIXED(container()), m_pProgress, 12, 96);
  gtk_widget_show(m_pProgress);
  m_nPos = 0;
  g_Log.WriteLog(LOG_INFO, "==========Velka 파일 다운로드 시작==========");
  m_strStatus = "[VELKA] 파일 다운로드 시작";
  m_stStatus.SetWindowText(m_strStatus);
  g_Log.WriteLog(LOG_INFO, "==========Velka 파일 다운로드 다이얼로그 Init()==========");
  m_bOpened = true;
  m_bMayClose = false;
  m_hNotifyWnd = GetSafeHwnd();
  m_pCancel = std::make_unique<platform::SendCanceller>();
  m_pDownLoadThread = std::make_unique<CQRXThread>(&VelkaFileDownDialog::StDownLoadThreadProc);
  if (m_pDownLoadThread->GetThreadStatus() != CQRXThread::kCreated ||
      m_pDownLoadThread->Start(this) != 1) {
    // Without its thread nothing would ever close the window: it ends as a failed run.
    g_Log.WriteLog(LOG_WARN, "[StDownLoadThreadProc] m_pDownLoadThread is NULL !!!");
    m_pDownLoadThread.reset();
    m_bMayClose = true;
    platform::PostMessage(GetSafeHwnd(), UM_DOWNLOAD_EVENT, 0, 0);
  }
  g_Log.WriteLog(LOG_INFO, "==========Velka 파일 다운로드 다이얼로그 StartDownLoadThread()==========");
  return true;
}

int VelkaFileDownDialog::StDownLoadThreadProc(void* dialog) {
  return static_cast<VelkaFileDownDialog*>(dialog)->m_pInstaller->Run();
}

void VelkaFileDownDialog::OnProgress(int position, const std::string& text) {
  DownloadEvent event{position, text};
  platform::SendOptions options;
  options.cancel = m_pCancel.get();
  LRESULT ignored = 0;
  platform::SendMessageTimeout(m_hNotifyWnd, UM_DOWNLOAD_EVENT, 1,
                               reinterpret_cast<LPARAM>(&event), options, &ignored);
}

void VelkaFileDownDialog::OnFinished() {
  platform::SendOptions options;
  options.cancel = m_pCancel.get();
  LRESULT ignored = 0;
  platform::SendMessageTimeout(m_hNotifyWnd, UM_DOWNLOAD_EVENT, 0, 0, options, &ignored);
}

bool VelkaFileDownDialog::PreTranslateKey(const DialogKey& key) {
  return key.vk == 9 || key.vk == 13 || key.vk == 27;  // the window cannot be dismissed by keys
}

LRESULT VelkaFileDownDialog::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == UM_DOWNLOAD_EVENT) {
    const auto* event = reinterpret_cast<const DownloadEvent*>(lparam);
    Receive_DownLoad_Event(wparam, event ? event->position : 0, event ? &event->text : nullptr);
    return 0;
  }
  if (msg == WM_CLOSE && !m_bMayClose) return 0;  // not before the work is over
  return ObjDialog::WindowProc(msg, wparam, lparam);
}

void VelkaFileDownDialog::Receive_DownLoad_Event(WPARAM event, int position,
                                                 const std::string* text) {
  if (event == 0) {
    m_bMayClose = true;
    g_Log.WriteLog(LOG_INFO, "==========Velka 파일 다운로드 종료==========");
    EndDialog(IDOK);
  } else if (event == 1 && text != nullptr) {
    m_nPos = std::min(100, std::max(0, position));
    m_strStatus = *text;
    m_stStatus.SetWindowText(m_strStatus);
    if (m_pProgress != nullptr)
      gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(m_pProgress), m_nPos / 100.0);
  } else {
    g_Log.WriteLog(LOG_WARN, "[Receive_DownLoad_Event] Unknown Event !!!");
  }
}

void VelkaFileDownDialog::OnDestroy() {
  // The window is going: the thread's messages are no longer answered (this thread waits for
  // it below), and the thread ends before the window and the installer it uses are gone.
  if (m_pCancel) m_pCancel->Cancel();
  if (m_pDownLoadThread) {
    if (!m_pDownLoadThread->WaitForExit(CQRXThread::kStopWaitMs)) {
      g_Log.WriteLog(LOG_WARN, "[VelkaFileDownDialog] window closing, waiting for download thread");
    }
    m_pDownLoadThread.reset();
  }
  m_pProgress = nullptr;
}

}  // namespace nfc
