// The installer's window; see velka_file_down_dialog.h.
#include "nfc/windows/velka_file_down_dialog.h"

#include "common/log/simple_log.h"

namespace nfc {
namespace {

// Room for a two-line status (a file name can be long) above the bar.
ProgressDialog::Style InstallerStyle() {
  ProgressDialog::Style style;
  style.caption = "VELKA 설치";
  style.height = 128;
  style.status_id = VelkaFileDownDialog::IDC_STATUS;
  style.font_height = 26;
  style.log_name = "[VelkaFileDownDialog]";
  return style;
}

}  // namespace

// An ordinary dialog's class: the library's own class is the payment session's.
VelkaFileDownDialog::VelkaFileDownDialog(CPackageInstaller* installer)
    : ProgressDialog(InstallerStyle()), m_pInstaller(installer) {}

VelkaFileDownDialog::~VelkaFileDownDialog() {
  // The download thread uses the installer this window was given: it ends here.
  DestroyWindow();
}

bool VelkaFileDownDialog::OnInitDialog() {
  ObjDialog::OnInitDialog();
  g_Log.WriteLog(LOG_INFO, "==========Velka 파일 다운로드 다이얼로그 실행==========");
  g_Log.WriteLog(LOG_INFO, "==========Velka 파일 다운로드 다이얼로그 종료버튼==========");
  BuildProgressWindow();
  g_Log.WriteLog(LOG_INFO, "==========Velka 파일 다운로드 시작==========");
  ShowProgress(0, "[VELKA] 파일 다운로드 시작");
  g_Log.WriteLog(LOG_INFO, "==========Velka 파일 다운로드 다이얼로그 Init()==========");
  m_bOpened = true;
  StartWork();
  g_Log.WriteLog(LOG_INFO,
                 "==========Velka 파일 다운로드 다이얼로그 StartDownLoadThread()==========");
  return true;
}

int VelkaFileDownDialog::DoWork() { return m_pInstaller->Run(); }

void VelkaFileDownDialog::OnProgress(int position, const std::string& text) {
  SendProgress(position, text);
}

void VelkaFileDownDialog::OnFinished() { SendWorkEnd(); }

void VelkaFileDownDialog::OnWorkNotStarted() { set_may_close(true); }

void VelkaFileDownDialog::OnWorkEnd() {
  set_may_close(true);
  g_Log.WriteLog(LOG_INFO, "==========Velka 파일 다운로드 종료==========");
  EndDialog(IDOK);
}

}  // namespace nfc
