/*
 * Supplies microsecond time through one replaceable function pointer, where null selects the
 * library clock; release store and acquire load let any thread switch it.
 */
#include "source/adapter/mnet_adapter_clock.h"

#include "common/timer/mnet_timer.h"

namespace mnet_adapter_clock {

mnet_adapter_clock_fn g_clock = nullptr;

}  // namespace mnet_adapter_clock

u64 mnet_adapter_now_us() {
  // Loaded once into a local, so a concurrent reset to null cannot slip in between the test and
  // the call.
  mnet_adapter_clock_fn fn = __atomic_load_n(&mnet_adapter_clock::g_clock, __ATOMIC_ACQUIRE);
  return fn ? fn() : mnet_clock_us();
}

void mnet_adapter_set_clock(mnet_adapter_clock_fn fn) {
  __atomic_store_n(&mnet_adapter_clock::g_clock, fn, __ATOMIC_RELEASE);
}
