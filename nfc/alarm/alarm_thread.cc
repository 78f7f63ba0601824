// The result-pickup watch; see alarm_thread.h.
#include "nfc/alarm/alarm_thread.h"

#include "common/log/simple_log.h"
#include "common/thread/qrx_thread.h"
#include "nfc/alarm/get_call_wait.h"
#include "nfc/alarm/send_alarm.h"
#include "nfc/orchestration/session_state.h"

namespace nfc {

uint32_t AlarmWaitLeft(uint32_t armed_tick, uint32_t now_tick) {
  const uint32_t elapsed = now_tick - armed_tick;  // modulo 2^32: a wrap in between is harmless
  return elapsed >= kGetCallTimeoutMs ? 0 : kGetCallTimeoutMs - elapsed;
}

CAlarmWatch::CAlarmWatch() = default;
CAlarmWatch::~CAlarmWatch() { Stop(); }

bool CAlarmWatch::Start() {
  g_Log.WriteLog(LOG_TRACE, "[StAlarmThreadProc] Start !!!");
  m_pAlarmThread = std::make_unique<CQRXThread>(&CAlarmWatch::StAlarmThreadProc);
  if (m_pAlarmThread->GetThreadStatus() != CQRXThread::kCreated ||
      m_pAlarmThread->Start(this) != 1) {
    m_pAlarmThread.reset();
    g_Log.WriteLog(LOG_WARN, "[StartAlarmThread] m_pAlarmThread is NULL !!!");
    return false;
  }
  return true;
}

void CAlarmWatch::Stop() {
  if (!m_pAlarmThread) return;
  m_pAlarmThread.reset();  // stops (the wait ends at once) and joins
  g_Log.WriteLog(LOG_TRACE, "[StopAlarmThread] Thread Stop.");
}

void CAlarmWatch::Arm() {
  g_dwGetCallWaitTick = TickCount();
  g_bGetCallWait = true;
  if (m_pAlarmThread) m_pAlarmThread->Notify();
}

int CAlarmWatch::StAlarmThreadProc(void*) {
  g_Log.WriteLog(LOG_TRACE, "[StAlarmThreadProc] Thread Start.");
  while (!CQRXThread::StopRequested()) {
    try {
      if (!g_bGetCallWait.load()) {
        // Nothing armed: sleep until a payment ends (Arm) or the library unloads.
        CQRXThread::WaitUntil([] { return g_bGetCallWait.load(); }, -1);
        continue;
      }
      const uint32_t left = AlarmWaitLeft(g_dwGetCallWaitTick.load(), TickCount());
      if (left > 0) {
        // Until the deadline, unless the result is picked up first (then the next pass sleeps).
        CQRXThread::WaitUntil([] { return !g_bGetCallWait.load(); }, static_cast<int>(left));
        continue;
      }
      if (g_bGetCallWait.exchange(false)) OnAlarm("Get함수 미호출 - Timeout");
    } catch (...) {
      g_Log.WriteLog(LOG_WARN, "[StAlarmThreadProc] Unknown Exception Occured !!!");
    }
  }
  return 0;
}

}  // namespace nfc
