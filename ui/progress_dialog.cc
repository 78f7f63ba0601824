// The window of a long piece of work; see progress_dialog.h.
#include "ui/progress_dialog.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <utility>

#include "common/log/simple_log.h"
#include "common/thread/qrx_thread.h"

namespace {

// The status box (room for two lines: a file name can be long) and the bar under it.
constexpr int kMargin = 12, kStatusHeight = 72, kBarY = 96, kBarHeight = 18;

// What event 1 carries: the progress so far and the status text.
struct ProgressEvent {
  int position;
  std::string text;
};

}  // namespace

ProgressDialog::ProgressDialog(Style style) : m_style(std::move(style)) {}

ProgressDialog::~ProgressDialog() {
  // Here OnDestroy still reaches this class (the base destructor cannot).
  DestroyWindow();
  m_pWorkThread.reset();
}

void ProgressDialog::BuildProgressWindow() {
  SetWindowText(m_style.caption);
  SetWindowSize(kWidth, m_style.height);
  CenterWindow();
  // The window manager's close button does nothing until the work is over (WindowProc).
  if (!m_style.deletable && GetGtkWindow() != nullptr)
    gtk_window_set_deletable(GTK_WINDOW(GetGtkWindow()), FALSE);
  m_bMayClose = false;
  AddControl(&m_stStatus, m_style.status_id, kMargin, kMargin, kWidth - 2 * kMargin, kStatusHeight);
  m_stStatus.ConfigureTextFont("Verdana", m_style.font_height, RGB(65, 105, 225),
                               CFontStatic::kCenter);
  m_stStatus.m_bBackColour = true;
  if (m_style.centre_status) m_stStatus.SetVerticalCentre(true);
  m_pProgress = gtk_progress_bar_new();
  gtk_widget_set_size_request(m_pProgress, kWidth - 2 * kMargin, kBarHeight);
  gtk_fixed_put(GTK_FIXED(container()), m_pProgress, kMargin, kBarY);
  gtk_widget_show(m_pProgress);
  m_nPos = 0;
}

void ProgressDialog::ShowProgress(int position, const std::string& text) {
  m_nPos = std::min(100, std::max(0, position));
  m_strStatus = text;
  m_stStatus.SetWindowText(m_strStatus);
  if (m_pProgress != nullptr)
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(m_pProgress), m_nPos / 100.0);
}

bool ProgressDialog::StartWork() {
  m_hNotifyWnd = GetSafeHwnd();
  m_pCancel = std::make_unique<platform::SendCanceller>();
  m_pWorkThread = std::make_unique<CQRXThread>(&ProgressDialog::StWorkThreadProc);
  if (m_pWorkThread->GetThreadStatus() == CQRXThread::kCreated && m_pWorkThread->Start(this) == 1)
    return true;
  // Without its thread nothing would ever close the window: it ends as a failed run.
  g_Log.WriteLog(LOG_WARN, "[StDownLoadThreadProc] m_pDownLoadThread is NULL !!!");
  m_pWorkThread.reset();
  OnWorkNotStarted();
  platform::PostMessage(GetSafeHwnd(), kProgressEvent, 0, 0);
  return false;
}

int ProgressDialog::StWorkThreadProc(void* dialog) {
  return static_cast<ProgressDialog*>(dialog)->DoWork();
}

void ProgressDialog::SendEvent(WPARAM event, int position, const std::string* text) {
  ProgressEvent data{position, text != nullptr ? *text : std::string()};
  platform::SendOptions options;
  options.cancel = m_pCancel.get();
  LRESULT ignored = 0;
  platform::SendMessageTimeout(m_hNotifyWnd, kProgressEvent, event,
                               text != nullptr ? reinterpret_cast<LPARAM>(&data) : 0, options,
                               &ignored);
}

void ProgressDialog::SendProgress(int position, const std::string& text) {
  SendEvent(1, position, &text);
}

void ProgressDialog::SendWorkEnd() { SendEvent(0, 0, nullptr); }

void ProgressDialog::OnWorkProgress(int position, const std::string& text) {
  ShowProgress(position, text);
}

bool ProgressDialog::PreTranslateKey(const DialogKey& key) {
  return key.vk == 9 || key.vk == 13 || key.vk == 27;  // the window cannot be dismissed by keys
}

LRESULT ProgressDialog::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == kProgressEvent) {
    const auto* event = reinterpret_cast<const ProgressEvent*>(lparam);
    ReceiveEvent(wparam, event ? event->position : 0, event ? &event->text : nullptr);
    return 0;
  }
  if (msg == WM_CLOSE && !m_bMayClose) return 0;  // not before the work is over
  return ObjDialog::WindowProc(msg, wparam, lparam);
}

void ProgressDialog::ReceiveEvent(WPARAM event, int position, const std::string* text) {
  if (event == 0) {
    OnWorkEnd();
  } else if (event == 1 && text != nullptr) {
    OnWorkProgress(position, *text);
  } else {
    g_Log.WriteLog(LOG_WARN, "[Receive_DownLoad_Event] Unknown Event !!!");
  }
}

void ProgressDialog::OnDestroy() {
  // The window is going: the thread's messages are no longer answered (this thread waits for
  // it below), and the thread ends before the window and the work it uses are gone.
  if (m_pCancel) m_pCancel->Cancel();
  if (m_pWorkThread) {
    if (!m_pWorkThread->WaitForExit(CQRXThread::kStopWaitMs)) {
      g_Log.WriteLog(LOG_WARN, "%s window closing, waiting for download thread",
                     m_style.log_name.c_str());
    }
    m_pWorkThread.reset();
  }
  m_pProgress = nullptr;
}
