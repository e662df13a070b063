// The thread layer: threads and their stacks, recursive mutexes, read-write
// locks, timed condition waits, semaphores and the last-error record.

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/mnet_os.h"
#include "zurtest/scoped_env.h"

namespace common_os_test {

// Polls `done` until it holds or `within` passed.
template <typename Pred>
bool WaitFor(Pred done, std::chrono::milliseconds within = std::chrono::seconds(20)) {
  // The steady clock keeps a change of the wall clock from cutting the wait short or stretching
  // it. The predicate is tested before the clock, so a condition that already holds gives true
  // even with a zero time limit.
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// Written by the new thread and read by the test only after mnet_os_thread_wait returned, so plain
// fields are enough.
struct StackProbe {
  size_t stack = 0;
  u32 seen_id = 0;
};

// Asks the pthread library what stack the running thread really has, instead of repeating the size
// that was asked for. The 42 shows that the probe ran to its end and that a thread's return value
// reaches the waiter; -1 means the attributes could not be read.
s32 ProbeStack(void* data) {
  auto* probe = static_cast<StackProbe*>(data);
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return -1;
  pthread_attr_getstacksize(&attr, &probe->stack);
  pthread_attr_destroy(&attr);
  probe->seen_id = mnet_os_thread_id(nullptr);
  return 42;
}

TEST(MnetOsThread, StackSizeZeroGetsTheDefaultAndAnAskedSizeIsHonoured) {
  struct Row {
    u32 asked;
    size_t expected;
  };
  const Row rows[] = {{0, 512 * 1024}, {1024 * 1024, 1024 * 1024}};
  std::vector<size_t> extra;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.asked);
    StackProbe probe;
    mnet_os_thread_t* thread = mnet_os_thread_create(&ProbeStack, &probe, row.asked);
    ASSERT_NE(thread, nullptr);
    // The handshake makes the id visible before create returns.
    const u32 id = mnet_os_thread_id(thread);
    EXPECT_NE(id, 0u);
    s32 status = 0;
    mnet_os_thread_wait(thread, &status);
    EXPECT_EQ(status, 42);
    // Must stop the test here: the subtraction below is unsigned, and a stack that is too small
    // would wrap to a huge excess.
    ASSERT_GE(probe.stack, row.expected);
    // The excess is only collected here, because whether it must be exactly zero depends on the
    // build, decided after the loop.
    extra.push_back(probe.stack - row.expected);
    // The id the thread gets for itself, by passing null, has to equal the one read through its
    // record.
    EXPECT_EQ(probe.seen_id, id);
  }
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer's large static thread-local area makes the C library
  // enlarge a small stack by its size: at least the asked size is the check.
  (void)extra;
#else
  EXPECT_EQ(extra, (std::vector<size_t>{0, 0}));
#endif
}

// Writes the blocked signals out as text, so that a failing comparison shows which one is missing
// or extra. The return value carries the cancel type separately.
s32 BlockSignalsProbe(void* data) {
  sigset_t now;
  // With a null set nothing is changed; the call only reads the current mask.
  pthread_sigmask(SIG_BLOCK, nullptr, &now);
  int type = -1;
  // The cancel type has no getter, so it is read as the old value handed back by a set. The -1 it
  // starts from matches neither type.
  pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, &type);
  auto* out = static_cast<std::string*>(data);
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGTERM, SIGCHLD, SIGWINCH, SIGVTALRM, SIGPROF}) {
    if (sigismember(&now, sig) == 1) *out += std::to_string(sig) + " ";
  }
  // The counter-check: the expected text has no USR1, so a thread that blocked every signal would
  // fail.
  if (sigismember(&now, SIGUSR1) == 1) *out += "USR1 ";
  return type == PTHREAD_CANCEL_ASYNCHRONOUS ? 1 : 0;
}

TEST(MnetOsThread, NewThreadsBlockTheProcessSignalsAndCancelAsynchronously) {
  std::string blocked;
  mnet_os_thread_t* thread = mnet_os_thread_create(&BlockSignalsProbe, &blocked, 0);
  ASSERT_NE(thread, nullptr);
  s32 status = -1;
  mnet_os_thread_wait(thread, &status);
  EXPECT_EQ(status, 1);
  // Built from the constants because signal numbers differ between platforms. The order and the
  // trailing space must follow the loop in BlockSignalsProbe.
  const std::string expected = std::to_string(SIGHUP) + " " + std::to_string(SIGINT) + " " + std::to_string(SIGQUIT) +
                               " " + std::to_string(SIGPIPE) + " " + std::to_string(SIGALRM) + " " +
                               std::to_string(SIGTERM) + " " + std::to_string(SIGCHLD) + " " +
                               std::to_string(SIGWINCH) + " " + std::to_string(SIGVTALRM) + " " +
                               std::to_string(SIGPROF) + " ";
  EXPECT_EQ(blocked, expected);
}

