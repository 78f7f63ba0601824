// CPackageInstaller: repairs a missing agent installation. It fetches the package's file list from
// the download server (the fallback server after a connection failure), downloads every listed
// file into "Velka_Resource", stops the agent, moves the files into the base folder with a dated
// backup of each replaced file (kept until the copy succeeded, put back when it failed), and
// installs the package's root certificate into the trust folder. The updater mode fetches only the
// missing updater files.
//
// A downloaded file replaces an installed program only when it came whole, with its announced
// length and some content, over HTTPS from a server whose certificate and name verified, and a
// program (".exe", ".dll") only when it is one: an executable of this machine with a version
// record of four numbers, newer than the installed file when there is one (CheckDownFile). A
// package with a program that is not one installs nothing and the run fails; the running agent is
// stopped only when files are put in place. The certificate tool and its library of the package
// ("certutil_.exe", "certadm.dll") are not used on this system and never installed. Names
// from the list must be plain file names of the agent package (IsPackageFileName); any other is
// skipped and logged, so the list can never replace the bridge library or a settings file.
// Replaced files get a backup named to the millisecond; an old backup (from a run that was
// killed) is kept and never stops an update.
//
// The work runs on whatever thread calls Run (the installer window's download thread, or the
// caller itself in a host without a display); progress goes to the events sink.
#ifndef VELKA_NFC_INSTALLER_PACKAGE_INSTALLER_H_
#define VELKA_NFC_INSTALLER_PACKAGE_INSTALLER_H_

#include <map>
#include <string>
#include <vector>

#include "common/net/request_control.h"
#include "platform/ini_file.h"

namespace nfc {

// One name of the package list and what the installer does with it.
struct ListedFile {
  enum Verdict {
    kFetch,       // a file of the agent package: downloaded and installed
    kNotPlain,    // not a plain file name (empty, a path, "." or ".."): skipped
    kNotPackage,  // a plain name that is not the package's to replace: skipped
  };
  int index = 0;  // n of its key PROCESS_LIST_n
  std::string name;
  Verdict verdict = kNotPlain;
};

// The package list as the download server sends it ("[COMMON] PROCESS_COUNT=n", then
// "[VELKA_PROCESS] PROCESS_LIST_1..n"), read from a parsed list file: the names in list order, at
// most 1000, each with its verdict. `*count` (when given) gets the count as the list states it.
std::vector<ListedFile> ReadPackageList(const platform::IniDocument& list, int* count = nullptr);

// Where the installer's progress goes (the window's message 6025, or the log).
class InstallerEvents {
 public:
  virtual ~InstallerEvents() = default;
  // Event 1: the progress position (of 100) and the status text (CP949).
  virtual void OnProgress(int position, const std::string& text) = 0;
  // Event 0: the work is over.
  virtual void OnFinished() = 0;
};

class CPackageInstaller {
 public:
  enum Mode { kPackage = 0, kUpdater = 1 };

  // `base_folder` holds the agent package; the server addresses are base addresses without the
  // environment part ("https://host/velka/offline/pos", "https://host/stdev/Velka_EXE").
  CPackageInstaller(int mode, std::string base_folder, std::string env_mode,
                    std::string download_server, std::string fallback_server,
                    InstallerEvents* events);

  void set_events(InstallerEvents* events) { m_pEvents = events; }
  // The whole work (the download thread's procedure); returns 0.
  int Run();

  int DownFileList();
  int DownLoad();
  int UpdateDownLoad();
  // What may become of one downloaded file of the package.
  enum DownVerdict {
    kInstall,        // put in place
    kKeepInstalled,  // a program not newer than the installed one: the installed file stays
    kNotUsed,        // a file the package brings that this system does not use
    kRefuse,         // not a usable file of its kind: the run installs nothing
  };
  // Checks the downloaded file `name` in "Velka_Resource" (and logs why when not kInstall).
  DownVerdict CheckDownFile(const std::string& name);
  // Moves one downloaded file into place (when CheckDownFile says so); false when the installed
  // file was kept.
  bool CopyDownFile(const std::string& name);
  void CopyDownFileList();

  // A name from the list that may become a path: plain, inside its folder.
  static bool IsPlainFileName(const std::string& name);
  // A name the installer may replace in the base folder: a file of the agent package. The
  // package brings programs and libraries (".exe", ".dll") and its root certificate (".crt");
  // the bridge library "VelkaNfc.dll" (the running library) and the console "VelkaPos.exe" lie
  // beside them but are not of the package, and settings, records, lists and logs (".ini" and
  // every other kind) never come with it. Names compare without regard to case.
  static bool IsPackageFileName(const std::string& name);

  std::string DownloadAddress(const std::string& file) const;
  std::string FallbackAddress(const std::string& file) const;
  const std::vector<std::string>& file_names() const { return m_fileNames; }

 private:
  std::string ResourcePath(const std::string& name) const;
  std::string BasePath(const std::string& name) const;
  // Downloads one file into "Velka_Resource"; true only for a file that arrived whole with its
  // announced length and is not empty (anything else is removed again).
  bool Fetch(const std::string& address, const std::string& name);
  void Progress(const std::string& text);
  void StopAgent();
  // CheckDownFile of every downloaded file, each kept for CopyDownFile; false when one is refused.
  bool CheckDownFiles();
  // The kept verdict on a downloaded file, checked now when there is none.
  DownVerdict VerdictOf(const std::string& name);
  // Removes every downloaded file of the list from "Velka_Resource".
  void DeleteResDownFiles();
  void InstallRootCertificate();
  void Pause(int ms) const;

  int m_nMode;
  std::string m_strBase;
  std::string m_strEnvMode;
  std::string m_strServer;
  std::string m_strFallback;
  InstallerEvents* m_pEvents;
  velka::RequestControl m_request;
  bool m_bPrimaryServer = true;
  int m_nPos = 0;
  std::vector<std::string> m_fileNames;
  // CheckDownFile's verdicts on the files of this run, by name.
  std::map<std::string, DownVerdict> m_verdicts;
  std::string m_strListPath;
};

}  // namespace nfc

#endif  // VELKA_NFC_INSTALLER_PACKAGE_INSTALLER_H_
