// The paced-send manager: the pacing step's budget arithmetic, the place
// list, and the task that steps every listed session until it is closed.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "source/media/zrt_impl/zrt_pace_mgr.h"

namespace lfec_pace_mgr_test {

// A send queue holding `queued` bytes in packets of 1000.
struct Queue {
  s32 queued = 1000000;
  std::vector<s32> allowances;
  static void Send(void* q, s32 allowance, s32* sent) {
    auto* self = static_cast<Queue*>(q);
    self->allowances.push_back(allowance);
    s32 out = 0;
    while (out < allowance && self->queued > 0) {
      out += 1000;
      self->queued -= 1000;
    }
    *sent = out;
  }
};

TEST(LfecPaceStep, BudgetFollowsTheRate) {
  struct Step {
    u32 at_ms;
    s32 want_allowance;  // -1: nothing sent
    s32 want_budget;
  };
  struct Case {
    const char* what;
    s32 bit_rate;
    s32 queued;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      // Rate unit 5000: 100 ms give 25000 bytes, 20000 go out.
      {"2 Mbit/s", 2000000, 1000000, {{100, 20000, 5000}}},
      // Rate unit 0: up to 100000 bytes per step.
      {"below 400 bit/s", 399, 1000000, {{20, 100000, 0}, {40, 100000, 0}}},
      // 1500 ms after the last step: nothing, the budget starts at 0.
      {"a long pause", 2000000, 1000000, {{1500, -1, 0}, {1520, 5000, 0}}},
      // 10 ms apart: only every second step sends.
      {"10 ms steps", 2000000, 1000000, {{10, -1, 0}, {20, 5000, 0}, {30, -1, 0}, {40, 5000, 0}}},
      // The budget stops at one second of traffic; an empty queue zeroes it.
      {"empty queue", 2000000, 0, {{900, 20000, 0}}},
  };
  for (const Case& c : cases) {
    TZrtPaceState st;
    zrt_pace_join(&st, c.bit_rate);
    EXPECT_EQ(st.m_bPaced, 1u);
    EXPECT_EQ(st.m_nRateUnit, c.bit_rate / 400);
    Queue q;
    q.queued = c.queued;
    for (const Step& s : c.steps) {
      const size_t before = q.allowances.size();
      zrt_pace_step(&st, s.at_ms, &Queue::Send, &q);
      if (s.want_allowance < 0) {
        EXPECT_EQ(q.allowances.size(), before) << c.what << " at " << s.at_ms;
      } else {
        ASSERT_EQ(q.allowances.size(), before + 1) << c.what << " at " << s.at_ms;
        EXPECT_EQ(q.allowances.back(), s.want_allowance) << c.what << " at " << s.at_ms;
      }
      EXPECT_EQ(st.m_nBudget, s.want_budget) << c.what << " at " << s.at_ms;
    }
  }
  // A very high rate does not overflow: the budget stays within a second.
  TZrtPaceState big;
  zrt_pace_join(&big, 0x7FFFFFFF);
  Queue q;
  q.queued = 0;
  zrt_pace_step(&big, 1000, &Queue::Send, &q);
  ASSERT_EQ(q.allowances.size(), 1u);
  EXPECT_EQ(q.allowances[0], (0x7FFFFFFF / 400) * 4);
  // An unpaced state does nothing.
  TZrtPaceState off;
  zrt_pace_step(&off, 500, &Queue::Send, &q);
  EXPECT_EQ(q.allowances.size(), 1u);
}

struct Session : CZrtPacedSession {
  std::mutex m;
  std::condition_variable cv;
  int calls = 0;
  u32 last = 0;
  void PacedSend(u32 now_ms) override {
    std::lock_guard<std::mutex> lock(m);
    ++calls;
    last = now_ms;
    cv.notify_all();
  }
  bool WaitCalls(int n) {
    std::unique_lock<std::mutex> lock(m);
    return cv.wait_for(lock, std::chrono::seconds(20), [&] { return calls >= n; });
  }
};

TEST(LfecSendManager, PlacesStayWithoutGaps) {
  CSendManager mgr;
  Session s[17];
  EXPECT_EQ(mgr.Add(&s[0]), 0xFFFF);  // not open: no lock
  // Open and immediately close: the task ends even if it had not begun.
  ASSERT_EQ(mgr.Open(), 0);
  EXPECT_EQ(mgr.Close(), 0);
  EXPECT_EQ(mgr.State(), 0u);
  ASSERT_EQ(mgr.Open(), 0);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(mgr.Add(&s[i]), 0) << i;
  EXPECT_EQ(mgr.Add(&s[3]), 0);  // listed once
  EXPECT_EQ(mgr.Count(), 16u);
  EXPECT_EQ(mgr.Add(&s[16]), 0xFFFF);
  EXPECT_EQ(mgr.Remove(&s[15]), 0);  // the last of 16 places
  EXPECT_EQ(mgr.Count(), 15u);
  EXPECT_EQ(mgr.Add(&s[16]), 0);
  EXPECT_EQ(mgr.Remove(&s[0]), 0);  // the places behind move forward
  EXPECT_EQ(mgr.Remove(&s[0]), 0xFFFF);
  EXPECT_EQ(mgr.Count(), 15u);
  EXPECT_EQ(mgr.Close(), 0);
  // Rounds step the listed sessions in place order.
  CSendManager plain;
  ASSERT_EQ(plain.Open(), 0);
  ASSERT_EQ(plain.Add(&s[1]), 0);
  const int before = s[1].calls;
  plain.Round(12345);
  {
    std::lock_guard<std::mutex> lock(s[1].m);
    EXPECT_GE(s[1].calls, before + 1);
  }
  EXPECT_EQ(plain.Close(), 0);
}

TEST(LfecSendManager, ProcessManagerRunsItsTaskUntilDestroyed) {
  Session s;
  EXPECT_EQ(zrt_send_manager_add(&s), 0xFFFF);  // no manager: stays unpaced
  EXPECT_EQ(zrt_send_manager_remove(&s), 0xFFFF);
  ASSERT_EQ(CreateSendManager(), 0);
  EXPECT_EQ(CreateSendManager(), 0);  // one per process
  ASSERT_NE(GetSendManager(), nullptr);
  ASSERT_EQ(zrt_send_manager_add(&s), 0);
  EXPECT_TRUE(s.WaitCalls(3));
  EXPECT_EQ(zrt_send_manager_remove(&s), 0);
  EXPECT_EQ(DestroySendManager(), 0);
  EXPECT_EQ(GetSendManager(), nullptr);
  std::lock_guard<std::mutex> lock(s.m);
  const int calls = s.calls;
  EXPECT_GE(calls, 3);
}

}  // namespace lfec_pace_mgr_test
