#pragma once
// The thread layer of the media network library: threads with a thread table
// and a start handshake, recursive mutexes that remember their owner,
// read-write locks, conditions with a millisecond timed wait, counting
// semaphores and a per-thread last-error record. Nothing here writes to the
// log: a failure is recorded in the calling thread's last-error record and
// reported by the result (-1, null, a system error number, or
// MNET_OS_TIMEDOUT for a wait whose time passed).

#include <pthread.h>
#include <time.h>

#include <cstddef>

#include "common/mnet_types.h"

#define MNET_OS_TIMEDOUT 1
// The stack of a thread created with stack size 0: 512 KiB.
#define MNET_OS_DEFAULT_STACK 0x80000u

struct mnet_os_thread_t;
struct mnet_os_mutex_t;
struct mnet_os_rwlock_t;
struct mnet_os_cond_t;
struct mnet_os_sem_t;

typedef s32 (*mnet_os_thread_fn)(void* data);

// Threads.
mnet_os_thread_t* mnet_os_thread_create(mnet_os_thread_fn fn, void* data, u32 stack_size);
void mnet_os_thread_wait(mnet_os_thread_t* thread, s32* status);
void mnet_os_thread_kill(mnet_os_thread_t* thread);
u32 mnet_os_thread_id(const mnet_os_thread_t* thread);
pthread_t mnet_os_thread_self();
void mnet_os_threads_init();
void mnet_os_threads_quit();
// The number of thread records in the thread table.
u32 mnet_os_thread_count();

// The task settings read from the environment (MNET_NORMAL_PRIO_TASK,
// MNET_SCHED_FIFO): TRUE when the variable is set and its decimal value is
// not 0 (text that is not a number reads as 0). This layer sets no priority
// itself; the tasks that raise theirs read these.
BOOL32 mnet_os_env_flag(const char* name);

// Recursive mutexes.
mnet_os_mutex_t* mnet_os_mutex_create();
void mnet_os_mutex_destroy(mnet_os_mutex_t* m);
s32 mnet_os_mutex_lock(mnet_os_mutex_t* m);
s32 mnet_os_mutex_unlock(mnet_os_mutex_t* m);

// Read-write locks (not recursive).
mnet_os_rwlock_t* mnet_os_rwlock_create();
void mnet_os_rwlock_destroy(mnet_os_rwlock_t* l);
s32 mnet_os_rwlock_rdlock(mnet_os_rwlock_t* l);
s32 mnet_os_rwlock_wrlock(mnet_os_rwlock_t* l);
s32 mnet_os_rwlock_tryrdlock(mnet_os_rwlock_t* l);
s32 mnet_os_rwlock_trywrlock(mnet_os_rwlock_t* l);
s32 mnet_os_rwlock_unlock(mnet_os_rwlock_t* l);

// Conditions.
mnet_os_cond_t* mnet_os_cond_create();
void mnet_os_cond_destroy(mnet_os_cond_t* c);
s32 mnet_os_cond_signal(mnet_os_cond_t* c);
s32 mnet_os_cond_broadcast(mnet_os_cond_t* c);
s32 mnet_os_cond_wait(mnet_os_cond_t* c, mnet_os_mutex_t* m);
s32 mnet_os_cond_wait_timeout(mnet_os_cond_t* c, mnet_os_mutex_t* m, u32 ms);
// The wall-clock deadline of a timed wait of `ms` milliseconds from the wall
// clock reading now_sec.now_usec: seconds + ms / 1000, nanoseconds
// (ms % 1000) * 1000000 + now_usec * 1000, carried into the seconds at
// 1000000000.
timespec mnet_os_cond_deadline(long now_sec, long now_usec, u32 ms);

// Counting semaphores.
mnet_os_sem_t* mnet_os_sem_create(u32 initial);
void mnet_os_sem_destroy(mnet_os_sem_t* s);
s32 mnet_os_sem_wait(mnet_os_sem_t* s);
s32 mnet_os_sem_trywait(mnet_os_sem_t* s);
s32 mnet_os_sem_wait_timeout(mnet_os_sem_t* s, u32 ms);
s32 mnet_os_sem_post(mnet_os_sem_t* s);
u32 mnet_os_sem_value(mnet_os_sem_t* s);
// The threads blocked in a wait on the semaphore now (0 for null).
u32 mnet_os_sem_waiters(mnet_os_sem_t* s);

// The last-error record.
void mnet_os_set_error(const char* fmt, ...);
const char* mnet_os_get_error();
void mnet_os_get_error_msg(char* buf, size_t size);
void mnet_os_clear_error();
void mnet_os_error(s32 code);

// Sizes of the last-error record: the format and each stored text keep at
// most 127 characters, at most 5 arguments are stored, and
// mnet_os_get_error formats into a buffer of 1024 bytes.
#define MNET_OS_ERR_TEXT_MAX 127u
#define MNET_OS_ERR_MAX_ARGS 5u
#define MNET_OS_ERR_BUF_SIZE 1024u
// The number of arguments stored by the last mnet_os_set_error of the
// calling thread's record (0 when none is set).
u32 mnet_os_error_arg_count();
