// The agent package installer; see package_installer.h.
#include "nfc/installer/package_installer.h"

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "common/log/simple_log.h"
#include "nfc/app/nfc_app.h"
#include "nfc/orchestration/start_process.h"
#include "platform/ini_file.h"
#include "platform/module_path.h"

namespace nfc {
namespace fs = std::filesystem;
namespace {

constexpr char kResourceFolder[] = "Velka_Resource";
constexpr char kListFile[] = "EXE_FILE_LIST.ini";
constexpr char kRootCert[] = "VelkaNfc-rootca.crt";

std::string DateStamp() {
  time_t now = time(nullptr);
  struct tm tm {};
  localtime_r(&now, &tm);
  char buf[16];
  snprintf(buf, sizeof buf, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

// Copies `from` over `to` through a temporary file, so `to` is either the old or the new file.
bool CopyOver(const std::string& from, const std::string& to, bool program) {
  std::error_code ec;
  const std::string tmp = to + ".part";
  fs::remove(tmp, ec);
  if (!fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec) || ec) {
    fs::remove(tmp, ec);
    return false;
  }
  chmod(tmp.c_str(), program ? 0755 : 0644);
  fs::rename(tmp, to, ec);
  if (ec) fs::remove(tmp, ec);
  return !ec;
}

bool IsProgram(const std::string& name) {
  return name.size() > 4 && (name.compare(name.size() - 4, 4, ".exe") == 0);
}

// True when the file holds a PEM certificate.
bool IsCertificateFile(const std::string& path) {
  FILE* f = fopen(path.c_str(), "re");
  if (f == nullptr) return false;
  X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
  fclose(f);
  if (cert == nullptr) return false;
  X509_free(cert);
  return true;
}

}  // namespace

CPackageInstaller::CPackageInstaller(int mode, std::string base_folder, std::string env_mode,
                                     std::string download_server, std::string fallback_server,
                                     InstallerEvents* events)
    : m_nMode(mode),
      m_strBase(std::move(base_folder)),
      m_strEnvMode(std::move(env_mode)),
      m_strServer(std::move(download_server)),
      m_strFallback(std::move(fallback_server)),
      m_pEvents(events) {
  m_request.set_trust_folder(m_strBase + "/trust");
}

bool CPackageInstaller::IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

std::string CPackageInstaller::ResourcePath(const std::string& name) const {
  return m_strBase + "/" + kResourceFolder + "/" + name;
}

std::string CPackageInstaller::BasePath(const std::string& name) const {
  return m_strBase + "/" + name;
}

std::string CPackageInstaller::DownloadAddress(const std::string& file) const {
  const bool test = m_strEnvMode == "D" || m_strEnvMode == "T";
  return m_strServer + "/" + (test ? "dev" : "real") + "/base/" + file;
}

std::string CPackageInstaller::FallbackAddress(const std::string& file) const {
  const bool test = m_strEnvMode == "D" || m_strEnvMode == "T";
  return m_strFallback + "/" + (test ? "TEST" : "REAL") + "//" + file;
}

void CPackageInstaller::Pause(int ms) const {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void CPackageInstaller::Progress(const std::string& text) {
  if (m_pEvents != nullptr) m_pEvents->OnProgress(m_nPos, text);
}

void CPackageInstaller::StopAgent() {
  StartProcess& sp = App().start_process();
  sp.KillProcess("VelkaNFC");
  sp.KillProcess("Velka.exe", 100);
}

int CPackageInstaller::DownFileList() {
  platform::MakeDirectory(m_strBase + "/" + kResourceFolder);
  m_strListPath = ResourcePath(kListFile);
  std::string address = DownloadAddress(kListFile);
  g_Log.WriteLog(LOG_INFO, "==========파일 리스트 확인 시작 !! ===========");
  g_Log.WriteLog(LOG_INFO, "URL [%s]", address.c_str());
  std::string text;
  if (m_request.SSL_Request_Text(address, "", &text) != 1) {
    m_bPrimaryServer = false;
    address = FallbackAddress(kListFile);
    g_Log.WriteLog(LOG_TRACE, "[File List] START(Retry)!! ServerFile [%s]", address.c_str());
    m_request.SSL_Request_Text(address, "", &text);
  }
  g_Log.WriteLog(LOG_TRACE, "[DownFileList] RecvData : %s", text.c_str());
  g_Log.WriteLog(LOG_INFO, "==========파일 리스트 확인 종료 !!===========");
  platform::ReplaceFileAtomically(m_strListPath, text);
  return 1;
}

int CPackageInstaller::DownLoad() {
  platform::IniDocument list;
  list.Load(m_strListPath);
  const int count = atoi(list.Get("COMMON", "PROCESS_COUNT", "0").c_str());
  g_Log.WriteLog(LOG_TRACE, "[DownLoad] FileCnt [%d]", count);
  char line[128];
  snprintf(line, sizeof line, "총 다운로드 갯수 [%d]", count);
  Progress(line);
  m_fileNames.clear();
  for (int m = 1; m <= count && m <= 1000; ++m) {
    const std::string name = list.Get("VELKA_PROCESS", "PROCESS_LIST_" + std::to_string(m), "");
    if (!IsPlainFileName(name)) {
      g_Log.WriteLog(LOG_WARN, "[DownLoad] [%s] not a plain file name, skipped", name.c_str());
      continue;
    }
    m_fileNames.push_back(name);
    std::string address = m_bPrimaryServer ? DownloadAddress(name) : FallbackAddress(name);
    g_Log.WriteLog(LOG_TRACE,
                   m_bPrimaryServer ? "[DownLoad] START!! process [%s] ServerFile [%s]"
                                    : "[DownLoad] START(QRX)!! process [%s] ServerFile [%s]",
                   name.c_str(), address.c_str());
    Progress("패키지 설치 다운로드[" + name + "]");
    if (m_request.SSL_Request_File(address, ResourcePath(name)) != 1) {
      m_bPrimaryServer = false;
      address = FallbackAddress(name);
      g_Log.WriteLog(LOG_TRACE, "[DownLoad] START(Retry)!! process [%s] ServerFile [%s]", name.c_str(),
                     address.c_str());
      if (m_request.SSL_Request_File(address, ResourcePath(name)) != 1) {
        g_Log.WriteLog(LOG_WARN, "[DownLoad] [%s] Down Error", name.c_str());
        return 0;
      }
    }
    g_Log.WriteLog(LOG_TRACE, "[DownLoad] [%s] Down Success", name.c_str());
    m_nPos = m;
  }
  g_Log.WriteLog(LOG_TRACE, "[URLDownloadToFile] Complete!!");
  return 1;
}

int CPackageInstaller::UpdateDownLoad() {
  platform::MakeDirectory(m_strBase + "/" + kResourceFolder);
  for (const char* name : {"VelkaUpdate.exe", "VelkaNfcLib.dll"}) {
    if (platform::FileExists(BasePath(name))) continue;
    const std::string address = DownloadAddress(name);
    g_Log.WriteLog(LOG_TRACE, "[UpdateDownLoad] START!! process [%s] ServerFile [%s]", name, address.c_str());
    ++m_nPos;
    Progress(std::string("다운로드[") + name + "]");
    if (m_request.SSL_Request_File(address, ResourcePath(name)) == 1) {
      g_Log.WriteLog(LOG_TRACE, "[DownLoad] [%s] Down Success", name);
      CopyDownFile(name);
    } else {
      g_Log.WriteLog(LOG_WARN, "[DownLoad] [%s] Down Error", name);
    }
  }
  return 1;
}

bool CPackageInstaller::CopyDownFile(const std::string& name) {
  g_Log.WriteLog(LOG_DEBUG, "[CopyDownFile] [%s] ", name.c_str());
  if (!IsPlainFileName(name)) return false;
  const std::string source = ResourcePath(name), target = BasePath(name);
  const std::string backup = target + "_" + DateStamp();
  std::error_code ec;
  if (platform::FileExists(target)) {
    g_Log.WriteLog(LOG_DEBUG, "[RenameFile] [%s] -> [%s] ", target.c_str(), backup.c_str());
    // An earlier backup of today is never overwritten: this file keeps its installed version.
    if (fs::exists(backup, ec)) throw std::runtime_error("backup exists: " + backup);
    fs::rename(target, backup, ec);
    if (ec) throw std::runtime_error("cannot move " + target + ": " + ec.message());
  }
  bool copied = false;
  if (platform::FileExists(source)) {
    copied = CopyOver(source, target, IsProgram(name));
    g_Log.WriteLog(LOG_DEBUG, "[CopyDownFile] [%s] -> [%s] %s !!", source.c_str(), target.c_str(),
                   copied ? "SUCC" : "FAIL");
    const bool removed = fs::remove(source, ec);
    g_Log.WriteLog(LOG_DEBUG, "[DeleteFile] [%s] %s !!", source.c_str(), removed ? "SUCC" : "FAIL");
  }
  if (fs::exists(backup, ec)) {
    if (copied) {
      const bool removed = fs::remove(backup, ec);
      g_Log.WriteLog(LOG_DEBUG, "[DeleteFile] [%s] %s !!", backup.c_str(), removed ? "SUCC" : "FAIL");
    } else {
      // The installed file must never be left missing: the old one goes back to its name.
      fs::rename(backup, target, ec);
      g_Log.WriteLog(LOG_WARN, "[CopyDownFile] [%s] restored from [%s] %s !!", target.c_str(),
                     backup.c_str(), ec ? "FAIL" : "SUCC");
    }
  }
  return copied;
}

void CPackageInstaller::InstallRootCertificate() {
  // The package's root joins the trust folder that every TLS context of ours loads; it must be a
  // certificate, nothing else is put there.
  const std::string source = BasePath(kRootCert);
  const std::string trust = m_strBase + "/trust";
  const std::string target = trust + "/" + kRootCert;
  bool installed = false;
  if (IsCertificateFile(source)) {
    platform::MakeDirectory(trust);
    installed = CopyOver(source, target, false);
  }
  g_Log.WriteLog(LOG_DEBUG, "[certutil] [install %s into %s] !!", kRootCert,
                 installed ? target.c_str() : "(not a certificate, skipped)");
}

void CPackageInstaller::CopyDownFileList() {
  StopAgent();
  int index = 0;
  for (const std::string& name : m_fileNames) {
    g_Log.WriteLog(LOG_DEBUG, "[CopyDownFileList] [%d][%s] ", index++, name.c_str());
    try {
      CopyDownFile(name);
    } catch (const std::exception& e) {
      g_Log.WriteLog(LOG_WARN, "Exception Error Msg [%.1024s]", e.what());
    }
  }
  InstallRootCertificate();
  for (const char* helper : {kRootCert, "certutil_.exe", "certadm.dll"}) {
    const std::string path = BasePath(helper);
    g_Log.WriteLog(LOG_DEBUG, "[DeleteFile] [%s] !!", path.c_str());
    std::error_code ec;
    fs::remove(path, ec);
  }
}

int CPackageInstaller::Run() {
  try {
    if (m_nMode == kUpdater) {
      g_Log.WriteLog(LOG_INFO, "==========업데이트 프로그램 다운로드 시작 !!===========");
      UpdateDownLoad();
      g_Log.WriteLog(LOG_INFO, "==========업데이트 프로그램 다운로드 종료 !!===========");
    } else {
      DownFileList();
      g_Log.WriteLog(LOG_INFO, "==========파일 다운로드 시작 !!===========");
      int ok = DownLoad();
      g_Log.WriteLog(LOG_INFO, "==========파일 다운로드 종료 !!===========");
      if (ok != 1) {
        Pause(1000);
        g_Log.WriteLog(LOG_INFO, "==========파일 다운로드 시작(재시도) !!===========");
        m_nPos = 0;
        ok = DownLoad();
        g_Log.WriteLog(LOG_INFO, "==========파일 다운로드 종료(재시도) !!===========");
      }
      StopAgent();
      if (ok == 1) {
        Progress("[VELKA] 패키지를 설치중입니다...");
        CopyDownFileList();
      } else {
        for (const std::string& name : m_fileNames) {
          const std::string path = ResourcePath(name);
          if (!platform::FileExists(path)) continue;
          std::error_code ec;
          const bool removed = fs::remove(path, ec);
          g_Log.WriteLog(LOG_DEBUG, "[DeleteResDownFile] [%s] %s !!", path.c_str(), removed ? "SUCC" : "FAIL");
        }
        Progress("[VELKA] 패키지 설치 실패 !!");
        Pause(2000);
      }
    }
  } catch (...) {
    g_Log.WriteLog(LOG_WARN, "[StDownLoadThreadProc] Unknown Exception Occured !!!");
    Progress("[VELKA] 패키지 설치 실패 !!");
    Pause(2000);
  }
  if (m_pEvents != nullptr) m_pEvents->OnFinished();
  return 0;
}

}  // namespace nfc
