// Per-thread message queues; see thread_queue.h.
#include "platform/msg/thread_queue.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/msg/wire.h"

namespace platform::msg_internal {

namespace {

// How many posted messages one pass of the source handles before it lets other sources run.
constexpr int kPostedPerDispatch = 64;

struct QueueSource {
  GSource base;
  ThreadQueue* queue;  // cleared before the queue goes away
};

gboolean DispatchQueueSource(GSource* source, GSourceFunc, gpointer) {
  ThreadQueue* queue = reinterpret_cast<QueueSource*>(source)->queue;
  if (queue != nullptr) queue->DispatchFromSource();
  return G_SOURCE_CONTINUE;
}

GSourceFuncs kQueueSourceFuncs = {nullptr, nullptr, DispatchQueueSource, nullptr, nullptr, nullptr};

// A thread's queue is owned by the copy's table of queues and lives until the thread ends (or
// longer, while senders hold it); then its windows go and its waiting senders are answered. A
// pthread key notices the end, rather than a thread_local object with a destructor, which would
// keep the library that holds this copy from ever being unloaded. The copy's shut-down deletes the
// key and lets go of every queue.
std::mutex g_key_mu;
pthread_key_t g_queue_key;
bool g_key_made = false;
std::atomic<bool> g_ended{false};
thread_local ThreadQueue* tls_queue = nullptr;

void QueueThreadEnded(void* value) {
  auto* queue = static_cast<ThreadQueue*>(value);
  tls_queue = nullptr;
  std::shared_ptr<ThreadQueue> keep = queue->shared_from_this();
  keep->Close();
  ForgetQueue(*keep);
}

}  // namespace

pid_t CurrentTid() {
  static thread_local pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
  return tid;
}

int64_t NowMs() {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::shared_ptr<ThreadQueue> CurrentQueue(bool create) {
  bool ended = g_ended.load(std::memory_order_acquire);
  if (tls_queue != nullptr && !ended) return tls_queue->shared_from_this();
  if (!create) return nullptr;
  auto queue = std::make_shared<ThreadQueue>();
  if (ended) return queue;  // after the shut-down: for this one call only
  {
    std::lock_guard<std::mutex> lock(g_key_mu);
    if (!g_key_made) g_key_made = pthread_key_create(&g_queue_key, QueueThreadEnded) == 0;
    if (g_key_made) pthread_setspecific(g_queue_key, queue.get());
  }
  tls_queue = queue.get();
  RegisterQueue(queue);
  return queue;
}

void ForgetThreadEnds() {
  std::lock_guard<std::mutex> lock(g_key_mu);
  g_ended.store(true, std::memory_order_release);
  if (g_key_made) pthread_key_delete(g_queue_key);
  g_key_made = false;
}

ThreadQueue::ThreadQueue() : tid_(CurrentTid()) {
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

ThreadQueue::~ThreadQueue() {
  DetachSource();
  if (context_ != nullptr) g_main_context_unref(context_);
  if (wake_fd_ >= 0) close(wake_fd_);
}

void ThreadQueue::Signal() {
  uint64_t one = 1;
  ssize_t ignored = write(wake_fd_, &one, sizeof one);
  (void)ignored;
}

void ThreadQueue::Drain() {
  uint64_t count = 0;
  ssize_t ignored = read(wake_fd_, &count, sizeof count);
  (void)ignored;
}

bool ThreadQueue::HasWork() {
  std::lock_guard<std::mutex> lock(mu_);
  return !sent_.empty() || !posted_.empty();
}

bool ThreadQueue::Post(const PostedMessage& message) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (closed_) return false;
    posted_.push_back(message);
  }
  Signal();
  return true;
}

bool ThreadQueue::Send(const std::shared_ptr<SentMessage>& message) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (closed_) return false;
    sent_.push_back(message);
  }
  Signal();
  return true;
}

GMainContext* ThreadQueue::EnsureContext() {
  if (context_ != nullptr) return context_;
  if (GMainContext* pushed = g_main_context_get_thread_default()) {
    context_ = g_main_context_ref(pushed);
  } else if (getpid() == tid_) {
    context_ = g_main_context_ref(g_main_context_default());
  } else {
    // A thread without a loop of its own: it runs this context with RunMessageLoop or a modal run.
    context_ = g_main_context_new();
    private_context_ = true;
  }
  source_ = g_source_new(&kQueueSourceFuncs, sizeof(QueueSource));
  reinterpret_cast<QueueSource*>(source_)->queue = this;
  g_source_add_unix_fd(source_, wake_fd_, G_IO_IN);
  // Modal runs started by a window procedure must still get this thread's messages.
  g_source_set_can_recurse(source_, TRUE);
  g_source_set_name(source_, "velka message queue");
  g_source_attach(source_, context_);
  return context_;
}