// Never returns by itself, so the thread ends only by cancellation. After the store it no longer
// touches the caller's flag.
s32 SpinUntilCancelled(void* data) {
  static_cast<std::atomic<bool>*>(data)->store(true);
  for (;;) {
    pause();
  }
  return 0;
}

TEST(MnetOsThread, TableHoldsRecordsUntilWaitOrKill) {
  // Counts are compared with this starting value, so records already in the table do not matter.
  const u32 before = mnet_os_thread_count();
  std::atomic<bool> running{false};
  mnet_os_thread_t* spinner = mnet_os_thread_create(&SpinUntilCancelled, &running, 0);
  ASSERT_NE(spinner, nullptr);
  EXPECT_EQ(mnet_os_thread_count(), before + 1);
  // Makes sure the kill meets a thread that is inside its function and not one still starting.
  ASSERT_TRUE(WaitFor([&] { return running.load(); }));
  mnet_os_thread_kill(spinner);
  // The kill alone takes the record out of the table, so no wait follows for this thread.
  EXPECT_EQ(mnet_os_thread_count(), before);
  mnet_os_thread_wait(nullptr, nullptr);  // nothing for null
  // The id is the low 32 bits of the pthread handle: 0x7f1234567700 would give 0x34567700.
  EXPECT_EQ(mnet_os_thread_id(nullptr), static_cast<u32>(reinterpret_cast<uintptr_t>(
                                            reinterpret_cast<void*>(pthread_self()))));
}

s32 NeverRuns(void*) { return 0; }

TEST(MnetOsThread, AThreadThatCannotStartLeavesNoTrace) {
  const u32 before = mnet_os_thread_count();
  EXPECT_EQ(mnet_os_thread_create(&NeverRuns, nullptr, 100), nullptr);  // below the system's least stack
  EXPECT_STREQ(mnet_os_get_error(), "set stacksize fail 100");
  // A failed create must not leave its record in the table, or the count would stay one too high.
  EXPECT_EQ(mnet_os_thread_count(), before);
}

TEST(MnetOsEnv, PriorityVariablesAreFlagsWhenTheirNumberIsNotZero) {
  struct Row {
    const char* value;  // null: unset
    BOOL32 flag;
  };
  // The text is read as a number: "00" is zero, and "abc" and the empty text count as zero too.
  // Any other number in the table, the negative one included, gives exactly TRUE and not the
  // number itself.
  const Row rows[] = {{nullptr, FALSE}, {"0", FALSE}, {"00", FALSE}, {"abc", FALSE}, {"", FALSE},
                      {"1", TRUE},      {"2", TRUE},  {"-1", TRUE}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value != nullptr ? row.value : "(unset)");
    zurtest::ScopedEnv env;
    if (row.value != nullptr) {
      env.Set("MNET_SCHED_FIFO", row.value);
    } else {
      env.Unset("MNET_SCHED_FIFO");
    }
    EXPECT_EQ(mnet_os_env_flag("MNET_SCHED_FIFO"), row.flag);
  }
  EXPECT_EQ(mnet_os_env_flag(nullptr), FALSE);
}

TEST(MnetOsMutex, LockedTwiceByOneThreadNeedsTwoUnlocks) {
  mnet_os_mutex_t* m = mnet_os_mutex_create();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(mnet_os_mutex_lock(m), 0);
  EXPECT_EQ(mnet_os_mutex_lock(m), 0);
  EXPECT_EQ(mnet_os_mutex_unlock(m), 0);
  // Still held once: another thread's lock waits until the second unlock.
  std::atomic<int> other{-1};
  std::thread t([&] {
    other = mnet_os_mutex_lock(m);
    mnet_os_mutex_unlock(m);
  });
  // Here running out of time is the success, so the full 50 ms are spent on each good run. The -1
  // can only mean "still waiting", because a lock that was taken stores 0.
  EXPECT_FALSE(WaitFor([&] { return other.load() != -1; }, std::chrono::milliseconds(50)));
  EXPECT_EQ(mnet_os_mutex_unlock(m), 0);
  // The thread still has to unlock, so it must be gone before the mutex is destroyed.
  t.join();
  EXPECT_EQ(other.load(), 0);
  mnet_os_mutex_destroy(m);
}

