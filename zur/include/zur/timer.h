#pragma once
// Platform timers. Instances set them with CInstance::SetTimer and friends
// (zur/app.h); an expiry arrives as a type 5 message whose event is the timer
// id. Time comes from the platform tick (10 ms, 100 per second), so a test
// that drives the virtual clock drives the timers.

#include <cstdint>

// 1..9 ms give 1 tick, otherwise ms / 10.
uint32_t ZurMs2Tick(uint32_t ms);
uint64_t ZurTick2Ms(uint64_t ticks);

// Starts the timer task ("TimerTask"); 1 on success, 0 on failure.
int ZurTimerInit();
// Stops the timer task (platform stop) and returns every queued node to its pool.
void ZurTimerQuit();
// Runs the wheel once and, when withAbs, the absolute timers: what the timer
// task does on each pass. Tests call it after moving the virtual clock.
void ZurTimerRunOnce(bool withAbs = true);

// Counters of the timer queue.
struct TZurTimerStats {
  uint32_t active;    // queued timers plus fired data timers not yet killed
  uint32_t freeNodes; // nodes on the timer pool's free list
  uint32_t killed;    // timers removed by a kill
  uint32_t reorder;   // expiries re-queued because their post failed
  uint32_t ttlDrop;   // expiries given up after 100 failed posts
};
TZurTimerStats ZurTimerGetStats();

// Debug commands.
void ZurTimerShow();
void ZurTimerShowAll();
void showtimerzone();
