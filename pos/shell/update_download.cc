// The self-update's download and install work; see update_download.h.
#include "pos/shell/update_download.h"

#include <strings.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "common/log/simple_log.h"
#include "platform/file_system.h"
#include "platform/module_path.h"
#include "platform/private_files.h"
#include "platform/version_record.h"
#include "pos/shell/update_agent_probe.h"
#include "pos/shell/update_file_swap.h"
#include "pos/shell/update_hold.h"
#include "pos/shell/update_list.h"
#include "pos/shell/update_process.h"
#include "pos/shell/update_program_check.h"
#include "pos/shell/update_version.h"

namespace pos {
namespace fs = std::filesystem;
namespace {

// What the window shows for two seconds after a failed run.
constexpr char kFailedText[] = "[VELKA] 파일 다운로드 실패 !!";
// What it shows when the clerk skipped the update.
constexpr char kSkippedText[] = "[VELKA] 업데이트 건너뜀";

// The suffix of a download that has not arrived whole yet.
constexpr char kPartial[] = ".download";

bool IsProgram(const std::string& name) {
  return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".exe") == 0;
}

}  // namespace

CUpdateDownload::CUpdateDownload(std::string program_folder, UpdateEvents* events,
                                 std::string tls_port)
    : m_strProgramFolder(std::move(program_folder)),
      m_strListPath(UpdateListPath(m_strProgramFolder)),
      m_pEvents(events),
      m_strTlsPort(std::move(tls_port)),
      m_procMan(m_strProgramFolder) {
  m_request.set_trust_folder(m_strProgramFolder + "/trust");
  m_limits.stop = &m_bSkip;
}

std::string CUpdateDownload::ResourcePath(const std::string& name) const {
  return m_strProgramFolder + "/" + kUpdateResourceFolder + "/" + name;
}

void CUpdateDownload::Progress(const std::string& text) {
  if (m_pEvents != nullptr) m_pEvents->OnProgress(m_nPos, text);
}

