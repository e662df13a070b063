// The timer manager: choosing the implementation, a table of intervals,
// stopping, starting and modifying, one-shot timers, cancelling during an
// expiry and re-arming from a callback, the callback warnings, many timers
// on one manager and the expiry jitter of a 10 ms timer.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/mnet_log.h"
#include "common/timer/mnet_timer.h"
#include "mnet_log_capture_fixture.h"

namespace common_timer_manager_test {

using mnettest::LogCapture;

// What a callback records; all of it under `m`.
struct Probe {
  std::mutex m;
  std::condition_variable cv;
  int calls = 0;
  std::vector<u64> late_us;
  std::vector<u64> at_us;  // library clock at each call
  std::vector<int> order;  // ids of the calls, for a shared order
  std::vector<int>* shared_order = nullptr;
  int id = 0;
  s32 result = MNET_OK;
  u64 busy_us = 0;            // the callback runs this long
  bool block = false;         // the callback waits for release
  bool release = false;
  bool entered = false;
  mnet_timer_t* self = nullptr;
  int restart_times = 0;      // a one-shot timer starts itself again
  mnet_timer_t* stop_other = nullptr;
  bool stop_self = false;
  s32 self_rc = 0;
  bool sched = false;              // record the thread's run-queue wait at each call
  std::vector<u64> run_delay_ns;   // the calling thread's total wait for a core, at each call

  template <class Pred>
  bool WaitFor(Pred pred, int ms = 20000) {
    std::unique_lock<std::mutex> lock(m);
    return cv.wait_for(lock, std::chrono::milliseconds(ms), pred);
  }
  int Calls() {
    std::lock_guard<std::mutex> lock(m);
    return calls;
  }
};

// How long the calling thread has waited in all for a core while it could
// run (the kernel's run-queue delay, ns); 0 where the kernel does not say.
u64 ThreadRunDelayNs() {
  FILE* f = std::fopen("/proc/thread-self/schedstat", "r");
  if (f == nullptr) return 0;
  unsigned long long run = 0, wait = 0;
  const int got = std::fscanf(f, "%llu %llu", &run, &wait);
  std::fclose(f);
  return got == 2 ? static_cast<u64>(wait) : 0;
}

s32 OnTimer(void* arg, u64 late_us) {
  auto* p = static_cast<Probe*>(arg);
  const u64 run_delay = p->sched ? ThreadRunDelayNs() : 0;
  std::unique_lock<std::mutex> lock(p->m);
  p->calls++;
  p->late_us.push_back(late_us);
  if (p->sched) p->run_delay_ns.push_back(run_delay);
  p->at_us.push_back(mnet_clock_us());
  if (p->shared_order) p->shared_order->push_back(p->id);
  p->entered = true;
  p->cv.notify_all();
  if (p->block) p->cv.wait_for(lock, std::chrono::seconds(20), [p] { return p->release; });
  mnet_timer_t* self = p->self;
  mnet_timer_t* other = p->stop_other;
  bool restart = p->restart_times > 0;
  if (restart) p->restart_times--;
  bool stop_self = p->stop_self;
  u64 busy = p->busy_us;
  s32 result = p->result;
  lock.unlock();
  if (busy) {
    u64 end = mnet_clock_us() + busy;
    while (mnet_clock_us() < end) {
    }
  }
  if (other) mnet_stop_timer(other);
  s32 rc = 0;
  if (restart) rc = mnet_start_timer(self);
  if (stop_self) rc = mnet_stop_timer(self);
  lock.lock();
  p->self_rc = rc;
  p->cv.notify_all();
  return result;
}

// Polls a condition that no callback signals (a one-shot timer unlinks
// itself after its callback has returned), up to a bound.
template <class Pred>
bool Eventually(Pred pred, int ms = 20000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

class Manager : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mnet_timer_init(), MNET_OK);
    mnet_timer_cfg_t cfg{10000, MNET_TIMER_FLAG_THREAD};
    m_ = mnet_create_timer_manager(&cfg);
    ASSERT_NE(m_, nullptr);
    __atomic_add_fetch(&m_->ref, 1u, __ATOMIC_ACQ_REL);  // the owner's reference
  }
  void TearDown() override {
    for (mnet_timer_t* t : timers_) EXPECT_EQ(mnet_destroy_timer(t), MNET_OK);
    __atomic_sub_fetch(&m_->ref, 1u, __ATOMIC_ACQ_REL);
    EXPECT_EQ(v1_tm_destroy_instance(m_), MNET_OK);
  }
  mnet_timer_t* Make(BOOL32 periodic, u32 interval, Probe* p) {
    mnet_timer_t* t = mnet_create_timer(m_, periodic, interval, OnTimer, p);
    EXPECT_NE(t, nullptr);
    if (t) timers_.push_back(t);
    std::lock_guard<std::mutex> lock(p->m);
    p->self = t;
    return t;
  }
  // Made idle, told its own timer, then armed: for callbacks that act on
  // their own timer from the first call on.
  mnet_timer_t* MakeArmed(BOOL32 periodic, u32 interval, Probe* p) {
    mnet_timer_t* t = Make(0, 3600000, p);
    EXPECT_EQ(mnet_modify_timer(t, periodic, interval, OnTimer, p), MNET_OK);
    return t;
  }
  // The timers' probes: the fixture's, so that they outlive the timers,
  // which TearDown destroys after the test's own locals are gone.
  Probe& NewProbe() { return probes_.emplace_back(); }
  std::deque<Probe> probes_;
  mnet_timer_manager_t* m_ = nullptr;
  std::vector<mnet_timer_t*> timers_;
};

