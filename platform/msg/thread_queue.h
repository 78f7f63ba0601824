// Per-thread message queues of the message layer: the messages posted and sent to one thread's
// windows, the GLib source that hands them to that thread's context, and the wait of a thread that
// is sending a message and must keep handling what is sent to its own windows meanwhile.
//
// Thread safety: Post, Send, Signal and Close may be called from any thread. Everything else runs
// on the queue's own thread (REQUIRES: IsCurrentThread()).
#ifndef VELKA_PLATFORM_MSG_THREAD_QUEUE_H_
#define VELKA_PLATFORM_MSG_THREAD_QUEUE_H_

#include <glib.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/msg/msg_types.h"

namespace platform::msg_internal {

class ThreadQueue;

pid_t CurrentTid();
// CLOCK_MONOTONIC in milliseconds.
int64_t NowMs();

// One sent message, shared by its sender and the owner thread of its window.
struct SentMessage {
  enum State : int { kQueued, kTaken, kDone, kCancelled };

  HWND hwnd = 0;
  UINT msg = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  std::atomic<int> state{kQueued};
  LRESULT result = 0;    // written before state becomes kDone
  bool handled = false;  // a procedure ran (not: the window or its thread was gone)
  // A sender in this copy, woken when the message is done.
  std::shared_ptr<ThreadQueue> waiter;
  // A sender in another process or copy: its bytes, the record the procedure sees, and the
  // connection that takes the result.
  std::vector<unsigned char> data;
  COPYDATASTRUCT cds{};
  int reply_fd = -1;
  // The sending process as the connection's credentials name it; 0: this process.
  pid_t sender = 0;
};

struct PostedMessage {
  HWND hwnd;
  UINT msg;
  WPARAM wparam;
  LPARAM lparam;
  pid_t sender = 0;  // as SentMessage::sender
};

class ThreadQueue : public std::enable_shared_from_this<ThreadQueue> {
 public:
  ThreadQueue();
  ~ThreadQueue();
  ThreadQueue(const ThreadQueue&) = delete;
  ThreadQueue& operator=(const ThreadQueue&) = delete;

  pid_t tid() const { return tid_; }
  bool IsCurrentThread() const { return tid_ == CurrentTid(); }

  // Any thread. False once the thread has ended.
  bool Post(const PostedMessage& message);
  bool Send(const std::shared_ptr<SentMessage>& message);
  void Signal();

  // The context that runs this thread's windows; attaches the queue's source on first use.
  GMainContext* EnsureContext();
  GMainContext* context() const { return context_; }
  bool private_context() const { return private_context_; }

  // Handles every message sent to this thread's windows that is waiting.
  void ProcessSent();
  // The source's work: sent messages, then posted ones.
  void DispatchFromSource();

  enum class WaitEnd { kDone, kTimeout, kCancelled };
  // Waits until done() holds, handling sent messages meanwhile. `extra_fd` (or -1) is watched for
  // input and `on_extra` called when it is readable (true: finished). deadline_ms -1: none.
  WaitEnd Wait(const std::function<bool()>& done, int extra_fd,
               const std::function<bool()>& on_extra, int64_t deadline_ms, int cancel_fd);

  // The thread ends (or the copy shuts down): waiting senders get 0, later messages are refused,
  // the source leaves its context. Any thread.
  void Close();
  // RunMessageLoop's state (owner thread only).
  struct LoopRun {
    bool ended = false;
    int code = 0;
  };
  std::vector<LoopRun*> loops;  // innermost last
  bool quit_pending = false;
  int quit_code = 0;

 private:
  void Drain();
  void DetachSource();
  bool HasWork();

  const pid_t tid_;
  int wake_fd_ = -1;
  std::mutex mu_;
  std::deque<std::shared_ptr<SentMessage>> sent_;
  std::deque<PostedMessage> posted_;
  bool closed_ = false;
  GMainContext* context_ = nullptr;
  bool private_context_ = false;
  GSource* source_ = nullptr;
};

// The calling thread's queue in this copy; created on first use when `create` (after the copy's
// shut-down a new one each time).
std::shared_ptr<ThreadQueue> CurrentQueue(bool create);
// The copy shuts down: the end of a thread no longer calls into it (its code may be unmapped).
void ForgetThreadEnds();

// Completes a sent message: wakes the sender here, or answers the other process.
void Complete(SentMessage& message, LRESULT result);
void WriteReply(int fd, LRESULT result);

// Provided by the window table: calls the window's procedure when the window lives and belongs to
// `owner`; false when it does not. `sender` is the sending process (0: this one), which the
// procedure learns from MessageSenderProcess.
bool DeliverToWindow(ThreadQueue& owner, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam,
                     LRESULT* result, pid_t sender = 0);
// Provided by the window table: a thread's queue is created (the table owns it), or its thread
// ends (its windows go, the table lets go of it).
void RegisterQueue(const std::shared_ptr<ThreadQueue>& queue);
void ForgetQueue(ThreadQueue& queue);
void DropThreadWindows(ThreadQueue& owner);

}  // namespace platform::msg_internal

#endif  // VELKA_PLATFORM_MSG_THREAD_QUEUE_H_
