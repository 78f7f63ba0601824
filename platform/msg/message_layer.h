// The message layer: windows as handles with a class and a window procedure, posted and sent
// messages, timers, modal runs, and WM_COPYDATA and WM_CLOSE across processes.
//
// A window belongs to the thread that created it, and its procedure only ever runs on that thread,
// inside that thread's GLib main context: the thread-default context when one is pushed, else the
// global default context on the main thread, else a context of the layer's own that the thread runs
// with RunMessageLoop or RunModalLoop. The context is fixed by the thread's first window.
//
// Across processes every copy that owns windows listens on a Unix-domain socket in the runtime
// folder ($XDG_RUNTIME_DIR/velka, else /tmp/velka-<uid>, mode 0700) and announces each window there
// with its class. When another user holds /tmp/velka-<uid>, the private $HOME/.cache/velka-runtime
// takes its place (RuntimeFolder, RuntimeFolderNote). Only processes of the same user are served.
// Waits for another process are bounded: a peer that dies or hangs makes the sender's call return
// 0.
//
// Two copies of this layer linked into one process (the host program's and the library's) never
// hand out the same handle, and reach each other's windows by handle, with or without a runtime
// folder: each copy's number is held by a socket of its own in the kernel's abstract namespace,
// which only this process can name and connect to (process_copies.h). Finding a window of another
// copy by its class needs the folder.
//
// Any process of the same user can reach any window: it can find it in the runtime folder and send
// it WM_COPYDATA or WM_CLOSE, just as any program on the Windows desktop this replaces can send to
// any window there. A window procedure therefore treats WM_COPYDATA as outside input. What such a
// process cannot do is make this process hang or grow without bound: unfinished messages are
// limited in size, number and time, and the runtime folder's files are only read when they are
// regular files of our user.
//
// Thread safety: every function may be called from any thread unless its comment says otherwise.
#ifndef VELKA_PLATFORM_MSG_MESSAGE_LAYER_H_
#define VELKA_PLATFORM_MSG_MESSAGE_LAYER_H_

#include <atomic>
#include <string>
#include <vector>

#include "platform/msg/msg_types.h"
#include "platform/process.h"

namespace platform {

// How long a message sent to another process may take before the sender gives up with 0.
inline constexpr int kCrossProcessSendTimeoutMs = 30000;
// Largest WM_COPYDATA payload that crosses processes.
inline constexpr uint32_t kMaxCopyDataBytes = 16u * 1024u * 1024u;

// Registers (or re-registers) a window class. Class names compare without regard to letter case.
// False for an empty name or a null procedure.
bool RegisterWindowClass(const char* class_name, WNDPROC proc);

// Creates a window of a registered class owned by the calling thread. The procedure first gets
// WM_CREATE with lParam = create_param (also the window's initial user data); a result of -1
// destroys the window again. Returns 0 for an unknown class, a refused creation, or a copy that can
// hold no number (RuntimeFolderNote says why; a handle it made up could be another copy's).
HWND CreateWindow(const char* class_name, void* create_param = nullptr);

// Destroys a window of this copy: WM_DESTROY, then its timers, its modal runs (they end with -1),
// its announcement and its waiting messages. REQUIRES: the owner thread (false otherwise).
bool DestroyWindow(HWND hwnd);

// True when the handle names a living window, here or in another process.
bool IsWindow(HWND hwnd);

// The window of the given class (compared without regard to letter case; null or "" matches any
// class): first among this copy's windows (the newest), then among the windows announced by other
// processes and copies (the newest announcement). Entries of ended processes are removed on the
// way. 0 when there is none.
HWND FindWindow(const char* class_name);

// This copy's windows, oldest first.
std::vector<HWND> ListOwnWindows();

// The process that owns a window (from the handle).
inline ProcessId WindowProcessId(HWND hwnd) { return static_cast<ProcessId>(hwnd >> 32); }

// True when the process has announced at least one living window (the stand-in for waiting until a
// new program is ready for input).
bool ProcessHasWindow(ProcessId pid);

void SetWindowUserData(HWND hwnd, void* data);
void* GetWindowUserData(HWND hwnd);

// Default handling: WM_CLOSE destroys the window; everything else gives 0.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

// Queues a message for the window's owner thread and wakes its context. Across processes only
// WM_CLOSE is carried. False when the window does not exist or the message cannot go there.
bool PostMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

// Ends SendMessage waits early: a wait that is given a canceller returns 0 once Cancel was called.
// A message the owner thread has already started on is still waited for when it lives in this copy
// (its parameters may point into the sender's memory). Safe for concurrent use.
class SendCanceller {
 public:
  SendCanceller();
  ~SendCanceller();
  SendCanceller(const SendCanceller&) = delete;
  SendCanceller& operator=(const SendCanceller&) = delete;

