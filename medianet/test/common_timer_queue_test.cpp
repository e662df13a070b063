// The timer queue: the heap order, due times and lateness on a driven clock,
// periodic timers, cancelling and re-arming from callbacks, many timers,
// the threadless waiter and the queue thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "common/timer/mnet_timer_queue.h"

namespace common_timer_queue_test {

// The driven wall clock of the threadless tests.
struct timeval g_now;

void DrivenClock(struct timeval* now) { *now = g_now; }

void Advance(s64 us) {
  s64 t = static_cast<s64>(g_now.tv_sec) * 1000000 + g_now.tv_usec + us;
  g_now.tv_sec = static_cast<time_t>(t / 1000000);
  g_now.tv_usec = static_cast<suseconds_t>(t % 1000000);
}

s64 NowUs() { return static_cast<s64>(g_now.tv_sec) * 1000000 + g_now.tv_usec; }

struct timeval Tv(s64 us) {
  struct timeval tv;
  tv.tv_sec = static_cast<time_t>(us / 1000000);
  tv.tv_usec = static_cast<suseconds_t>(us % 1000000);
  return tv;
}

s64 Us(const struct timeval& tv) { return static_cast<s64>(tv.tv_sec) * 1000000 + tv.tv_usec; }

struct Fired {
  int id;
  s64 at_us;    // driven clock at the call
  s64 late_us;  // the lateness given to the callback
};

// What a callback records and may do.
struct Rec {
  int id = 0;
  std::vector<Fired>* log = nullptr;
  tm_timer_t* cancel_other = nullptr;  // cancelled from the callback
  int rearm_times = 0;                 // re-added with rearm_us from the callback
  s64 rearm_us = 0;
  s64 takes_us = 0;  // advances the driven clock during the call
  int advance_calls = 0;
  int calls = 0;
};

void OnFire(tm_timer_t* timer, void* arg, struct timeval late) {
  auto* r = static_cast<Rec*>(arg);
  r->calls++;
  if (r->log) r->log->push_back({r->id, NowUs(), Us(late)});
  if (r->cancel_other) tm_timer_cancel(r->cancel_other);
  if (r->rearm_times > 0) {
    r->rearm_times--;
    struct timeval d = Tv(r->rearm_us);
    EXPECT_EQ(tm_timer_add(timer, &d, OnFire, r, 0, nullptr), TM_OK);
  }
  if (r->advance_calls > 0) {
    r->advance_calls--;
    Advance(r->takes_us);
  }
}

// A threadless queue on the driven clock.
class DrivenQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now.tv_sec = 1000;
    g_now.tv_usec = 0;
    tm_set_clock(DrivenClock);
    q_ = tm_queue_create("driven", TM_QUEUE_NOTHREAD | TM_QUEUE_WAKEABLE);
    ASSERT_NE(q_, nullptr);
  }
  void TearDown() override {
    for (tm_timer_t* t : timers_) tm_timer_destroy(t);
    tm_queue_destroy(q_);
    tm_set_clock(nullptr);
  }
  tm_timer_t* Timer() {
    tm_timer_t* t = tm_timer_create(q_);
    EXPECT_NE(t, nullptr);
    timers_.push_back(t);
    return t;
  }
  void Add(tm_timer_t* t, s64 delay_us, Rec* r, s64 period_us = 0) {
    struct timeval d = Tv(delay_us), p = Tv(period_us);
    ASSERT_EQ(tm_timer_add(t, &d, OnFire, r, period_us ? 1 : 0, period_us ? &p : nullptr), TM_OK);
  }
  // Runs the queue at every millisecond until `until_us` from now.
  void RunFor(s64 until_us, s64 step_us = 1000) {
    s64 end = NowUs() + until_us;
    while (NowUs() < end) {
      tm_time_t next;
      tm_queue_run(q_, &next);
      Advance(step_us);
    }
    tm_time_t next;
    tm_queue_run(q_, &next);
  }
  tm_queue_t* q_ = nullptr;
  std::vector<tm_timer_t*> timers_;
};

