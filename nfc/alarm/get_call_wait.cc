// Storage of the result-pickup watch; see get_call_wait.h.
#include "nfc/alarm/get_call_wait.h"

namespace nfc {

std::atomic<bool> g_bGetCallWait{false};
std::atomic<uint32_t> g_dwGetCallWaitTick{0};

}  // namespace nfc
