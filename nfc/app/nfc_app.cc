// Start-up and shut-down of the library; see nfc_app.h.
#include "nfc/app/nfc_app.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "common/log/simple_log.h"
#include "common/no_destructor.h"
#include "common/settings/nfc_config.h"
#include "common/settings/service_settings.h"
#include "nfc/app/library_windows.h"
#include "nfc/exports/field_stores.h"
#include "nfc/installer/package_installer.h"
#include "nfc/orchestration/start_process.h"
#include "nfc/orchestration/start_velka_dialog.h"
#include "platform/module_path.h"
#include "platform/msg/message_layer.h"
#include "platform/version_record.h"

namespace nfc {
namespace {

// Any symbol of ours: dladdr on it names the library's own file.
void AnchorSymbol() {}

}  // namespace

NoDestructor<CNFCDLLApp>& AppStorage() {
  static NoDestructor<CNFCDLLApp> app;
  return app;
}

CNFCDLLApp& App() { return *AppStorage(); }

void DestroyApp() { AppStorage().Destroy(); }

CNFCDLLApp::CNFCDLLApp() : m_pStartProcess(std::make_unique<StartProcess>(&m_RequestClient)) {}
CNFCDLLApp::~CNFCDLLApp() = default;

void CNFCDLLApp::FixBaseFolder() {
  std::string folder = platform::ModuleFolderOf(reinterpret_cast<const void*>(&AnchorSymbol));
  if (platform::IsSystemLibraryFolder(folder)) {
    // A library among the system's libraries keeps its settings, logs and agent files in a folder
    // of its own; the settings file that came with it is copied there once, never overwritten.
    const std::string own = platform::SystemFallbackFolder();
    platform::MakeDirectories(own);
    platform::CopyFileIfAbsent(folder + "/VELKA_ENV.ini", own + "/VELKA_ENV.ini");
    folder = own;
  }
  TheConfig().set_base_folder(folder);
  // The package's root certificate is trusted from here (the installer puts it there).
  m_RequestClient.set_trust_folder(folder + "/trust");
  m_ReadClient.set_trust_folder(folder + "/trust");
}

void CNFCDLLApp::StartLibraryLog() {
  CConfig& cfg = TheConfig();
  const std::string log_root = cfg.BasePath("Log");
  const std::string log_folder = log_root + "/VelKaLog";
  platform::MakeDirectory(log_root);
  platform::MakeDirectory(log_folder);
  cfg.set_log_path(log_folder);
  g_Log.StartLog(log_folder.c_str(), "POS_DLL_20");
  // A support engineer sees why the agent's window messages might not reach us.
  const std::string note = platform::RuntimeFolderNote();
  if (!note.empty())
    g_Log.WriteLog(LOG_WARN, "[CNFCDLLApp::InitInstance] runtime folder : %s", note.c_str());
}

void CNFCDLLApp::ReadOwnVersion() {
  platform::FileVersion v;
  const std::string self = platform::ModuleFileOf(reinterpret_cast<const void*>(&AnchorSymbol));
  if (platform::ReadFileVersion(self, &v)) {
    m_strDllVersion = v.file_version_text;
    std::erase(m_strDllVersion, ' ');
  }
  g_Log.WriteLog(LOG_INFO, "DLL Version : [%s]", m_strDllVersion.c_str());
}

void CNFCDLLApp::InitInstance() {
  StartVelkaDialog::RegisterClass();
  FixBaseFolder();
  CConfig& cfg = TheConfig();
  cfg.LoadSettings(false);
  StartLibraryLog();
  g_Log.WriteLog(LOG_INFO, "==========NFCDLL START !!===========");
  cfg.LoadSettings(true);
  cfg.ReadPackageVersions();
  RecvData().Init();
  SendData().Init();
  m_JobWorker.bNfcSendBarcode = true;  // nothing is pending yet
  m_JobWorker.StartJobThread();
  m_AlarmWatch.Start();
  ReadOwnVersion();
  m_bStarted = true;
}

void CNFCDLLApp::ExitInstance() {
  if (!m_bStarted) return;
  g_Log.WriteLog(LOG_TRACE, "[CNFCDLLApp::ExitInstance] Start !!");
  m_pStartProcess->OnEndSend();
  g_Log.WriteLog(LOG_TRACE, "[CNFCDLLApp::ExitInstance] End !!");

  g_Log.WriteLog(LOG_TRACE, "==========NFCDLL STOP Start !!===========");
  m_JobWorker.StopJobThread();
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  m_JobWorker.Shutdown();
  m_AlarmWatch.Stop();
  g_Log.WriteLog(LOG_DEBUG, "==========NFCDLL STOP !!      ===========");
  m_pStartProcess.reset();  // an open session and its window go with it
  m_ReadClient.StopReadThread();
  platform::ShutdownMessageLayer();
  RecvData().Clear();
  SendData().Clear();
  TheConfig().Clear();
  std::string().swap(m_strDllVersion);
  m_bStarted = false;
  g_Log.Stop();
}

namespace {

// Progress of an installation that runs without a window: the log shows it.
class LoggedInstallerEvents : public InstallerEvents {
 public:
  void OnProgress(int position, const std::string& text) override {
    g_Log.WriteLog(LOG_INFO, "[VelkaFileDownDialog] [%d] %s", position, text.c_str());
  }
  void OnFinished() override {
    g_Log.WriteLog(LOG_INFO, "==========Velka 파일 다운로드 종료==========");
  }
};

}  // namespace

void CNFCDLLApp::RunPackageInstaller(int mode) {
  CConfig& cfg = TheConfig();
  const std::string base = cfg.base_folder();
  const std::string server = velka::ServiceSetting(base, "DOWNLOAD_SERVER");
  const std::string fallback = velka::ServiceSetting(base, "FALLBACK_SERVER");
  if (server.empty() && fallback.empty()) {
    g_Log.WriteLog(LOG_WARN, "[CheckAgentFiles] no download server address set, nothing installed");
    return;
  }
  // With a display the window shows the progress while its thread works; without one the same
  // work runs here and the log shows it. Either way the export goes on when it is over; the work
  // is bounded by the request client's time-outs and the announced lengths.
  LibraryWindows* windows = GetLibraryWindows();
  if (windows != nullptr && windows->HasDisplay()) {
    CPackageInstaller installer(mode, base, cfg.env_mode(), server, fallback, nullptr);
    int code = 0;
    // A window that was made ran the work, whatever its end code, and its thread has ended with
    // it; only a window that could not be made leaves the work to run here.
    if (windows->RunInstallerWindow(&installer, &code)) return;
    g_Log.WriteLog(LOG_WARN, "[CheckAgentFiles] no installer window (%d), installing without it",
                   code);
  }
  LoggedInstallerEvents events;
  CPackageInstaller installer(mode, base, cfg.env_mode(), server, fallback, &events);
  installer.Run();
}

void CNFCDLLApp::ShowErrorPopup(const std::string& res_cd, const std::string& message) {
  // Only the popup needs a display; a host without one (a service, a terminal program) gets the
  // result through the getters all the same.
  LibraryWindows* windows = GetLibraryWindows();
  if (windows == nullptr || !windows->HasDisplay()) {
    g_Log.WriteLog(LOG_WARN, "[PopupDialog] no display, popup skipped [%s]%s", res_cd.c_str(),
                   message.c_str());
    return;
  }
  windows->ShowErrorPopup(res_cd, message);
}

}  // namespace nfc
