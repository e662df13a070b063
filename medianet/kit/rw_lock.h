#pragma once
// Reader-writer lock: many shared holders or one exclusive holder, with
// scoped holders for both. Not recursive: a thread must not take it again.

#include <shared_mutex>

namespace webrtc {

class RWLockWrapper {
 public:
  // A new lock, owned by the caller.
  static RWLockWrapper* CreateRWLock() { return new RWLockWrapper(); }

  RWLockWrapper() = default;
  ~RWLockWrapper() = default;
  RWLockWrapper(const RWLockWrapper&) = delete;
  RWLockWrapper& operator=(const RWLockWrapper&) = delete;

  void AcquireLockExclusive() { mutex_.lock(); }
  void ReleaseLockExclusive() { mutex_.unlock(); }
  void AcquireLockShared() { mutex_.lock_shared(); }
  void ReleaseLockShared() { mutex_.unlock_shared(); }

 private:
  std::shared_mutex mutex_;
};

class ReadLockScoped {
 public:
  explicit ReadLockScoped(RWLockWrapper& lock) : lock_(lock) { lock_.AcquireLockShared(); }
  ~ReadLockScoped() { lock_.ReleaseLockShared(); }
  ReadLockScoped(const ReadLockScoped&) = delete;
  ReadLockScoped& operator=(const ReadLockScoped&) = delete;

 private:
  RWLockWrapper& lock_;
};

class WriteLockScoped {
 public:
  explicit WriteLockScoped(RWLockWrapper& lock) : lock_(lock) { lock_.AcquireLockExclusive(); }
  ~WriteLockScoped() { lock_.ReleaseLockExclusive(); }
  WriteLockScoped(const WriteLockScoped&) = delete;
  WriteLockScoped& operator=(const WriteLockScoped&) = delete;

 private:
  RWLockWrapper& lock_;
};

}  // namespace webrtc
