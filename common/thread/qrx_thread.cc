// Worker threads with a status and a stop request; see qrx_thread.h.
#include "common/thread/qrx_thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>

#include "common/log/simple_log.h"
#include "common/thread/qrx_critical_section.h"
#include "platform/clock.h"

// What one start of the function shares with its thread. The thread holds it as long as it runs,
// so an object that has let go of a busy thread (or is gone) is never touched by it.
struct CQRXThread::Run {
  ThreadFunc fn = nullptr;
  void* user = nullptr;
  CQRXCriticalSection status_lock;
  int status = kCreated;
  std::atomic<uint32_t> tid{0};

  std::mutex signal_mu;
  std::condition_variable signal_cv;
  bool stop = false;      // guarded by signal_mu
  bool finished = false;  // guarded by signal_mu: the function has returned

  int GetStatus() {
    std::lock_guard<CQRXCriticalSection> lock(status_lock);
    return status;
  }
  void RequestStop() {
    std::lock_guard<std::mutex> lock(signal_mu);
    stop = true;
    signal_cv.notify_all();
  }
  bool IsFinished() {
    std::lock_guard<std::mutex> lock(signal_mu);
    return finished;
  }
  bool WaitFinished(int ms) {
    std::unique_lock<std::mutex> lock(signal_mu);
    return signal_cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return finished; });
  }
};

namespace {

std::atomic<bool> g_trace_lines{true};

bool Trace() { return g_trace_lines.load(std::memory_order_relaxed); }

void LogExceptionMessage(const char* tag, const std::exception& e) {
  if (Trace()) g_Log.WriteLog(LOG_WARN, "%s  Error Msg [%.1024s]", tag, e.what());
}

}  // namespace

thread_local CQRXThread::Run* CQRXThread::tls_run_ = nullptr;

void CQRXThread::set_trace_lines(bool on) { g_trace_lines.store(on, std::memory_order_relaxed); }

CQRXThread::CQRXThread(ThreadFunc fn) : m_pThreadFunc(fn) {
  try {
    if (fn != nullptr) {
      // Created and not yet started, like a thread made suspended: the OS thread comes with Start.
      m_hThread = std::make_shared<Run>();
      m_hThread->fn = fn;
      SetThreadStatus(kCreated);
    }
  } catch (...) {
    m_hThread.reset();
    g_Log.WriteLog(LOG_WARN, "[CQRXThread] Unknown Exception Occured !!!");
  }
}

CQRXThread::~CQRXThread() {
  try {
    Stop();
    // A function still running uses its user data (usually its owner, which is going now) and
    // our code (which may be about to be unloaded): it is waited for, never let go.
    if (!WaitForExit(kStopWaitMs)) {
      g_Log.WriteLog(LOG_WARN, "[~CQRXThread()] thread function still running, waiting for it");
    }
  } catch (...) {
    g_Log.WriteLog(LOG_WARN, "[~CQRXThread()] Unknown Exception Occured !!!");
  }
  JoinRetired();
}

void CQRXThread::JoinRetired() {
  for (auto& [run, thread] : m_retired) {
    if (!thread.joinable()) continue;
    if (thread.get_id() == std::this_thread::get_id()) {
      // The function is deleting its own thread object: it is on its way out and cannot wait for
      // itself.
      thread.detach();
      continue;
    }
    thread.join();
  }
  m_retired.clear();
}

void CQRXThread::SetRunStatus(Run& run, int status) {
  if (Trace()) g_Log.WriteLog(LOG_TRACE, "[SetThreadStatus()] Start  !!!");
  std::lock_guard<CQRXCriticalSection> lock(run.status_lock);
  run.status = status;
}

void CQRXThread::SetThreadStatus(int status) {
  try {
    if (m_hThread) {
      SetRunStatus(*m_hThread, status);
    } else {
      if (Trace()) g_Log.WriteLog(LOG_TRACE, "[SetThreadStatus()] Start  !!!");
      m_nStatus = status;
    }
  } catch (const std::exception& e) {
    g_Log.WriteLog(LOG_WARN, "[SetThreadStatus()] Unknown Exception Occured !!!");
    LogExceptionMessage("[SetThreadStatus]", e);
  } catch (...) {
    g_Log.WriteLog(LOG_WARN, "[SetThreadStatus()] Unknown Exception Occured !!!");
  }
}

int CQRXThread::GetThreadStatus() const { return m_hThread ? m_hThread->GetStatus() : m_nStatus; }

uint32_t CQRXThread::GetThreadId() const {
  if (m_hThread) return m_hThread->tid.load();
  return m_retired.empty() ? 0 : m_retired.back().first->tid.load();
}

