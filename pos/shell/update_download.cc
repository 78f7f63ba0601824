// The self-update's download and install work; see update_download.h.
#include "pos/shell/update_download.h"

#include <strings.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "common/log/simple_log.h"
#include "platform/module_path.h"
#include "platform/private_files.h"
#include "pos/shell/update_file_swap.h"
#include "pos/shell/update_list.h"
#include "pos/shell/update_process.h"
#include "pos/shell/update_version.h"

namespace pos {
namespace fs = std::filesystem;
namespace {

// What the window shows for two seconds after a failed run.
constexpr char kFailedText[] = "[VELKA] 파일 다운로드 실패 !!";

// The suffix of a download that has not arrived whole yet.
constexpr char kPartial[] = ".download";

bool IsProgram(const std::string& name) {
  return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".exe") == 0;
}

long long RegularFileSize(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}

}  // namespace

CUpdateDownload::CUpdateDownload(std::string program_folder, UpdateEvents* events)
    : m_strProgramFolder(std::move(program_folder)),
      m_strListPath(UpdateListPath(m_strProgramFolder)),
      m_pEvents(events),
      m_procMan(m_strProgramFolder) {
  m_request.set_trust_folder(m_strProgramFolder + "/trust");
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

bool CUpdateDownload::Fetch(const std::string& address, const std::string& name) {
  const std::string path = ResourcePath(name);
  const std::string partial = path + kPartial;
  std::error_code ec;
  bool announced = false;
  const bool written = m_request.SSL_Request_File(address, partial, &announced) == 1;
  // An answer without its length, or with nothing in it, is no program: it never replaces one.
  if (written && announced && RegularFileSize(partial) > 0) {
    chmod(partial.c_str(),
          platform::ReplacementMode(m_strProgramFolder + "/" + name, IsProgram(name)));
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
  m_fileNames.clear();
  m_addresses.clear();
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
    m_fileNames.push_back(entry.name);
    m_addresses.push_back(entry.address);
  }
  platform::MakeDirectory(m_strProgramFolder + "/" + kUpdateResourceFolder);
  int done = 0;
  for (const UpdateEntry& entry : list.entries) {
    g_Log.WriteLog(LOG_INFO, "[DownLoad] START!! process [%s] ServerFile [%s]", entry.name.c_str(),
                   entry.address.c_str());
    Progress("다운로드[" + entry.name + "]");
    if (!Fetch(entry.address, entry.name) && !Fetch(entry.address, entry.name)) {
      g_Log.WriteLog(LOG_WARN, "[DownLoad] [%s] Down Error", entry.name.c_str());
      return 0;
    }
    g_Log.WriteLog(LOG_INFO, "[DownLoad] [%s] Down Success", entry.name.c_str());
    m_nPos = ++done;
  }
  g_Log.WriteLog(LOG_TRACE, "[URLDownloadToFile] Complete!!");
  return 1;
}

void CUpdateDownload::CopyDownFileList() {
  const std::string stamp = BackupStamp();
  g_Log.WriteLog(LOG_DEBUG, "VELKA_EXE_FILE Kill Process Start!! ");
  KillProcess(m_procMan, kAgentFile, 1000);
  g_Log.WriteLog(LOG_DEBUG, "VELKA_EXE_FILE Kill Process End!! ");
  Progress("다운로드 파일 적용 중...");
  for (int i = static_cast<int>(m_fileNames.size()) - 1; i >= 0; --i) {
    const std::string& name = m_fileNames[i];
    g_Log.WriteLog(LOG_DEBUG, "[CopyDownFile] [%d][%s] ", i, name.c_str());
    // A move that fails is logged (and the old file kept); the next file is still moved.
    SwapInFile(ResourcePath(name), m_strProgramFolder + "/" + name, stamp);
  }
}

void CUpdateDownload::DeleteResDownFiles() {
  for (const std::string& name : m_fileNames) {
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
  try {
    if (!platform::FileExists(m_strListPath)) return 0;
    g_Log.WriteLog(LOG_INFO, "==========파일 다운로드 시작 !!===========");
    result = DownLoad();
    g_Log.WriteLog(LOG_INFO, "==========파일 다운로드 종료 !!===========");
    if (result != 1) {
      Pause(m_nRetryPauseMs);
      g_Log.WriteLog(LOG_INFO, "==========파일 다운로드 시작(재시도) !!===========");
      m_nPos = 0;
      result = DownLoad();
      g_Log.WriteLog(LOG_INFO, "==========파일 다운로드 종료(재시도) !!===========");
    }
    if (result == 1) {
      CopyDownFileList();
    } else {
      DeleteResDownFiles();
    }
  } catch (...) {
    g_Log.WriteLog(LOG_WARN, "[StDownLoadThreadProc] Unknown Exception Occured !!!");
    result = 0;
  }
  if (result != 1) {
    Progress(kFailedText);
    Pause(m_nFailurePauseMs);
  }
  return result;
}

}  // namespace pos
