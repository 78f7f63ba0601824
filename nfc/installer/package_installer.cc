// The agent package installer; see package_installer.h.
#include "nfc/installer/package_installer.h"

#include <strings.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "common/file/file_swap.h"
#include "common/log/simple_log.h"
#include "common/net/tls_context.h"
#include "nfc/app/nfc_app.h"
#include "nfc/orchestration/start_process.h"
#include "platform/file_system.h"
#include "platform/ini_file.h"
#include "platform/module_path.h"
#include "platform/private_files.h"
#include "platform/version_record.h"

namespace nfc {
namespace fs = std::filesystem;
namespace {

// Subfolder of the base folder that receives every download; ResourcePath builds its paths and
// DeleteResDownFiles empties it of the run's files.
constexpr char kResourceFolder[] = "Velka_Resource";
constexpr char kListFile[] = "EXE_FILE_LIST.ini";
constexpr char kRootCert[] = "VelkaNfc-rootca.crt";

// Needs a name strictly longer than the tail, so ".exe" alone is no program while "a.exe" (5 > 4)
// is compared on its last four characters, in any case.
bool EndsWithNoCase(const std::string& name, const char* tail) {
  const std::size_t n = strlen(tail);
  return name.size() > n && strcasecmp(name.c_str() + name.size() - n, tail) == 0;
}

// Whether `path` is the file this code was loaded from (the running library): never replaced
// under itself, whatever name the list gives it.
bool IsOwnModule(const std::string& path) {
  // The address of this static lies inside the loaded module, so ModuleFileOf finds the file this
  // code came from whatever it is named on disk.
  static const int anchor = 0;
  const std::string own = platform::ModuleFileOf(&anchor);
  std::error_code ec;
  // An unknown module path or a failed comparison (for example, `path` not existing yet) counts as
  // not our own, so a missing target can still be installed.
  return !own.empty() && fs::equivalent(path, own, ec) && !ec;
}

// Copies `from` over `to` through a temporary file, so `to` is either the old or the new file.
bool CopyOver(const std::string& from, const std::string& to, bool program) {
  std::error_code ec;
  // The temporary sits beside `to`, so the final rename stays inside one folder; a leftover
  // ".part" from an earlier run is removed first so the copy starts clean.
  const std::string tmp = to + ".part";
  fs::remove(tmp, ec);
  if (!fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec) || ec) {
    // A failed copy leaves no ".part" behind and never touches `to`.
    fs::remove(tmp, ec);
    return false;
  }
  // The mode is chosen from the file being replaced and whether it is a program, before the new
  // file takes the name.
  platform::SetFileMode(tmp, platform::ReplacementMode(to, program));
  fs::rename(tmp, to, ec);
  // When the rename fails, `to` is untouched and only the temporary is discarded.
  if (ec) fs::remove(tmp, ec);
  return !ec;
}

bool IsProgram(const std::string& name) { return EndsWithNoCase(name, ".exe"); }

// A program or a library a program loads: checked as a program before it is installed.
bool IsExecutableName(const std::string& name) {
  return EndsWithNoCase(name, ".exe") || EndsWithNoCase(name, ".dll");
}

// The package's certificate tool and its library: the root certificate is installed by code here.
bool IsCertificateTool(const std::string& name) {
  return strcasecmp(name.c_str(), "certutil_.exe") == 0 ||
         strcasecmp(name.c_str(), "certadm.dll") == 0;
}

}  // namespace

std::vector<ListedFile> ReadPackageList(const platform::IniDocument& list, int* count_out) {
  // A list without the count gets the default "0", and atoi gives 0, so no names are read.
  const int count = atoi(list.Get("COMMON", "PROCESS_COUNT", "0").c_str());
  if (count_out != nullptr) *count_out = count;
  std::vector<ListedFile> files;
  // Keys are 1-based; the count is capped at 1000 reads whatever PROCESS_COUNT claims, while
  // `count_out` still reports the stated number.
  for (int m = 1; m <= count && m <= 1000; ++m) {
    ListedFile file;
    file.index = m;
    file.name = list.Get("VELKA_PROCESS", "PROCESS_LIST_" + std::to_string(m), "");
    // The plain-name test comes first: "../x.exe" is kNotPlain, "setup.ini" is kNotPackage,
    // "Velka.exe" is kFetch.
    file.verdict = !CPackageInstaller::IsPlainFileName(file.name)     ? ListedFile::kNotPlain
                   : !CPackageInstaller::IsPackageFileName(file.name) ? ListedFile::kNotPackage
                                                                      : ListedFile::kFetch;
    files.push_back(std::move(file));
  }
  return files;
}

