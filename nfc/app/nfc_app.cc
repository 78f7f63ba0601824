// Start-up and shut-down of the library; see nfc_app.h.
#include "nfc/app/nfc_app.h"

#include <algorithm>

#include "common/log/simple_log.h"
#include "common/no_destructor.h"
#include "common/settings/nfc_config.h"
#include "nfc/exports/field_stores.h"
#include "nfc/orchestration/start_process.h"
#include "platform/module_path.h"
#include "platform/version_record.h"

namespace nfc {
namespace {

// Any symbol of ours: dladdr on it names the library's own file.
void AnchorSymbol() {}

}  // namespace

CNFCDLLApp& App() {
  static NoDestructor<CNFCDLLApp> app;
  return *app;
}

CNFCDLLApp::CNFCDLLApp() : m_pStartProcess(std::make_unique<StartProcess>()) {}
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
}

void CNFCDLLApp::StartLibraryLog() {
  CConfig& cfg = TheConfig();
  const std::string log_root = cfg.BasePath("Log");
  const std::string log_folder = log_root + "/VelKaLog";
  platform::MakeDirectory(log_root);
  platform::MakeDirectory(log_folder);
  cfg.set_log_path(log_folder);
  g_Log.StartLog(log_folder.c_str(), "POS_DLL_20");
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
  FixBaseFolder();
  CConfig& cfg = TheConfig();
  cfg.LoadSettings(false);
  StartLibraryLog();
  g_Log.WriteLog(LOG_INFO, "==========NFCDLL START !!===========");
  cfg.LoadSettings(true);
  cfg.ReadPackageVersions();
  bNfcSendBarcode = true;
  RecvData().Init();
  SendData().Init();
  ReadOwnVersion();
  m_bStarted = true;
}

void CNFCDLLApp::ExitInstance() {
  if (!m_bStarted) return;
  g_Log.WriteLog(LOG_TRACE, "[CNFCDLLApp::ExitInstance] Start !!");
  g_Log.WriteLog(LOG_TRACE, "[CNFCDLLApp::ExitInstance] End !!");

  g_Log.WriteLog(LOG_TRACE, "==========NFCDLL STOP Start !!===========");
  g_Log.WriteLog(LOG_DEBUG, "==========NFCDLL STOP !!      ===========");
  m_pStartProcess.reset();
  RecvData().Clear();
  SendData().Clear();
  TheConfig().Clear();
  std::string().swap(m_strDllVersion);
  m_bStarted = false;
  g_Log.Stop();
}

bool CNFCDLLApp::JobAdd(VELKA_HWND hwnd, int nEvent, const std::string& event_id,
                        const std::string& data) {
  g_Log.WriteLog(LOG_DEBUG,
                 "[CNFCDLLApp::JobAdd] nID[%d] hwnd[%02llX] nEvent[%d] EventID[%s] data[%s] "
                 "QueueCnt[%d]",
                 100, static_cast<unsigned long long>(hwnd), nEvent, event_id.c_str(),
                 data.c_str(), 0);
  g_Log.WriteLog(LOG_WARN, "[CNFCDLLApp::JobAdd] event delivery not available in this build");
  return false;
}

void CNFCDLLApp::ShowErrorPopup(const std::string& res_cd, const std::string& message) {
  g_Log.WriteLog(LOG_WARN, "[PopupDialog] no window in this build, popup skipped [%s]%s",
                 res_cd.c_str(), message.c_str());
}

}  // namespace nfc
