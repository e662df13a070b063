// Library initialisation: lazy and counted. The first mnet_init builds the
// clock, the timer manager, the shared pools, the handle table, the log and
// debug facilities, the lower modules, the entry schemes and the worker
// tasks, then the A/V sync id and the automatic A/V sync switch. Later calls
// take one more reference; callers that arrive while the first one works
// wait for it and share its result. Nothing is torn down before the process
// ends.

#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/mnet_log.h"
#include "common/mnet_os.h"
#include "common/mnet_pool.h"
#include "common/mnet_slab.h"
#include "common/timer/mnet_timer.h"
#include "core/mnet_api.h"
#include "core/mnet_policy.h"
#include "core/mnet_task.h"
#include "hook/mnet_hook.h"
#include "hook/mnet_shell.h"
#include "qoe/mnet_qoe.h"
#include "source/adapter/mnet_nadp.h"
#include "source/core/mnet_webrtc_wrapper.h"
#include "source/media/mnet_media.h"
#include "source/packetizer/mnet_packetizer.h"
#include "source/packetizer/security/mnet_sec.h"
#include "source/transport/mnet_transport.h"

namespace mnet_init_state_ns {

std::atomic<u32> g_init_count{0};
std::atomic<u32> g_init_state{0};  // 0 none or running, 1 done, 2 failed
std::atomic<u32> g_byte_order{0};
std::atomic<u32> g_auto_avsync{1};
std::atomic<u32> g_normal_prio{0};
std::atomic<u32> g_sched_fifo{0};
mnet_timer_manager_t* g_timer_manager = nullptr;
char g_avsync_id[24];

// The wait between two looks of a caller that waits for the initialiser.
constexpr u32 kWaitStepMs = 100;

// The frame pool's classes.
constexpr u32 kFrameClasses[4] = {200, 2048, 10240, 20480};
constexpr u32 kSharedFrameBlocks = 64;
constexpr u32 kSharedPktBlocks = 512;

s32 frame_class_index(u32 size) { return frame_size_to_index(static_cast<s32>(size)); }
s32 entry_frame_class_index(u32 size) { return entry_frame_size_to_index(static_cast<s32>(size)); }

// The decimal value of an environment variable; `fallback` when unset.
// Text that is not a number reads as 0.
long env_number(const char* name, long fallback) {
  const char* v = std::getenv(name);
  if (!v) return fallback;
  return std::strtol(v, nullptr, 10);
}

s32 endian_detect() {
  const u32 probe = 0x01020304u;
  u8 first;
  std::memcpy(&first, &probe, 1);
  g_byte_order.store(first == 4 ? 1u : 2u);
  return MNET_OK;
}

s32 init_timer() {
  s32 rc = mnet_timer_init();
  if (rc != MNET_OK) return rc;
  mnet_timer_cfg_t cfg{10000, 1};
  mnet_timer_manager_t* m = mnet_create_timer_manager(&cfg);
  if (!m) return MNET_ENOTSUPP;
  __atomic_add_fetch(&m->ref, 1u, __ATOMIC_ACQ_REL);
  g_timer_manager = m;
  if (!mnet_lib_timer_manager) mnet_lib_timer_manager = m;
  return MNET_OK;
}

s32 init_resource() {
  s32 rc = init_timer();
  if (rc != MNET_OK) return rc;
  // A pool that some code of the process already set up is kept as it is.
  if (mnet_shared_frame_pool.count == 0) {
    rc = frame_init_pool(&mnet_shared_frame_pool, kSharedFrameBlocks);
    if (rc != MNET_OK) return rc;
  }
  if (mnet_shared_pkt_pool.count == 0) {
    rc = mnet_init_pkt_pool(&mnet_shared_pkt_pool, kSharedPktBlocks);
    if (rc != MNET_OK) return rc;
  }
  return mnet_init_handle_manager();
}

s32 init_debug() {
  mnet_log_init();
  // The debug shell commands (inert outside the hidden debug mode) and the
  // engine glue's commands, which answer to the same mode.
  mnet_reg_debug_commands();
  webrtc_wrapper_startup(&mnet_shell_debug_mode);
  hook_init();
  return MNET_OK;
}

s32 init_subsystem() {
  s32 rc = mnet_init_transport();
  if (rc != MNET_OK) return rc;
  rc = mnet_init_nadp();
  if (rc != MNET_OK) return rc;
  rc = mnet_init_packetizer();
  if (rc != MNET_OK) return rc;
  rc = mnet_sec_startup();
  if (rc != MNET_OK) return rc;
  rc = mnet_init_media();
  if (rc != MNET_OK) return rc;
  rc = mnet_init_nadp_late();
  if (rc != MNET_OK) return rc;
  return mnet_init_policy();
}

void pace_recv_timers(MNET_HANDLE handle, u64 now) { _mnet_process_recv_timers(handle, now); }
BOOL32 pace_auto_avsync() { return mnet_get_auto_avsync() ? TRUE : FALSE; }

s32 init_core() {
  s32 rc = mnet_init_schemes();
  if (rc != MNET_OK) return rc;
  return mnet_start_tasks();
}

void make_avsync_id(char* buf, size_t size) {
  if (size < 16) return;
  const u64 now = mnet_time_us();
  const u32 mixed = static_cast<u32>(now >> 32) ^ static_cast<u32>(now);
  std::snprintf(buf, size, "%08x", mixed);
  u8 mac[6];
  if (size >= 21 && mnet_get_hwaddr(mac, sizeof(mac)) == MNET_OK) {
    for (int i = 0; i < 6; i++) std::snprintf(buf + 8 + 2 * i, size - 8 - 2 * i, "%02hhX", mac[i]);
    buf[20] = '\0';
  } else {
    buf[8] = '\0';
  }
}

// Steps 3 onward of the first mnet_init; the failing code, or 0.
s32 run_initialisation() {
  endian_detect();
  s32 rc = init_resource();
  if (rc != MNET_OK) {
    MNET_LOG_TRACE_RET(-1, rc);
    return rc;
  }
  init_debug();
  rc = init_subsystem();
  if (rc != MNET_OK) {
    MNET_LOG_TRACE_RET(-1, rc);
    return rc;
  }
  rc = init_core();
  if (rc != MNET_OK) {
    MNET_LOG_TRACE_RET(-1, rc);
    return rc;
  }
  make_avsync_id(g_avsync_id, sizeof(g_avsync_id));
  const char* v = std::getenv("MNET_AUTO_AVSYNC");
  g_auto_avsync.store(v && v[0] == '0' ? 0u : 1u);
  return MNET_OK;
}

}  // namespace mnet_init_state_ns

