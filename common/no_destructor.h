// NoDestructor<T>: a process-wide object built on first use and never destroyed by the C++ run
// time. The library's start and end code run from the loader, in an order that static
// constructors and destructors do not follow; objects that must outlive that code live here and
// are emptied explicitly by the end code.
#ifndef VELKA_COMMON_NO_DESTRUCTOR_H_
#define VELKA_COMMON_NO_DESTRUCTOR_H_

#include <new>
#include <utility>

template <typename T>
class NoDestructor {
 public:
  template <typename... Args>
  explicit NoDestructor(Args&&... args) {
    new (storage_) T(std::forward<Args>(args)...);
  }
  NoDestructor(const NoDestructor&) = delete;
  NoDestructor& operator=(const NoDestructor&) = delete;
  ~NoDestructor() = default;

  T& operator*() { return *get(); }
  T* operator->() { return get(); }
  T* get() { return std::launder(reinterpret_cast<T*>(storage_)); }
  // Destroys the object for good: the end code of an unloading library, after which nothing may
  // touch it again.
  void Destroy() { get()->~T(); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

#endif  // VELKA_COMMON_NO_DESTRUCTOR_H_
