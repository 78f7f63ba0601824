// CVelkaPosDlg; see velka_pos_dlg.h.
#include "pos/shell/velka_pos_dlg.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "common/log/simple_log.h"
#include "common/settings/pos_config.h"
#include "platform/ini_file.h"
#include "platform/module_path.h"
#include "platform/msg/message_layer.h"
#include "pos/base/nfc_library.h"
#include "pos/console/approval_records.h"
#include "pos/console/program_version.h"
#include "pos/console/trade_receiver.h"
#include "pos/shell/approval_cleanup.h"
#include "pos/shell/daily_run.h"
#include "pos/shell/interrupted_trade.h"
#include "pos/shell/popup_download_dialog.h"
#include "pos/shell/shell_messages.h"
#include "pos/shell/update_check.h"

namespace pos {

CVelkaPosDlg::CVelkaPosDlg() {
  SetInvisible(true);
  SetWindowText("CVelkaPosDlg");
  m_dlgMessage.SetWindowText("PopupDialog");
}

CVelkaPosDlg::~CVelkaPosDlg() {
  TheTradeReceiver().SetEndWithoutConsole(nullptr);
  TheTradeReceiver().SetTradeFinished(nullptr);
  m_endRequests.Stop();
}

bool CVelkaPosDlg::OnInitDialog() {
  ObjDialog::OnInitDialog();
  // A session that ends or Ctrl+C in a terminal ends the program the orderly way: the library is
  // released, so its end report goes out.
  m_endRequests.Start(GetSafeHwnd(), WM_EXIT_PROGRAM);
  TheTradeReceiver().SetEndWithoutConsole([this] { OnTradeEndWithoutConsole(); });
  TheTradeReceiver().SetTradeFinished([this] { OnTradeFinished(); });
  OnLoadNfcLibrary();
  return true;
}

LRESULT CVelkaPosDlg::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_SHOW_CONSOLE:
      OnShowConsole(static_cast<int>(wparam), static_cast<int>(lparam));
      return 0;
    case WM_EXIT_PROGRAM:
      ExitProgram();
      return 0;
    case WM_TRADE_ENDED:
      OnTradeEnded();
      return 0;
    default:
      return ObjDialog::WindowProc(msg, wparam, lparam);
  }
}

void CVelkaPosDlg::OnLoadNfcLibrary() {
  m_strProgramFolder = TheConfig().program_folder();
  g_Log.WriteLog(LOG_DEBUG, "[CVelkaPosDlg::OnLoadNfcLibrary] DLL LoadLibrary.");
  const std::string path = m_strProgramFolder + "/VelkaNfc.dll";
  if (TheLibrary().loaded()) TheLibrary().Release();
  g_Log.WriteLog(LOG_DEBUG, "[CVelkaPosDlg::OnLoadNfcLibrary] %s", path.c_str());
  if (!TheLibrary().Load(path)) {
    ShowMessage("VELKA를 실행 할 수 없습니다. (VelkaNfc.dll 파일 확인)");
    ExitProgram();
    return;
  }

  m_strApprovalFolder = ApprovalFolder(m_strProgramFolder);
  // First of all: a network cancel of the trade that was under way is sound only while nothing
  // else has reached the agent since, the daily run included.
  ReportPendingTrade();
  if (m_bEnded) return;

  NfcDailyRunIfDue(m_strProgramFolder);
  if (m_bEnded) return;
  const std::string file_save =
      platform::IniRead(m_strProgramFolder + "/VELKA_ENV.ini", "VELKA_POS", "FILE_SAVE", "90", 200);
  CleanApprovalRecords(m_strApprovalFolder, KeepDaysOf(file_save), time(nullptr));

  ShowIcon();

  std::string version;
  if (TheConfig().GetFileVersionText("VelkaPos.exe", &version, true)) SetProgramVersion(version);
  g_Log.WriteLog(LOG_INFO, "==========OnInitDialog 실행 완료!!===========");
}

void CVelkaPosDlg::ShowIcon() {
  if (m_bEnded) return;
  if (m_pIconDlg) {
    m_pIconDlg.reset();
    g_Log.WriteLog(LOG_DEBUG, "[아이콘 close call]");
  }
  auto icon = std::make_unique<IconDialog>(GetSafeHwnd());
  g_Log.WriteLog(LOG_DEBUG, "Call ICON");
  icon->MoveWindow(m_nIconX, m_nIconY);
  icon->SetTopMost(true);
  if (!icon->Create(this)) {
    // The program goes on without an icon; only an end from outside is possible then.
    g_Log.WriteLog(LOG_DEBUG, "[Exception - Error %d]", errno);
    return;
  }
  m_pIconDlg = std::move(icon);
}