TEST(MnetOsMutex, NullMutexIsRefusedWithItsText) {
  // Without this, a text left by an earlier call could satisfy the check below.
  mnet_os_clear_error();
  EXPECT_EQ(mnet_os_mutex_lock(nullptr), -1);
  EXPECT_STREQ(mnet_os_get_error(), "Passed a NULL mutex");
  EXPECT_EQ(mnet_os_mutex_unlock(nullptr), -1);
  mnet_os_mutex_destroy(nullptr);
}

TEST(MnetOsRwlock, TryLocksAnswerTheSystemBusyNumber) {
  mnet_os_rwlock_t* l = mnet_os_rwlock_create();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(mnet_os_rwlock_rdlock(l), 0);
  EXPECT_EQ(mnet_os_rwlock_tryrdlock(l), 0);  // readers share
  // The busy answer is the positive system number itself, unlike the -1 given for a null lock.
  EXPECT_EQ(mnet_os_rwlock_trywrlock(l), EBUSY);
  EXPECT_STREQ(mnet_os_get_error(), "pthread_rwlock_trywrlock failed");
  // Both the rdlock and the tryrdlock took a hold, so two unlocks are due; with one left, the
  // write lock below could not be had.
  EXPECT_EQ(mnet_os_rwlock_unlock(l), 0);
  EXPECT_EQ(mnet_os_rwlock_unlock(l), 0);
  EXPECT_EQ(mnet_os_rwlock_wrlock(l), 0);
  std::atomic<s32> from_other{0};
  // The write hold is tried from a second thread, and the join on the temporary makes the answer
  // ready for the next line.
  std::thread([&] { from_other = mnet_os_rwlock_tryrdlock(l); }).join();
  EXPECT_EQ(from_other.load(), EBUSY);
  EXPECT_EQ(mnet_os_rwlock_unlock(l), 0);
  EXPECT_EQ(mnet_os_rwlock_rdlock(nullptr), -1);
  EXPECT_STREQ(mnet_os_get_error(), "Null param");
  mnet_os_rwlock_destroy(l);
  mnet_os_rwlock_destroy(nullptr);
}

TEST(MnetOsCond, DeadlineCarriesIntoTheNextSecond) {
  struct Row {
    long sec, usec;
    u32 ms;
    long want_sec, want_nsec;
  };
  // In the first row 999000 us are 999000000 ns, and 1 ms more makes a full 1000000000 ns, which
  // becomes one second. The last row is 4294967295 ms, that is 4294967 s and 295 ms; turning all
  // of it into smaller units in 32 bits would overflow.
  const Row rows[] = {
      {100, 999000, 1, 101, 0},             // 1 ms before a full second: that second, 0 ns
      {100, 0, 0, 100, 0},                  //
      {100, 500000, 499, 100, 999000000},   // just below the carry
      {100, 500000, 1500, 102, 0},          // whole seconds and the carry
      {100, 999999, 999, 101, 998999000},   // the largest sum of both parts
      {0, 0, 0xFFFFFFFFu, 4294967, 295000000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.sec) + "." + std::to_string(row.usec) + " + " + std::to_string(row.ms));
    const timespec got = mnet_os_cond_deadline(row.sec, row.usec, row.ms);
    EXPECT_EQ(got.tv_sec, row.want_sec);
    // The nanoseconds must stay below 1000000000, as a timed pthread wait refuses a larger value.
    EXPECT_EQ(got.tv_nsec, row.want_nsec);
  }
}