void CUpdateDownload::Pause(int ms) const {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool CUpdateDownload::RequestSkip() {
  std::lock_guard<std::mutex> lock(m_mu);
  if (m_bInstalling) return false;
  m_bSkip = true;
  return true;
}

bool CUpdateDownload::installing() const {
  std::lock_guard<std::mutex> lock(m_mu);
  return m_bInstalling;
}

bool CUpdateDownload::BeginInstall() {
  std::lock_guard<std::mutex> lock(m_mu);
  if (m_limits.Over()) return false;
  m_bInstalling = true;
  return true;
}

bool CUpdateDownload::Fetch(const std::string& address, const std::string& name) {
  const std::string path = ResourcePath(name);
  const std::string partial = path + kPartial;
  std::error_code ec;
  bool announced = false;
  const bool written = m_request.SSL_Request_File(address, partial, &announced, &m_limits) == 1;
  // An answer without its length, or with nothing in it, is no program: it never replaces one.
  if (written && announced && platform::RegularFileSize(partial) > 0) {
    platform::SetFileMode(
        partial, platform::ReplacementMode(m_strProgramFolder + "/" + name, IsProgram(name)));
    fs::rename(partial, path, ec);
    if (!ec) return true;
    g_Log.WriteLog(LOG_WARN, "[DownLoad] [%s] not stored : %s", path.c_str(), ec.message().c_str());
  } else if (written) {
    g_Log.WriteLog(LOG_WARN, "[DownLoad] [%s] %s, not usable", name.c_str(),
                   announced ? "empty file" : "length not announced");
  }
  fs::remove(partial, ec);
  return false;
}

int CUpdateDownload::DownLoad() {
  const UpdateList list = ReadUpdateList(m_strListPath);
  g_Log.WriteLog(LOG_INFO, "[DownLoad] FileCnt [%d]", list.count);
  char line[128];
  snprintf(line, sizeof line, "총 다운로드 갯수 [%d]", list.count);
  Progress(line);
  m_files.clear();
  if (static_cast<int>(list.entries.size()) != list.count) {
    g_Log.WriteLog(LOG_WARN, "[DownLoad] [%d] Down Error", list.count);
    g_Log.WriteLog(LOG_WARN, "INI_CNT [%d] PROCESS_CNT [%d]", list.count,
                   static_cast<int>(list.entries.size()));
    return 0;
  }
  // A name that is no plain file name would be written outside "Velka_Resource" or over
  // something else: the run fails before anything is downloaded.
  if (list.bad) {
    g_Log.WriteLog(LOG_WARN, "[DownLoad] [%s] not a plain file name : Down Error",
                   list.bad_name.c_str());
    return 0;
  }
  for (const UpdateEntry& entry : list.entries) {
    ListedFile file{entry.name, entry.address, {}};
    platform::FileVersionText(m_strProgramFolder + "/" + entry.name, &file.installed);
    m_files.push_back(std::move(file));
  }
  platform::MakeDirectory(m_strProgramFolder + "/" + kUpdateResourceFolder);
  int done = 0;
  for (const UpdateEntry& entry : list.entries) {
    g_Log.WriteLog(LOG_INFO, "[DownLoad] START!! process [%s] ServerFile [%s]", entry.name.c_str(),
                   entry.address.c_str());
    Progress("다운로드[" + entry.name + "]");
    // A skipped or timed-out run is not tried again.
    if (!Fetch(entry.address, entry.name) &&
        (m_limits.Over() || !Fetch(entry.address, entry.name))) {
      g_Log.WriteLog(LOG_WARN, "[DownLoad] [%s] Down Error", entry.name.c_str());
      return 0;
    }
    g_Log.WriteLog(LOG_INFO, "[DownLoad] [%s] Down Success", entry.name.c_str());
    m_nPos = ++done;
  }
  g_Log.WriteLog(LOG_TRACE, "[URLDownloadToFile] Complete!!");
  return 1;
}

int CUpdateDownload::Install() {
  // Every download is checked before anything is touched; only what passed is put in place.
  std::vector<std::string> usable;
  bool all = true;
  for (const ListedFile& file : m_files) {
    const std::string& name = file.name;
    const std::string path = ResourcePath(name);
    const DownloadVerdict verdict = CheckDownloadedProgram(path, name, file.installed);
    if (verdict.usable) {
      g_Log.WriteLog(LOG_INFO, "[CheckDownFile] [%s] version [%s] over [%s] : usable", name.c_str(),
                     verdict.version.c_str(), file.installed.c_str());
      usable.push_back(name);
      continue;
    }
    all = false;
    g_Log.WriteLog(LOG_WARN, "[CheckDownFile] [%s] from [%s] refused : %s, [%s] kept", name.c_str(),
                   file.address.c_str(), verdict.why.c_str(),
                   (m_strProgramFolder + "/" + name).c_str());
    std::error_code ec;
    fs::remove(path, ec);
    HoldBackUpdate(m_strProgramFolder, name, file.address, file.installed, verdict.why);
  }
  if (!all) m_end = End::kRefused;
  // Nothing passed: nothing is replaced, and the running agent is left as it is.
  if (usable.empty()) return 0;
  if (!BeginInstall()) {
    g_Log.WriteLog(LOG_WARN, "[CopyDownFile] update %s : nothing replaced",
                   m_bSkip ? "skipped" : "time limit reached");
    return 0;
  }
  const bool placed = CopyDownFileList(usable);
  if (!placed && m_end == End::kNone) m_end = End::kRefused;
  return all && placed ? 1 : 0;
}

bool CUpdateDownload::CopyDownFileList(const std::vector<std::string>& names) {
  const std::string stamp = BackupStamp();
  g_Log.WriteLog(LOG_DEBUG, "VELKA_EXE_FILE Kill Process Start!! ");
  KillProcess(m_procMan, kAgentFile, 1000);
  g_Log.WriteLog(LOG_DEBUG, "VELKA_EXE_FILE Kill Process End!! ");
  Progress("다운로드 파일 적용 중...");
  bool placed = true;
  bool agent_swapped = false;
  std::string agent_backup;
  for (int i = static_cast<int>(names.size()) - 1; i >= 0; --i) {
    const std::string& name = names[i];
    g_Log.WriteLog(LOG_DEBUG, "[CopyDownFile] [%d][%s] ", i, name.c_str());
    // The agent's backup stays until the new agent answered.
    const bool agent = name == kAgentFile;
    std::string backup;
    // A move that fails is logged (and the old file kept); the next file is still moved.
    const SwapResult result = SwapInFile(ResourcePath(name), m_strProgramFolder + "/" + name, stamp,
                                         &backup, /*keep_backup=*/agent);
    if (result != SwapResult::kReplaced) placed = false;
    if (agent && result == SwapResult::kReplaced) {
      agent_swapped = true;
      agent_backup = backup;
    }
  }
  if (agent_swapped && !VerifyNewAgent(agent_backup)) placed = false;
  return placed;
}

bool CUpdateDownload::VerifyNewAgent(const std::string& backup) {
  const std::string target = m_strProgramFolder + "/" + kAgentFile;
  if (ExcuteProcess(m_procMan, kAgentFile, m_strTlsPort) &&
      WaitForAgentStatus(m_procMan, m_strTlsPort, m_nAgentWaitMs)) {
    if (!backup.empty()) RemoveBackup(backup);
    return true;
  }
  g_Log.WriteLog(LOG_WARN, "[CopyDownFile] [%s] did not answer Status : the old agent is put back",
                 target.c_str());
  for (const ListedFile& file : m_files) {
    if (file.name == kAgentFile)
      HoldBackUpdate(m_strProgramFolder, kAgentFile, file.address, file.installed,
                     "the new agent did not answer Status");
  }
  KillProcess(m_procMan, kAgentFile, 500);
  // Without an installed agent before (never fetched by this update) there is nothing to put
  // back; the new file then stays for the library's own repair to judge.
  if (!backup.empty()) RestoreBackup(backup, target);
  return false;
}

void CUpdateDownload::DeleteResDownFiles() {
  for (const ListedFile& file : m_files) {
    const std::string& name = file.name;
    const std::string path = ResourcePath(name);
    std::error_code ec;
    fs::remove(path + kPartial, ec);
    if (!fs::exists(fs::symlink_status(path, ec))) continue;
    const bool removed = fs::remove(path, ec) && !ec;
    g_Log.WriteLog(LOG_DEBUG, "[DeleteResDownFile] [%s] %s !!", path.c_str(),
                   removed ? "SUCC" : "FAIL");
  }
}

int CUpdateDownload::Run() {
  int result = 0;
  m_end = End::kNone;
  try {
    if (!platform::FileExists(m_strListPath)) return 0;
    g_Log.WriteLog(LOG_INFO, "==========파일 다운로드 시작 !!===========");
    result = DownLoad();
    g_Log.WriteLog(LOG_INFO, "==========파일 다운로드 종료 !!===========");
    if (result != 1 && !m_limits.Over()) {
      Pause(m_limits.LeftMs(m_nRetryPauseMs));
      g_Log.WriteLog(LOG_INFO, "==========파일 다운로드 시작(재시도) !!===========");
      m_nPos = 0;
      result = DownLoad();
      g_Log.WriteLog(LOG_INFO, "==========파일 다운로드 종료(재시도) !!===========");
    }
    if (result == 1) {
      result = Install();
    } else if (m_end == End::kNone) {
      m_end = End::kFailed;
    }
    // Whatever was not put in place goes (what was is no longer there).
    DeleteResDownFiles();
  } catch (...) {
    g_Log.WriteLog(LOG_WARN, "[StDownLoadThreadProc] Unknown Exception Occured !!!");
    result = 0;
    if (m_end == End::kNone) m_end = End::kFailed;
  }
  if (result == 1) {
    m_end = End::kDone;
    return 1;
  }
  // A skip or the deadline wins over what it cut short.
  if (!installing() && m_bSkip)
    m_end = End::kSkipped;
  else if (!installing() && m_limits.Expired() && m_end != End::kRefused)
    m_end = End::kTimedOut;
  if (m_end == End::kSkipped) {
    g_Log.WriteLog(LOG_WARN,
                   "[StDownLoadThreadProc] update skipped by the clerk : nothing replaced");
    Progress(kSkippedText);
    return 0;
  }
  if (m_end == End::kTimedOut)
    g_Log.WriteLog(LOG_WARN, "[StDownLoadThreadProc] update time limit reached : nothing replaced");
  Progress(kFailedText);
  Pause(m_nFailurePauseMs);
  return result;
}

}  // namespace pos