CPackageInstaller::CPackageInstaller(int mode, std::string base_folder, std::string env_mode,
                                     std::string download_server, std::string fallback_server,
                                     InstallerEvents* events)
    : m_nMode(mode),
      m_strBase(std::move(base_folder)),
      m_strEnvMode(std::move(env_mode)),
      m_strServer(std::move(download_server)),
      m_strFallback(std::move(fallback_server)),
      m_pEvents(events) {
  // The same "<base>/trust" folder that InstallRootCertificate fills, so a root installed by one
  // run is used by later requests.
  m_request.set_trust_folder(m_strBase + "/trust");
}

bool CPackageInstaller::IsPlainFileName(const std::string& name) {
  return velka::IsPlainFileName(name);
}

bool CPackageInstaller::IsPackageFileName(const std::string& name) {
  // Non-plain names fail here too, so callers need not test plainness separately.
  if (!IsPlainFileName(name)) return false;
  // The bridge library and the console lie beside the agent but are not of its package; the
  // library is replaced only by the console's self-update, after it was unloaded.
  for (const char* ours : {"VelkaNfc.dll", "VelkaPos.exe"})
    if (strcasecmp(name.c_str(), ours) == 0) return false;
  return EndsWithNoCase(name, ".exe") || EndsWithNoCase(name, ".dll") ||
         EndsWithNoCase(name, ".crt");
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
  // The position sent is m_nPos, which DownLoad sets to the list index of the last file fetched
  // and UpdateDownLoad counts up per attempt.
  if (m_pEvents != nullptr) m_pEvents->OnProgress(m_nPos, text);
}

void CPackageInstaller::StopAgent() {
  StartProcess& sp = App().start_process();
  // The agent's window class is asked first, then its program by file name.
  sp.KillProcess("VelkaNFC");
  sp.KillProcess("Velka.exe", 100);
}

bool CPackageInstaller::Fetch(const std::string& address, const std::string& name) {
  const std::string path = ResourcePath(name);
  bool announced = false;
  // Only a result of 1 counts as a download; `announced` reports whether the answer stated its
  // length.
  if (m_request.SSL_Request_File(address, path, &announced) != 1) return false;
  // An answer without its length, or with none at all, is no program: it never replaces one.
  if (announced && platform::RegularFileSize(path) > 0) return true;
  g_Log.WriteLog(LOG_WARN, "[DownLoad] [%s] %s, not usable", name.c_str(),
                 announced ? "empty file" : "length not announced");
  std::error_code ec;
  // The rejected file is removed so CopyDownFile and the size check never see a partial or empty
  // file.
  fs::remove(path, ec);
  return false;
}

int CPackageInstaller::DownFileList() {
  platform::MakeDirectory(m_strBase + "/" + kResourceFolder);
  m_strListPath = ResourcePath(kListFile);
  std::string address = DownloadAddress(kListFile);
  g_Log.WriteLog(LOG_INFO, "==========파일 리스트 확인 시작 !! ===========");
  g_Log.WriteLog(LOG_INFO, "URL [%s]", address.c_str());
  std::string text;
  // A failed primary request switches the whole installer to the fallback server: m_bPrimaryServer
  // is never set back to true, so DownLoad and its retry use the fallback from the first file on.
  if (m_request.SSL_Request_Text(address, "", &text) != 1) {
    m_bPrimaryServer = false;
    address = FallbackAddress(kListFile);
    g_Log.WriteLog(LOG_TRACE, "[File List] START(Retry)!! ServerFile [%s]", address.c_str());
    m_request.SSL_Request_Text(address, "", &text);
  }
  g_Log.WriteLog(LOG_TRACE, "[DownFileList] RecvData : %s", text.c_str());
  g_Log.WriteLog(LOG_INFO, "==========파일 리스트 확인 종료 !!===========");
  // Whatever text was received, possibly none, becomes the list file; with no PROCESS_COUNT in it,
  // DownLoad finds zero files.
  platform::ReplaceFileAtomically(m_strListPath, text);
  return 1;
}

