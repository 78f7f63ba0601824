// CQRXThread: runs one function on one worker thread and tracks whether it is created (0),
// running (1), stopped (2) or has no thread function (3).
//
// A stop is a request, never a kill: Stop sets the thread's stop flag and wakes it, and the thread
// function is expected to notice within a bounded wait (StopRequested, WaitForStop, WaitUntil).
// Stop waits a bounded time for the function to return; a function still busy after that (a
// delivery to a slow window, say) is left to finish on its own and then ends its thread: it never
// runs again, and the object can be started afresh meanwhile. What such a run shares with the
// object (its status and stop signal) belongs to the run itself, so it never touches the object.
//
// A thread of ours never outlives its object: the destructor joins every thread the object
// started, however long the function takes to return (it logs a warning when that is past the
// stop wait). So the function's user data and our code stay valid while it runs; the owner keeps
// the user data alive until the object is destroyed, and every thread function must end within a
// bounded time once its stop is requested (a cancellable wait, a cut socket, a time-out).
//
// Thread safety: the member functions belong to the owner's thread (external synchronization);
// the status they read is written by the worker under the status lock. The static helpers are for
// the thread function.
#ifndef VELKA_COMMON_THREAD_QRX_THREAD_H_
#define VELKA_COMMON_THREAD_QRX_THREAD_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class CQRXThread {
 public:
  using ThreadFunc = int (*)(void* user_data);

  enum Status : int { kCreated = 0, kRunning = 1, kStopped = 2, kNoThread = 3 };
  // How long Stop waits for the function to honour the request.
  static constexpr int kStopWaitMs = 1000;

  explicit CQRXThread(ThreadFunc fn);
  CQRXThread(const CQRXThread&) = delete;
  CQRXThread& operator=(const CQRXThread&) = delete;
  // Stop, then waits until every thread this object started has ended, and joins it.
  virtual ~CQRXThread();

  // 1 started, 0 not: a running thread is not started twice (its user data stays), status 3 never
  // starts, status 2 starts the function again on a new thread.
  virtual int Start(void* user_data);
  // From status 0 or 1: the thread no longer runs the function for this object, status 2, 1.
  // From status 2 or 3: 0. Without a thread: 0.
  virtual int Stop();
  // The same with the wait given in milliseconds (0: request only, do not wait).
  int Stop(int wait_ms);

  void SetThreadStatus(int status);
  int GetThreadStatus() const;
  // The kernel's id of the thread that runs (or ran) the function; 0 before the first start.
  uint32_t GetThreadId() const;
  // Wakes the thread function's WaitUntil to look at its condition again (new work arrived).
  void Notify();
  // Waits up to `ms` for every thread this object started to end; true when none is left.
  bool WaitForExit(int ms);

  // For the thread function, about the thread it runs on (false / no effect elsewhere):
  static bool StopRequested();
  // Sleeps up to `ms`; returns early (true) when a stop is requested.
  static bool WaitForStop(int ms);
  // Waits until pred() holds or a stop is requested, at most `max_ms` (-1: no limit). pred runs
  // under the thread's signal lock and must not call Notify. Returns pred() && !StopRequested().
  static bool WaitUntil(const std::function<bool()>& pred, int max_ms);

  // The POS program's copy writes no level-4 trace lines and no exception-message lines.
  static void set_trace_lines(bool on);

 private:
  struct Run;
  static thread_local Run* tls_run_;  // the run of the calling worker thread

  static int stThreadProc(std::shared_ptr<Run> run);
  static void SetRunStatus(Run& run, int status);
  // Joins ended threads among the retired ones; with `wait_ms` > 0 waits for them first.
  void ReapRetired(int wait_ms);
  // Lets go of the current run: joined when it has ended, else retired.
  void CloseHandle();
  // Joins every retired thread, waiting for those still running.
  void JoinRetired();

  ThreadFunc m_pThreadFunc;
  void* m_pUserData = nullptr;
  std::shared_ptr<Run> m_hThread;  // the "handle": null when there is none
  std::thread m_thread;            // the OS thread of m_hThread, when started
  int m_nStatus = kNoThread;       // the status while there is no handle
  std::vector<std::pair<std::shared_ptr<Run>, std::thread>> m_retired;
};

#endif  // VELKA_COMMON_THREAD_QRX_THREAD_H_
