#pragma once
// The time source of the adapter layer: the library's monotonic clock
// (mnet_clock_us) in microseconds, unless a test has put a clock of its own
// in its place. The send queue's budget, the adapters' packet times and the
// keep-alive idle check all read it, so a test can drive seconds of pacing
// without waiting them out.

#include "common/mnet_types.h"

typedef u64 (*mnet_adapter_clock_fn)();

// The current time of the adapter layer, microseconds.
u64 mnet_adapter_now_us();
// Replaces the time source; null restores the library clock.
void mnet_adapter_set_clock(mnet_adapter_clock_fn fn);
