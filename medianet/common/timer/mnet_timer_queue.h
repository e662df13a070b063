#pragma once
// The timer queue: timers ordered by expiry time in a binary min-heap, fired
// when due, a one-shot timer once and a periodic one again and again at its
// period (each time moved to now + period). A queue either runs its own
// thread (tm_queue_thr), which sleeps until the next expiry or until it is
// woken, or has none and is driven by its owner (tm_queue_peek,
// tm_queue_wait). Times are seconds and microseconds of the monotonic clock
// (unless replaced, see tm_set_clock).
//
// The queue lock guards the heap and every timer field; it is released
// while a callback runs, so a callback may add, cancel or reschedule timers
// of its own queue, itself included. Results: TM_OK, TM_EFAIL (no memory, a
// failed wait), TM_EINVAL (bad argument), TM_ENOTIMER, TM_EKIND (wrong kind
// of queue).

#include <pthread.h>
#include <sys/time.h>

#include "common/mnet_os.h"
#include "common/mnet_types.h"

enum : s32 {
  TM_OK = 0,
  TM_EFAIL = 1,
  TM_EINVAL = 2,
  TM_ENOTIMER = 3,
  TM_EKIND = 4,
  TM_EALREADY = 6,
};

// tm_queue_create flags.
#define TM_QUEUE_NOTHREAD 0x1u
#define TM_QUEUE_WAKEABLE 0x2u  // only together with TM_QUEUE_NOTHREAD

#define TM_QUEUE_NAME_MAX 63
#define TM_HEAP_INITIAL_CAPACITY 16u

struct tm_timer_t;
struct tm_queue_t;

// An expiry time.
struct tm_time_t {
  s64 sec;
  u32 usec;
};

// A timer's handle in a heap. The heap gives each node it holds an id
// (1..count) and keeps, in arrays of its own, each place's expiry and id
// and each id's place and node: sifting moves only those arrays and never
// writes into the timers.
struct tm_heap_node_t {
  tm_timer_t* timer;
  u32 id;  // the node's id in its heap, 0 while out of it
};

// Positive when a expires before b.
typedef s32 (*tm_heap_cmp_fn)(const tm_timer_t* a, const tm_timer_t* b);

// A place of the heap. With the expiry order (cmp == tm_timer_cmp) the key
// is the expiry in microseconds, so that sifting compares without reading
// the timers (written when a node is inserted or updated); unused
// otherwise. A place's two children share a cache line.
struct alignas(16) tm_heap_slot_t {
  s64 key;
  u32 id;
};

struct tm_heap_t {
  u32 count;
  u32 capacity;
  tm_heap_cmp_fn cmp;
  u32 keyed;               // cmp is the expiry order: the places' keys hold
  tm_heap_slot_t* slots;   // per place, from 1
  u32* where;              // per id, from 1: the node's place
  tm_heap_node_t** owner;  // per id, from 1: the node
};

// Called as fn(timer, arg, late): late is how long after the expiry time the
// call comes (slightly negative for a timer fired up to 1 ms early).
typedef void (*tm_timer_fn)(tm_timer_t* timer, void* arg, struct timeval late);

struct tm_timer_t {
  tm_queue_t* queue;
  struct timeval delay;  // the delay given when it was last added
  u32 periodic;
  struct timeval period;
  tm_timer_fn fn;
  void* arg;
  u32 added;  // 1 while in the heap
  tm_time_t expire;
  tm_heap_node_t node;
};

struct tm_queue_t {
  char name[TM_QUEUE_NAME_MAX + 1];
  u32 tq_nothr;
  u32 wakeable;
  tm_heap_t* heap;
  mnet_os_thread_t* thread;
  u32 started;
  u32 stop;
  u32 stopped;
  mnet_os_cond_t* ctl_cond;
  mnet_os_mutex_t* ctl_mutex;
  mnet_os_mutex_t* lock;
  mnet_os_sem_t* wake_sem;
  tm_timer_t* running;  // the timer whose callback runs on the queue thread
  mnet_os_cond_t* done_cond;
  pthread_t thread_self;  // the queue thread's system id
};