  void Cancel();
  bool cancelled() const { return cancelled_.load(std::memory_order_acquire); }
  // Readable once cancelled.
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::atomic<bool> cancelled_{false};
};

struct SendOptions {
  // -1: no limit for a window of this copy, kCrossProcessSendTimeoutMs for any other.
  int timeout_ms = -1;
  const SendCanceller* cancel = nullptr;
};

// Calls the window procedure and returns its result. On the owner thread the call is direct.
// Otherwise the caller waits, and while it waits it handles the messages other threads send to its
// own windows, so two threads that send to each other never deadlock. Across processes only
// WM_COPYDATA (its bytes are copied; the receiver's result comes back) and WM_CLOSE are carried.
// Returns 0 for a missing window, a refused message, a dead peer or a wait that ended early.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
// The same with a bound and a canceller; false (and *result 0) when the message was not handled.
bool SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam,
                        const SendOptions& options, LRESULT* result);

// The process that sent the message the calling thread's window procedure is handling now. For a
// message from another process, or from another copy of the layer in this process (a library's),
// it is the process the kernel names for the connection it came on, which the sender cannot
// choose; for a message sent, posted or timed inside this copy it is this process. 0 when the
// calling thread is in no window procedure. A window takes its orders only from the process it
// trusts with this: any process of the user can reach it (see the top of this file).
ProcessId MessageSenderProcess();
// True when the message being handled came from this process (any copy of the layer in it).
bool MessageFromThisProcess();

// Delivers WM_TIMER (wParam = id) to the window every `elapse_ms` on its owner's context; a second
// call with the same id replaces the timer. Returns the id, 0 on failure (no such window, id 0).
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms);
bool KillTimer(HWND hwnd, UINT_PTR id);

// Runs a nested loop of the owner's context until EndModalLoop(hwnd, code) or the window's
// destruction (-1) and returns the code. REQUIRES: the owner thread (-1 otherwise).
int RunModalLoop(HWND hwnd);
// Ends the innermost modal run of the window with `code`; false when the window does not exist.
// An end that comes before the run starts ends it at once.
bool EndModalLoop(HWND hwnd, int code);

// Runs the calling thread's context until PostQuitMessage is called on this thread; returns its
// code. For host programs that are not built on a toolkit.
int RunMessageLoop();
// Ends the calling thread's innermost RunMessageLoop (or the next one to start) with `code`.
void PostQuitMessage(int code);

// The runtime folder this copy uses; empty when there is none usable (then windows stay local).
std::string RuntimeFolder();

// For the log: why the runtime folder is not the usual one ("/tmp/velka-1000 belongs to user
// 1001: /home/kim/.cache/velka-runtime is used instead"), why windows of this copy cannot be
// reached from other processes, or why it can make none. Empty when everything is as usual.
std::string RuntimeFolderNote();

// Whether other processes can reach this copy's windows: false when there is no usable runtime
// folder or this copy cannot listen in it; RuntimeFolderNote then says why. (The other copies of
// this process reach them either way.) Decided by the first window; before it, whether a runtime
// folder is usable.
bool CrossProcessAvailable();

// Withdraws this copy: stops listening, removes its announcements and files, detaches its sources
// and timers from every context and lets the end of a thread no longer call into it, so the code
// of an unloaded library is never reached again. Runs by itself when the library or program that
// holds this copy is unloaded or ends. Afterwards only a SendMessage on a window's own thread
// still reaches it. REQUIRES: no window procedure of this copy running.
void ShutdownMessageLayer();

}  // namespace platform

#endif  // VELKA_PLATFORM_MSG_MESSAGE_LAYER_H_