TEST_F(DrivenQueue, ATableOfDelaysFiresInExpiryOrderEachOnTime) {
  const s64 delays_us[] = {50000, 20000, 1000000, 3000001, 999, 250000, 20000, 7};
  std::vector<Fired> log;
  std::vector<Rec> recs(std::size(delays_us));
  for (size_t i = 0; i < recs.size(); i++) {
    recs[i].id = static_cast<int>(i);
    recs[i].log = &log;
    Add(Timer(), delays_us[i], &recs[i]);
  }
  s64 t0 = NowUs();
  RunFor(3100000, 100);
  ASSERT_EQ(log.size(), recs.size());
  for (size_t i = 1; i < log.size(); i++)
    EXPECT_LE(delays_us[log[i - 1].id], delays_us[log[i].id]) << "fired out of order at " << i;
  for (const Fired& f : log) {
    s64 due = t0 + delays_us[f.id];
    // On a clock driven in 100 us steps: at most 1 ms early (within the same
    // second), at most one step late.
    EXPECT_GE(f.at_us, due - 1000) << f.id;
    EXPECT_LE(f.at_us, due + 100) << f.id;
    EXPECT_EQ(f.late_us, f.at_us - due) << f.id;
  }
  for (const Rec& r : recs) EXPECT_EQ(r.calls, 1);
  EXPECT_EQ(tm_heap_count(q_->heap), 0u);
}

TEST_F(DrivenQueue, ATimerDueWithinAMillisecondFiresOnThisPassUnlessASecondLiesBetween) {
  Rec same, across;
  Add(Timer(), 500, &same);
  tm_time_t next;
  EXPECT_FALSE(tm_queue_run(q_, &next));  // fired, and the heap ran empty
  EXPECT_EQ(same.calls, 1);

  g_now.tv_usec = 999800;
  Add(Timer(), 500, &across);  // due at the next second + 300 us
  EXPECT_TRUE(tm_queue_run(q_, &next));
  EXPECT_EQ(across.calls, 0);
  EXPECT_EQ(next.sec, 1001);
  EXPECT_EQ(next.usec, 300u);
}

TEST_F(DrivenQueue, APeriodicTimerSlowerThanItsPeriodIsCalledAtItsOwnPace) {
  std::vector<Fired> log;
  Rec r;
  r.log = &log;
  r.takes_us = 250000;
  r.advance_calls = 4;
  Add(Timer(), 100000, &r, 100000);
  RunFor(2000000);
  ASSERT_GE(log.size(), 5u);
  // The first five calls, each taking 250 ms: one call every 250 ms, moved
  // to now + period each time rather than catching up.
  for (size_t i = 1; i < 5; i++) EXPECT_EQ(log[i].at_us - log[i - 1].at_us, 250000) << i;
  // After that the callback is quick: every 100 ms.
  for (size_t i = 6; i < log.size(); i++) {
    EXPECT_GE(log[i].at_us - log[i - 1].at_us, 99000) << i;
    EXPECT_LE(log[i].at_us - log[i - 1].at_us, 101000) << i;
  }
}

TEST_F(DrivenQueue, AddingChecksItsArguments) {
  tm_timer_t* t = Timer();
  struct timeval d = Tv(1000), p = Tv(1000), zero = Tv(0), bad;
  bad.tv_sec = 0;
  bad.tv_usec = 1000000;
  Rec r;
  EXPECT_EQ(tm_timer_add(t, &d, OnFire, &r, 0, &p), TM_EINVAL);      // one-shot with a period
  EXPECT_EQ(tm_timer_add(t, &d, OnFire, &r, 1, nullptr), TM_EINVAL); // periodic without
  EXPECT_EQ(tm_timer_add(t, &d, OnFire, &r, 1, &zero), TM_EINVAL);   // zero period
  EXPECT_EQ(tm_timer_add(t, nullptr, OnFire, &r, 0, nullptr), TM_EINVAL);
  EXPECT_EQ(tm_timer_add(t, &d, nullptr, &r, 0, nullptr), TM_EINVAL);
  EXPECT_EQ(tm_timer_add(nullptr, &d, OnFire, &r, 0, nullptr), TM_EINVAL);
  EXPECT_EQ(tm_timer_add(t, &bad, OnFire, &r, 0, nullptr), TM_EINVAL);
  EXPECT_EQ(t->added, 0u);
  EXPECT_EQ(tm_heap_count(q_->heap), 0u);
  EXPECT_EQ(tm_queue_create(nullptr, 0), nullptr);
  EXPECT_EQ(tm_queue_create("x", TM_QUEUE_WAKEABLE), nullptr);
  EXPECT_EQ(tm_timer_create(nullptr), nullptr);
  tm_time_t e;
  tm_timer_t* out = nullptr;
  EXPECT_EQ(tm_queue_peek(q_, &e, &out), TM_ENOTIMER);
  EXPECT_EQ(tm_queue_peek(nullptr, &e, &out), TM_EINVAL);
  EXPECT_EQ(tm_queue_wait(q_, &out, nullptr), TM_ENOTIMER);  // empty wakeable queue
  EXPECT_EQ(tm_queue_wait(q_, nullptr, nullptr), TM_EINVAL);
  EXPECT_EQ(tm_timer_requeue(t, &d), TM_EINVAL);  // not added
}

