// CUpdateDownload: the work of the self-update's download thread. It reads UPDATE_FILE_LIST.ini,
// downloads every listed file into "Velka_Resource" (each file tried twice, the whole run once
// more after a failure), checks every download, and swaps those that passed into the program
// folder with backups (update_file_swap.h); after a failed run the downloaded files are removed
// and the installed ones stay.
//
// A download replaces an installed program only when it arrived whole over a verified HTTPS
// connection (the trust rules of RequestControl: the system's roots and the program folder's
// trust/), with its announced length, and passed CheckDownloadedProgram: a program of this
// machine, at least at the version this console needs and newer than the installed file. A
// refused file is held back for the day (update_hold.h) and the run counts as failed. The running
// agent is ended only when a file passed; a new agent keeps its backup until it was started and
// answered "Status" (update_agent_probe.h), and the old file is put back when it does not.
//
// The run has a deadline and can be skipped (from the window's thread): downloads end at once
// when either comes, and once either came nothing is replaced. The swap itself, once begun, runs
// to its end (a few seconds, bounded by the agent's answer wait). A file is written to disk as it
// arrives, never held in memory whole.
//
// A list entry whose file name is not a plain file name fails the run before anything is
// downloaded. Starting the agent when none runs afterwards is the window's end step.
//
// Thread safety: Run belongs to one thread (the download thread); progress goes to the events
// sink from that thread. RequestSkip and installing may be called from any thread.
#ifndef VELKA_POS_SHELL_UPDATE_DOWNLOAD_H_
#define VELKA_POS_SHELL_UPDATE_DOWNLOAD_H_

#include <atomic>
#include <chrono>
#include <mutex>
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
  // How the last run ended.
  enum class End {
    kNone,      // no run yet, or no list
    kDone,      // every file downloaded, checked and in place (a new agent answered)
    kFailed,    // a download did not arrive whole (after the retries)
    kRefused,   // a download failed the check, or a new agent did not answer: the old file stays
    kSkipped,   // the clerk skipped the update
    kTimedOut,  // the deadline came first
  };

  // `tls_port` is the agent's argument when it is started again after its file was replaced.
  CUpdateDownload(std::string program_folder, UpdateEvents* events, std::string tls_port = "32411");

  // StDownLoadThreadProc's work: 1 when the files were downloaded, checked and moved, 0 when the
  // run failed, was refused, skipped or timed out (or there was no list). Never throws.
  int Run();

  // One pass over the list: 1 when every file arrived, 0 at the first that did not (after its
  // retry), or when the list does not hold UPDATE_COUNT usable entries.
  int DownLoad();
  // Stops the agent and moves the downloaded files `names` into place, last to first; a new
  // agent is started and must answer (else its old file is put back). True when every file is in
  // place and a new agent answered.
  bool CopyDownFileList(const std::vector<std::string>& names);
  // Removes the downloaded files of the list from "Velka_Resource".
  void DeleteResDownFiles();

  // The end of the whole run (downloads and all); none by default.
  void set_deadline(std::chrono::steady_clock::time_point deadline) {
    m_limits.deadline = deadline;
  }
  // The clerk's skip: true when it holds (the downloads end and nothing is replaced), false when
  // the files are being put in place already (that is finished first).
  bool RequestSkip();
  bool installing() const;
  End last_end() const { return m_end; }

  CQRXProcMan& processes() { return m_procMan; }
  // Pauses of the run (1,000 ms before the retry, 2,000 ms for the failure text) and the wait for
  // a new agent's answer (10,000 ms); tests shorten them.
  void set_pauses(int retry_ms, int failure_ms) {
    m_nRetryPauseMs = retry_ms;
    m_nFailurePauseMs = failure_ms;
  }
  void set_agent_wait(int ms) { m_nAgentWaitMs = ms; }

 private:
  std::string ResourcePath(const std::string& name) const;
  // Downloads one file into "Velka_Resource" under its own name; true only for a whole file.
  bool Fetch(const std::string& address, const std::string& name);
  // Checks every download and puts those that passed in place. 1 when all passed and are in
  // place, 0 otherwise.
  int Install();
  // The new agent was swapped in (its old file kept as `backup`): started and asked for its
  // state; its backup goes once it answered, and comes back when it did not.
  bool VerifyNewAgent(const std::string& backup);
  // Marks the start of the swap unless the run was skipped or its deadline passed.
  bool BeginInstall();
  void Progress(const std::string& text);
  void Pause(int ms) const;

  std::string m_strProgramFolder;
  std::string m_strListPath;
  UpdateEvents* m_pEvents;
  std::string m_strTlsPort;
  velka::RequestControl m_request{velka::RequestControl::Flavor::kConsole};
  CQRXProcMan m_procMan;
  // The files of the list: name, address and the installed file's version when the run began.
  struct ListedFile {
    std::string name;
    std::string address;
    std::string installed;
  };
  std::vector<ListedFile> m_files;
  std::atomic<bool> m_bSkip{false};
  velka::FetchLimits m_limits;
  mutable std::mutex m_mu;
  bool m_bInstalling = false;  // guarded by m_mu
  End m_end = End::kNone;
  int m_nPos = 0;
  int m_nRetryPauseMs = 1000;
  int m_nFailurePauseMs = 2000;
  int m_nAgentWaitMs = 10000;
};

}  // namespace pos

#endif  // VELKA_POS_SHELL_UPDATE_DOWNLOAD_H_