s32 mnet_init() {
  using namespace mnet_init_state_ns;
  u32 expected = 0;
  if (!g_init_count.compare_exchange_strong(expected, 1u)) {
    while (g_init_state.load(std::memory_order_acquire) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(kWaitStepMs));
    if (g_init_state.load(std::memory_order_acquire) == 2) return MNET_ENOTINITED;
    g_init_count.fetch_add(1u);
    return MNET_OK;
  }
  // Every reference was given back after a finished initialisation: the
  // library is still built (nothing is ever torn down), so this caller just
  // takes the first reference again. Running the sequence a second time
  // would fail (the handle table refuses a second set-up) and leave the
  // library failed for good.
  if (g_init_state.load(std::memory_order_acquire) == 1) return MNET_OK;
  // After a failure the count is back at 0 and the state stays 2: this
  // caller runs the whole sequence again (the steps that refuse a second run
  // fail it).
  const s32 rc = run_initialisation();
  if (rc != MNET_OK) {
    g_init_state.store(2u, std::memory_order_release);
    mnet_uninit();
    return rc;
  }
  g_init_state.store(1u, std::memory_order_release);
  return MNET_OK;
}

s32 mnet_uninit() {
  using namespace mnet_init_state_ns;
  u32 cur = g_init_count.load();
  while (cur > 0 && !g_init_count.compare_exchange_weak(cur, cur - 1)) {
  }
  return cur > 1 ? 1 : 0;
}

u32 mnet_get_init_state() { return mnet_init_state_ns::g_init_state.load(std::memory_order_acquire); }
u32 mnet_get_init_count() { return mnet_init_state_ns::g_init_count.load(); }
u32 mnet_byte_order() { return mnet_init_state_ns::g_byte_order.load(); }
mnet_timer_manager_t* mnet_get_timer_manager() { return mnet_init_state_ns::g_timer_manager; }
u32 mnet_task_normal_prio() { return mnet_init_state_ns::g_normal_prio.load(); }
u32 mnet_task_sched_fifo() { return mnet_init_state_ns::g_sched_fifo.load(); }

s32 mnet_set_auto_avsync(BOOL32 enable) {
  if (mnet_init_state_ns::g_init_count.load() == 0) {
    MNET_LOG_TRACE_RET(-1, MNET_ENOTINITED);
    return MNET_ENOTINITED;
  }
  mnet_init_state_ns::g_auto_avsync.store(enable ? 1u : 0u);
  return MNET_OK;
}

s32 mnet_get_auto_avsync() { return mnet_init_state_ns::g_auto_avsync.load() ? 1 : 0; }