TEST_F(DrivenQueue, TheSixteenthTimerDoublesTheHeapAndManyTimersKeepTheirOrder) {
  EXPECT_EQ(q_->heap->capacity, 16u);
  std::vector<Rec> recs(2000);
  std::vector<s64> delay(recs.size());
  std::mt19937 rng(7);
  std::vector<Fired> log;
  for (size_t i = 0; i < recs.size(); i++) {
    recs[i].id = static_cast<int>(i);
    recs[i].log = &log;
    delay[i] = 1000 * static_cast<s64>(1 + rng() % 500);
    Add(Timer(), delay[i], &recs[i]);
    if (i == 14) {
      EXPECT_EQ(q_->heap->capacity, 16u);
    }
    if (i == 15) {
      EXPECT_EQ(q_->heap->capacity, 32u);
    }
  }
  EXPECT_EQ(tm_heap_count(q_->heap), 2000u);
  // Every node knows its place.
  tm_queue_walk(
      q_,
      [](tm_timer_t* t, void* heap, s32 pos, tm_heap_node_t* node) {
        EXPECT_EQ(tm_heap_pos(static_cast<tm_heap_t*>(heap), node), pos);
        EXPECT_EQ(node->timer, t);
      },
      q_->heap);
  // Reschedule a quarter of them, cancel another quarter.
  for (size_t i = 0; i < recs.size(); i += 4) {
    delay[i] = 1000 * static_cast<s64>(1 + rng() % 500);
    Add(timers_[i], delay[i], &recs[i]);
    tm_timer_cancel(timers_[i + 1]);
  }
  EXPECT_EQ(tm_heap_count(q_->heap), 1500u);
  RunFor(501000);
  EXPECT_EQ(log.size(), 1500u);
  for (size_t i = 1; i < log.size(); i++) EXPECT_LE(delay[log[i - 1].id], delay[log[i].id]);
  for (size_t i = 0; i < recs.size(); i++) EXPECT_EQ(recs[i].calls, i % 4 == 1 ? 0 : 1) << i;
}

// The heap's order and bookkeeping after a table of adds, re-arms and
// cancels: every node's place agrees with the walk, no child comes before
// its parent, and the timers fire in expiry order (equal expiries in any
// order), each when due.
struct HeapStep {
  char op;   // 'a' add (or re-arm when added), 'c' cancel
  int id;    // timer index
  s64 delay_us;
};

struct HeapCase {
  const char* name;
  int timers;
  std::vector<HeapStep> steps;
};

void ExpectHeapShape(tm_queue_t* q) {
  tm_heap_t* h = q->heap;
  tm_queue_walk(
      q,
      [](tm_timer_t* t, void* heap, s32 pos, tm_heap_node_t* node) {
        EXPECT_EQ(tm_heap_pos(static_cast<tm_heap_t*>(heap), node), pos);
        EXPECT_EQ(node->timer, t);
        EXPECT_EQ(t->added, 1u);
      },
      h);
  std::vector<tm_timer_t*> at(tm_heap_count(h) + 1);
  tm_queue_walk(
      q, [](tm_timer_t* t, void* v, s32 pos, tm_heap_node_t*) { (*static_cast<std::vector<tm_timer_t*>*>(v))[pos] = t; },
      &at);
  for (size_t i = 2; i < at.size(); i++) EXPECT_GE(tm_timer_cmp(at[i / 2], at[i]), 0) << "place " << i;
}