TEST(TimerManagerChoice, TheV1ImplementationServesResolutionsFromOneMillisecond) {
  ASSERT_EQ(mnet_timer_init(), MNET_OK);
  struct Row {
    u32 resolution, flags;
    bool served;
  };
  const Row rows[] = {{1000, 1, true}, {10000, 1, true}, {1000, 0, true}, {1000, 3, true},
                      {999, 1, false}, {1000, 4, false}, {0, 0, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.resolution) + "/" + std::to_string(row.flags));
    mnet_timer_cfg_t cfg{row.resolution, row.flags};
    mnet_timer_manager_t* m = mnet_create_timer_manager(&cfg);
    EXPECT_EQ(m != nullptr, row.served);
    if (!m) continue;
    EXPECT_EQ(m->resolution, 1000u);
    EXPECT_EQ(m->flags, 3u);
    EXPECT_STREQ(m->queue->name, "tmv1_ins");
    EXPECT_EQ(m->queue->tq_nothr, (row.flags & 1) ? 0u : 1u);
    EXPECT_EQ(v1_tm_destroy_instance(m), MNET_OK);
  }
  EXPECT_EQ(mnet_create_timer_manager(nullptr), nullptr);
  mnet_timer_manager_t* out = nullptr;
  mnet_timer_cfg_t cfg{999, 1};
  EXPECT_EQ(v1_tm_create_instance(&cfg, &out), MNET_ENOTSUPP);
  EXPECT_EQ(v1_tm_create_instance(nullptr, &out), MNET_EINVAL);
  EXPECT_EQ(mnet_timer_impl_register(nullptr), MNET_EINVAL);
}

TEST_F(Manager, BadArguments) {
  Probe& p = NewProbe();
  EXPECT_EQ(mnet_create_timer(nullptr, 0, 10, OnTimer, &p), nullptr);
  EXPECT_EQ(mnet_create_timer(m_, 0, 0, OnTimer, &p), nullptr);
  EXPECT_EQ(mnet_create_timer(m_, 0, 10, nullptr, &p), nullptr);
  {
    // No library manager here: a library started earlier in the process
    // keeps one, set aside for this look.
    mnet_timer_manager_t* saved = mnet_lib_timer_manager;
    mnet_lib_timer_manager = nullptr;
    EXPECT_EQ(mnet_create_default_timer(0, 10, OnTimer, &p), nullptr);
    mnet_lib_timer_manager = saved;
  }
  EXPECT_EQ(mnet_modify_timer(nullptr, 0, 10, OnTimer, &p), MNET_EINVAL);
  EXPECT_EQ(mnet_start_timer(nullptr), MNET_EINVAL);
  EXPECT_EQ(mnet_stop_timer(nullptr), MNET_EINVAL);
  EXPECT_EQ(mnet_destroy_timer(nullptr), MNET_EINVAL);
  mnet_timer_t* t = Make(1, 100000, &p);
  EXPECT_EQ(mnet_modify_timer(t, 0, 0, OnTimer, &p), MNET_EINVAL);
  EXPECT_EQ(mnet_modify_timer(t, 0, 10, nullptr, &p), MNET_EINVAL);
  EXPECT_EQ(v1_tm_destroy_instance(m_), MNET_EBUSY);  // still has timers
  EXPECT_EQ(v1_tm_destroy_instance(nullptr), MNET_EINVAL);
}

