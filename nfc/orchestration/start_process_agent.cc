// StartProcess: its links to the agent program (alive, start and stop by name, port, forced
// stop), the agent's files, the deploy-status address and the host program's identity.
#include "common/file/file_swap.h"
#include "common/log/simple_log.h"
#include "common/settings/nfc_config.h"
#include "common/settings/service_settings.h"
#include "nfc/app/nfc_app.h"
#include "nfc/exports/export_util.h"
#include "nfc/orchestration/start_process.h"
#include "platform/module_path.h"
#include "platform/msg/message_layer.h"

namespace nfc {

bool StartProcess::IsAgentAlive() { return m_pAgent->IsAlive(); }

bool StartProcess::ExcuteProcess(const std::string& program, const std::string& argument) {
  return m_Programs.StartProgram(program, argument);
}

void StartProcess::KillProcess(const std::string& window_class) {
  m_Programs.CloseWindow(window_class);
}

void StartProcess::KillProcess(const std::string& executable, int pause_ms) {
  m_Programs.EndProgram(executable, pause_ms);
}

void StartProcess::SwitchTlsPort() { m_pAgent->SwitchPort(); }

void StartProcess::ForceStopAgent() { m_pAgent->ForceStop(); }

bool StartProcess::ReachAgent(const std::function<bool(int attempt)>& attempt) {
  return m_Supervision.ReachAgent(attempt);
}

std::string StartProcess::DeployStatusAddress() {
  const char* key = IsTestEnvironment() ? "DEPLOY_STATUS_DEV" : "DEPLOY_STATUS_REAL";
  std::string base = velka::ServiceSetting(TheConfig().base_folder(), key);
  if (base.empty()) return {};
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/qapos/posdeploy/solutionStatusV1";
}

void StartProcess::CheckAgentFiles() {
  CConfig& cfg = TheConfig();
  // The package installer repairs a missing installation; it comes with the download component.
  if (!platform::FileExists(cfg.BasePath("Velka.exe"))) {
    g_Log.WriteLog(LOG_INFO, "Velka.exe Not Found !! Try Download...");
    App().RunPackageInstaller(0);
  } else if (!platform::FileExists(cfg.BasePath("VelkaUpdate.exe")) ||
             !platform::FileExists(cfg.BasePath("VelkaNfcLib.dll"))) {
    g_Log.WriteLog(LOG_INFO, "VelkaUpdate.exe or VelkaNfcLib.dll Not Found !! Try Download...");
    App().RunPackageInstaller(1);
  }
}

void StartProcess::IdentifyHostProgram() {
  // The host program is the process that loaded us; its windows live in its own copy of the
  // message layer, so the program is named from the process itself.
  const std::string file = platform::ProgramFile();
  std::string name = file.substr(file.rfind('/') + 1);
  if (name.empty()) name = "Unknown";
  std::string version;
  const bool has_version = TheConfig().GetFileVersionText(name, &version, true);
  std::lock_guard<std::mutex> lock(host_mu_);
  m_strPosProgName = name;
  if (has_version) m_strPosProgVer = version;
}

std::string StartProcess::pos_prog_name() const {
  std::lock_guard<std::mutex> lock(host_mu_);
  return m_strPosProgName;
}

std::string StartProcess::pos_prog_ver() const {
  std::lock_guard<std::mutex> lock(host_mu_);
  return m_strPosProgVer;
}

void StartProcess::ForegroundVelka() {
  HWND hwnd = platform::FindWindow("VelkaNFC");
  if (hwnd == 0) return;
  // Raising another program's window is the desktop's decision here; the agent is asked by the
  // message it understands for its own window (none is defined), so only the attempt is logged.
  g_Log.WriteLog(LOG_INFO, "[ForegroundVelka] agent window [%02llX]",
                 static_cast<unsigned long long>(hwnd));
}

void StartProcess::SetForegroundWindowForce(HWND window) {
  if (!platform::IsWindow(window))
    g_Log.WriteLog(LOG_TRACE, "[SetForegroundWindowForce] AttachThreadInput(1) Error !!");
}

}  // namespace nfc
