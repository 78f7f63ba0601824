// CJobWorker: the application object's delivery of payment events to the host program. JobAdd
// queues a record and the worker thread sends it to the host's window as WM_COPYDATA; every new
// record replaces the ones still waiting; bNfcSendBarcode tells whether a notification is pending.
//
// The worker waits on a condition variable while the queue is empty (no periodic wake-ups). A new
// JobAdd stops the worker and starts a fresh one. A worker that is inside a delivery when it is
// stopped finishes that one delivery and ends, never taking a record from the queue again; it is
// not waited for, so a slow host window never holds up the caller of JobAdd. At unload (Shutdown)
// deliveries still in progress are cancelled and every worker thread is waited for, bounded.
//
// Thread safety: JobAdd, StartJobThread, StopJobThread and Shutdown belong to one thread at a time
// (the host program's thread, start-up, shut-down). bNfcSendBarcode may be read from any thread.
#ifndef VELKA_NFC_APP_JOB_WORKER_H_
#define VELKA_NFC_APP_JOB_WORKER_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/thread/qrx_thread.h"
#include "nfc/app/job_queue.h"
#include "platform/msg/message_layer.h"

namespace nfc {

class CJobWorker {
 public:
  CJobWorker() = default;
  CJobWorker(const CJobWorker&) = delete;
  CJobWorker& operator=(const CJobWorker&) = delete;
  // Shutdown.
  ~CJobWorker();

  // Start-up of the worker: an empty queue of 20 and a fresh worker thread.
  void StartJobThread();
  // Stops the worker (see above) and discards every waiting record. Returns 1.
  int StopJobThread();
  // Queues a notification for `hwnd` (dwData = event base of EventID + nEvent, the text `data`);
  // false only when the queue stays full after emptying it.
  bool JobAdd(HWND hwnd, int nEvent, const std::string& EventID, const std::string& data);
  // The unload: the worker stops, deliveries in progress give up, every worker thread is waited
  // for (at most CQRXThread::kStopWaitMs each). Later JobAdd calls queue nothing.
  void Shutdown();

  // The worker's thread function; `app` is the CJobWorker.
  static int StJobThreadProc(void* app);
  // Sends one record to its window and returns when the host program has handled it.
  void OnSendCopyData(const ST_CMD_MSG& record);

  // The kernel's id of the current worker thread (0 when there is none).
  uint32_t WorkerThreadId() const;

  // True while no notification is pending; NfcSendBarcode refuses a barcode while it is false.
  std::atomic<bool> bNfcSendBarcode{false};

 private:
  // Releases the barcode interlock when `record` is the newest one queued.
  bool ReleaseBarcodeFor(const ST_CMD_MSG& record);

  std::unique_ptr<CQRXThread> m_pJobThread;
  // Stopped workers still inside a delivery.
  std::vector<std::unique_ptr<CQRXThread>> m_retired;
  CQueue<ST_CMD_MSG> m_JobQueue;
  // Guarded by the queue's lock: the worker generation, the generation that is delivering now (0:
  // none), and the number of the newest JobAdd.
  uint64_t m_nGeneration = 0;
  uint64_t m_nDeliveringGen = 0;
  uint64_t m_nJobSeq = 0;
  bool m_bShutDown = false;
  platform::SendCanceller m_cancel;
};

}  // namespace nfc

#endif  // VELKA_NFC_APP_JOB_WORKER_H_