TEST_F(DrivenQueue, ATableOfAddsRearmsAndCancelsKeepsTheHeapInOrder) {
  std::vector<HeapCase> cases = {
      {"equal expiries", 6, {{'a', 0, 5000}, {'a', 1, 5000}, {'a', 2, 5000}, {'a', 3, 5000}, {'a', 4, 5000},
                             {'a', 5, 5000}}},
      {"the earliest re-armed past the latest", 5, {{'a', 0, 1000}, {'a', 1, 2000}, {'a', 2, 3000}, {'a', 3, 4000},
                                                    {'a', 4, 5000}, {'a', 0, 9000}}},
      {"the latest re-armed before the earliest", 5, {{'a', 0, 1000}, {'a', 1, 2000}, {'a', 2, 3000},
                                                      {'a', 3, 4000}, {'a', 4, 5000}, {'a', 4, 500}}},
      {"a re-arm onto an equal expiry", 4, {{'a', 0, 2000}, {'a', 1, 3000}, {'a', 2, 4000}, {'a', 3, 5000},
                                            {'a', 3, 2000}, {'a', 0, 4000}}},
      {"cancels in the middle and at the ends", 7, {{'a', 0, 1000}, {'a', 1, 7000}, {'a', 2, 2000}, {'a', 3, 6000},
                                                    {'a', 4, 3000}, {'a', 5, 5000}, {'a', 6, 4000}, {'c', 3, 0},
                                                    {'c', 0, 0}, {'c', 1, 0}, {'c', 4, 0}}},
      {"cancel the last place, then re-add", 3, {{'a', 0, 1000}, {'a', 1, 2000}, {'a', 2, 3000}, {'c', 2, 0},
                                                 {'a', 2, 1500}, {'c', 1, 0}, {'a', 1, 1500}}},
      {"cancel all, then add again", 3, {{'a', 0, 1000}, {'a', 1, 2000}, {'a', 2, 3000}, {'c', 1, 0}, {'c', 0, 0},
                                         {'c', 2, 0}, {'a', 2, 1000}, {'a', 0, 3000}}},
  };
  for (const HeapCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Fired> log;
    std::vector<Rec> recs(static_cast<size_t>(c.timers));
    std::vector<tm_timer_t*> ts;
    std::vector<s64> due(recs.size(), -1);  // -1: not added
    for (int i = 0; i < c.timers; i++) {
      recs[static_cast<size_t>(i)].id = i;
      recs[static_cast<size_t>(i)].log = &log;
      ts.push_back(Timer());
    }
    const s64 start = NowUs();
    for (const HeapStep& st : c.steps) {
      const auto i = static_cast<size_t>(st.id);
      if (st.op == 'a') {
        Add(ts[i], st.delay_us, &recs[i]);
        due[i] = start + st.delay_us;
      } else {
        tm_timer_cancel(ts[i]);
        due[i] = -1;
      }
      ExpectHeapShape(q_);
    }
    RunFor(10000, 500);
    size_t expected = 0;
    for (size_t i = 0; i < recs.size(); i++) {
      EXPECT_EQ(recs[i].calls, due[i] >= 0 ? 1 : 0) << "timer " << i;
      if (due[i] >= 0) expected++;
    }
    ASSERT_EQ(log.size(), expected);
    for (size_t k = 0; k < log.size(); k++) {
      // Due within the next millisecond counts as due.
      EXPECT_LE(log[k].at_us, due[static_cast<size_t>(log[k].id)]) << "timer " << log[k].id;
      EXPECT_GE(log[k].at_us, due[static_cast<size_t>(log[k].id)] - 1000) << "timer " << log[k].id;
      if (k > 0) EXPECT_LE(due[static_cast<size_t>(log[k - 1].id)], due[static_cast<size_t>(log[k].id)]);
    }
    EXPECT_EQ(tm_heap_count(q_->heap), 0u);
  }
}

TEST_F(DrivenQueue, CancelAndRearmFromCallbacks) {
  std::vector<Fired> log;
  Rec a, b, c;
  a.id = 1;
  b.id = 2;
  c.id = 3;
  a.log = b.log = c.log = &log;
  tm_timer_t* ta = Timer();
  tm_timer_t* tb = Timer();
  tm_timer_t* tc = Timer();
  a.cancel_other = tb;  // b is due at the same time as a
  c.rearm_times = 3;    // c re-adds itself three times, 10 ms each
  c.rearm_us = 10000;
  Add(ta, 10000, &a);
  Add(tb, 10000, &b);
  Add(tc, 10000, &c);
  // Whichever of a and b comes first: run until a has fired.
  RunFor(50000);
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(c.calls, 4);
  EXPECT_EQ(tb->added, 0u);
  EXPECT_EQ(tc->added, 0u);
  // b fired only if it came before a on the equal expiry.
  EXPECT_LE(b.calls, 1);
  if (b.calls == 1) {
    auto ia = std::find_if(log.begin(), log.end(), [](const Fired& f) { return f.id == 1; });
    auto ib = std::find_if(log.begin(), log.end(), [](const Fired& f) { return f.id == 2; });
    EXPECT_LT(ib - log.begin(), ia - log.begin());
  }
  // Cancelling a timer that is not added changes nothing.
  tm_timer_cancel(tb);
  tm_timer_cancel(nullptr);
  EXPECT_EQ(tm_heap_count(q_->heap), 0u);
}

