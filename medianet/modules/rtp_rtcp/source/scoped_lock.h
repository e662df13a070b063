#pragma once
// A guard over a kit critical section: it enters the section when made and
// leaves it when it goes out of scope, unless it was left before. The
// critical sections are re-entrant, so a thread that holds one may take a
// second guard over it.

#include "kit/critical_section.h"

namespace webrtc {

class ScopedLock {
 public:
  explicit ScopedLock(CriticalSectionWrapper* critsect) : critsect_(critsect) { critsect_->Enter(); }
  ~ScopedLock() { Leave(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

  // Leaves the section early and forgets it; the guard then does nothing.
  void Leave() {
    if (critsect_ != nullptr) {
      critsect_->Leave();
      critsect_ = nullptr;
    }
  }

 private:
  CriticalSectionWrapper* critsect_;
};

}  // namespace webrtc
