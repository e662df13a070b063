#pragma once
// The jitter buffer's named trace events (category "webrtc"), diagnostics
// only.

#include "kit/trace_event.h"

namespace webrtc {
namespace jbevent {

inline const TraceEventCategory* Category() {
  static const TraceEventCategory* const category = TraceEventGetCategory("webrtc");
  return category;
}

inline void Instant(const char* name, std::initializer_list<TraceEventArg> args = {}) {
  if (Category()->enabled()) TraceEventInstant(Category(), name, args);
}

inline void Counter(const char* name, int64_t value) {
  if (Category()->enabled()) TraceEventCounter(Category(), name, value);
}

}  // namespace jbevent
}  // namespace webrtc