int CQRXThread::Start(void* user_data) {
  try {
    if (GetThreadStatus() == kStopped) {
      if (m_pThreadFunc == nullptr) return 0;
      CloseHandle();
      auto run = std::make_shared<Run>();
      run->fn = m_pThreadFunc;
      m_hThread = run;
      SetThreadStatus(kCreated);
    }
    if (GetThreadStatus() != kCreated || !m_hThread || m_thread.joinable()) return 0;
    m_pUserData = user_data;
    m_hThread->user = user_data;
    try {
      m_thread = std::thread(stThreadProc, m_hThread);
    } catch (const std::system_error&) {
      return 0;  // stays created; a later Start may succeed
    }
    ReapRetired(0);
    return 1;
  } catch (...) {
    g_Log.WriteLog(LOG_WARN, "[Start()] Unknown Exception Occured !!!");
    return 0;
  }
}

int CQRXThread::Stop() { return Stop(kStopWaitMs); }

int CQRXThread::Stop(int wait_ms) {
  try {
    if (!m_hThread) return 0;
    int status = m_hThread->GetStatus();
    if (status == kRunning || (status == kCreated && m_thread.joinable())) {
      m_hThread->RequestStop();
      if (wait_ms > 0) m_hThread->WaitFinished(wait_ms);
    }
    CloseHandle();
    if (status == kCreated || status == kRunning) {
      m_nStatus = kStopped;
      return 1;
    }
    m_nStatus = status;
    return 0;
  } catch (...) {
    g_Log.WriteLog(LOG_WARN, "[Stop()] Unknown Exception Occured !!!");
    return 0;
  }
}

void CQRXThread::CloseHandle() {
  if (!m_hThread) return;
  if (m_thread.joinable()) {
    m_hThread->RequestStop();  // whatever it does now is its last run
    if (m_hThread->IsFinished()) {
      m_thread.join();
    } else {
      m_retired.emplace_back(m_hThread, std::move(m_thread));
    }
  }
  m_nStatus = m_hThread->GetStatus();
  m_hThread.reset();
}

void CQRXThread::ReapRetired(int wait_ms) {
  for (auto it = m_retired.begin(); it != m_retired.end();) {
    if (wait_ms > 0) it->first->WaitFinished(wait_ms);
    if (it->first->IsFinished()) {
      it->second.join();
      it = m_retired.erase(it);
    } else {
      ++it;
    }
  }
}

bool CQRXThread::WaitForExit(int ms) {
  if (m_hThread && m_thread.joinable()) {
    if (!m_hThread->WaitFinished(ms)) return false;
  }
  ReapRetired(ms);
  return m_retired.empty();
}

void CQRXThread::Notify() {
  if (!m_hThread) return;
  std::lock_guard<std::mutex> lock(m_hThread->signal_mu);
  m_hThread->signal_cv.notify_all();
}

int CQRXThread::stThreadProc(std::shared_ptr<Run> run) {
  int result = -1;
  try {
    tls_run_ = run.get();
    run->tid.store(platform::CurrentThreadId());
    if (Trace()) g_Log.WriteLog(LOG_TRACE, "[stThreadProc()] Start !!!");
    SetRunStatus(*run, kRunning);
    try {
      result = run->fn(run->user);
    } catch (...) {
      result = 0;  // a throwing function ends its run like a normal return
    }
    if (result != -1) SetRunStatus(*run, kStopped);
  } catch (const std::exception& e) {
    g_Log.WriteLog(LOG_WARN, "[stThreadProc()] Unknown Exception Occured !!!");
    LogExceptionMessage("[stThreadProc]", e);
    result = -1;
  } catch (...) {
    g_Log.WriteLog(LOG_WARN, "[stThreadProc()] Unknown Exception Occured !!!");
    result = -1;
  }
  tls_run_ = nullptr;
  {
    std::lock_guard<std::mutex> lock(run->signal_mu);
    run->finished = true;
    run->signal_cv.notify_all();
  }
  return result;
}

bool CQRXThread::StopRequested() {
  Run* run = tls_run_;
  if (run == nullptr) return false;
  std::lock_guard<std::mutex> lock(run->signal_mu);
  return run->stop;
}

bool CQRXThread::WaitForStop(int ms) {
  WaitUntil([] { return false; }, ms);
  return StopRequested();
}

bool CQRXThread::WaitUntil(const std::function<bool()>& pred, int max_ms) {
  Run* run = tls_run_;
  if (run == nullptr) return pred();
  std::unique_lock<std::mutex> lock(run->signal_mu);
  auto ready = [&] { return run->stop || pred(); };
  if (max_ms < 0) {
    run->signal_cv.wait(lock, ready);
  } else {
    run->signal_cv.wait_for(lock, std::chrono::milliseconds(max_ms), ready);
  }
  return !run->stop && pred();
}
