// The console program's start; see velka_pos_app.h.
#include "pos/shell/velka_pos_app.h"

#include <string>

#include "common/log/simple_log.h"
#include "common/settings/pos_config.h"
#include "platform/module_path.h"
#include "platform/msg/message_layer.h"
#include "platform/version_record.h"
#include "pos/shell/single_instance.h"
#include "pos/shell/velka_pos_dlg.h"
#include "ui/gtk_env.h"

namespace pos {

bool CVelkaPosApp::InitInstance() {
  std::string why;
  // The lock is taken before the log opens, so a second start ends without writing to the log at
  // all.
  const InstanceLock lock = TakeInstanceLock(platform::RuntimeFolder(), &why);
  // kUnavailable goes on; it is logged below once the log has started.
  if (lock == InstanceLock::kOtherRuns) return false;  // a second start ends silently

  const std::string folder = platform::ProgramFolder();
  const std::string log_folder = folder + "/Log/VelKaLog";
  platform::MakeDirectory(folder + "/Log");
  platform::MakeDirectory(log_folder);
  // The log starts before the version and runtime-folder lines so that both are recorded.
  g_Log.StartLog(log_folder.c_str(), "VelkaPOS_20");
  g_Log.WriteLog(LOG_INFO, "==========VelkaPOS START !!===========");
  std::string version = "0.0.0.0";
  platform::FileVersionText(platform::ProgramFile(), &version);
  g_Log.WriteLog(LOG_INFO, "==========Version [%s]===========", version.c_str());
  const std::string note = platform::RuntimeFolderNote();
  if (!note.empty())
    g_Log.WriteLog(LOG_WARN, "[CVelkaPosApp::InitInstance] runtime folder : %s", note.c_str());
  if (lock == InstanceLock::kUnavailable) {
    g_Log.WriteLog(LOG_WARN, "[CVelkaPosApp::InitInstance] no instance lock (%s) : running without",
                   why.c_str());
  }

  TheConfig().set_program_folder(folder);
  TheConfig().LoadSettings();

  // The icon is positioned by the program and kept above by the window manager: both need X11
  // (XWayland on a Wayland desktop).
  ui::PreferX11Display();
  // Without a display nothing can be shown, so the program ends here after logging why.
  if (!ui::EnsureGtk()) {
    g_Log.WriteLog(LOG_WARN,
                   "[CVelkaPosApp::InitInstance] no display : the console cannot be "
                   "shown, the program ends");
    return false;
  }

  CVelkaPosDlg dialog;
  // DoModal returns only when the main window ends; its code is only logged.
  const int code = dialog.DoModal();
  g_Log.WriteLog(LOG_INFO, "==========VelkaPOS END [%d]===========", code);
  // The same false as the early returns: the caller sees every way out alike.
  return false;
}

}  // namespace pos
