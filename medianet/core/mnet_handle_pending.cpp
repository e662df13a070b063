// Stand-ins, answering -6, for statistics and QoE operations whose real
// bodies live in qoe/ (weak: the real definitions take their place).

#include "core/mnet_api.h"
#include "qoe/mnet_qoe.h"

#define MNET_PENDING __attribute__((weak))

MNET_PENDING u32 mnet_qoe_period_ms() { return 20000; }
MNET_PENDING s32 mnpq_interval(u32) { return MNET_ENOTSUPP; }
MNET_PENDING s32 mnet_get_statis(MNET_HANDLE, mnet_statistic_t*) { return MNET_ENOTSUPP; }
MNET_PENDING s32 qoe_reset(mnet_qoe_t*) { return MNET_ENOTSUPP; }
MNET_PENDING s32 qoe_ref(mnet_qoe_t*, s32) { return MNET_ENOTSUPP; }
MNET_PENDING s32 mnet_dump_qoe(MNET_HANDLE) { return MNET_ENOTSUPP; }
MNET_PENDING s32 _mnet_process_recv_timers(MNET_HANDLE, u64) { return MNET_ENOTSUPP; }
MNET_PENDING s32 mnet_enable_qoe(MNET_HANDLE, BOOL32) { return MNET_ENOTSUPP; }