int CPackageInstaller::DownLoad() {
  platform::IniDocument list;
  // Reads the list DownFileList saved; DownFileList must run first, since m_strListPath is set
  // only there.
  list.Load(m_strListPath);
  int count = 0;
  const std::vector<ListedFile> listed = ReadPackageList(list, &count);
  g_Log.WriteLog(LOG_TRACE, "[DownLoad] FileCnt [%d]", count);
  char line[128];
  snprintf(line, sizeof line, "총 다운로드 갯수 [%d]", count);
  Progress(line);
  // Rebuilt on every call, so the retry in Run starts from a fresh list rather than appending
  // duplicates.
  m_fileNames.clear();
  for (const ListedFile& file : listed) {
    const std::string& name = file.name;
    if (file.verdict == ListedFile::kNotPlain) {
      g_Log.WriteLog(LOG_WARN, "[DownLoad] [%s] not a plain file name, skipped", name.c_str());
      continue;
    }
    if (file.verdict == ListedFile::kNotPackage) {
      g_Log.WriteLog(LOG_WARN, "[DownLoad] [%s] not a file of the agent package, skipped",
                     name.c_str());
      continue;
    }
    // The name is recorded before its download, so DeleteResDownFiles also removes a half-finished
    // file of a failed run.
    m_fileNames.push_back(name);
    std::string address = m_bPrimaryServer ? DownloadAddress(name) : FallbackAddress(name);
    g_Log.WriteLog(LOG_TRACE,
                   m_bPrimaryServer ? "[DownLoad] START!! process [%s] ServerFile [%s]"
                                    : "[DownLoad] START(QRX)!! process [%s] ServerFile [%s]",
                   name.c_str(), address.c_str());
    Progress("패키지 설치 다운로드[" + name + "]");
    // One failed file moves this and all later files to the fallback; a failure there too ends the
    // pass with 0, and Run retries the whole list once.
    if (!Fetch(address, name)) {
      m_bPrimaryServer = false;
      address = FallbackAddress(name);
      g_Log.WriteLog(LOG_TRACE, "[DownLoad] START(Retry)!! process [%s] ServerFile [%s]",
                     name.c_str(), address.c_str());
      if (!Fetch(address, name)) {
        g_Log.WriteLog(LOG_WARN, "[DownLoad] [%s] Down Error", name.c_str());
        return 0;
      }
    }
    g_Log.WriteLog(LOG_TRACE, "[DownLoad] [%s] Down Success", name.c_str());
    m_nPos = file.index;
  }
  g_Log.WriteLog(LOG_TRACE, "[URLDownloadToFile] Complete!!");
  return 1;
}

int CPackageInstaller::UpdateDownLoad() {
  platform::MakeDirectory(m_strBase + "/" + kResourceFolder);
  for (const char* name : {"VelkaUpdate.exe", "VelkaNfcLib.dll"}) {
    // Only files missing from the base folder are fetched; an installed updater file is never
    // replaced here.
    if (platform::FileExists(BasePath(name))) continue;
    const std::string address = DownloadAddress(name);
    g_Log.WriteLog(LOG_TRACE, "[UpdateDownLoad] START!! process [%s] ServerFile [%s]", name,
                   address.c_str());
    ++m_nPos;
    Progress(std::string("다운로드[") + name + "]");
    // A failed download is only logged: this mode always returns 1.
    if (Fetch(address, name)) {
      g_Log.WriteLog(LOG_TRACE, "[DownLoad] [%s] Down Success", name);
      // The verdict is cached in m_verdicts; VelkaUpdate.exe passes the package-name test, and an
      // executable still has to be a versioned program.
      CopyDownFile(name);
    } else {
      g_Log.WriteLog(LOG_WARN, "[DownLoad] [%s] Down Error", name);
    }
  }
  return 1;
}

