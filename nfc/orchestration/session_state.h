// Process-wide values of the payment runs, shared by the run entry and the payment session.
#ifndef VELKA_NFC_ORCHESTRATION_SESSION_STATE_H_
#define VELKA_NFC_ORCHESTRATION_SESSION_STATE_H_

#include <atomic>
#include <string>

namespace nfc {

// True from the construction of a payment session window until that session's end; an
// asynchronous run that finds it still set ends the old session with the agent first.
extern std::atomic<bool> g_bStartVelka;

// "Y" while the current run is asynchronous, "N" for a synchronous one (sent with "VelkaRun").
// Written and read on the host program's thread only.
extern std::string g_strAsyncRunYN;

// The 32-bit monotonic millisecond tick (wraps like the system tick count).
uint32_t TickCount();

}  // namespace nfc

#endif  // VELKA_NFC_ORCHESTRATION_SESSION_STATE_H_