TEST(MnetOsCond, TimedWaitTimesOutWithOneAndASignalGivesZero) {
  mnet_os_cond_t* c = mnet_os_cond_create();
  mnet_os_mutex_t* m = mnet_os_mutex_create();
  ASSERT_NE(c, nullptr);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(mnet_os_mutex_lock(m), 0);
  EXPECT_EQ(mnet_os_cond_wait_timeout(c, m, 1), MNET_OS_TIMEDOUT);

  // A plain bool is enough, since both threads touch it only while they hold the mutex.
  bool flag = false;
  // The test holds the mutex from before this thread starts until its wait releases it. The signal
  // therefore cannot come before the wait and be lost.
  std::thread signaller([&] {
    mnet_os_mutex_lock(m);
    flag = true;
    mnet_os_cond_signal(c);
    mnet_os_mutex_unlock(m);
  });
  s32 last = 0;
  while (!flag && last == 0) last = mnet_os_cond_wait_timeout(c, m, 20000);
  // The loop goes round again after a wake without the flag, and a timeout would end it with a
  // nonzero answer. Zero here means the signal came in time.
  EXPECT_EQ(last, 0);
  EXPECT_TRUE(flag);
  // The wait takes the mutex back before it returns, so it is still held at this point.
  mnet_os_mutex_unlock(m);
  signaller.join();

  EXPECT_EQ(mnet_os_cond_wait_timeout(nullptr, m, 1), -1);
  EXPECT_STREQ(mnet_os_get_error(), "Passed a NULL condition variable");
  EXPECT_EQ(mnet_os_cond_signal(nullptr), -1);
  EXPECT_EQ(mnet_os_cond_broadcast(nullptr), -1);
  mnet_os_cond_destroy(c);
  mnet_os_mutex_destroy(m);
}

TEST(MnetOsSem, WaitTimeoutZeroIsATryWait) {
  mnet_os_sem_t* empty = mnet_os_sem_create(0);
  mnet_os_sem_t* two = mnet_os_sem_create(2);
  ASSERT_NE(empty, nullptr);
  ASSERT_NE(two, nullptr);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(mnet_os_sem_wait_timeout(empty, 0), 1);
  // Far above what a try needs, so that a slow machine does not fail the test, yet it catches a
  // call that really blocks.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));  // at once
  // The count goes from 2 to 1 here and to 0 with the trywait below; the next trywait answers 1,
  // the same as a timeout.
  EXPECT_EQ(mnet_os_sem_wait_timeout(two, 0), 0);
  EXPECT_EQ(mnet_os_sem_value(two), 1u);
  EXPECT_EQ(mnet_os_sem_trywait(two), 0);
  EXPECT_EQ(mnet_os_sem_trywait(two), 1);
  EXPECT_EQ(mnet_os_sem_wait_timeout(empty, 5), 1);  // a real timed wait runs out
  // A wait that ran out has to take itself off the waiter count again.
  EXPECT_EQ(mnet_os_sem_waiters(empty), 0u);
  mnet_os_sem_destroy(empty);
  mnet_os_sem_destroy(two);
}

TEST(MnetOsSem, NullSemaphoreAnswers) {
  EXPECT_EQ(mnet_os_sem_wait(nullptr), -1);
  EXPECT_STREQ(mnet_os_get_error(), "Passed a NULL semaphore");
  EXPECT_EQ(mnet_os_sem_trywait(nullptr), -1);
  EXPECT_EQ(mnet_os_sem_wait_timeout(nullptr, 10), -1);
  EXPECT_EQ(mnet_os_sem_post(nullptr), -1);
  // The value is unsigned and has no room for -1, so null reads like an empty semaphore.
  EXPECT_EQ(mnet_os_sem_value(nullptr), 0u);
  mnet_os_sem_destroy(nullptr);
}

