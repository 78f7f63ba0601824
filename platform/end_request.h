// The system's request that the program end (a session that closes, Ctrl+C in a terminal), turned
// into a message to one of our windows, so the program ends the orderly way through its own
// window procedure.
//
// Thread safety: REQUIRES the main thread (the requests are delivered on its main loop).
#ifndef VELKA_PLATFORM_END_REQUEST_H_
#define VELKA_PLATFORM_END_REQUEST_H_

#include "platform/msg/msg_types.h"

namespace platform {

class EndRequestWatch {
 public:
  EndRequestWatch() = default;
  ~EndRequestWatch() { Stop(); }
  EndRequestWatch(const EndRequestWatch&) = delete;
  EndRequestWatch& operator=(const EndRequestWatch&) = delete;

  // From now on each end request posts `message` to `window` (once per request; the program
  // goes on until it ends itself). A watch started before is stopped first.
  void Start(HWND window, UINT message);
  // Stops posting the message. Safe when not started.
  void Stop();

 private:
  unsigned sources_[2] = {0, 0};
};

}  // namespace platform

#endif  // VELKA_PLATFORM_END_REQUEST_H_