TEST_F(Manager, ATableOfIntervalsFiresOnceEachInIntervalOrderAndNotEarly) {
  const u32 intervals[] = {40, 1, 25, 5, 10, 60, 2};
  std::vector<int> order;
  std::deque<Probe>& probes = probes_;
  probes.resize(std::size(intervals));
  std::vector<u64> made(probes.size());
  for (size_t i = 0; i < probes.size(); i++) {
    probes[i].id = static_cast<int>(i);
    probes[i].shared_order = &order;  // every call runs on the one queue thread
    made[i] = mnet_clock_us();
    mnet_timer_t* t = Make(0, intervals[i], &probes[i]);
    EXPECT_GE(t->expect_us, made[i] + intervals[i] * 1000ull);
  }
  for (Probe& p : probes) ASSERT_TRUE(p.WaitFor([&] { return p.calls >= 1; }));
  for (size_t i = 0; i < probes.size(); i++) {
    // A one-shot timer stops itself once its callback has returned (the
    // probe counts the call inside it): waited for, bounded.
    EXPECT_TRUE(Eventually([&] { return !mnet_timer_started(timers_[i]); })) << i;
    EXPECT_EQ(mnet_timer_calls(timers_[i]), 1u);
    std::lock_guard<std::mutex> lock(probes[i].m);
    EXPECT_EQ(probes[i].calls, 1) << i;
    // Not before its interval (the queue may fire up to 1 ms early).
    EXPECT_GE(probes[i].at_us[0] + 1000, made[i] + intervals[i] * 1000ull) << i;
  }
  // The expiry order; the creation spread is far below the intervals' steps.
  std::lock_guard<std::mutex> lock(probes[0].m);
  std::vector<int> expect(probes.size());
  for (size_t i = 0; i < expect.size(); i++) expect[i] = static_cast<int>(i);
  std::sort(expect.begin(), expect.end(), [&](int a, int b) { return intervals[a] < intervals[b]; });
  EXPECT_EQ(order, expect);
}

TEST_F(Manager, AStartGivesTheQueueAndTheLibraryClockOneExpiry) {
  Probe& p = NewProbe();
  mnet_timer_t* t = Make(0, 3600000, &p);  // an hour: never fires here
  for (int round = 0; round < 3; round++) {
    EXPECT_EQ(mnet_start_timer(t), MNET_OK);
    tm_time_t expire{};
    tm_timer_t* first = nullptr;
    ASSERT_EQ(tm_queue_peek(m_->queue, &expire, &first), TM_OK);
    EXPECT_EQ(first, t->tm);
    EXPECT_EQ(static_cast<u64>(expire.sec) * 1000000ull + expire.usec, t->expect_us) << round;
  }
}

TEST_F(Manager, StopStartAndModify) {
  Probe& p = NewProbe();
  mnet_timer_t* t = Make(0, 3600000, &p);  // an hour: never fires here
  EXPECT_TRUE(mnet_timer_started(t));
  EXPECT_EQ(mnet_stop_timer(t), MNET_OK);
  EXPECT_EQ(mnet_stop_timer(t), MNET_ENOTINITED);
  EXPECT_FALSE(mnet_timer_started(t));
  u64 before = mnet_clock_us();
  EXPECT_EQ(mnet_start_timer(t), MNET_OK);  // again with its stored interval
  EXPECT_TRUE(mnet_timer_started(t));
  EXPECT_GE(t->expect_us, before + 3600000ull * 1000);
  EXPECT_EQ(mnet_start_timer(t), MNET_OK);  // a started timer is restarted
  // Modify to a short one-shot: it fires once and stops itself.
  EXPECT_EQ(mnet_modify_timer(t, 0, 2, OnTimer, &p), MNET_OK);
  EXPECT_EQ(t->interval, 2u);
  ASSERT_TRUE(p.WaitFor([&] { return p.calls == 1; }));
  ASSERT_TRUE(Eventually([&] { return !mnet_timer_started(t); }));
  EXPECT_EQ(mnet_stop_timer(t), MNET_ENOTINITED);
  // Started again, it fires again.
  EXPECT_EQ(mnet_start_timer(t), MNET_OK);
  ASSERT_TRUE(p.WaitFor([&] { return p.calls == 2; }));
  // Modify to periodic: it keeps firing until stopped.
  EXPECT_EQ(mnet_modify_timer(t, 1, 1, OnTimer, &p), MNET_OK);
  ASSERT_TRUE(p.WaitFor([&] { return p.calls >= 5; }));
  EXPECT_TRUE(mnet_timer_started(t));
  EXPECT_EQ(mnet_stop_timer(t), MNET_OK);
  int calls = p.Calls();
  EXPECT_EQ(mnet_timer_calls(t), static_cast<u64>(calls));
  EXPECT_FALSE(t->tm->added);  // nothing left to fire after the stop
}

