// CJobWorker: the application object's delivery of payment events to the host program. JobAdd
// queues a record and one worker thread sends the records to the host's window as WM_COPYDATA,
// first in, first out, one at a time: a record goes out only when the host has handled the one
// before it. bNfcSendBarcode tells whether a notification is waiting or in delivery.
//
// At most 20 records wait. A host whose window stops answering lets them pile up; the record that
// finds the queue full empties it and takes its place (logged), so JobAdd never waits for the host
// and the newest notification, the end of a session included, is still delivered once the host
// answers again.
//
// The worker waits on a condition variable while the queue is empty (no periodic wake-ups). A
// worker that is stopped inside a delivery finishes that one delivery and ends, never taking a
// record from the queue again; it is not waited for, and a worker started after it sends nothing
// before that delivery has ended. At unload (Shutdown) deliveries still in progress are cancelled
// and every worker thread is waited for, bounded.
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
  // Queues a notification for `hwnd` (dwData = event base of EventID + nEvent, the text `data`)
  // behind the ones already waiting; never waits for a delivery. False only when the record could
  // not be queued (no queue: before start-up or after the unload).
  bool JobAdd(HWND hwnd, int nEvent, const std::string& EventID, const std::string& data);
  // The unload: the worker stops, deliveries in progress give up, every worker thread is waited
  // for (at most CQRXThread::kStopWaitMs each). Later JobAdd calls queue nothing.
  void Shutdown();

  // The worker's thread function; `app` is the CJobWorker.
  static int StJobThreadProc(void* app);
  // Sends one record to its window and returns when the host program has handled it (or the
  // message could not be handled); false when nothing was sent (no window).
  bool OnSendCopyData(const ST_CMD_MSG& record);

  // The kernel's id of the current worker thread (0 when there is none).
  uint32_t WorkerThreadId() const;

  // Records waiting for delivery (not counting one in delivery).
  int Waiting() const;
  // Whether the host takes its notifications: a delivery ended within the last `within_ms`. A host
  // whose window stopped answering (or that was never sent anything) is not keeping up.
  bool HostKeepsUp(int within_ms) const;

  // True while no notification is waiting or in delivery; NfcSendBarcode refuses a barcode while
  // it is false.
  std::atomic<bool> bNfcSendBarcode{false};

 private:
  // Steady-clock milliseconds of the last delivery's end (0: none yet).
  std::atomic<int64_t> m_nLastDeliveryEndMs{0};
  // Starts a worker thread on the existing queue.
  void StartWorker();
  // Ends the delivery of worker `generation`: the interlock opens when nothing else waits. Returns
  // whether it opened.
  bool FinishDelivery(uint64_t generation);

  std::unique_ptr<CQRXThread> m_pJobThread;
  // Stopped workers still inside a delivery.
  std::vector<std::unique_ptr<CQRXThread>> m_retired;
  CQueue<ST_CMD_MSG> m_JobQueue;
  // Guarded by the queue's lock: the generation of the current worker, and the generation that is
  // delivering now (0: none). Only one delivery is ever in progress.
  uint64_t m_nGeneration = 0;
  uint64_t m_nDeliveringGen = 0;
  bool m_bShutDown = false;
  platform::SendCanceller m_cancel;
};

}  // namespace nfc

#endif  // VELKA_NFC_APP_JOB_WORKER_H_
