// The window table of one copy of the message layer: classes, windows, sending and posting,
// finding windows here and in other processes; see message_layer.h. Timers and loops are in
// message_loops.cc, the per-thread queues in thread_queue.cc.
#include "platform/msg/message_layer.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/msg/ipc_client.h"
#include "platform/msg/layer_state.h"
#include "platform/msg/process_copies.h"
#include "platform/msg/runtime_folder.h"
#include "platform/unique_fd.h"

namespace platform {

namespace mi = msg_internal;

namespace msg_internal {

Layer& L() {
  // Never destroyed, so window procedures and the host's threads may still reach it while the
  // process ends; in static storage, so an unloaded copy leaves nothing on the heap once its
  // shut-down has emptied it.
  alignas(Layer) static unsigned char storage[sizeof(Layer)];
  static Layer* layer = new (storage) Layer();
  return *layer;
}

namespace {

std::string LowerCase(const char* s) {
  std::string out = s == nullptr ? "" : s;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The sender of the message each thread's innermost window procedure is handling (0: none).
thread_local pid_t t_sender = 0;

// Calls a procedure with `sender` (0: this process) as the sender of its message; a procedure that
// sends to another window of this thread meanwhile gives that one this process as its sender.
LRESULT CallProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam,
                 pid_t sender = 0) {
  const pid_t outer = t_sender;
  t_sender = sender != 0 ? sender : getpid();
  LRESULT result = 0;
  try {
    result = proc(hwnd, msg, wparam, lparam);
  } catch (...) {
    result = 0;  // a procedure's fault must not unwind through a GLib dispatch or a socket answer
  }
  t_sender = outer;
  return result;
}

void HandleIncomingPump(void* queue) { static_cast<ThreadQueue*>(queue)->ProcessSent(); }

// The server thread's handler of a frame from another process or copy.
bool HandleIncoming(const WireHeader& h, std::vector<unsigned char>&& data, int fd,
                    pid_t peer_pid) {
  std::shared_ptr<Window> win = IsLocal(h.hwnd) ? FindLocal(h.hwnd) : nullptr;
  if (h.kind == kPost) {
    bool queued = win != nullptr && h.msg == WM_CLOSE &&
                  win->owner->Post(PostedMessage{h.hwnd, WM_CLOSE, 0, 0, peer_pid});
    WriteReply(fd, queued ? 1 : 0);
    return true;
  }
  if (win == nullptr || (h.msg != WM_COPYDATA && h.msg != WM_CLOSE)) {
    WriteReply(fd, 0);
    return true;
  }
  auto message = std::make_shared<SentMessage>();
  message->hwnd = h.hwnd;
  message->msg = h.msg;
  if (h.msg == WM_COPYDATA) {
    message->wparam = static_cast<WPARAM>(h.wparam);
    message->data = std::move(data);
    message->cds.dwData = static_cast<uintptr_t>(h.lparam);
    message->cds.cbData = static_cast<uint32_t>(message->data.size());
    message->cds.lpData = message->data.empty() ? nullptr : message->data.data();
    message->lparam = reinterpret_cast<LPARAM>(&message->cds);
  }
  message->reply_fd = fd;
  message->sender = peer_pid;
  // The sender may be the owner thread itself, parked in another copy's wait: then it must run
  // our queue. The request goes on a duplicate of the connection, so the owner may answer and
  // close its own descriptor at any time after the message is queued.
  int pump_fd = -1;
  if (peer_pid == getpid() && static_cast<pid_t>(h.extra) == win->owner->tid()) {
    pump_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  }
  if (!win->owner->Send(message)) {
    message->reply_fd = -1;
    WriteReply(fd, 0);
  } else if (pump_fd >= 0) {
    WireHeader pump;
    pump.kind = kPump;
    pump.lparam = reinterpret_cast<uintptr_t>(&HandleIncomingPump);
    pump.extra = reinterpret_cast<uintptr_t>(win->owner.get());
    ssize_t ignored = send(pump_fd, &pump, sizeof pump, MSG_NOSIGNAL | MSG_DONTWAIT);
    (void)ignored;
  }
  if (pump_fd >= 0) close(pump_fd);
  return true;
}

}  // namespace

bool IsLocal(HWND hwnd) {
  int copy = L().copy.load(std::memory_order_acquire);
  return copy > 0 && HandlePid(hwnd) == getpid() && HandleCopy(hwnd) == copy;
}

std::shared_ptr<Window> FindLocal(HWND hwnd) {
  Layer& l = L();
  std::lock_guard<std::mutex> lock(l.mu);
  auto it = l.windows.find(hwnd);
  return it == l.windows.end() ? nullptr : it->second;
}

std::string Folder() {
  Layer& l = L();
  std::lock_guard<std::mutex> lock(l.ipc_mu);
  if (!l.folder_resolved) {
    l.dir = ResolveRuntimeFolder(&l.folder_note);
    l.folder_resolved = true;
  }
  return l.dir;
}

std::string AnnounceFolder() {
  Layer& l = L();
  std::lock_guard<std::mutex> lock(l.ipc_mu);
  return l.announce ? l.dir : std::string();
}

// Takes this copy's number and starts listening, once, when the first window is made. The number
// is held inside the process (process_copies.h), so it differs from that of every other copy of
// this process with or without a runtime folder. With a folder the copy's lock file there holds
// the same number, which also keeps it apart from a copy of an older layer that takes its number
// only there. A copy that can hold no number at all makes no windows: a handle it gave out could
// be another copy's.
void EnsureIpc() {
  Layer& l = L();
  if (l.copy.load(std::memory_order_acquire) >= 0) return;
  std::string dir = Folder();
  std::lock_guard<std::mutex> lock(l.ipc_mu);
  if (l.copy.load(std::memory_order_relaxed) >= 0) return;
  if (l.shut_down) {
    l.copy.store(0, std::memory_order_release);
    return;
  }
  bool in_process = true;
  bool folder = !dir.empty();
  std::string in_process_why;
  int copy = 0;
  UniqueFd own;
  int lock_fd = -1;
  for (int n = 1; n <= kMaxCopies && copy == 0; ++n) {
    UniqueFd sock;
    if (in_process) {
      bool taken = false;
      sock.Reset(ListenInProcess(n, &taken));
      if (!sock.valid() && taken) continue;
      if (!sock.valid()) {
        in_process_why = strerror(errno);
        in_process = false;
      }
    }
    if (folder) {
      CopyClaim claim = ClaimCopyNumber(dir, n, &lock_fd);
      if (claim == CopyClaim::kTaken) continue;  // a copy of an older layer holds it there
      if (claim == CopyClaim::kFailed) {
        std::string why = strerror(errno);
        folder = false;
        lock_fd = -1;
        l.folder_note = "cannot take a copy number in " + dir + " (" + why +
                        "): windows are reached only inside the process";
      }
    }
    if (!sock.valid() && lock_fd < 0) break;  // nothing can hold a number
    copy = n;
    own = std::move(sock);
  }
  if (copy == 0) {
    l.folder_note = "no window handles can be had (" +
                    (in_process_why.empty() ? std::string("every copy number is taken")
                                            : "in-process sockets: " + in_process_why) +
                    "): windows cannot be made";
    l.copy.store(0, std::memory_order_release);
    return;
  }
  std::vector<IpcServer::Listener> listeners;
  if (own.valid()) listeners.push_back({own.Release(), "", true});
  if (lock_fd >= 0) {
    // The lock holds the number even when the socket cannot be made; then nothing is announced.
    l.lock_fd = lock_fd;
    std::string socket = SocketPath(dir, getpid(), copy);
    int fd = IpcServer::ListenAt(socket);
    if (fd >= 0) {
      listeners.push_back({fd, socket, false});
      l.announce = true;
    } else {
      std::string why = strerror(errno);
      l.folder_note = "cannot listen on " + socket + " (" + why +
                      "): windows are reached only inside the process";
    }
  }
  if (!listeners.empty()) {
    l.server = std::make_unique<IpcServer>();
    if (!l.server->Start(std::move(listeners), HandleIncoming)) {
      std::string why = strerror(errno);
      l.server.reset();
      l.announce = false;
      if (l.lock_fd < 0) copy = 0;  // the number went with the in-process socket
      const char* effect = copy == 0 ? "windows cannot be made" : "windows stay inside this copy";
      l.folder_note = "cannot start serving windows (" + why + "): " + effect;
    }
  }
  if (l.announce) ScanEntries(dir, getpid(), copy);  // sweeps what ended processes left behind
  l.copy.store(copy, std::memory_order_release);
}

bool MayCreateWindows() {
  Layer& l = L();
  std::lock_guard<std::mutex> lock(l.ipc_mu);
  return !l.shut_down && l.copy.load(std::memory_order_relaxed) > 0;
}

bool DeliverToWindow(ThreadQueue& owner, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam,
                     LRESULT* result, pid_t sender) {
  *result = 0;
  std::shared_ptr<Window> win = FindLocal(hwnd);
  if (win == nullptr || win->owner.get() != &owner || win->destroying) return false;
  *result = CallProc(win->proc, hwnd, msg, wparam, lparam, sender);
  return true;
}

void RegisterQueue(const std::shared_ptr<ThreadQueue>& queue) {
  Layer& l = L();
  std::lock_guard<std::mutex> lock(l.mu);
  l.queues.push_back(queue);
}

void ForgetQueue(ThreadQueue& queue) {
  std::shared_ptr<ThreadQueue> gone;  // freed outside the lock
  Layer& l = L();
  std::lock_guard<std::mutex> lock(l.mu);
  for (auto it = l.queues.begin(); it != l.queues.end(); ++it) {
    if (it->get() == &queue) {
      gone = std::move(*it);
      l.queues.erase(it);
      break;
    }
  }
}

void DropThreadWindows(ThreadQueue& owner) {
  std::vector<std::shared_ptr<Window>> gone;
  Layer& l = L();
  {
    std::lock_guard<std::mutex> lock(l.mu);
    for (auto it = l.windows.begin(); it != l.windows.end();) {
      if (it->second->owner.get() == &owner) {
        gone.push_back(it->second);
        it = l.windows.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& win : gone) ReleaseWindow(*win);
}

void ReleaseWindow(Window& win) {
  std::map<UINT_PTR, GSource*> timers;
  std::vector<std::shared_ptr<ModalRun>> modal;
  {
    std::lock_guard<std::mutex> lock(L().mu);
    timers.swap(win.timers);
    modal.swap(win.modal);
  }
  for (auto& [id, source] : timers) {
    g_source_destroy(source);
    g_source_unref(source);
  }
  for (auto& run : modal) {
    {
      std::lock_guard<std::mutex> lock(L().mu);
      if (!run->ended.load()) run->code = -1;
    }
    run->ended.store(true, std::memory_order_release);
    g_main_context_wakeup(run->context);
  }
  std::string dir = AnnounceFolder();
  if (!dir.empty()) RemoveEntry(dir, win.hwnd);
}

}  // namespace msg_internal

using mi::L;

bool RegisterWindowClass(const char* class_name, WNDPROC proc) {
  if (class_name == nullptr || class_name[0] == '\0' || proc == nullptr) return false;
  mi::Layer& l = L();
  std::lock_guard<std::mutex> lock(l.mu);
  l.classes[mi::LowerCase(class_name)] = mi::WindowClass{class_name, proc};
  return true;
}

HWND CreateWindow(const char* class_name, void* create_param) {
  mi::Layer& l = L();
  mi::WindowClass cls;
  {
    std::lock_guard<std::mutex> lock(l.mu);
    auto it = l.classes.find(mi::LowerCase(class_name));
    if (it == l.classes.end()) return 0;
    cls = it->second;
  }
  mi::EnsureIpc();
  if (!mi::MayCreateWindows()) return 0;
  std::shared_ptr<mi::ThreadQueue> owner = mi::CurrentQueue(true);
  owner->EnsureContext();
  auto win = std::make_shared<mi::Window>();
  win->class_name = cls.name;
  win->proc = cls.proc;
  win->owner = owner;
  win->user_data = create_param;
  {
    std::lock_guard<std::mutex> lock(l.mu);
    uint64_t copy = static_cast<uint64_t>(l.copy.load(std::memory_order_relaxed));
    HWND hwnd = 0;
    do {  // the counter wraps after 16 million windows; a handle still in use is skipped
      l.next_counter = (l.next_counter + 1) & 0xFFFFFF;
      if (l.next_counter == 0) continue;
      hwnd = (static_cast<uint64_t>(getpid()) << 32) | (copy << 24) | l.next_counter;
    } while (hwnd == 0 || l.windows.count(hwnd) != 0);
    win->hwnd = hwnd;
    l.windows.emplace(hwnd, win);
  }
  if (mi::CallProc(win->proc, win->hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(create_param)) ==
      -1) {
    DestroyWindow(win->hwnd);
    return 0;
  }
  std::string dir = mi::AnnounceFolder();
  if (!dir.empty() && IsWindow(win->hwnd)) mi::WriteEntry(dir, win->hwnd, win->class_name);
  return win->hwnd;
}

bool DestroyWindow(HWND hwnd) {
  if (!mi::IsLocal(hwnd)) return false;
  std::shared_ptr<mi::Window> win = mi::FindLocal(hwnd);
  if (win == nullptr || !win->owner->IsCurrentThread() || win->destroying) return false;
  win->destroying = true;  // owner thread only
  mi::CallProc(win->proc, hwnd, WM_DESTROY, 0, 0);
  {
    std::lock_guard<std::mutex> lock(L().mu);
    L().windows.erase(hwnd);
  }
  mi::ReleaseWindow(*win);
  return true;
}

bool IsWindow(HWND hwnd) {
  if (hwnd == 0) return false;
  if (mi::IsLocal(hwnd)) return mi::FindLocal(hwnd) != nullptr;
  std::string dir = mi::Folder();
  return !dir.empty() && mi::EntryAlive(dir, hwnd);
}

HWND FindWindow(const char* class_name) {
  bool any = class_name == nullptr || class_name[0] == '\0';
  mi::Layer& l = L();
  {
    std::lock_guard<std::mutex> lock(l.mu);
    for (auto it = l.windows.rbegin(); it != l.windows.rend(); ++it) {
      if (any || strcasecmp(it->second->class_name.c_str(), class_name) == 0) return it->first;
    }
  }
  std::string dir = mi::Folder();
  if (dir.empty()) return 0;
  HWND best = 0;
  int64_t best_ns = -1;
  for (const mi::Entry& e : mi::ScanEntries(dir, getpid(), l.copy.load())) {
    if (!any && strcasecmp(e.class_name.c_str(), class_name) != 0) continue;
    if (e.announced_ns > best_ns || (e.announced_ns == best_ns && e.hwnd > best)) {
      best = e.hwnd;
      best_ns = e.announced_ns;
    }
  }
  return best;
}

std::vector<HWND> ListOwnWindows() {
  std::vector<HWND> out;
  mi::Layer& l = L();
  std::lock_guard<std::mutex> lock(l.mu);
  for (auto& [hwnd, win] : l.windows) out.push_back(hwnd);
  return out;
}

bool ProcessHasWindow(ProcessId pid) {
  {
    mi::Layer& l = L();
    std::lock_guard<std::mutex> lock(l.mu);
    if (pid == getpid() && !l.windows.empty()) return true;
  }
  std::string dir = mi::Folder();
  if (dir.empty()) return false;
  for (const mi::Entry& e : mi::ScanEntries(dir, getpid(), L().copy.load())) {
    if (mi::HandlePid(e.hwnd) == pid) return true;
  }
  return false;
}

void SetWindowUserData(HWND hwnd, void* data) {
  if (auto win = mi::FindLocal(hwnd)) {
    std::lock_guard<std::mutex> lock(L().mu);
    win->user_data = data;
  }
}

void* GetWindowUserData(HWND hwnd) {
  if (auto win = mi::FindLocal(hwnd)) {
    std::lock_guard<std::mutex> lock(L().mu);
    return win->user_data;
  }
  return nullptr;
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_CLOSE) DestroyWindow(hwnd);
  return 0;
}

bool PostMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (hwnd == 0) return false;
  if (mi::IsLocal(hwnd)) {
    std::shared_ptr<mi::Window> win = mi::FindLocal(hwnd);
    return win != nullptr && win->owner->Post(mi::PostedMessage{hwnd, msg, wparam, lparam});
  }
  if (msg != WM_CLOSE) return false;
  mi::IpcRequest request;
  request.kind = mi::kPost;
  request.hwnd = hwnd;
  request.msg = msg;
  LRESULT queued = 0;
  return mi::IpcCall(mi::Folder(), request, SendOptions{}, &queued) && queued == 1;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  SendMessageTimeout(hwnd, msg, wparam, lparam, SendOptions{}, &result);
  return result;
}

bool SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam,
                        const SendOptions& options, LRESULT* result) {
  *result = 0;
  if (hwnd == 0) return false;
  if (!mi::IsLocal(hwnd)) {
    mi::IpcRequest request;
    request.kind = mi::kSend;
    request.hwnd = hwnd;
    request.msg = msg;
    if (msg == WM_COPYDATA) {
      const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
      if (cds == nullptr || (cds->cbData > 0 && cds->lpData == nullptr) ||
          cds->cbData > kMaxCopyDataBytes) {
        return false;
      }
      request.wparam = wparam;
      request.lparam = cds->dwData;
      request.data = cds->lpData;
      request.data_len = cds->cbData;
    } else if (msg != WM_CLOSE) {
      return false;  // other messages carry pointers or meanings that stay inside a process
    }
    return mi::IpcCall(mi::Folder(), request, options, result);
  }

  std::shared_ptr<mi::Window> win = mi::FindLocal(hwnd);
  if (win == nullptr) return false;
  if (win->owner->IsCurrentThread()) {
    if (win->destroying) return false;
    *result = mi::CallProc(win->proc, hwnd, msg, wparam, lparam);
    return true;
  }
  std::shared_ptr<mi::ThreadQueue> self = mi::CurrentQueue(true);
  auto message = std::make_shared<mi::SentMessage>();
  message->hwnd = hwnd;
  message->msg = msg;
  message->wparam = wparam;
  message->lparam = lparam;
  message->waiter = self;
  if (!win->owner->Send(message)) return false;
  int64_t deadline = options.timeout_ms >= 0 ? mi::NowMs() + options.timeout_ms : -1;
  int cancel_fd = options.cancel != nullptr ? options.cancel->fd() : -1;
  auto done = [&] {
    return message->state.load(std::memory_order_acquire) == mi::SentMessage::kDone;
  };
  for (;;) {
    if (self->Wait(done, -1, nullptr, deadline, cancel_fd) == mi::ThreadQueue::WaitEnd::kDone) {
      *result = message->result;
      return message->handled;
    }
    int expected = mi::SentMessage::kQueued;
    if (message->state.compare_exchange_strong(expected, mi::SentMessage::kCancelled)) {
      return false;
    }
    // The owner has started on it and its parameters may point into our memory: wait for the end.
    deadline = -1;
    cancel_fd = -1;
  }
}

