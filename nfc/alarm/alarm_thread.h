// The result-pickup watch on its own thread: when a payment has ended and no getter was called
// within 5,000 ms, one alarm goes to the messenger webhook and the log service. The thread sleeps
// while nothing is armed and wakes at the deadline only, never periodically.
//
// Thread safety: Start/Stop belong to the application object's start-up and shut-down; Arm may be
// called from the host program's thread at any time.
#ifndef VELKA_NFC_ALARM_ALARM_THREAD_H_
#define VELKA_NFC_ALARM_ALARM_THREAD_H_

#include <cstdint>
#include <memory>

class CQRXThread;

namespace nfc {

// How long a host program has to pick up a result.
inline constexpr uint32_t kGetCallTimeoutMs = 5000;

// Milliseconds still to wait before the alarm is due, given the tick of arming and now (both
// 32-bit ticks that wrap); 0 when it is due.
uint32_t AlarmWaitLeft(uint32_t armed_tick, uint32_t now_tick);

class CAlarmWatch {
 public:
  CAlarmWatch();
  ~CAlarmWatch();

  bool Start();
  void Stop();
  // Arms the watch for the result of a payment that has just ended.
  void Arm();

  static int StAlarmThreadProc(void* watch);

 private:
  std::unique_ptr<CQRXThread> m_pAlarmThread;
};

}  // namespace nfc

#endif  // VELKA_NFC_ALARM_ALARM_THREAD_H_
