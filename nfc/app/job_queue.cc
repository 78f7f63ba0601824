// The event base rule; see job_queue.h.
#include "nfc/app/job_queue.h"

#include <climits>

namespace nfc {

int EventBaseOf(const std::string& event_id) {
  if (event_id.empty()) return kDefaultEventBase;
  std::size_t i = 0;
  while (i < event_id.size() &&
         (event_id[i] == ' ' || (event_id[i] >= '\t' && event_id[i] <= '\r'))) {
    ++i;
  }
  bool negative = false;
  if (i < event_id.size() && (event_id[i] == '+' || event_id[i] == '-')) {
    negative = event_id[i] == '-';
    ++i;
  }
  long long value = 0;
  for (; i < event_id.size() && event_id[i] >= '0' && event_id[i] <= '9'; ++i) {
    value = value * 10 + (event_id[i] - '0');
    if (value > INT_MAX) {  // a host's nonsense must not overflow; the value stays at the edge
      value = static_cast<long long>(INT_MAX) + (negative ? 1 : 0);
      break;
    }
  }
  return static_cast<int>(negative ? -value : value);
}

}  // namespace nfc
