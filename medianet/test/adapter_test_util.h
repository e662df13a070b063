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

// The library's timer manager for the keep-alive timers while a test runs:
// made (threaded) when the library has none, and taken away again at the
// end, once the test's timers are gone, so that later tests find the
// library as it was.
class LibTimerManager {
 public:
  LibTimerManager() {
    if (mnet_lib_timer_manager) return;
    EXPECT_EQ(mnet_timer_init(), MNET_OK);
    mnet_timer_cfg_t cfg{1000, MNET_TIMER_FLAG_THREAD};
    made_ = mnet_create_timer_manager(&cfg);
    EXPECT_NE(made_, nullptr);
    if (!made_) return;
    __atomic_add_fetch(&made_->ref, 1u, __ATOMIC_ACQ_REL);  // the test's own reference
    mnet_lib_timer_manager = made_;
  }
  ~LibTimerManager() {
    if (!made_) return;
    mnet_lib_timer_manager = nullptr;
    EXPECT_EQ(__atomic_sub_fetch(&made_->ref, 1u, __ATOMIC_ACQ_REL), 0u) << "a keep-alive timer outlived its test";
    if (__atomic_load_n(&made_->ref, __ATOMIC_ACQUIRE) == 0) made_->ops.destroy_instance(made_);
  }
  LibTimerManager(const LibTimerManager&) = delete;
  LibTimerManager& operator=(const LibTimerManager&) = delete;

 private:
  mnet_timer_manager_t* made_ = nullptr;
};

}  // namespace adapter_test_util
