#pragma once
// Helpers of the adapter tests: a driven clock for the adapter layer and the
// library's timer manager that the keep-alive timers run on.

#include <gtest/gtest.h>

#include "common/timer/mnet_timer.h"
#include "source/adapter/mnet_adapter_clock.h"

namespace adapter_test_util {

// The driven time, microseconds; install with mnet_adapter_set_clock(FakeNow).
inline u64& NowCell() {
  static u64 now = 0;
  return now;
}
inline u64 FakeNow() { return __atomic_load_n(&NowCell(), __ATOMIC_RELAXED); }
inline void SetNow(u64 us) { __atomic_store_n(&NowCell(), us, __ATOMIC_RELAXED); }

// The library's timer manager for the keep-alive timers, made once for the
// test program if nothing made it before (with an owner reference, so that
// it outlives its timers).
inline void EnsureLibTimerManager() {
  if (mnet_lib_timer_manager) return;
  ASSERT_EQ(mnet_timer_init(), MNET_OK);
  mnet_timer_cfg_t cfg{1000, MNET_TIMER_FLAG_THREAD};
  mnet_timer_manager_t* m = mnet_create_timer_manager(&cfg);
  ASSERT_NE(m, nullptr);
  __atomic_add_fetch(&m->ref, 1u, __ATOMIC_ACQ_REL);
  mnet_lib_timer_manager = m;
}

}  // namespace adapter_test_util