SendCanceller::SendCanceller() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

SendCanceller::~SendCanceller() {
  if (fd_ >= 0) close(fd_);
}

void SendCanceller::Cancel() {
  cancelled_.store(true, std::memory_order_release);
  uint64_t one = 1;
  ssize_t ignored = write(fd_, &one, sizeof one);  // never read: stays readable
  (void)ignored;
}

ProcessId MessageSenderProcess() { return mi::t_sender; }

bool MessageFromThisProcess() { return mi::t_sender != 0 && mi::t_sender == getpid(); }

std::string RuntimeFolder() { return mi::Folder(); }

std::string RuntimeFolderNote() {
  mi::Folder();
  mi::Layer& l = L();
  std::lock_guard<std::mutex> lock(l.ipc_mu);
  return l.folder_note;
}

bool CrossProcessAvailable() {
  mi::Layer& l = L();
  if (l.copy.load(std::memory_order_acquire) >= 0) return !mi::AnnounceFolder().empty();
  return !mi::Folder().empty();
}

void ShutdownMessageLayer() {
  mi::Layer& l = L();
  std::unique_ptr<mi::IpcServer> server;
  std::string dir;
  int copy = -1;
  int lock_fd = -1;
  {
    std::lock_guard<std::mutex> lock(l.ipc_mu);
    if (l.shut_down) return;
    l.shut_down = true;
    server = std::move(l.server);
    if (l.lock_fd >= 0) dir = l.dir;
    l.announce = false;
    std::string().swap(l.dir);          // no folder from now on: windows stay local
    std::string().swap(l.folder_note);  // an unloaded copy leaves nothing on the heap
    l.folder_resolved = true;
    copy = l.copy.load();
    lock_fd = l.lock_fd;
    l.lock_fd = -1;
  }
  if (server) server->Stop();
  // Everything the copy owns leaves the table, to be freed here, outside the lock.
  std::map<HWND, std::shared_ptr<mi::Window>> windows;
  std::map<std::string, mi::WindowClass> classes;
  std::vector<std::shared_ptr<mi::ThreadQueue>> queues;
  {
    std::lock_guard<std::mutex> lock(l.mu);
    windows.swap(l.windows);
    classes.swap(l.classes);
    queues.swap(l.queues);
  }
  for (auto& [hwnd, win] : windows) {
    for (auto& [id, source] : win->timers) {
      g_source_destroy(source);
      g_source_unref(source);
    }
    win->timers.clear();
  }
  // Senders still waiting get 0; the queues' sources leave their contexts.
  for (auto& queue : queues) queue->Close();
  mi::ForgetThreadEnds();
  if (!dir.empty()) mi::RemoveCopyFiles(dir, getpid(), copy);
  if (lock_fd >= 0) close(lock_fd);
}

namespace {

// At the end of the process (or the unload of the library that holds this copy) the copy
// withdraws its socket and announcements, so other processes do not have to find them dead.
struct ShutdownAtExit {
  ~ShutdownAtExit() { ShutdownMessageLayer(); }
} shutdown_at_exit;

}  // namespace

}  // namespace platform
