// The hidden debug mode (arm, then unlock within a short window) and the
// names of the packet-pool set-up over the common pool functions.

#include "source/packetizer/mnet_pktz_debug.h"

#include <atomic>

#include "common/mnet_pool.h"
#include "core/mnet_entry.h"

namespace mnet_pktz_debug {

std::atomic<u32> g_on{0};
std::atomic<bool> g_armed{false};
std::atomic<u64> g_arm_time{0};

}  // namespace mnet_pktz_debug

u32 mnet_debug_supported() { return 1; }
u32 mnet_ams_mode() { return 2; }

BOOL32 mnet_debug_unlocked() {
  return mnet_debug_supported() && mnet_pktz_debug::g_on.load(std::memory_order_acquire) == 1 ? TRUE : FALSE;
}

void mnet_debug_arm() {
  if (!mnet_debug_supported()) return;
  mnet_pktz_debug::g_arm_time.store(mnet_time_us(), std::memory_order_release);
  mnet_pktz_debug::g_armed.store(true, std::memory_order_release);
}

void mnet_debug_unlock() {
  if (!mnet_debug_supported()) return;
  const u64 now = mnet_time_us();
  const bool armed = mnet_pktz_debug::g_armed.load(std::memory_order_acquire);
  const u64 at = mnet_pktz_debug::g_arm_time.load(std::memory_order_acquire);
  const bool inside = armed && now > at && now - at <= MNET_DEBUG_UNLOCK_WINDOW_US;
  mnet_pktz_debug::g_on.store(inside ? 1u : 0u, std::memory_order_release);
}

void mnet_debug_lock() { mnet_pktz_debug::g_on.store(0, std::memory_order_release); }

s32 mnet_pkt_pool_add(mnet_mem_pool_t* pool, s32 n) { return mnet_pkt_pool_grow(pool, n); }

s32 mnet_pkt_pool_remove(mnet_mem_pool_t* pool, s32 n, void* /*owner*/) { return mnet_pkt_pool_shrink(pool, n); }
