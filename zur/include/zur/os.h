#pragma once
// Thin wrappers over the operating system: tasks, semaphores, mailboxes,
// ticks, time and sockets. Results are 1 for success and 0 for failure unless
// stated otherwise. All waiting goes through the platform clock (zur/clock.h),
// so tests can drive it with a manual clock.

#include <cstddef>
#include <cstdint>

#include <signal.h>

// ---------------------------------------------------------------- tasks

// The system thread handle (pthread_t), opaque; 0 means none.
using ZurTaskId = uintptr_t;
// Entry function of a task; the parameter is the one given to ZurTaskCreate.
using ZurTaskEntry = void (*)(void* param);

// Longest task name kept (characters; the record holds one more for the end).
inline constexpr size_t kZurTaskNameLen = 16;

// Priority p < 20 runs round robin with scheduling priority 100 - p; p >= 20
// runs under the ordinary time-sharing policy with scheduling priority 0.
// The thread is named after the task (first 15 characters).
ZurTaskId ZurTaskCreate(ZurTaskEntry entry, const char* name, uint8_t priority, uint32_t stack_size,
                        void* param, uint32_t flags, ZurTaskId* out_id);
[[noreturn]] void ZurTaskExit();
int ZurTaskTerminate(ZurTaskId task);
ZurTaskId ZurTaskSelf();
uint32_t ZurTaskSelfId();  // kernel thread id of the caller
int ZurTaskSetPriority(ZurTaskId task, uint8_t priority, int32_t policy);
int ZurTaskSetNice(int32_t pid, int32_t nice_value);
int ZurTaskSetAffinity(ZurTaskId task, uint32_t cpu);  // always 0: not supported
// A program's stop signals: blocks SIGINT and SIGTERM for the caller and
// every thread it starts after (so that they reach only the program's own
// sigwait or sigtimedwait on *signals), and ignores SIGPIPE.
void ZurBlockStopSignals(sigset_t* signals);

// ---------------------------------------------------------------- semaphores

struct ZurSem;
using ZurSemHandle = ZurSem*;

inline constexpr uint32_t kZurSemMarker = 0x08210905;
inline constexpr uint32_t ZUR_WAIT_FOREVER = 0xFFFFFFFFu;

int ZurSemBCreate(ZurSemHandle* out);  // binary: count 1, maximum 1
int ZurSemCCreate(ZurSemHandle* out, int32_t initial, uint32_t max_count);
int ZurSemTake(ZurSemHandle sem);
// Gives up after ms milliseconds of platform time (CLOCK_MONOTONIC, or the
// manual clock in tests): 1 taken, 0 timed out.
int ZurSemTakeByTime(ZurSemHandle sem, uint32_t ms);
int ZurSemGive(ZurSemHandle sem);
int ZurSemDelete(ZurSemHandle sem);
int ZurSemDesc(ZurSemHandle sem, char* buf, uint32_t size);
void ZurSemShow();

struct ZurSemStats {
  int32_t existing;             // semaphores that exist now
  int32_t max_existing;         // most that ever existed at once
  uint64_t extra_wakeups;       // wake-ups that found the count still zero
  uint64_t max_extra_wakeups;   // most extra wake-ups in one take
};
ZurSemStats ZurSemGetStats();

// ---------------------------------------------------------------- mailboxes

// A mailbox is a pipe known by its read and write descriptors. Writes of one
// entry (at most PIPE_BUF bytes) are atomic. A write to a full mailbox waits
// at most the given time-out (ZUR_WAIT_FOREVER waits kZurMailboxMaxWriteWaitMs)
// and then fails; it never blocks for ever and never reports a lost entry as
// written.
inline constexpr uint32_t kZurMailboxMaxWriteWaitMs = 2000;

// Ids are descriptors; -1 means none. The pipe is enlarged (best effort) to
// hold capacity entries of msg_len bytes.
int ZurCreateMailboxEx(const char* name, uint32_t capacity, uint32_t msg_len, int* read_id, int* write_id,
                       uint32_t* buf_size);
int ZurCreateMailbox(const char* name, uint32_t capacity, uint32_t msg_len, int* read_id, int* write_id);
int ZurCloseMailbox(int read_id, int write_id);
int ZurMailboxWrite(int write_id, const void* data, uint32_t len, uint32_t timeout_ms);
// Waits for data (ZUR_WAIT_FOREVER: without limit; otherwise at most timeout_ms
// of real time, then 0 with length 0), reads at most size bytes.
int ZurMailboxRead(int read_id, uint32_t timeout_ms, void* buf, uint32_t size, uint32_t* len_out);
void ZurMailShow();
void ZurMailBoxShow();
// Slot of an application (1..4096) in the mailbox-size table printed by
// ZurMailBoxShow; pass it as buf_size of ZurCreateMailboxEx. Null outside 1..4096.
uint32_t* ZurMailboxSizeSlot(uint32_t app_id);

// ---------------------------------------------------------------- time

inline constexpr uint32_t kZurClkRate = 100;  // ticks per second (10 ms each)

// Suspends the caller for ms milliseconds of platform time.
void ZurDelay(uint32_t ms);
uint64_t ZurTickGet();        // platform time in 10 ms ticks
uint32_t ZurTickGetLocked();  // the same truncated to 32 bits, read under the tick semaphore
uint32_t ZurClkRateGet();     // 100
uint32_t ZurMonoMsGet();      // platform time in ms, truncated to 32 bits

struct TZurLocalTime {
  uint16_t wYear;    // full year, e.g. 2022
  uint16_t wMonth;   // 1-12
  uint16_t wDay;     // 1-31
  uint16_t wHour;    // 0-23
  uint16_t wMinute;
  uint16_t wSecond;
};
int ZurGetLocalTime(TZurLocalTime* out);
int ZurSetTimeInfo(const TZurLocalTime* in);
void ZurTimebaseDump();

// Set by platform start-up: the binary semaphore behind ZurTickGetLocked.
void ZurOsSetTickSem(ZurSemHandle sem);

// ---------------------------------------------------------------- sockets

int SockInit();
int SockCleanUp();
int SockSend(int32_t sock, const void* data, uint32_t len);
int SockRecv(int32_t sock, void* buf, uint32_t size, uint32_t* len_out);
int SockShutdown(int32_t sock, uint32_t how);  // 0 receive, 1 send, 2 both
int SockClose(int32_t sock);
int SockSetNonBlock(int32_t sock);
int ZurInetPton(int family, const char* text, void* addr_out);
const char* ZurInetNtop(int family, const void* addr, char* buf, uint32_t size);

// Diagnostics of SockRecv (process-wide, kept without a lock).
uint64_t ZurSockRecvMaxTicks();
uint64_t ZurSockRecvEagainTotal();

// ---------------------------------------------------------------- files

// Opens `path` for reading when it is a regular file of the calling user
// that nobody else may read or write (mode 0600 or stricter), checked on the
// opened file itself without following a symbolic link, so it cannot be
// swapped between the check and the read. The descriptor (close-on-exec),
// or -1 with errno: that of the open (ENOENT missing, ELOOP a symbolic
// link), or EPERM when the file is not such a file (then closed again).
int ZurOpenPrivateFile(const char* path);
