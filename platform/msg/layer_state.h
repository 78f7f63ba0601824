// The state of one copy of the message layer (each copy linked into a process has its own) and
// the helpers its source files share.
//
// Thread safety: `mu` guards classes, windows, queues and every Window's user data, timers and
// modal runs; `ipc_mu` guards the runtime folder, the copy's number, lock and server.
#ifndef VELKA_PLATFORM_MSG_LAYER_STATE_H_
#define VELKA_PLATFORM_MSG_LAYER_STATE_H_

#include <glib.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/msg/ipc_server.h"
#include "platform/msg/msg_types.h"
#include "platform/msg/thread_queue.h"

namespace platform::msg_internal {

struct WindowClass {
  std::string name;
  WNDPROC proc = nullptr;
};

struct ModalRun {
  GMainContext* context = nullptr;
  int code = -1;  // guarded by Layer::mu
  std::atomic<bool> ended{false};
};

struct Window {
  HWND hwnd = 0;
  std::string class_name;
  WNDPROC proc = nullptr;
  std::shared_ptr<ThreadQueue> owner;
  bool destroying = false;  // owner thread only
  void* user_data = nullptr;
  std::map<UINT_PTR, GSource*> timers;
  std::vector<std::shared_ptr<ModalRun>> modal;  // innermost last
  bool modal_end_pending = false;                // an end that came before the run
  int modal_end_code = -1;
};

struct Layer {
  std::mutex mu;
  std::map<std::string, WindowClass> classes;  // by lower-case name
  std::map<HWND, std::shared_ptr<Window>> windows;
  std::vector<std::shared_ptr<ThreadQueue>> queues;  // one per thread that used the copy
  uint32_t next_counter = 0;

  std::mutex ipc_mu;
  bool folder_resolved = false;
  std::string dir;
  // For the log: why the folder is not the usual one, or why windows stay local.
  std::string folder_note;
  // -1 until the first window; 0 when no number could be had (the copy makes no windows); else
  // its number, held by its in-process socket and, with a folder, by its lock file there.
  std::atomic<int> copy{-1};
  int lock_fd = -1;       // the lock file in the folder; -1 without one
  bool announce = false;  // listening in the folder and announcing windows there
  bool shut_down = false;
  std::unique_ptr<IpcServer> server;
};

Layer& L();
bool IsLocal(HWND hwnd);
std::shared_ptr<Window> FindLocal(HWND hwnd);
std::string Folder();
// The folder this copy announces its windows in; empty while it does not.
std::string AnnounceFolder();
// Ends a window's timers and modal runs and withdraws its announcement (it is already out of the
// table).
void ReleaseWindow(Window& win);

}  // namespace platform::msg_internal

#endif  // VELKA_PLATFORM_MSG_LAYER_STATE_H_
