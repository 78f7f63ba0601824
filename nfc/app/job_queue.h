// The job record of a host-program notification (ST_CMD_MSG) and the bounded ring that holds the
// records waiting for delivery (CQueue), with the rule that turns ASyncEndEventID into the base of
// the WM_COPYDATA event numbers.
//
// Thread safety: CQueue's operations take its lock themselves; a caller that needs several of them
// as one step holds lock() around them (the lock may be taken again by the holder). GetCount is an
// unlocked look that only serves to decide whether to wait.
#ifndef VELKA_NFC_APP_JOB_QUEUE_H_
#define VELKA_NFC_APP_JOB_QUEUE_H_

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "common/thread/qrx_critical_section.h"
#include "platform/msg/msg_types.h"

namespace nfc {

// The record kind JobAdd gives every record; the worker delivers only these.
inline constexpr int kJobSendCopyData = 100;
// The event base when the host program set no ASyncEndEventID.
inline constexpr int kDefaultEventBase = 35000;

struct ST_CMD_MSG {
  int nID = 0;
  int nEvent = 0;
  HWND hwnd = 0;
  std::string EventID;
  std::string data;
};

// The integer value of EventID (blanks, an optional sign, then the leading digits; 0 without
// digits), or kDefaultEventBase when EventID is empty.
int EventBaseOf(const std::string& event_id);

template <typename T>
class CQueueData {
 public:
  virtual ~CQueueData() = default;
  T data{};
  CQueueData* next = nullptr;
};

template <typename T>
class CQueue {
 public:
  static constexpr int kCapacity = 20;

  CQueue() = default;
  CQueue(const CQueue&) = delete;
  CQueue& operator=(const CQueue&) = delete;
  virtual ~CQueue() {
    std::lock_guard<CQRXCriticalSection> lock(m_cs);
    FreeNodes();
  }

  // An empty ring of kCapacity nodes (an earlier ring is freed).
  void Init() {
    std::lock_guard<CQRXCriticalSection> lock(m_cs);
    FreeNodes();
    m_nCapacity = kCapacity;
    CQueueData<T>* first = new CQueueData<T>();
    CQueueData<T>* last = first;
    for (int i = 1; i < m_nCapacity; ++i) {
      last->next = new CQueueData<T>();
      last = last->next;
    }
    last->next = first;
    m_pFirst = m_pRead = m_pWrite = first;
    m_nCount.store(0);
    m_bCreated = true;
  }

  void RemoveAll() {
    std::lock_guard<CQRXCriticalSection> lock(m_cs);
    m_pRead = m_pWrite = m_pFirst;
    m_nCount.store(0);
  }

  // False when the ring does not exist or is full.
  bool Put(const T& item) {
    std::lock_guard<CQRXCriticalSection> lock(m_cs);
    if (!m_bCreated || m_nCount.load() + 1 > m_nCapacity) return false;
    m_pWrite->data = item;
    m_pWrite = m_pWrite->next;
    m_nCount.fetch_add(1);
    return true;
  }

  // False when nothing waits.
  bool Get(T* item) {
    std::lock_guard<CQRXCriticalSection> lock(m_cs);
    if (!m_bCreated || m_nCount.load() <= 0) return false;
    m_nCount.fetch_sub(1);
    *item = m_pRead->data;
    m_pRead->data = T{};
    m_pRead = m_pRead->next;
    return true;
  }

  int GetCount() const { return m_nCount.load(); }
  int GetCapacity() const { return m_nCapacity; }
  CQRXCriticalSection& lock() { return m_cs; }

 private:
  void FreeNodes() {
    if (!m_bCreated) return;
    CQueueData<T>* node = m_pFirst;
    for (int i = 0; i < m_nCapacity; ++i) {
      CQueueData<T>* next = node->next;
      delete node;
      node = next;
    }
    m_pFirst = m_pRead = m_pWrite = nullptr;
    m_bCreated = false;
  }

  CQRXCriticalSection m_cs;
  int m_nCapacity = 0;
  std::atomic<int> m_nCount{0};
  CQueueData<T>* m_pFirst = nullptr;
  CQueueData<T>* m_pRead = nullptr;
  CQueueData<T>* m_pWrite = nullptr;
  bool m_bCreated = false;
};

}  // namespace nfc

#endif  // VELKA_NFC_APP_JOB_QUEUE_H_