void CVelkaPosDlg::OnShowConsole(int icon_x, int icon_y) {
  if (m_bConsoleOpen || m_bEnded) {
    g_Log.WriteLog(LOG_DEBUG, "[CVelkaPosDlg::OnShowConsole] console already open : ignored");
    return;
  }
  m_bConsoleOpen = true;
  m_nIconX = icon_x;
  m_nIconY = icon_y;
  if (TheTradeReceiver().trade_under_way()) {
    // Releasing the library now would end the trade's session: its end could never arrive.
    g_Log.WriteLog(LOG_WARN, "[OnUpdate] skipped : a %s is still under way in the library",
                   TheTradeReceiver().trade_method().c_str());
  } else {
    OnUpdate();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  m_pConsole = std::make_unique<StartDialog>();
  const int code = m_pConsole->DoModal(this);
  const PendingTrade sent = m_pConsole->trade().SentCopies();
  m_pConsole.reset();
  CheckConsoleResult(code, sent);
  g_Log.WriteLog(LOG_DEBUG, "[Rcv Event - 결제창 종료]");
  m_bConsoleOpen = false;
  if (m_bExitPending) {
    ExitProgram();
    return;
  }
  if (TheTradeReceiver().end_waiting()) {
    // The end came while this console was closing: the console opens again for it.
    platform::PostMessage(GetSafeHwnd(), WM_TRADE_ENDED, 0, 0);
    return;
  }
  ShowIcon();
}

void CVelkaPosDlg::OnTradeEndWithoutConsole() {
  // The console shows what became of the trade; a popup that says it went wrong must not stay.
  if (m_dlgMessage.IsOpen()) {
    m_dlgMessage.ShowWindow(false);
    m_dlgMessage.EndDialog(IDOK);
  }
  m_interrupted.ClosePopup();
  platform::PostMessage(GetSafeHwnd(), WM_TRADE_ENDED, 0, 0);
}

void CVelkaPosDlg::OnTradeFinished() {
  if (m_strClosedTradeRecord.empty()) return;
  InterruptedTradeControl::RecordEndAfterClose(m_strClosedTradeRecord);
  m_strClosedTradeRecord.clear();
}

void CVelkaPosDlg::OnTradeEnded() {
  // An open console (or one opening) takes the end itself.
  if (m_bConsoleOpen || m_bEnded || !TheTradeReceiver().end_waiting()) return;
  g_Log.WriteLog(LOG_WARN,
                 "[CVelkaPosDlg::OnTradeEnded] the end of a %s arrived after the console closed: "
                 "the console opens for it",
                 TheTradeReceiver().trade_method().c_str());
  int x = m_nIconX, y = m_nIconY;
  if (m_pIconDlg) {
    x = m_pIconDlg->x();
    y = m_pIconDlg->y();
    m_pIconDlg.reset();
  }
  OnShowConsole(x, y);
}

void CVelkaPosDlg::OnUpdate() {
  g_Log.WriteLog(LOG_TRACE, "[OnUpdate] 버전 확인.");
  // No library code may run while its file is replaced: it is released first and loaded anew at
  // the end, so the console always runs the file that is in place now.
  if (TheLibrary().loaded()) {
    g_Log.WriteLog(LOG_INFO, "[CVelkaPosDlg::SelectButton] DLL FreeLibrary.");
    TheLibrary().Release();
  }
  const std::string server = UpdateServer(m_strProgramFolder);
  if (!server.empty() &&
      PrepareUpdateList(m_strProgramFolder, TheConfig().m_strEnvMode, server) > 0) {
    PopupDownloadDialog download(m_strProgramFolder, TheConfig().m_strTlsPort);
    download.DoModal(this);
    g_Log.WriteLog(LOG_INFO, "[OnUpdate] download result [%d]", download.result());
  }
  g_Log.WriteLog(LOG_DEBUG, "[CVelkaPosDlg::OnUpdate] DLL LoadLibrary.");
  if (!TheLibrary().Load(m_strProgramFolder + "/VelkaNfc.dll")) {
    g_Log.WriteLog(LOG_WARN,
                   "[CVelkaPosDlg::OnUpdate] VelkaNfc.dll not loaded : the console's library "
                   "calls are skipped");
  }
  g_Log.WriteLog(LOG_TRACE, "[OnUpdate] 다운로드 종료");
}

void CVelkaPosDlg::CheckConsoleResult(int code, const PendingTrade& sent) {
  if (code != StartDialog::kEndInterrupted) return;
  // No pending record (it could not be written): the console's own copies tell what was under way.
  PendingTrade copies = sent;
  copies.requested_at = PendingTradeStamp();
  m_strClosedTradeRecord =
      m_interrupted.HandleConsoleClosed(m_strProgramFolder, m_strApprovalFolder, copies, this);
}

void CVelkaPosDlg::ReportPendingTrade() {
  m_interrupted.HandleAtStart(m_strProgramFolder, m_strApprovalFolder, this);
}

void CVelkaPosDlg::ShowMessage(const std::string& message) {
  if (m_dlgMessage.IsOpen()) {
    g_Log.WriteLog(LOG_INFO, "Dialog Duplicate!! ignore");
    return;
  }
  m_dlgMessage.SetMessage(message);
  m_dlgMessage.SetCode("");
  m_dlgMessage.DoModal(this);
}

void CVelkaPosDlg::ExitProgram() {
  if (m_bEnded) return;
  if (m_bConsoleOpen) {
    // The console decides when it can close (a trade may be under way); the program ends after.
    m_bExitPending = true;
    g_Log.WriteLog(LOG_INFO,
                   "[CVelkaPosDlg::ExitProgram] the program ends when the console closes");
    if (m_pConsole && m_pConsole->IsOpen())
      platform::PostMessage(m_pConsole->GetSafeHwnd(), WM_CLOSE, 0, 0);
    return;
  }
  m_bEnded = true;
  if (m_dlgMessage.IsOpen()) m_dlgMessage.EndDialog(IDOK);
  m_interrupted.ClosePopup();
  TheTradeReceiver().Abandon();
  if (TheLibrary().loaded()) {
    g_Log.WriteLog(LOG_INFO, "[CVelkaPosDlg::SelectButton] DLL FreeLibrary.");
    TheLibrary().Release();
  }
  m_pIconDlg.reset();
  EndDialog(kEndProgram);
}

}  // namespace pos
