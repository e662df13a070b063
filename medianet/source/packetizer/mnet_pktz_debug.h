#pragma once
// The library's hidden debug mode, and the names of the 1844-byte packet
// pool set-up for the core's entry and send/receive set-up (over the pool
// functions of common/mnet_pool.h).
//
// The mode goes on only through an unlock that follows an arming within a
// short window (MNET_DEBUG_UNLOCK_WINDOW_US); any other unlock, or a lock,
// turns it off.

#include "common/mnet_pool.h"
#include "common/mnet_slab.h"
#include "common/mnet_types.h"

#define MNET_DEBUG_UNLOCK_WINDOW_US 700000ull

BOOL32 mnet_debug_unlocked();
void mnet_debug_arm();
void mnet_debug_unlock();
void mnet_debug_lock();
// Debug support is built in: always 1.
u32 mnet_debug_supported();
// The "AMS" mode: always 2 (listed as "\tmode: %u\n").
u32 mnet_ams_mode();

// The packet pools' block-size check, mnet_pkt_pool_size_check, is with
// the pools (common/mnet_pool.h), which install it.
// -3 for a null pool or a negative n, else the slab memory's result.
s32 mnet_pkt_pool_add(mnet_mem_pool_t* pool, s32 n);
s32 mnet_pkt_pool_remove(mnet_mem_pool_t* pool, s32 n, void* owner);
