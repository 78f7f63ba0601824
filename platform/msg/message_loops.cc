// Timers, modal runs and message loops of the message layer; see message_layer.h.
#include <algorithm>
#include <functional>

#include "platform/msg/layer_state.h"
#include "platform/msg/message_layer.h"

namespace platform {

namespace mi = msg_internal;

namespace {

// The window and timer id that one GLib timeout source carries; FreeTimerData deletes it when the
// source goes away.
struct TimerData {
  HWND hwnd;
  UINT_PTR id;
};

// The timer's data is handed between threads inside GLib; reading and freeing it under the
// layer's lock makes that hand-over plain to see (for the thread checker as well).
gboolean TimerFired(gpointer data) {
  // The fields are copied out so that the lock is released before the window procedure runs.
  TimerData timer{};
  {
    std::lock_guard<std::mutex> lock(mi::L().mu);
    timer = *static_cast<TimerData*>(data);
  }
  std::shared_ptr<mi::Window> win = mi::FindLocal(timer.hwnd);
  // The window is gone, so removing the source ends the timer and frees its data.
  if (win == nullptr) return G_SOURCE_REMOVE;
  LRESULT ignored = 0;
  mi::DeliverToWindow(*win->owner, timer.hwnd, WM_TIMER, timer.id, 0, &ignored);
  // Continuing makes the timer fire again every elapse_ms until KillTimer or a new SetTimer with
  // the same id replaces it.
  return G_SOURCE_CONTINUE;
}

void FreeTimerData(gpointer data) {
  std::lock_guard<std::mutex> lock(mi::L().mu);
  delete static_cast<TimerData*>(data);
}

// Runs the context until *ended; an end set from another thread wakes the context.
void Iterate(GMainContext* context, bool push, const std::function<bool()>& ended) {
  // The context is made thread default only when push is true, and that is undone after the loop.
  if (push) g_main_context_push_thread_default(context);
  while (!ended()) g_main_context_iteration(context, TRUE);
  if (push) g_main_context_pop_thread_default(context);
}

}  // namespace

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms) {
  // Id 0 is refused and returns 0, the same value as any failure.
  if (id == 0) return 0;
  std::shared_ptr<mi::Window> win = mi::IsLocal(hwnd) ? mi::FindLocal(hwnd) : nullptr;
  if (win == nullptr || win->owner->context() == nullptr) return 0;
  GSource* source = g_timeout_source_new(elapse_ms);
  g_source_set_callback(source, TimerFired, new TimerData{hwnd, id}, FreeTimerData);
  g_source_set_name(source, "velka window timer");
  GSource* old = nullptr;
  {
    std::unique_lock<std::mutex> lock(mi::L().mu);
    // The window may have been destroyed after FindLocal; the unattached source is dropped, and
    // FreeTimerData frees its data.
    if (mi::L().windows.count(hwnd) == 0) {  // destroyed meanwhile
      lock.unlock();
      g_source_unref(source);
      return 0;
    }
    auto it = win->timers.find(id);
    if (it != win->timers.end()) old = it->second;
    // The source is recorded and attached under one lock hold, so KillTimer finds it only once it
    // is attached.
    win->timers[id] = source;
    g_source_attach(source, win->owner->context());
  }
  // Re-setting an id replaces the timer: SetTimer(h, 5, 100) then SetTimer(h, 5, 50) leaves one 50
  // ms timer.
  if (old != nullptr) {
    g_source_destroy(old);
    g_source_unref(old);
  }
  return id;
}

bool KillTimer(HWND hwnd, UINT_PTR id) {
  std::shared_ptr<mi::Window> win = mi::IsLocal(hwnd) ? mi::FindLocal(hwnd) : nullptr;
  if (win == nullptr) return false;
  GSource* source = nullptr;
  {
    std::lock_guard<std::mutex> lock(mi::L().mu);
    auto it = win->timers.find(id);
    if (it == win->timers.end()) return false;
    source = it->second;
    win->timers.erase(it);
  }
  // This runs outside the lock because FreeTimerData takes the same non-recursive mutex.
  g_source_destroy(source);
  g_source_unref(source);
  return true;
}

int RunModalLoop(HWND hwnd) {
  std::shared_ptr<mi::Window> win = mi::IsLocal(hwnd) ? mi::FindLocal(hwnd) : nullptr;
  // Only the window's owner thread may run its modal loop; any other caller gets -1.
  if (win == nullptr || !win->owner->IsCurrentThread()) return -1;
  auto run = std::make_shared<mi::ModalRun>();
  run->context = win->owner->EnsureContext();
  {
    std::lock_guard<std::mutex> lock(mi::L().mu);
    if (mi::L().windows.count(hwnd) == 0) return -1;
    // An EndModalLoop that came before any run is consumed here, and its code is returned without
    // looping.
    if (win->modal_end_pending) {
      win->modal_end_pending = false;
      return win->modal_end_code;
    }
    win->modal.push_back(run);
  }
  Iterate(run->context, win->owner->private_context(),
          [&] { return run->ended.load(std::memory_order_acquire); });
  std::lock_guard<std::mutex> lock(mi::L().mu);
  win->modal.erase(std::remove(win->modal.begin(), win->modal.end(), run), win->modal.end());
  return run->code;
}

bool EndModalLoop(HWND hwnd, int code) {
  std::shared_ptr<mi::Window> win = mi::IsLocal(hwnd) ? mi::FindLocal(hwnd) : nullptr;
  if (win == nullptr) return false;
  std::shared_ptr<mi::ModalRun> run;
  {
    std::lock_guard<std::mutex> lock(mi::L().mu);
    // The newest entries are searched first, so a nested run ends before the run that encloses it.
    for (auto it = win->modal.rbegin(); it != win->modal.rend(); ++it) {
      if (!(*it)->ended.load()) {
        run = *it;
        break;
      }
    }
    // With no run to end, the code is kept for the next RunModalLoop.
    if (run == nullptr) {
      win->modal_end_pending = true;
      win->modal_end_code = code;
      return true;
    }
    run->code = code;
    run->ended.store(true, std::memory_order_release);
  }
  g_main_context_wakeup(run->context);
  return true;
}

int RunMessageLoop() {
  std::shared_ptr<mi::ThreadQueue> self = mi::CurrentQueue(true);
  GMainContext* context = self->EnsureContext();
  if (self->quit_pending) {
    self->quit_pending = false;
    return self->quit_code;
  }
  mi::ThreadQueue::LoopRun run;
  // The queue keeps pointers to stack-local runs, so each run must be popped before it goes out of
  // scope.
  self->loops.push_back(&run);
  Iterate(context, self->private_context(), [&] { return run.ended; });
  self->loops.pop_back();
  return run.code;
}

void PostQuitMessage(int code) {
  std::shared_ptr<mi::ThreadQueue> self = mi::CurrentQueue(true);
  // With no loop running, the quit is kept for the next RunMessageLoop, which returns at once.
  if (self->loops.empty()) {
    self->quit_pending = true;
    self->quit_code = code;
    return;
  }
  self->loops.back()->ended = true;
  self->loops.back()->code = code;
  // The blocked iteration is woken so that Iterate sees ended.
  if (self->context() != nullptr) g_main_context_wakeup(self->context());
}

}  // namespace platform
