// CQRXCriticalSection: a lockable mutual-exclusion object with Lock and Unlock. Like the critical
// section it stands for, the thread that holds it may take it again.
//
// Thread safety: safe for concurrent use.
#ifndef VELKA_COMMON_THREAD_QRX_CRITICAL_SECTION_H_
#define VELKA_COMMON_THREAD_QRX_CRITICAL_SECTION_H_

#include <mutex>

class CQRXCriticalSection {
 public:
  CQRXCriticalSection() = default;
  CQRXCriticalSection(const CQRXCriticalSection&) = delete;
  CQRXCriticalSection& operator=(const CQRXCriticalSection&) = delete;

  virtual void Lock() { cs_.lock(); }
  virtual void Unlock() { cs_.unlock(); }
  virtual ~CQRXCriticalSection() = default;

  // BasicLockable, so std::lock_guard and std::condition_variable_any accept it.
  void lock() { Lock(); }
  void unlock() { Unlock(); }

 private:
  std::recursive_mutex cs_;
};

#endif  // VELKA_COMMON_THREAD_QRX_CRITICAL_SECTION_H_