tm_queue_t* tm_queue_create(const char* name, u32 flags);
void tm_queue_destroy(tm_queue_t* queue);
tm_timer_t* tm_timer_create(tm_queue_t* queue);
void tm_timer_destroy(tm_timer_t* timer);
s32 tm_timer_add(tm_timer_t* timer, const struct timeval* delay, tm_timer_fn fn, void* arg, u32 periodic,
                 const struct timeval* period);
s32 tm_timer_add_internal(tm_timer_t* timer, const struct timeval* delay, tm_timer_fn fn, void* arg, u32 periodic,
                          const struct timeval* period);
// tm_timer_add for a caller that holds the queue lock and may have read
// the queue clock already (now; null to read it here). *earliest (when not
// null) tells whether the timer became the earliest of a queue with a
// waiter, which the caller then wakes with tm_queue_wakeup once it has let
// the lock go.
s32 tm_timer_add_locked(tm_timer_t* timer, const struct timeval* now, const struct timeval* delay, tm_timer_fn fn,
                        void* arg, u32 periodic, const struct timeval* period, BOOL32* earliest);
// Removes the timer; on a threaded queue first waits until a callback of
// this timer running on the queue thread has returned (not when called from
// the queue thread itself, where that callback is the caller).
void tm_timer_cancel(tm_timer_t* timer);
void tm_timer_cancel_nowait(tm_timer_t* timer);
void tm_queue_wakeup(tm_queue_t* queue);
s32 tm_queue_peek(tm_queue_t* queue, tm_time_t* expire, tm_timer_t** timer);
// Threadless wakeable queues only: waits until the earliest timer is due and
// hands it out without calling it.
s32 tm_queue_wait(tm_queue_t* queue, tm_timer_t** timer, struct timeval* late);
typedef void (*tm_walk_fn)(tm_timer_t* timer, void* arg, s32 position, tm_heap_node_t* node);
void tm_queue_walk(tm_queue_t* queue, tm_walk_fn fn, void* arg);
s32 tm_timer_requeue(tm_timer_t* timer, const struct timeval* period);
// Fires every due timer on the calling thread; TRUE with *next the next
// expiry time, FALSE when the heap ran empty.
BOOL32 tm_queue_run(tm_queue_t* queue, tm_time_t* next);
s32 tm_queue_thr(void* queue);

s32 tm_timer_cmp(const tm_timer_t* a, const tm_timer_t* b);

tm_heap_t* tm_heap_create(tm_heap_cmp_fn cmp);
s32 tm_heap_insert(tm_heap_t* heap, tm_heap_node_t* node);
tm_heap_node_t* tm_heap_pop(tm_heap_t* heap);
s32 tm_heap_remove(tm_heap_t* heap, tm_heap_node_t* node);
s32 tm_heap_update(tm_heap_t* heap, tm_heap_node_t* node);
tm_heap_node_t* tm_heap_peek(tm_heap_t* heap);
// The node's place in the heap (1 is the earliest), 0 when it is not in it.
s32 tm_heap_pos(const tm_heap_t* heap, const tm_heap_node_t* node);
void tm_heap_walk(tm_heap_t* heap, tm_walk_fn fn, void* arg);
u32 tm_heap_count(const tm_heap_t* heap);
typedef void (*tm_heap_destroy_fn)(tm_timer_t* timer);
void tm_heap_destroy(tm_heap_t* heap, tm_heap_destroy_fn fn);

s32 tm_lib_init();
void tm_lib_fini();

// The clock of every queue (the monotonic clock unless replaced; null
// restores it). Tests drive threadless queues with a clock of their own.
typedef void (*tm_clock_fn)(struct timeval* now);
void tm_set_clock(tm_clock_fn fn);
// Whether the queues run on the monotonic clock (not replaced).
BOOL32 tm_clock_is_monotonic();
void tm_get_time(struct timeval* now);
