// The result-pickup watch: armed when a payment ends ("End" event), cleared by every getter; the
// alarm thread raises an alarm when it stays armed too long after the end.
#ifndef VELKA_NFC_ALARM_GET_CALL_WAIT_H_
#define VELKA_NFC_ALARM_GET_CALL_WAIT_H_

#include <atomic>
#include <cstdint>

namespace nfc {

// True from the "End" event until the host program calls any getter.
extern std::atomic<bool> g_bGetCallWait;
// Tick (32-bit monotonic milliseconds) at which the watch was armed.
extern std::atomic<uint32_t> g_dwGetCallWaitTick;

// Every getter calls this: the host program has picked up the result.
inline void ClearGetCallWait() { g_bGetCallWait.store(false, std::memory_order_relaxed); }

}  // namespace nfc

#endif  // VELKA_NFC_ALARM_GET_CALL_WAIT_H_
