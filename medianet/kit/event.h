#pragma once
// Event with a timed wait, and the factory that makes events.
//
// Set() releases every thread waiting at that moment; when nobody waits the
// event stays signalled until one Wait() takes it (auto reset). Reset()
// clears a pending signal.

#include <cstdint>

namespace webrtc {

enum EventTypeWrapper {
  kEventSignaled = 1,
  kEventError = 2,
  kEventTimeout = 3,
};

// Wait without a time limit.
constexpr unsigned long kEventInfinite = 0xFFFFFFFFul;

class EventWrapper {
 public:
  // A new event, not signalled, owned by the caller.
  static EventWrapper* Create();

  virtual ~EventWrapper() = default;
  virtual bool Set() = 0;
  virtual bool Reset() = 0;
  // Waits at most max_time_ms (kEventInfinite: no limit): kEventSignaled or
  // kEventTimeout.
  virtual EventTypeWrapper Wait(unsigned long max_time_ms) = 0;
};

class EventFactory {
 public:
  virtual ~EventFactory() = default;
  // A new event owned by the caller.
  virtual EventWrapper* CreateEvent() = 0;
};

// The factory of ordinary events.
class EventFactoryImpl : public EventFactory {
 public:
  EventWrapper* CreateEvent() override;
};

}  // namespace webrtc
