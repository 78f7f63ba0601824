// End requests as SIGTERM and SIGINT, watched on the main loop; see end_request.h.
#include <glib-unix.h>
#include <glib.h>
#include <signal.h>

#include "platform/end_request.h"
#include "platform/msg/message_layer.h"

namespace platform {
namespace {

// What one signal source posts; each source gets its own copy, which FreeTarget deletes when that
// source is removed.
struct Target {
  HWND window;
  UINT message;
};

gboolean OnEndSignal(gpointer data) {
  const Target* target = static_cast<const Target*>(data);
  PostMessage(target->window, target->message, 0, 0);
  // Keeping the source means every later signal posts the message again.
  return G_SOURCE_CONTINUE;
}

void FreeTarget(gpointer data) { delete static_cast<Target*>(data); }

}  // namespace

void EndRequestWatch::Start(HWND window, UINT message) {
  Stop();
  const int signals[2] = {SIGTERM, SIGINT};
  for (int i = 0; i < 2; ++i) {
    // The returned source ids are kept so that Stop can remove both; zero stands for no source.
    sources_[i] = g_unix_signal_add_full(G_PRIORITY_DEFAULT, signals[i], &OnEndSignal,
                                         new Target{window, message}, &FreeTarget);
  }
}

void EndRequestWatch::Stop() {
  for (unsigned& source : sources_) {
    // Removing a source frees its Target through FreeTarget; resetting to zero makes a second Stop
    // do nothing.
    if (source != 0) g_source_remove(source);
    source = 0;
  }
}

}  // namespace platform