bool CPackageInstaller::CopyDownFile(const std::string& name) {
  g_Log.WriteLog(LOG_DEBUG, "[CopyDownFile] [%s] ", name.c_str());
  const std::string source = ResourcePath(name), target = BasePath(name);
  // The target is also compared with the running module, so a listed name that resolves to the
  // loaded library is never renamed away.
  if (!IsPackageFileName(name) || IsOwnModule(target)) {
    g_Log.WriteLog(LOG_WARN, "[CopyDownFile] [%s] not a file of the agent package, kept",
                   target.c_str());
    return false;
  }
  // Only a downloaded file with content ever takes the installed one's place.
  if (platform::RegularFileSize(source) <= 0) {
    g_Log.WriteLog(LOG_WARN, "[CopyDownFile] [%s] missing or empty, [%s] kept", source.c_str(),
                   target.c_str());
    return false;
  }
  // A program only when it is one, and newer than the installed one.
  if (VerdictOf(name) != kInstall) {
    std::error_code ec;
    fs::remove(source, ec);
    return false;
  }
  std::string backup;
  std::error_code ec;
  if (platform::FileExists(target)) {
    // A backup left by a run that was killed is kept, never overwritten, and never stops this one.
    backup = velka::FreeBackupName(target, velka::BackupStamp());
    g_Log.WriteLog(LOG_DEBUG, "[RenameFile] [%s] -> [%s] ", target.c_str(), backup.c_str());
    fs::rename(target, backup, ec);
    // A target that cannot be moved aside aborts this file before anything is copied;
    // CopyDownFileList catches it per file, Run's catch-all catches it in updater mode.
    if (ec) throw std::runtime_error("cannot move " + target + ": " + ec.message());
  }
  const bool copied = CopyOver(source, target, IsProgram(name));
  g_Log.WriteLog(LOG_DEBUG, "[CopyDownFile] [%s] -> [%s] %s !!", source.c_str(), target.c_str(),
                 copied ? "SUCC" : "FAIL");
  // The download is removed whether or not the copy succeeded.
  const bool removed = fs::remove(source, ec);
  g_Log.WriteLog(LOG_DEBUG, "[DeleteFile] [%s] %s !!", source.c_str(), removed ? "SUCC" : "FAIL");
  if (!backup.empty()) {
    if (copied) {
      // The backup goes only after the new file is in place.
      const bool gone = fs::remove(backup, ec);
      g_Log.WriteLog(LOG_DEBUG, "[DeleteFile] [%s] %s !!", backup.c_str(), gone ? "SUCC" : "FAIL");
    } else {
      // The installed file must never be left missing: the old one goes back to its name.
      fs::rename(backup, target, ec);
      g_Log.WriteLog(LOG_WARN, "[CopyDownFile] [%s] restored from [%s] %s !!", target.c_str(),
                     backup.c_str(), ec ? "FAIL" : "SUCC");
    }
  }
  return copied;
}

CPackageInstaller::DownVerdict CPackageInstaller::CheckDownFile(const std::string& name) {
  const std::string source = ResourcePath(name), target = BasePath(name);
  // Tested before anything else, so these two names are never version-checked and VerdictOf keeps
  // kNotUsed for them.
  if (IsCertificateTool(name)) {
    g_Log.WriteLog(LOG_DEBUG, "[CheckDownFile] [%s] not used on this system, not installed",
                   name.c_str());
    return kNotUsed;
  }
  // Non-executables, such as the ".crt" root certificate, are installed without a program check.
  if (!IsExecutableName(name)) return kInstall;
  platform::FileVersion offered;
  // The download itself is checked, and its version record is read into `offered` at the same
  // time.
  const platform::ProgramKind kind = platform::CheckProgramFile(source, &offered);
  if (kind != platform::ProgramKind::kProgram) {
    g_Log.WriteLog(LOG_WARN, "[CheckDownFile] [%s] refused : %s, [%s] kept", name.c_str(),
                   platform::ProgramKindText(kind), target.c_str());
    return kRefuse;
  }
  platform::FileVersion installed;
  // An installed file without a version (or none at all) is no program to keep.
  if (platform::ReadFileVersion(target, &installed) &&
      platform::CompareFileVersions(offered, installed) <= 0) {
    g_Log.WriteLog(LOG_INFO,
                   "[CheckDownFile] [%s] version [%s] not newer than [%s] : installed kept",
                   name.c_str(), platform::FormatFileVersion(offered).c_str(),
                   platform::FormatFileVersion(installed).c_str());
    return kKeepInstalled;
  }
  g_Log.WriteLog(LOG_INFO, "[CheckDownFile] [%s] version [%s] : usable", name.c_str(),
                 platform::FormatFileVersion(offered).c_str());
  return kInstall;
}

bool CPackageInstaller::CheckDownFiles() {
  bool usable = true;
  // Every file is judged, with no early exit, so each verdict is cached and logged before
  // CopyDownFileList uses it.
  for (const std::string& name : m_fileNames)
    if (VerdictOf(name) == kRefuse) usable = false;
  return usable;
}

