// ProgressDialog: the window that shows a long piece of work, a status text over a progress bar,
// while the work runs on a thread of its own. The thread reports through message 6025 (wParam 1:
// the progress and a status text; 0: the work is over); until a use allows it the window refuses
// to close (keys and close requests are ignored). The library's installer window and the
// console's download window are its two uses; what differs between them is a Style.
//
// The work thread never outlives the window: when the window goes (its modal run has ended, or it
// is destroyed), the thread's messages still waiting are given up and the thread is waited for.
// A use whose DoWork reaches its own members REQUIRES its destructor to call DestroyWindow()
// first, so the thread has ended before those members go.
//
// Thread safety: REQUIRES the user-interface thread, except SendProgress and SendWorkEnd (the work
// thread's, which reach the window only through the message layer).
#ifndef VELKA_UI_PROGRESS_DIALOG_H_
#define VELKA_UI_PROGRESS_DIALOG_H_

#include <memory>
#include <string>

#include "platform/msg/message_layer.h"
#include "ui/font_static.h"
#include "ui/obj_dialog.h"

class CQRXThread;
typedef struct _GtkWidget GtkWidget;

class ProgressDialog : public ObjDialog {
 public:
  // The work thread's message to the window.
  static constexpr UINT kProgressEvent = 6025;
  // The window's width; the status box and the bar fill it less a 12-pixel margin.
  static constexpr int kWidth = 460;

  // What tells the two uses apart.
  struct Style {
    std::string caption;  // CP949
    int height = 128;
    int status_id = 0;           // the status text's control number
    int font_height = 26;        // of the status text
    bool centre_status = false;  // the status stands in the middle of its box
    bool deletable = true;       // false: the window manager offers no close button
    // The name that opens the window's own log lines ("[VelkaFileDownDialog]").
    std::string log_name;
  };

  explicit ProgressDialog(Style style);
  ~ProgressDialog() override;

  bool may_close() const { return m_bMayClose; }
  int progress() const { return m_nPos; }
  const std::string& status_text() const { return m_strStatus; }

 protected:
  // Caption, size, place, the status text and the bar; the use's OnInitDialog calls it after
  // ObjDialog::OnInitDialog. The window may not close from here on.
  void BuildProgressWindow();
  // The progress (held within 0..100) and the status text, on the window.
  void ShowProgress(int position, const std::string& text);
  // Starts the work thread. When it cannot be made the run ends as a failed one: the warning is
  // logged, OnWorkNotStarted runs and the end (event 0) is posted to the window. False then.
  bool StartWork();
  void set_may_close(bool may) { m_bMayClose = may; }
  GtkWidget* progress_bar() const { return m_pProgress; }

  // On the work thread: message 6025, sent (given up once the window goes).
  void SendProgress(int position, const std::string& text);
  void SendWorkEnd();

  // The work, on its own thread.
  virtual int DoWork() = 0;
  // On the window's thread: event 1 (by default shown as it came), and event 0.
  virtual void OnWorkProgress(int position, const std::string& text);
  virtual void OnWorkEnd() = 0;
  // The thread could not be made; runs before the end is posted.
  virtual void OnWorkNotStarted() {}

  bool PreTranslateKey(const DialogKey& key) override;
  LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) override;
  // Gives up the thread's waiting messages and waits for the thread. A use that overrides it
  // calls it.
  void OnDestroy() override;

 private:
  static int StWorkThreadProc(void* dialog);
  void SendEvent(WPARAM event, int position, const std::string* text);
  void ReceiveEvent(WPARAM event, int position, const std::string* text);

  Style m_style;
  // The window's handle as the work thread addresses it: set before the thread starts.
  HWND m_hNotifyWnd = 0;
  // Gives up the thread's messages that wait for the window once the window goes (one per window).
  std::unique_ptr<platform::SendCanceller> m_pCancel;
  std::unique_ptr<CQRXThread> m_pWorkThread;
  CFontStatic m_stStatus;
  GtkWidget* m_pProgress = nullptr;
  bool m_bMayClose = false;
  int m_nPos = 0;
  std::string m_strStatus;
};

#endif  // VELKA_UI_PROGRESS_DIALOG_H_