TEST_F(DrivenQueue, WaitHandsOutTheDueTimerWithoutCallingIt) {
  Rec r;
  tm_timer_t* t = Timer();
  Add(t, 0, &r, 5000);  // periodic, due now
  tm_timer_t* out = nullptr;
  struct timeval late;
  EXPECT_EQ(tm_queue_wait(q_, &out, &late), TM_OK);
  EXPECT_EQ(out, t);
  EXPECT_EQ(Us(late), 0);
  EXPECT_EQ(r.calls, 0);
  EXPECT_EQ(t->added, 1u);  // a periodic timer is requeued at now + period
  tm_time_t e;
  ASSERT_EQ(tm_queue_peek(q_, &e, &out), TM_OK);
  EXPECT_EQ(e.sec * 1000000 + e.usec, NowUs() + 5000);
}

TEST(TimerQueueKinds, WaitOnAThreadedQueueIsTheWrongKind) {
  tm_queue_t* q = tm_queue_create("threaded", 0);
  ASSERT_NE(q, nullptr);
  tm_timer_t* out = nullptr;
  EXPECT_EQ(tm_queue_wait(q, &out, nullptr), TM_EKIND);
  tm_queue_t* plain = tm_queue_create("plain", TM_QUEUE_NOTHREAD);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(tm_queue_wait(plain, &out, nullptr), TM_EKIND);
  tm_queue_destroy(plain);
  tm_queue_destroy(q);
  tm_queue_destroy(nullptr);
}

TEST(TimerQueueKinds, LibInitIsOnce) {
  EXPECT_EQ(tm_lib_init(), TM_OK);
  EXPECT_EQ(tm_lib_init(), TM_EALREADY);
  tm_lib_fini();
  EXPECT_EQ(tm_lib_init(), TM_OK);
  tm_lib_fini();
}

// ---- the real clock ----------------------------------------------------------

struct Waiter {
  std::mutex m;
  std::condition_variable cv;
  int calls = 0;
  bool block = false;     // the callback waits for `release`
  bool release = false;
  bool entered = false;
  bool done = false;
  tm_timer_t* self_cancel = nullptr;
  std::thread::id thread;

  template <class Pred>
  bool WaitFor(Pred pred, int ms = 10000) {
    std::unique_lock<std::mutex> lock(m);
    return cv.wait_for(lock, std::chrono::milliseconds(ms), pred);
  }
};

void OnRealFire(tm_timer_t* timer, void* arg, struct timeval) {
  auto* w = static_cast<Waiter*>(arg);
  std::unique_lock<std::mutex> lock(w->m);
  w->calls++;
  w->entered = true;
  w->thread = std::this_thread::get_id();
  w->cv.notify_all();
  if (w->block) w->cv.wait_for(lock, std::chrono::seconds(10), [w] { return w->release; });
  if (w->self_cancel) {
    lock.unlock();
    tm_timer_cancel(w->self_cancel);  // a periodic timer stops itself
    lock.lock();
  }
  w->done = true;
  w->cv.notify_all();
}

TEST(ThreadedTimerQueue, TimersFireOnTheQueueThreadAndAWaitingWakeupIsNotLost) {
  tm_queue_t* q = tm_queue_create("threaded", 0);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->started, 1u);
  Waiter w;
  tm_timer_t* t = tm_timer_create(q);
  struct timeval d = Tv(2000);
  ASSERT_EQ(tm_timer_add(t, &d, OnRealFire, &w, 0, nullptr), TM_OK);
  EXPECT_TRUE(w.WaitFor([&] { return w.done; }));
  EXPECT_NE(w.thread, std::this_thread::get_id());
  // A long timer, then a short one: the thread, asleep for the long one,
  // is woken for the short one.
  Waiter w2;
  tm_timer_t* longer = tm_timer_create(q);
  tm_timer_t* shorter = tm_timer_create(q);
  struct timeval hour = Tv(3600ll * 1000000), soon = Tv(1000);
  ASSERT_EQ(tm_timer_add(longer, &hour, OnRealFire, &w2, 0, nullptr), TM_OK);
  ASSERT_EQ(tm_timer_add(shorter, &soon, OnRealFire, &w2, 0, nullptr), TM_OK);
  EXPECT_TRUE(w2.WaitFor([&] { return w2.done; }));
  tm_timer_cancel(longer);
  tm_timer_destroy(longer);
  tm_timer_destroy(shorter);
  tm_timer_destroy(t);
  tm_queue_destroy(q);
}

