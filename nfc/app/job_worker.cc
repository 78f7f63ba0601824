// Delivery of payment events to the host program; see job_worker.h.
#include "nfc/app/job_worker.h"

#include <chrono>
#include <cinttypes>
#include <mutex>

#include "common/log/simple_log.h"
#include "nfc/agent/log_mask.h"

namespace nfc {
namespace {

// How often a new worker looks whether a stopped one has finished its delivery.
constexpr int kBusyRecheckMs = 20;

}  // namespace

CJobWorker::~CJobWorker() { Shutdown(); }

uint32_t CJobWorker::WorkerThreadId() const {
  return m_pJobThread ? m_pJobThread->GetThreadId() : 0;
}

void CJobWorker::StartJobThread() {
  {
    std::lock_guard<CQRXCriticalSection> lock(m_JobQueue.lock());
    if (m_bShutDown) return;
  }
  g_Log.WriteLog(LOG_TRACE, "[StJobThreadProc] Start !!!");
  {
    std::lock_guard<CQRXCriticalSection> lock(m_JobQueue.lock());
    m_JobQueue.Init();
  }
  if (!m_pJobThread) StartWorker();
}

void CJobWorker::StartWorker() {
  {
    std::lock_guard<CQRXCriticalSection> lock(m_JobQueue.lock());
    ++m_nGeneration;
  }
  m_pJobThread = std::make_unique<CQRXThread>(StJobThreadProc);
  if (m_pJobThread->GetThreadStatus() != CQRXThread::kCreated || m_pJobThread->Start(this) != 1) {
    m_pJobThread.reset();
    g_Log.WriteLog(LOG_WARN, "[StJobThreadProc] m_pJobThread is NULL !!!");
  }
}

int CJobWorker::StopJobThread() {
  if (m_pJobThread) {
    g_Log.WriteLog(LOG_TRACE, "[StopJobThread] Thread Stop.");
    // The request comes first: a worker that has not taken a record yet will not take one now, and
    // one that has is seen delivering below. The lock is never taken from the worker by force.
    m_pJobThread->Stop(0);
    bool delivering;
    {
      std::lock_guard<CQRXCriticalSection> lock(m_JobQueue.lock());
      delivering = m_nDeliveringGen != 0 && m_nDeliveringGen == m_nGeneration;
    }
    if (delivering || !m_pJobThread->WaitForExit(CQRXThread::kStopWaitMs)) {
      m_retired.push_back(std::move(m_pJobThread));
    }
    m_pJobThread.reset();
  }
  // Workers whose delivery has ended since are joined now.
  for (auto it = m_retired.begin(); it != m_retired.end();) {
    it = (*it)->WaitForExit(0) ? m_retired.erase(it) : it + 1;
  }
  g_Log.WriteLog(LOG_DEBUG, "[StopJobThread] Queue remove#2");
  int dropped;
  {
    std::lock_guard<CQRXCriticalSection> lock(m_JobQueue.lock());
    dropped = m_JobQueue.GetCount();
    m_JobQueue.RemoveAll();
    // Nothing waits any more; a delivery still running opens the interlock when it ends.
    if (m_nDeliveringGen == 0) bNfcSendBarcode.store(true);
  }
  if (dropped > 0) {
    g_Log.WriteLog(LOG_WARN, "[StopJobThread] %d notification(s) not delivered, removed", dropped);
  }
  g_Log.WriteLog(LOG_TRACE, "[StopJobThread] Thread Stop#2");
  return 1;
}

bool CJobWorker::JobAdd(HWND hwnd, int nEvent, const std::string& EventID,
                        const std::string& data) {
  ST_CMD_MSG record;
  record.nID = kJobSendCopyData;
  record.nEvent = nEvent;
  record.hwnd = hwnd;
  record.EventID = EventID;
  record.data = data;
  {
    std::lock_guard<CQRXCriticalSection> lock(m_JobQueue.lock());
    if (m_bShutDown) return false;
    g_Log.WriteLog(LOG_DEBUG,
                   "[CNFCDLLApp::JobAdd] nID[%d] hwnd[%02" PRIX64
                   "] nEvent[%d] EventID[%s] data[%s] QueueCnt[%d]",
                   record.nID, static_cast<uint64_t>(record.hwnd), record.nEvent,
                   record.EventID.c_str(), LoggedEventData(record.nEvent, record.data).c_str(),
                   m_JobQueue.GetCount());
    // Twenty records waiting means the host's window has stopped answering: the older ones give
    // way, so the newest (the end of the session, at the latest) is what the host gets next.
    if (m_JobQueue.GetCount() + 1 > m_JobQueue.GetCapacity()) {
      g_Log.WriteLog(LOG_WARN, "[CNFCDLLApp::JobAdd] Queue is Full! All Data remove. Re Put!!");
      m_JobQueue.RemoveAll();
    }
    if (!m_JobQueue.Put(record)) {
      g_Log.WriteLog(LOG_WARN, "[CNFCDLLApp::JobAdd] Queue is Full! Re Put Error");
      return false;
    }
    // Closed in the same step as the record goes in, so a delivery that ends meanwhile cannot
    // open it over a waiting record.
    bNfcSendBarcode.store(false);
  }
  g_Log.WriteLog(LOG_INFO, "[CNFCDLLApp::JobAdd]  bNfcSendBarcode : %s\n", "false");
  // The records wait for the one worker; a worker that could not be started before is tried again.
  if (m_pJobThread) {
    m_pJobThread->Notify();
  } else {
    StartWorker();
  }
  return true;
}

int CJobWorker::StJobThreadProc(void* app) {
  auto* self = static_cast<CJobWorker*>(app);
  g_Log.WriteLog(LOG_TRACE, "[CNFCDLLApp::StJobThreadProc] Thread Start.");
  uint64_t generation;
  {
    std::lock_guard<CQRXCriticalSection> lock(self->m_JobQueue.lock());
    generation = self->m_nGeneration;
  }
  for (;;) {
    // Sleeps until a record is queued or the worker is stopped.
    CQRXThread::WaitUntil([self] { return self->m_JobQueue.GetCount() > 0; }, -1);
    if (CQRXThread::StopRequested()) break;
    ST_CMD_MSG record;
    bool taken = false;
    bool busy = false;
    int count = 0;
    {
      std::lock_guard<CQRXCriticalSection> lock(self->m_JobQueue.lock());
      // A stopped worker never takes from the queue again (it may be a newer worker's by now).
      if (CQRXThread::StopRequested()) break;
      count = self->m_JobQueue.GetCount();
      if (self->m_nDeliveringGen != 0) {
        busy = true;  // a stopped worker's delivery still runs: the host gets one at a time
      } else if (self->m_JobQueue.Get(&record)) {
        taken = true;
        self->m_nDeliveringGen = generation;
      }
    }
    if (busy) {
      CQRXThread::WaitForStop(kBusyRecheckMs);
      continue;
    }
    if (!taken) continue;
    bool sent = false;
    try {
      g_Log.WriteLog(LOG_TRACE, "[CNFCDLLApp::StJobThreadProc] JobQueue Count [%d]  !!!", count);
      if (record.nID == kJobSendCopyData) sent = self->OnSendCopyData(record);
    } catch (...) {
      g_Log.WriteLog(LOG_WARN, "[CNFCDLLApp::StJobThreadProc] Unknown Exception Occured !!!");
    }
    const bool released = self->FinishDelivery(generation);
    if (sent) {
      g_Log.WriteLog(LOG_INFO,
                     "[CNFCDLLApp::OnSendCopyData] Send CopyData Event End !!   ====== "
                     "bNfcSendBarcode : %s\n",
                     released ? "True" : "false");
    }
    g_Log.WriteLog(LOG_DEBUG, "[CNFCDLLApp::StJobThreadProc] pMsg data is Not Null. Delete pMsg.");
  }
  return 0;
}

namespace {

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int CJobWorker::Waiting() const { return m_JobQueue.GetCount(); }

bool CJobWorker::HostKeepsUp(int within_ms) const {
  const int64_t last = m_nLastDeliveryEndMs.load();
  return last != 0 && SteadyMs() - last <= within_ms;
}

bool CJobWorker::FinishDelivery(uint64_t generation) {
  m_nLastDeliveryEndMs.store(SteadyMs());
  std::lock_guard<CQRXCriticalSection> lock(m_JobQueue.lock());
  if (m_nDeliveringGen == generation) m_nDeliveringGen = 0;
  if (m_nDeliveringGen != 0 || m_JobQueue.GetCount() > 0) return false;  // more is pending
  bNfcSendBarcode.store(true);
  return true;
}

bool CJobWorker::OnSendCopyData(const ST_CMD_MSG& record) {
  if (record.hwnd == 0) {
    g_Log.WriteLog(LOG_WARN, "[CNFCDLLApp::OnSendCopyData] Window Handle is NULL !!");
    return false;
  }
  COPYDATASTRUCT cds;
  cds.dwData =
      static_cast<uintptr_t>(static_cast<intptr_t>(EventBaseOf(record.EventID)) + record.nEvent);
  cds.cbData = static_cast<uint32_t>(record.data.size() + 1);
  cds.lpData = const_cast<char*>(record.data.c_str());
  g_Log.WriteLog(LOG_INFO, "[CNFCDLLApp::OnSendCopyData] Send CopyData Event [%d][%d][%s] !!",
                 static_cast<int>(cds.dwData), record.nEvent,
                 LoggedEventData(record.nEvent, record.data).c_str());
  platform::SendOptions options;
  options.cancel = &m_cancel;
  LRESULT ignored = 0;
  if (!platform::SendMessageTimeout(record.hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds),
                                    options, &ignored)) {
    // A window that is gone, a host that did not answer in time, or the unload.
    g_Log.WriteLog(
        LOG_WARN,
        "[CNFCDLLApp::OnSendCopyData] Send CopyData Event [%d] not taken by hwnd[%02" PRIX64 "] !!",
        static_cast<int>(cds.dwData), static_cast<uint64_t>(record.hwnd));
  }
  return true;
}

void CJobWorker::Shutdown() {
  {
    std::lock_guard<CQRXCriticalSection> lock(m_JobQueue.lock());
    if (m_bShutDown) return;
  }
  StopJobThread();
  {
    std::lock_guard<CQRXCriticalSection> lock(m_JobQueue.lock());
    m_bShutDown = true;
  }
  // The library's code is about to go: a delivery still waiting for the host gives up.
  m_cancel.Cancel();
  for (auto& thread : m_retired) thread->WaitForExit(CQRXThread::kStopWaitMs);
  m_retired.clear();  // a thread still running after that is let go by its destructor
}

}  // namespace nfc
