#pragma once
// Test hooks of the timer queue.

#include <cstdint>

class CInstance;

// Queues a relative timer of `ticks` ticks for the instance, without an entry
// in its timer list; 0 queued, 1 refused (no node, or too long to ever fire).
int ZurTimerTestSetTicks(CInstance* ins, uint16_t timerId, uint64_t ticks);
