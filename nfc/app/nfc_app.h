// CNFCDLLApp: the library's application object. It runs the start-up sequence when a host program
// loads the library (base folder, settings, log, package versions, the library's own version) and
// the shut-down sequence when it is unloaded, owns the orchestrator, and takes the notifications
// for the host program's window (JobAdd).
//
// Thread safety: start-up and shut-down run on the loader's thread; everything else on the host
// program's thread, except what is marked.
#ifndef VELKA_NFC_APP_NFC_APP_H_
#define VELKA_NFC_APP_NFC_APP_H_

#include <atomic>
#include <memory>
#include <string>

#include "common/thread/qrx_proc_man.h"
#include "nfc/agent/tls_client.h"
#include "nfc/alarm/alarm_thread.h"
#include "nfc/app/job_worker.h"
#include "nfc/include/VelkaNfc.h"

namespace nfc {

class StartProcess;

class CNFCDLLApp {
 public:
  CNFCDLLApp();
  virtual ~CNFCDLLApp();

  // Start-up, in its fixed order. Runs under the dynamic loader's lock: starts threads but never
  // waits for one.
  void InitInstance();
  // Shut-down: the end report, then the stop of the threads and the release of everything.
  void ExitInstance();

  // Queues a notification for the host program's window; false when it could not be queued.
  bool JobAdd(VELKA_HWND hwnd, int nEvent, const std::string& event_id, const std::string& data) {
    return m_JobWorker.JobAdd(hwnd, nEvent, event_id, data);
  }
  // The error popup of a synchronous run (needs a display; without one it is logged and skipped).
  void ShowErrorPopup(const std::string& res_cd, const std::string& message);

  // bNfcSendBarcode: true while no notification is pending; a barcode is refused otherwise.
  bool barcode_allowed() const { return m_JobWorker.bNfcSendBarcode.load(); }
  const CJobWorker& job_worker() const { return m_JobWorker; }
  // Repairs a missing agent installation (mode 0: the agent is missing; 1: its helpers are).
  void RunPackageInstaller(int mode);

  StartProcess& start_process() { return *m_pStartProcess; }
  CQRXProcMan& proc_man() { return m_ProcMan; }
  // The client of the orchestrator's messages, and the one of the payment session's read thread.
  CTLSClient& request_client() { return m_RequestClient; }
  CTLSClient& read_client() { return m_ReadClient; }
  CAlarmWatch& alarm() { return m_AlarmWatch; }
  // The library's own version (its FileVersion text without blanks), sent to the agent.
  const std::string& dll_version() const { return m_strDllVersion; }

 private:
  void FixBaseFolder();
  void StartLibraryLog();
  void ReadOwnVersion();

  CQRXProcMan m_ProcMan;
  CTLSClient m_RequestClient;
  CTLSClient m_ReadClient;
  std::unique_ptr<StartProcess> m_pStartProcess;
  CJobWorker m_JobWorker;
  CAlarmWatch m_AlarmWatch;
  std::string m_strDllVersion;
  bool m_bStarted = false;
};

// The one application object; exists from load to unload.
CNFCDLLApp& App();
// Destroys the application object at unload, after ExitInstance: its clients, contexts, worker and
// process list go with it, so an unloaded library leaves nothing of ours on the heap.
void DestroyApp();

}  // namespace nfc

#endif  // VELKA_NFC_APP_NFC_APP_H_
