// Storage of the run values; see session_state.h.
#include "nfc/orchestration/session_state.h"

#include <ctime>

namespace nfc {

std::atomic<bool> g_bStartVelka{false};
std::string g_strAsyncRunYN = "N";

uint32_t TickCount() {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                               static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

}  // namespace nfc