s32 mnet_get_avsync_id(char* buf, s32 len) {
  if (!buf || len <= 0) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  std::snprintf(buf, static_cast<size_t>(len), "%s", mnet_init_state_ns::g_avsync_id);
  return MNET_OK;
}

const char* mnet_avsync_id_text() { return mnet_init_state_ns::g_avsync_id; }

u32 mnet_debug_default_key(u8* out, u32 size) {
  if (!out || size < MNET_DEBUG_KEY_BYTES) return 0;
  const char* text = std::getenv("MNET_DEBUG_KEY");
  if (!text || std::strlen(text) != 2 * MNET_DEBUG_KEY_BYTES) return 0;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  u8 key[MNET_DEBUG_KEY_BYTES];
  for (u32 i = 0; i < MNET_DEBUG_KEY_BYTES; i++) {
    const int hi = nibble(text[2 * i]);
    const int lo = nibble(text[2 * i + 1]);
    if (hi < 0 || lo < 0) {
      explicit_bzero(key, sizeof key);
      return 0;
    }
    key[i] = static_cast<u8>(hi << 4 | lo);
  }
  std::memcpy(out, key, sizeof key);
  explicit_bzero(key, sizeof key);
  return MNET_DEBUG_KEY_BYTES;
}

s32 mnet_set_log_dir(const char* dir) {
  if (mnet_init_state_ns::g_init_count.load() != 0) return MNET_EBUSY;
  if (!dir || std::strlen(dir) >= MNET_LOG_DIR_SIZE) return MNET_EINVAL;
  return mnet_log_set_dir(dir);
}

// ---- frame pools -------------------------------------------------------------------

s32 frame_size_to_index(s32 size) {
  if (size < 1 || size > static_cast<s32>(MNET_FRAME_POOL_MAX)) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return -1;
  }
  for (s32 i = 0; i < 4; i++)
    if (static_cast<u32>(size) <= mnet_init_state_ns::kFrameClasses[i]) return i;
  return -1;
}

s32 entry_frame_size_to_index(s32 size) {
  return size >= 1 && size <= static_cast<s32>(MNET_FRAME_POOL_MAX) ? 0 : -1;
}

s32 frame_init_pool(mnet_frame_pool_t* pool, u32 blocks) {
  if (!pool) return MNET_EINVAL;
  s32 rc = mnet_mem_pool_init(pool, 4, mnet_init_state_ns::frame_class_index);
  if (rc != MNET_OK) return rc;
  const u32 n = blocks ? blocks : 512;
  for (u32 size : mnet_init_state_ns::kFrameClasses) {
    rc = mnet_init_memory(pool, size, n);
    if (rc != MNET_OK) return rc;
  }
  return MNET_OK;
}

s32 frame_init_entry_pool(mnet_frame_pool_t* pool, u32 blocks) {
  if (!pool) return MNET_EINVAL;
  s32 rc = mnet_mem_pool_init(pool, 1, mnet_init_state_ns::entry_frame_class_index);
  if (rc != MNET_OK) return rc;
  return mnet_init_memory(pool, MNET_FRAME_POOL_MAX, blocks ? blocks : 512);
}

// ---- tasks -------------------------------------------------------------------------

s32 mnet_start_tasks() {
  using namespace mnet_init_state_ns;
  mnet_set_task_affinity(FALSE);
  if (std::getenv("MNET_NORMAL_PRIO_TASK") && env_number("MNET_NORMAL_PRIO_TASK", 0) != 0) g_normal_prio.store(1u);
  g_sched_fifo.store(std::getenv("MNET_SCHED_FIFO") && env_number("MNET_SCHED_FIFO", 0) != 0 ? 1u : 0u);
  s32 rc = mnet_init_recv_tasks(mnet_recv_task_pool());
  if (rc != MNET_OK) {
    MNET_LOG_TRACE_RET(-1, rc);
    return rc;
  }
  mnet_recv_tasks_attach_transports(mnet_recv_task_pool());
  rc = mnet_init_send_tasks(mnet_send_task_pool());
  if (rc != MNET_OK) {
    MNET_LOG_TRACE_RET(-1, rc);
    return rc;
  }
  mnet_pace_core_ops_t ops{};
  ops.process_recv_timers = pace_recv_timers;
  ops.auto_avsync_enabled = pace_auto_avsync;
  ops.entry_auto_avsync = mnet_auto_avsync_pair;
  ops.entry_cancel_avsync = mnet_auto_avsync_unpair;
  mnet_pace_set_core_ops(&ops);
  rc = init_media_pace_recv(mnet_media_pace_pool());
  if (rc != MNET_OK) {
    MNET_LOG_TRACE_RET(-1, rc);
    return rc;
  }
  return MNET_OK;
}