TEST_F(Manager, StopDuringAnExpiryWaitsForTheCallbackAndDestroyIsSafeMidCall) {
  for (BOOL32 periodic : {0, 1}) {
    SCOPED_TRACE(periodic);
    Probe& p = NewProbe();
    p.block = true;
    mnet_timer_t* t = mnet_create_timer(m_, periodic, 1, OnTimer, &p);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(p.WaitFor([&] { return p.entered; }));
    std::atomic<bool> destroyed{false};
    std::thread destroyer([&] {
      EXPECT_EQ(mnet_destroy_timer(t), MNET_OK);
      destroyed = true;
    });
    EXPECT_FALSE(destroyed.load());  // the callback is held
    {
      std::lock_guard<std::mutex> lock(p.m);
      p.release = true;
      p.cv.notify_all();
    }
    destroyer.join();
    EXPECT_TRUE(destroyed.load());
    // The timer is gone and nothing calls the probe any more.
    int calls = p.Calls();
    EXPECT_GE(calls, 1);
  }
}

TEST_F(Manager, ACallbackStopsAnotherTimerBeforeItsExpiry) {
  Probe& a = NewProbe();
  Probe& b = NewProbe();
  mnet_timer_t* tb = Make(1, 30, &b);
  a.stop_other = tb;
  Make(0, 2, &a);  // fires long before b's first expiry
  ASSERT_TRUE(a.WaitFor([&] { return a.calls == 1; }));
  ASSERT_TRUE(Eventually([&] { return !mnet_timer_started(tb); }));
  EXPECT_EQ(b.Calls(), 0);
  EXPECT_FALSE(tb->tm->added);
}

TEST_F(Manager, AOneShotTimerRearmsItselfFromItsCallback) {
  Probe& p = NewProbe();
  p.restart_times = 3;
  mnet_timer_t* t = MakeArmed(0, 2, &p);
  ASSERT_TRUE(p.WaitFor([&] { return p.calls == 4; }));
  ASSERT_TRUE(Eventually([&] { return !mnet_timer_started(t); }));
  {
    std::lock_guard<std::mutex> lock(p.m);
    EXPECT_EQ(p.self_rc, 0);
  }
  EXPECT_EQ(mnet_timer_calls(t), 4u);
}

TEST_F(Manager, APeriodicTimerStopsItselfFromItsCallback) {
  Probe& p = NewProbe();
  p.stop_self = true;
  mnet_timer_t* t = MakeArmed(1, 1, &p);
  ASSERT_TRUE(p.WaitFor([&] { return p.calls == 1; }));
  ASSERT_TRUE(Eventually([&] { return !mnet_timer_started(t); }));
  {
    std::lock_guard<std::mutex> lock(p.m);
    EXPECT_EQ(p.self_rc, MNET_OK);
  }
  EXPECT_EQ(mnet_timer_calls(t), 1u);
}

TEST_F(Manager, ResultsOtherThanOkAndAgainAndSlowCallbacksAreWarned) {
  struct Row {
    s32 result;
    u64 busy_us;
    bool warned_result;
    bool warned_slow;
  };
  const Row rows[] = {{MNET_OK, 0, false, false},
                      {MNET_EAGAIN, 0, false, false},
                      {MNET_ERROR, 0, true, false},
                      {MNET_OK, 25000, false, true}};
  LogCapture log("mnet_timer");
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.result) + "/" + std::to_string(row.busy_us));
    Probe& p = NewProbe();
    p.result = row.result;
    p.busy_us = row.busy_us;
    mnet_timer_t* t = mnet_create_timer(m_, 0, 1, OnTimer, &p);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(p.WaitFor([&] { return p.calls == 1; }));
    ASSERT_TRUE(Eventually([&] { return !mnet_timer_started(t); }));
    EXPECT_EQ(mnet_destroy_timer(t), MNET_OK);  // waits for the wrapper to finish
    std::string text = LogCapture::Take();
    const std::string cb_line = "timer cb 0x";
    EXPECT_EQ(text.find(" return ret " + std::to_string(row.result) + "\n") != std::string::npos,
              row.warned_result)
        << text;
    EXPECT_EQ(text.find("execute exceed ") != std::string::npos, row.warned_slow) << text;
    EXPECT_EQ(text.find(cb_line) != std::string::npos, row.warned_result || row.warned_slow) << text;
    if (row.warned_slow) {
      EXPECT_NE(text.find("us > 20,000us\n"), std::string::npos) << text;
    }
    if (row.warned_result || row.warned_slow) {
      EXPECT_NE(text.find("[WARNING]"), std::string::npos) << text;
    }
  }
}