TEST(ThreadedTimerQueue, CancelWaitsForTheRunningCallbackOfThatTimer) {
  tm_queue_t* q = tm_queue_create("threaded", 0);
  ASSERT_NE(q, nullptr);
  for (bool periodic : {false, true}) {
    SCOPED_TRACE(periodic);
    Waiter w;
    w.block = true;
    tm_timer_t* t = tm_timer_create(q);
    struct timeval d = Tv(1000);
    ASSERT_EQ(tm_timer_add(t, &d, OnRealFire, &w, periodic, periodic ? &d : nullptr), TM_OK);
    ASSERT_TRUE(w.WaitFor([&] { return w.entered; }));
    std::atomic<bool> cancelled{false};
    std::thread canceller([&] {
      tm_timer_cancel(t);
      cancelled = true;
    });
    // The callback is held: the cancel cannot have returned. Let it go.
    EXPECT_FALSE(cancelled.load());
    {
      std::lock_guard<std::mutex> lock(w.m);
      EXPECT_FALSE(w.done);
      w.release = true;
      w.cv.notify_all();
    }
    canceller.join();
    EXPECT_TRUE(cancelled.load());
    {
      std::lock_guard<std::mutex> lock(w.m);
      EXPECT_TRUE(w.done);  // cancel returned only after the callback did
      // A periodic timer may have been called again before the cancel got in.
      if (periodic) {
        EXPECT_GE(w.calls, 1);
      } else {
        EXPECT_EQ(w.calls, 1);
      }
    }
    EXPECT_EQ(t->added, 0u);
    tm_timer_destroy(t);
  }
  tm_queue_destroy(q);
}

TEST(ThreadedTimerQueue, APeriodicTimerCancelledFromItsOwnCallbackStops) {
  tm_queue_t* q = tm_queue_create("threaded", 0);
  ASSERT_NE(q, nullptr);
  Waiter w;
  tm_timer_t* t = tm_timer_create(q);
  w.self_cancel = t;
  struct timeval d = Tv(1000);
  ASSERT_EQ(tm_timer_add(t, &d, OnRealFire, &w, 1, &d), TM_OK);
  ASSERT_TRUE(w.WaitFor([&] { return w.done; }));
  // It is out of the heap: the next pass finds nothing of it.
  tm_time_t e;
  tm_timer_t* out = nullptr;
  EXPECT_EQ(tm_queue_peek(q, &e, &out), TM_ENOTIMER);
  EXPECT_EQ(t->added, 0u);
  tm_timer_destroy(t);
  tm_queue_destroy(q);
  EXPECT_EQ(w.calls, 1);
}

TEST(ThreadlessTimerQueue, AWaiterIsWokenForAnEarlierTimer) {
  tm_queue_t* q = tm_queue_create("waiter", TM_QUEUE_NOTHREAD | TM_QUEUE_WAKEABLE);
  ASSERT_NE(q, nullptr);
  Waiter w;
  tm_timer_t* later = tm_timer_create(q);
  tm_timer_t* sooner = tm_timer_create(q);
  struct timeval hour = Tv(3600ll * 1000000), soon = Tv(3000);
  ASSERT_EQ(tm_timer_add(later, &hour, OnRealFire, &w, 0, nullptr), TM_OK);
  std::thread adder([&] {
    std::this_thread::yield();
    EXPECT_EQ(tm_timer_add(sooner, &soon, OnRealFire, &w, 0, nullptr), TM_OK);
  });
  tm_timer_t* out = nullptr;
  struct timeval late;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(tm_queue_wait(q, &out, &late), TM_OK);
  adder.join();
  EXPECT_EQ(out, sooner);
  EXPECT_GE(Us(late), -1000);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(60));
  EXPECT_EQ(w.calls, 0);  // handed out, not called
  tm_timer_destroy(later);
  tm_timer_destroy(sooner);
  tm_queue_destroy(q);
}

}  // namespace common_timer_queue_test