void ThreadQueue::DetachSource() {
  if (source_ == nullptr) return;
  reinterpret_cast<QueueSource*>(source_)->queue = nullptr;
  g_source_destroy(source_);
  g_source_unref(source_);
  source_ = nullptr;
}

void ThreadQueue::ProcessSent() {
  for (;;) {
    std::shared_ptr<SentMessage> message;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (sent_.empty()) return;
      message = std::move(sent_.front());
      sent_.pop_front();
    }
    int expected = SentMessage::kQueued;
    if (!message->state.compare_exchange_strong(expected, SentMessage::kTaken)) continue;
    LRESULT result = 0;
    message->handled = DeliverToWindow(*this, message->hwnd, message->msg, message->wparam,
                                       message->lparam, &result, message->sender);
    Complete(*message, result);
  }
}

void ThreadQueue::DispatchFromSource() {
  Drain();
  ProcessSent();
  for (int i = 0; i < kPostedPerDispatch; ++i) {
    PostedMessage message{};
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (posted_.empty()) return;
      message = posted_.front();
      posted_.pop_front();
    }
    LRESULT ignored = 0;
    DeliverToWindow(*this, message.hwnd, message.msg, message.wparam, message.lparam, &ignored,
                    message.sender);
    ProcessSent();
  }
  if (HasWork()) Signal();  // the rest on the next pass
}

ThreadQueue::WaitEnd ThreadQueue::Wait(const std::function<bool()>& done, int extra_fd,
                                       const std::function<bool()>& on_extra, int64_t deadline_ms,
                                       int cancel_fd) {
  WaitEnd end = WaitEnd::kTimeout;
  for (;;) {
    ProcessSent();
    if (done()) {
      end = WaitEnd::kDone;
      break;
    }
    int timeout = -1;
    if (deadline_ms >= 0) {
      int64_t left = deadline_ms - NowMs();
      if (left <= 0) break;
      timeout = static_cast<int>(left);
    }
    struct pollfd fds[3] = {{wake_fd_, POLLIN, 0}, {extra_fd, POLLIN, 0}, {cancel_fd, POLLIN, 0}};
    int r = poll(fds, 3, timeout);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents != 0) Drain();
    if (fds[2].revents != 0) {
      end = WaitEnd::kCancelled;
      break;
    }
    if (fds[1].revents != 0 && on_extra && on_extra()) {
      end = WaitEnd::kDone;
      break;
    }
  }
  // The wait took wake-ups that were meant for the context's source as well.
  if (HasWork()) Signal();
  return end;
}

void ThreadQueue::Close() {
  std::deque<std::shared_ptr<SentMessage>> sent;
  {
    std::lock_guard<std::mutex> lock(mu_);
    closed_ = true;
    sent.swap(sent_);
    posted_.clear();
  }
  for (auto& message : sent) {
    int expected = SentMessage::kQueued;
    if (message->state.compare_exchange_strong(expected, SentMessage::kTaken)) {
      Complete(*message, 0);
    }
  }
  DropThreadWindows(*this);
  DetachSource();
}

void WriteReply(int fd, LRESULT result) {
  WireHeader reply;
  reply.kind = kReply;
  reply.lparam = static_cast<uint64_t>(result);
  // The sender's socket buffer is empty at this point; a sender that has gone does not matter.
  ssize_t ignored = send(fd, &reply, sizeof reply, MSG_NOSIGNAL | MSG_DONTWAIT);
  (void)ignored;
  close(fd);
}

void Complete(SentMessage& message, LRESULT result) {
  if (message.reply_fd >= 0) {
    int fd = message.reply_fd;
    message.reply_fd = -1;
    WriteReply(fd, result);
    return;
  }
  message.result = result;
  std::shared_ptr<ThreadQueue> waiter = message.waiter;
  message.state.store(SentMessage::kDone, std::memory_order_release);
  if (waiter) waiter->Signal();
}

}  // namespace platform::msg_internal
