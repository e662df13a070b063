#include "kit/event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kit_event {

class Event final : public webrtc::EventWrapper {
 public:
  bool Set() override {
    std::lock_guard<std::mutex> hold(mutex_);
    if (waiters_ > 0) {
      ++generation_;  // releases everyone waiting now
    } else {
      signaled_ = true;  // kept for the next Wait
    }
    cond_.notify_all();
    return true;
  }

  bool Reset() override {
    std::lock_guard<std::mutex> hold(mutex_);
    signaled_ = false;
    return true;
  }

  webrtc::EventTypeWrapper Wait(unsigned long max_time_ms) override {
    std::unique_lock<std::mutex> hold(mutex_);
    if (signaled_) {
      signaled_ = false;
      return webrtc::kEventSignaled;
    }
    // A zero wait only looks: no sleep in the condition (a timed wait that
    // has run out still goes through the kernel).
    if (max_time_ms == 0) return webrtc::kEventTimeout;
    const uint64_t generation = generation_;
    auto released = [&] { return generation_ != generation; };
    ++waiters_;
    bool signaled;
    if (max_time_ms == webrtc::kEventInfinite) {
      cond_.wait(hold, released);
      signaled = true;
    } else {
      signaled = cond_.wait_for(hold, std::chrono::milliseconds(max_time_ms), released);
    }
    --waiters_;
    return signaled ? webrtc::kEventSignaled : webrtc::kEventTimeout;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cond_;
  bool signaled_ = false;
  int waiters_ = 0;
  uint64_t generation_ = 0;
};

}  // namespace kit_event

namespace webrtc {

EventWrapper* EventWrapper::Create() { return new kit_event::Event(); }

EventWrapper* EventFactoryImpl::CreateEvent() { return EventWrapper::Create(); }

}  // namespace webrtc