TEST(MnetOsSem, PostWithoutWaiterRaisesTheCountAndPostWakesABlockedWaiter) {
  mnet_os_sem_t* s = mnet_os_sem_create(0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(mnet_os_sem_post(s), 0);
  EXPECT_EQ(mnet_os_sem_waiters(s), 0u);
  EXPECT_EQ(mnet_os_sem_value(s), 1u);
  EXPECT_EQ(mnet_os_sem_wait(s), 0);
  EXPECT_EQ(mnet_os_sem_value(s), 0u);

  // No answer checked in these tests is -5, so it shows a waiter that never stored its result.
  std::atomic<s32> got{-5};
  // The 60 s are longer than the 20 s WaitFor allows, so the wait cannot run out before the post.
  std::thread waiter([&] { got = mnet_os_sem_wait_timeout(s, 60000); });
  // Posting before the waiter is counted would only raise the count, and the wake of a blocked
  // thread would go untested.
  ASSERT_TRUE(WaitFor([&] { return mnet_os_sem_waiters(s) == 1; }));
  EXPECT_EQ(mnet_os_sem_post(s), 0);
  waiter.join();
  EXPECT_EQ(got.load(), 0);
  // The waiter used up the post; had it stayed in the count, a later wait would pass without one.
  EXPECT_EQ(mnet_os_sem_value(s), 0u);
  mnet_os_sem_destroy(s);
}

TEST(MnetOsSem, DestroyLetsABlockedWaiterLeave) {
  mnet_os_sem_t* s = mnet_os_sem_create(0);
  ASSERT_NE(s, nullptr);
  std::atomic<s32> got{-5};
  std::thread waiter([&] { got = mnet_os_sem_wait(s); });
  // Destroy has to meet a thread that is already waiting, which is the case under test.
  ASSERT_TRUE(WaitFor([&] { return mnet_os_sem_waiters(s) == 1; }));
  mnet_os_sem_destroy(s);
  waiter.join();
  // The waiter gets 0, just as after a post, so its answer alone does not tell that the semaphore
  // is gone.
  EXPECT_EQ(got.load(), 0);
}

TEST(MnetOsError, SevenConversionsStoreFive) {
  // Only the first five arguments are kept. The last two conversions print nothing, but the spaces
  // in front of them stay, hence the two blanks at the end of the expected text.
  mnet_os_set_error("%d %s %u %x %p %d %d", 1, "two", 3u, 0x4u, reinterpret_cast<void*>(0x5), 6, 7);
  EXPECT_EQ(mnet_os_error_arg_count(), 5u);
  char buf[256];
  mnet_os_get_error_msg(buf, sizeof buf);
  char p[32];
  // How a pointer is printed is up to the C library, so the expected text is made by it too.
  std::snprintf(p, sizeof p, "%p", reinterpret_cast<void*>(0x5));
  EXPECT_EQ(std::string(buf), std::string("1 two 3 4 ") + p + "  ");
}

TEST(MnetOsError, FormatScanRules) {
  struct Row {
    const char* what;
    // A lambda without captures converts to this pointer, so each row can make its own call with
    // its own argument types.
    void (*set)();
    const char* want;
  };
  const Row rows[] = {
      {"widths and precision", [] { mnet_os_set_error("[%5d|%.2f|%3s]", 42, 1.25, "ab"); },
       "[   42|1.25| ab]"},
      {"percent sign", [] { mnet_os_set_error("100%% of %d", 9); }, "100% of 9"},
      {"null text", [] { mnet_os_set_error("name %s", static_cast<const char*>(nullptr)); },
       "name (null)"},
      {"character", [] { mnet_os_set_error("<%c>", 'z'); }, "<z>"},
      {"set stacksize text", [] { mnet_os_set_error("set stacksize fail %u", 1048576u); },
       "set stacksize fail 1048576"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.set();
    EXPECT_STREQ(mnet_os_get_error(), row.want);
  }
}

TEST(MnetOsError, TextsAreCutAndClearEmptiesTheRecord) {
  // Longer than the limit, and used once as an argument and once as the format, because each of
  // the two must be cut.
  const std::string long_fmt(400, 'f');
  mnet_os_set_error("%s", long_fmt.c_str());
  EXPECT_EQ(std::string(mnet_os_get_error()), std::string(MNET_OS_ERR_TEXT_MAX, 'f'));
  mnet_os_set_error(long_fmt.c_str());
  EXPECT_EQ(std::string(mnet_os_get_error()), std::string(MNET_OS_ERR_TEXT_MAX, 'f'));

  // Room for five characters and the terminator, so "abcdefghij" comes out as "abcde".
  char small[6];
  mnet_os_set_error("abcdefghij");
  mnet_os_get_error_msg(small, sizeof small);
  EXPECT_STREQ(small, "abcde");

  mnet_os_error(0);
  EXPECT_STREQ(mnet_os_get_error(), "Out of memory");
  mnet_os_clear_error();
  EXPECT_STREQ(mnet_os_get_error(), "");
  EXPECT_EQ(mnet_os_error_arg_count(), 0u);
}

// Reads the record back inside the thread, since another thread asking would get a different one.
s32 RecordOwnError(void* data) {
  mnet_os_set_error("thread %d", 7);
  auto* seen = static_cast<std::string*>(data);
  *seen = mnet_os_get_error();
  return 0;
}

TEST(MnetOsError, ALayerThreadKeepsItsOwnRecord) {
  // Set before the thread starts, so that a record shared by both would show up as "thread 7" in
  // the last check.
  mnet_os_set_error("main %d", 1);
  std::string seen;
  mnet_os_thread_t* thread = mnet_os_thread_create(&RecordOwnError, &seen, 0);
  ASSERT_NE(thread, nullptr);
  mnet_os_thread_wait(thread, nullptr);
  EXPECT_EQ(seen, "thread 7");
  EXPECT_STREQ(mnet_os_get_error(), "main 1");  // the process-wide record is untouched
}

}  // namespace common_os_test