TEST_F(Manager, ManyTimersOnOneManagerEachFireAsOften) {
  constexpr int kTimers = 300;
  std::deque<Probe>& probes = probes_;
  probes.resize(kTimers);
  std::mt19937 rng(11);
  for (int i = 0; i < kTimers; i++) Make(i % 3 == 0, 1 + rng() % 20, &probes[i]);
  for (int i = 0; i < kTimers; i++) {
    Probe& p = probes[i];
    ASSERT_TRUE(p.WaitFor([&] { return p.calls >= (i % 3 == 0 ? 3 : 1); })) << i;
  }
  for (int i = 0; i < kTimers; i++) {
    if (i % 3 == 0) {
      EXPECT_EQ(mnet_stop_timer(timers_[i]), MNET_OK);
    } else {
      EXPECT_EQ(probes[i].Calls(), 1) << i;
    }
  }
  EXPECT_EQ(m_->ref, static_cast<u32>(kTimers) + 1);
}

// The lateness the manager itself adds: each call's lateness less the time
// its thread waited for a core since the call before (on a busy machine the
// thread may be woken on time and still wait to run, which no manager can
// help; a manager that sleeps too long or wakes on a coarse tick is late
// with its thread idle). Where the kernel gives no run-queue delays, the
// plain lateness.
TEST_F(Manager, TheExpiryJitterOfATenMillisecondTimer) {
  Probe& p = NewProbe();
  p.sched = true;
  constexpr int kCalls = 100;
  Make(1, 10, &p);
  // One call more: the first is the base of the run-queue delays.
  ASSERT_TRUE(p.WaitFor([&] { return p.calls > kCalls; }, 60000));
  std::vector<u64> late, own;
  {
    std::lock_guard<std::mutex> lock(p.m);
    for (int i = 1; i <= kCalls; i++) {
      const u64 waited_us = (p.run_delay_ns[i] - std::min(p.run_delay_ns[i], p.run_delay_ns[i - 1])) / 1000;
      late.push_back(p.late_us[i]);
      own.push_back(p.late_us[i] - std::min(p.late_us[i], waited_us));
    }
  }
  std::sort(late.begin(), late.end());
  std::sort(own.begin(), own.end());
  const u64 p99 = late[static_cast<size_t>(kCalls * 99 / 100) - 1];
  const u64 own_p99 = own[static_cast<size_t>(kCalls * 99 / 100) - 1];
  RecordProperty("jitter_p99_us", std::to_string(p99));
  RecordProperty("own_jitter_p99_us", std::to_string(own_p99));
  EXPECT_LT(own_p99, 30000u) << "p99 late " << p99 << " us, " << own_p99 << " us of it with the thread not waiting";
}

TEST(TimerManagerLife, TheLastTimerDestroyedTakesTheManagerWithIt) {
  ASSERT_EQ(mnet_timer_init(), MNET_OK);
  mnet_timer_cfg_t cfg{1000, 1};
  mnet_timer_manager_t* m = mnet_create_timer_manager(&cfg);
  ASSERT_NE(m, nullptr);
  Probe p;
  mnet_timer_t* a = mnet_create_timer(m, 1, 1000, OnTimer, &p);
  mnet_timer_t* b = mnet_create_timer(m, 0, 1000, OnTimer, &p);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(m->ref, 2u);
  EXPECT_EQ(mnet_destroy_timer(a), MNET_OK);
  EXPECT_EQ(m->ref, 1u);
  EXPECT_EQ(mnet_destroy_timer(b), MNET_OK);  // frees the manager (ASan sees a leak otherwise)
}

TEST(TimerManagerLife, AThreadlessManagerHandsOutItsTimersToTheOwner) {
  ASSERT_EQ(mnet_timer_init(), MNET_OK);
  mnet_timer_cfg_t cfg{1000, 0};
  mnet_timer_manager_t* m = mnet_create_timer_manager(&cfg);
  ASSERT_NE(m, nullptr);
  Probe p;
  mnet_timer_t* later = mnet_create_timer(m, 0, 3600000, OnTimer, &p);
  mnet_timer_t* sooner = mnet_create_timer(m, 1, 2, OnTimer, &p);
  ASSERT_TRUE(later && sooner);
  EXPECT_EQ(m->ops.next_timer(m), sooner);
  EXPECT_LE(sooner->expect_us, mnet_clock_us() + 3000);
  EXPECT_EQ(m->ops.wait_timer(m), sooner);
  EXPECT_EQ(p.Calls(), 0);  // the owner runs it
  EXPECT_EQ(mnet_destroy_timer(later), MNET_OK);
  EXPECT_EQ(mnet_destroy_timer(sooner), MNET_OK);
}

}  // namespace common_timer_manager_test
