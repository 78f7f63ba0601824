// CUpdateDownload: the work of the self-update's download thread. It reads UPDATE_FILE_LIST.ini,
// downloads every listed file into "Velka_Resource" (each file tried twice, the whole run once
// more after a failure), and on success stops the agent and swaps the files into the program
// folder with backups (update_file_swap.h); after a failed run the downloaded files are removed
// and the installed ones stay. Starting the agent again is the window's end step.
//
// A download replaces an installed program only when it arrived whole over a verified HTTPS
// connection (the trust rules of RequestControl: the system's roots and the program folder's
// trust/), with its announced length and some content; it is written under a temporary name and
// takes its own name only then. A list entry whose file name is not a plain file name fails the
// run before anything is downloaded.
//
// Thread safety: Run belongs to one thread (the download thread); progress goes to the events
// sink from that thread.
#ifndef VELKA_POS_SHELL_UPDATE_DOWNLOAD_H_
#define VELKA_POS_SHELL_UPDATE_DOWNLOAD_H_

#include <string>
#include <vector>

#include "common/net/request_control.h"
#include "common/thread/qrx_proc_man.h"

namespace pos {

// Where the download's progress goes (the window's message 6025, or a test's list).
class UpdateEvents {
 public:
  virtual ~UpdateEvents() = default;
  // Event 1: the progress position (of 100) and a status text (CP949).
  virtual void OnProgress(int position, const std::string& text) = 0;
};

class CUpdateDownload {
 public:
  CUpdateDownload(std::string program_folder, UpdateEvents* events);

  // StDownLoadThreadProc's work: 1 when the files were downloaded and moved, 0 when the run
  // failed (or there was no list). Never throws.
  int Run();

  // One pass over the list: 1 when every file arrived, 0 at the first that did not (after its
  // retry), or when the list does not hold UPDATE_COUNT usable entries.
  int DownLoad();
  // Stops the agent and moves every downloaded file into place, last to first.
  void CopyDownFileList();
  // Removes the downloaded files of the list from "Velka_Resource".
  void DeleteResDownFiles();

  CQRXProcMan& processes() { return m_procMan; }
  const std::vector<std::string>& file_names() const { return m_fileNames; }
  // Pauses of the run (1,000 ms before the retry, 2,000 ms for the failure text); tests shorten
  // them.
  void set_pauses(int retry_ms, int failure_ms) {
    m_nRetryPauseMs = retry_ms;
    m_nFailurePauseMs = failure_ms;
  }

 private:
  std::string ResourcePath(const std::string& name) const;
  // Downloads one file into "Velka_Resource" under its own name; true only for a whole file.
  bool Fetch(const std::string& address, const std::string& name);
  void Progress(const std::string& text);
  void Pause(int ms) const;

  std::string m_strProgramFolder;
  std::string m_strListPath;
  UpdateEvents* m_pEvents;
  velka::RequestControl m_request{velka::RequestControl::Flavor::kConsole};
  CQRXProcMan m_procMan;
  std::vector<std::string> m_fileNames;
  std::vector<std::string> m_addresses;
  int m_nPos = 0;
  int m_nRetryPauseMs = 1000;
  int m_nFailurePauseMs = 2000;
};

}  // namespace pos

#endif  // VELKA_POS_SHELL_UPDATE_DOWNLOAD_H_
