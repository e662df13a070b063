#pragma once
// Timer internals shared with the application task loop, and test hooks.

#include <cstdint>

class CApp;
class CInstance;
struct CMessage;

// The task loop asks this before it hands a timer expiry (type 5) to an
// instance. An expiry carries the generation of its timer in the message's
// tag; true when that is still the instance's timer of that id (its entry
// is then consumed), false when the timer was killed or set again after the
// expiry was posted: the expiry is stale and must be dropped. Expiries
// without a generation, and any other message, give true.
bool ZurTimerAcceptExpiry(CApp* app, const CMessage* msg);

// Queues a relative timer of `ticks` ticks for the instance, without an entry
// in its timer list; 0 queued, 1 refused (no node, or too long to ever fire).
int ZurTimerTestSetTicks(CInstance* ins, uint16_t timerId, uint64_t ticks);
