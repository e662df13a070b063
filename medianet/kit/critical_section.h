#pragma once
// Recursive critical section and its scoped holder. The thread that holds a
// critical section may enter it again; every Enter needs its Leave.

#include <mutex>

namespace webrtc {

class CriticalSectionWrapper {
 public:
  // A new critical section, owned by the caller (delete it when done).
  static CriticalSectionWrapper* CreateCriticalSection() { return new CriticalSectionWrapper(); }

  CriticalSectionWrapper() = default;
  ~CriticalSectionWrapper() = default;
  CriticalSectionWrapper(const CriticalSectionWrapper&) = delete;
  CriticalSectionWrapper& operator=(const CriticalSectionWrapper&) = delete;

  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

// Enters the critical section at construction and leaves it at destruction.
class CriticalSectionScoped {
 public:
  explicit CriticalSectionScoped(CriticalSectionWrapper* critsec) : critsec_(critsec) { critsec_->Enter(); }
  ~CriticalSectionScoped() { critsec_->Leave(); }
  CriticalSectionScoped(const CriticalSectionScoped&) = delete;
  CriticalSectionScoped& operator=(const CriticalSectionScoped&) = delete;

 private:
  CriticalSectionWrapper* critsec_;
};

}  // namespace webrtc
