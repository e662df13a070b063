#pragma once
// The library's timer interface. Code of the library creates timers with a
// callback, an interval in milliseconds and a periodic flag, and starts,
// stops, modifies and destroys them without knowing how they run. Behind it
// stands a registry of implementations, each with an operation table;
// mnet_create_timer_manager takes the first one that serves the asked
// configuration. The library registers v1, which runs its timers on a timer
// queue and calls the callbacks through a wrapper that measures them.
//
// A timer is created started; a one-shot timer stops itself after its call.
// Stopping waits for a running callback of the same timer (except when the
// callback stops its own timer), so after mnet_stop_timer returns the
// callback is not running. A timer must not be destroyed from its own
// callback. All callbacks of one threaded manager run one after another on
// its queue thread.

#include "common/mnet_os.h"
#include "common/mnet_types.h"
#include "common/timer/mnet_timer_queue.h"

// Configuration flag: run the timers on a thread of the manager's own.
#define MNET_TIMER_FLAG_THREAD 0x1u
#define MNET_TIMER_V1_RESOLUTION 1000u
#define MNET_TIMER_V1_FLAGS 0x3u
// A callback slower than this is reported.
#define MNET_TIMER_CB_WARN_US 20000u

// Called as cb(arg, late_us), late_us the microseconds by which the call
// comes after the expiry time; returns a result code.
typedef s32 (*mnet_timer_cb)(void* arg, u64 late_us);

struct mnet_timer_cfg_t {
  u32 resolution;  // served when at least the implementation's resolution
  u32 flags;       // MNET_TIMER_FLAG_THREAD
};

struct mnet_timer_t;
struct mnet_timer_manager_t;

struct mnet_timer_link_t {
  mnet_timer_link_t* next;
  mnet_timer_link_t* prev;
};

struct mnet_timer_ops_t {
  s32 (*create_instance)(mnet_timer_cfg_t* cfg, mnet_timer_manager_t** out);
  s32 (*destroy_instance)(mnet_timer_manager_t* manager);
  s32 (*create_timer)(mnet_timer_manager_t* manager, mnet_timer_t** out);
  s32 (*destroy_timer)(mnet_timer_t* timer);
  s32 (*add_timer)(mnet_timer_t* timer);
  s32 (*del_timer)(mnet_timer_t* timer);
  s32 (*mod_timer)(mnet_timer_t* timer, BOOL32 periodic, u32 interval, mnet_timer_cb cb, void* arg);
  mnet_timer_t* (*next_timer)(mnet_timer_manager_t* manager);
  mnet_timer_t* (*wait_timer)(mnet_timer_manager_t* manager);
};

// An implementation record (resolution, flags, registry link, operations)
// and, as made by an implementation, a manager.
struct mnet_timer_manager_t {
  tm_queue_t* queue;
  u32 resolution;
  u32 flags;
  mnet_timer_link_t reserved;
  u32 ref;  // timers on the manager plus owner references; atomic
  mnet_timer_ops_t ops;
  mnet_os_mutex_t* lock;     // guards the active-timer list (v1: its queue's lock)
  mnet_timer_link_t active;  // started timers
  mnet_timer_manager_t* reg_next;
};

struct mnet_timer_t {
  tm_timer_t* tm;  // the queue timer
  mnet_timer_manager_t* manager;
  mnet_timer_cb cb;
  void* arg;
  u32 periodic;
  u32 running;  // 1 while the callback runs; atomic
  u32 interval;  // milliseconds, at least 1
  u64 expect_us;  // library clock: when the timer is due
  u64 calls;      // callback calls; atomic
  mnet_timer_link_t link;  // in the manager's active list while started
};

// The library's monotonic clock, microseconds from an arbitrary origin.
u64 mnet_clock_us();

// The library's timer manager, made at initialisation (null before).
extern mnet_timer_manager_t* mnet_lib_timer_manager;

s32 mnet_timer_init();
s32 mnet_timer_impl_register(mnet_timer_manager_t* impl);
mnet_timer_manager_t* mnet_create_timer_manager(mnet_timer_cfg_t* cfg);
mnet_timer_t* mnet_create_timer(mnet_timer_manager_t* manager, BOOL32 periodic, u32 interval, mnet_timer_cb cb,
                                void* arg);
mnet_timer_t* mnet_create_default_timer(BOOL32 periodic, u32 interval, mnet_timer_cb cb, void* arg);
s32 mnet_modify_timer(mnet_timer_t* timer, BOOL32 periodic, u32 interval, mnet_timer_cb cb, void* arg);
s32 mnet_start_timer(mnet_timer_t* timer);
s32 mnet_stop_timer(mnet_timer_t* timer);
s32 mnet_destroy_timer(mnet_timer_t* timer);
// The number of callback calls of a timer (0 for null).
u64 mnet_timer_calls(const mnet_timer_t* timer);
// Whether the timer is started (linked in its manager's active list).
BOOL32 mnet_timer_started(mnet_timer_t* timer);

// The v1 implementation.
s32 v1_timer_init();
s32 v1_tm_create_instance(mnet_timer_cfg_t* cfg, mnet_timer_manager_t** out);
s32 v1_tm_destroy_instance(mnet_timer_manager_t* manager);
s32 v1_tm_create_timer(mnet_timer_manager_t* manager, mnet_timer_t** out);
s32 v1_tm_destroy_timer(mnet_timer_t* timer);
s32 v1_tm_add_timer(mnet_timer_t* timer);
s32 v1_tm_del_timer(mnet_timer_t* timer);
s32 v1_tm_mod_timer(mnet_timer_t* timer, BOOL32 periodic, u32 interval, mnet_timer_cb cb, void* arg);
mnet_timer_t* v1_tm_next_timer(mnet_timer_manager_t* manager);
mnet_timer_t* v1_tm_wait_timer(mnet_timer_manager_t* manager);
void timer_cb_wrapper(tm_timer_t* qt, void* timer, struct timeval late);