CPackageInstaller::DownVerdict CPackageInstaller::VerdictOf(const std::string& name) {
  const auto kept = m_verdicts.find(name);
  if (kept != m_verdicts.end()) return kept->second;
  // Checks at most once per name per run, so CopyDownFile reuses the verdict CheckDownFiles
  // reached before the agent was stopped.
  return m_verdicts[name] = CheckDownFile(name);
}

void CPackageInstaller::DeleteResDownFiles() {
  for (const std::string& name : m_fileNames) {
    const std::string path = ResourcePath(name);
    // Files that were never written or were already rejected by Fetch are skipped quietly.
    if (!platform::FileExists(path)) continue;
    std::error_code ec;
    const bool removed = fs::remove(path, ec);
    g_Log.WriteLog(LOG_DEBUG, "[DeleteResDownFile] [%s] %s !!", path.c_str(),
                   removed ? "SUCC" : "FAIL");
  }
}

void CPackageInstaller::InstallRootCertificate() {
  // The package's root joins the trust folder that every TLS context of ours loads; it must be a
  // certificate, nothing else is put there.
  const std::string source = BasePath(kRootCert);
  const std::string trust = m_strBase + "/trust";
  const std::string target = trust + "/" + kRootCert;
  bool installed = false;
  // Only a PEM certificate is copied into the trust folder; anything else under that name is
  // skipped.
  if (velka::IsPemCertificateFile(source)) {
    platform::MakeDirectory(trust);
    // The source is the copy CopyDownFile put in the base folder, so this runs after the file list
    // has been moved.
    installed = CopyOver(source, target, false);
  }
  g_Log.WriteLog(LOG_DEBUG, "[certutil] [install %s into %s] !!", kRootCert,
                 installed ? target.c_str() : "(not a certificate, skipped)");
}

void CPackageInstaller::CopyDownFileList() {
  // Stopped again here, so the method also stops the agent when called outside Run.
  StopAgent();
  int index = 0;
  for (const std::string& name : m_fileNames) {
    g_Log.WriteLog(LOG_DEBUG, "[CopyDownFileList] [%d][%s] ", index++, name.c_str());
    // A failure on one file is logged and the remaining files are still moved.
    try {
      CopyDownFile(name);
    } catch (const std::exception& e) {
      g_Log.WriteLog(LOG_WARN, "Exception Error Msg [%.1024s]", e.what());
    }
  }
  InstallRootCertificate();
  // The certificate and the tool files are removed from the base folder once the root is in the
  // trust folder.
  for (const char* helper : {kRootCert, "certutil_.exe", "certadm.dll"}) {
    const std::string path = BasePath(helper);
    g_Log.WriteLog(LOG_DEBUG, "[DeleteFile] [%s] !!", path.c_str());
    std::error_code ec;
    fs::remove(path, ec);
  }
}

int CPackageInstaller::Run() {
  // Verdicts from an earlier Run on the same object must not decide files fetched now.
  m_verdicts.clear();  // each run judges the files it fetched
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
        // The second pass starts after a second's pause, with the progress position back at zero.
        Pause(1000);
        g_Log.WriteLog(LOG_INFO, "==========파일 다운로드 시작(재시도) !!===========");
        m_nPos = 0;
        ok = DownLoad();
        g_Log.WriteLog(LOG_INFO, "==========파일 다운로드 종료(재시도) !!===========");
      }
      // Every program of the package is checked before anything is stopped or replaced.
      if (ok == 1 && !CheckDownFiles()) {
        g_Log.WriteLog(LOG_WARN, "[StDownLoadThreadProc] package refused : nothing installed");
        ok = 0;
      }
      if (ok == 1) {
        StopAgent();
        Progress("[VELKA] 패키지를 설치중입니다...");
        CopyDownFileList();
      } else {
        // Downloads of a failed or refused run are removed, so they cannot be installed later.
        DeleteResDownFiles();
        Progress("[VELKA] 패키지 설치 실패 !!");
        Pause(2000);
      }
    }
  } catch (...) {
    g_Log.WriteLog(LOG_WARN, "[StDownLoadThreadProc] Unknown Exception Occured !!!");
    Progress("[VELKA] 패키지 설치 실패 !!");
    Pause(2000);
  }
  // Reached on every path, including after an exception, so the caller always learns that the work
  // is over.
  if (m_pEvents != nullptr) m_pEvents->OnFinished();
  return 0;
}

}  // namespace nfc
