// Platform timers on the manual clock: relative, data and absolute timers,
// replacement, kill, order, long timers, repetition, refusals, retries, and
// the timer task on a real thread.

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <optional>

#include "../src/timer_internal.h"
#include "app_test_util.h"
#include "zur/clock.h"
#include "zur/timer.h"

using namespace apptest;

namespace {

uint64_t ParamOf(const Rec& r) {
  uint64_t p = 0;
  if (r.content.size() == sizeof(p)) memcpy(&p, r.content.data(), sizeof(p));
  return p;
}

std::vector<uint16_t> Events(Recorder& rec) {
  std::vector<uint16_t> out;
  for (const Rec& r : rec.All()) out.push_back(r.event);
  return out;
}

// Moves the manual clock in steps, running the wheel after each one.
void AdvanceAndRun(ZurManualClock& clk, uint64_t ms, uint64_t step = 50000) {
  while (ms > 0) {
    const uint64_t d = ms < step ? ms : step;
    clk.Advance(d);
    ZurTimerRunOnce();
    ms -= d;
  }
}

// Settles: the application has handled what was posted so far.
bool Settle(TestApp<1>* app) {
  return WaitFor([&] { return app->GetMsgWaitingNum() == 0; });
}

TEST(TimerTicks, MillisecondsToTicks) {
  struct Row {
    uint32_t ms;
    uint32_t ticks;
  } rows[] = {{0, 0}, {1, 1}, {9, 1}, {10, 1}, {19, 1}, {20, 2}, {1000, 100}, {4294967295u, 429496729}};
  for (const Row& r : rows) EXPECT_EQ(r.ticks, ZurMs2Tick(r.ms)) << r.ms;
  EXPECT_EQ(1000u, ZurTick2Ms(100));
}

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = StartApp<1>(400);
    ASSERT_NE(nullptr, app_);
    ins_ = &app_->insarray[0];
    ZurTimerRunOnce();
    base_active_ = ZurTimerGetStats().active;
  }
  // Timers queued by this test (earlier tests of the process may leave some).
  uint32_t Active() const { return ZurTimerGetStats().active - base_active_; }
  uint32_t base_active_ = 0;
  void TearDown() override { EXPECT_TRUE(QuitApp(400)); }

  ZurManualClock clk_;
  TestApp<1>* app_ = nullptr;
  TestIns* ins_ = nullptr;
};

TEST_F(TimerTest, OneSecondTimerFiresAtTheFirstStepAfterItsExpiry) {
  ASSERT_EQ(0, ins_->SetTimer(1, 1000, 77));
  AdvanceAndRun(clk_, 990);
  ASSERT_TRUE(Settle(app_));
  EXPECT_EQ(0u, app_->rec.Count());
  AdvanceAndRun(clk_, 110);
  ASSERT_TRUE(app_->rec.WaitCount(1));
  const Rec r = app_->rec.All()[0];
  EXPECT_EQ(1, r.event);
  EXPECT_EQ(ZUR_MSGTYPE_TIMERACK, r.type);
  EXPECT_EQ(0u, r.srcid);
  EXPECT_EQ(77u, ParamOf(r));
  EXPECT_EQ(1u, app_->timerProcessed);
  EXPECT_EQ(1, ins_->KillTimer(1));  // already fired
  EXPECT_EQ(0u, Active());
}

TEST_F(TimerTest, ShortAndZeroTimersFireAtTheNextStep) {
  ASSERT_EQ(0, ins_->SetTimer(5, 5));
  ASSERT_EQ(0, ins_->SetTimer(6, 0));
  AdvanceAndRun(clk_, 100);
  ASSERT_TRUE(app_->rec.WaitCount(2));
  EXPECT_EQ((std::vector<uint16_t>{5, 6}), Events(app_->rec));
}

TEST_F(TimerTest, SettingTheSameIdReplacesTheTimer) {
  ASSERT_EQ(0, ins_->SetTimer(7, 500, 1));
  ASSERT_EQ(0, ins_->SetTimer(7, 300, 2));
  EXPECT_EQ(1u, Active());
  AdvanceAndRun(clk_, 1000);
  ASSERT_TRUE(app_->rec.WaitCount(1));
  ASSERT_TRUE(Settle(app_));
  ASSERT_EQ(1u, app_->rec.Count());
  EXPECT_EQ(2u, ParamOf(app_->rec.All()[0]));
}

TEST_F(TimerTest, KilledTimerNeverFires) {
  const uint32_t killed = ZurTimerGetStats().killed;
  ASSERT_EQ(0, ins_->SetTimer(8, 200));
  EXPECT_EQ(0, ins_->KillTimer(8));
  EXPECT_EQ(1, ins_->KillTimer(8));
  EXPECT_EQ(1, ins_->KillTimer(99));
  EXPECT_EQ(killed + 1, ZurTimerGetStats().killed);
  AdvanceAndRun(clk_, 1000);
  ASSERT_TRUE(Settle(app_));
  EXPECT_EQ(0u, app_->rec.Count());
  EXPECT_EQ(0u, Active());
}

TEST_F(TimerTest, TimersFireInOrderOfExpiryThenOfSetting) {
  ASSERT_EQ(0, ins_->SetTimer(30, 300));
  ASSERT_EQ(0, ins_->SetTimer(10, 100));
  ASSERT_EQ(0, ins_->SetTimer(20, 200));
  ASSERT_EQ(0, ins_->SetTimer(41, 400));
  ASSERT_EQ(0, ins_->SetTimer(42, 400));
  ASSERT_EQ(0, ins_->SetTimer(43, 400));
  AdvanceAndRun(clk_, 500);
  ASSERT_TRUE(app_->rec.WaitCount(6));
  EXPECT_EQ((std::vector<uint16_t>{10, 20, 30, 41, 42, 43}), Events(app_->rec));
}

TEST_F(TimerTest, MinutesAndHoursWithoutWaiting) {
  struct Row {
    uint16_t id;
    uint32_t ms;
  } rows[] = {{1, 10 * 60 * 1000}, {2, 3 * 3600 * 1000}, {3, 30 * 1000}};
  for (const Row& r : rows) ASSERT_EQ(0, ins_->SetTimer(r.id, r.ms));
  AdvanceAndRun(clk_, 30 * 1000 - 10);
  ASSERT_TRUE(Settle(app_));
  EXPECT_EQ(0u, app_->rec.Count());
  AdvanceAndRun(clk_, 110);
  ASSERT_TRUE(app_->rec.WaitCount(1));
  AdvanceAndRun(clk_, 10 * 60 * 1000 - 30 * 1000 - 200);
  ASSERT_TRUE(Settle(app_));
  EXPECT_EQ(1u, app_->rec.Count());
  AdvanceAndRun(clk_, 200);
  ASSERT_TRUE(app_->rec.WaitCount(2));
  AdvanceAndRun(clk_, 3ull * 3600 * 1000 - 10 * 60 * 1000 - 200);
  ASSERT_TRUE(Settle(app_));
  EXPECT_EQ(2u, app_->rec.Count());
  AdvanceAndRun(clk_, 300);
  ASSERT_TRUE(app_->rec.WaitCount(3));
  EXPECT_EQ((std::vector<uint16_t>{3, 1, 2}), Events(app_->rec));
}

TEST_F(TimerTest, TimerTooLongToEverFireIsRefused) {
  const uint32_t active = ZurTimerGetStats().active;
  EXPECT_EQ(1, ZurTimerTestSetTicks(ins_, 50, 11ull << 32));
  EXPECT_EQ(active, ZurTimerGetStats().active);
  EXPECT_EQ(0, ZurTimerTestSetTicks(ins_, 51, 10ull << 31));
  EXPECT_EQ(active + 1, ZurTimerGetStats().active);
  // The longest time a caller can ask for (about 49 days) is accepted.
  EXPECT_EQ(0, ins_->SetTimer(52, 0xFFFFFFFFu));
}

TEST_F(TimerTest, DataTimerCarriesItsDataUntilKilledByHandle) {
  ZurTimerHandle h = nullptr;
  EXPECT_EQ(1, ins_->SetTimer(nullptr, 60, 100, "x", 1));
  ASSERT_EQ(0, ins_->SetTimer(&h, 60, 100, "payload", 7));
  ASSERT_NE(nullptr, h);
  AdvanceAndRun(clk_, 200);
  ASSERT_TRUE(app_->rec.WaitCount(1));
  EXPECT_EQ("payload", app_->rec.All()[0].content);
  EXPECT_EQ(1u, Active());  // fired, waiting for its kill
  EXPECT_EQ(0, ins_->KillTimer(h));
  EXPECT_EQ(0u, Active());

  ZurTimerHandle h2 = nullptr;
  ASSERT_EQ(0, ins_->SetTimer(&h2, 61, 100, "gone", 4));
  EXPECT_EQ(0, ins_->KillTimer(h2));
  AdvanceAndRun(clk_, 500);
  ASSERT_TRUE(Settle(app_));
  EXPECT_EQ(1u, app_->rec.Count());
}

TEST_F(TimerTest, RepeatedTimerReArmsFromItsHandler) {
  app_->on_msg = [](TestIns* self, CMessage* m) {
    if (m->type == ZUR_MSGTYPE_TIMERACK) self->SetTimer(m->event, 100);
  };
  ASSERT_EQ(0, ins_->SetTimer(70, 100));
  for (size_t i = 1; i <= 5; ++i) {
    AdvanceAndRun(clk_, 200);  // a 100 ms timer fires within 100..200 ms
    ASSERT_TRUE(app_->rec.WaitCount(i)) << i;
    ASSERT_TRUE(WaitFor([this] { return Active() == 1; }));
  }
  EXPECT_EQ(5u, app_->rec.Count());
  EXPECT_EQ(0, ins_->KillTimer(70));
}

TEST_F(TimerTest, InstancesThatMayNotSetTimers) {
  TestIns alias_ins;
  alias_ins.m_wAppId = 400;
  alias_ins.m_wInsId = CINSTANCE_ALIAS;
  EXPECT_EQ(1, alias_ins.SetTimer(1, 100));
  ZurTimerHandle h = nullptr;
  EXPECT_EQ(1, alias_ins.SetTimer(&h, 1, 100, "x", 1));
  EXPECT_EQ(1, alias_ins.SetAbsTimer(1, 2100, 1, 1, 0, 0, 0));
  EXPECT_EQ(1, alias_ins.KillAbsTimer(1));
  TestIns no_app;
  EXPECT_EQ(1, no_app.SetTimer(1, 100));
  no_app.m_wAppId = 401;  // not created
  no_app.m_wInsId = 1;
  EXPECT_EQ(1, no_app.SetTimer(1, 100));
  EXPECT_EQ(0u, Active());
}

TEST(TimerRetry, FullMailboxRetriesAHundredTimesThenDrops) {
  ZurManualClock clk;
  auto* app = StartApp<1>(402, nullptr, 1);  // capacity 1: every expiry is refused
  ASSERT_NE(nullptr, app);
  const TZurTimerStats before = ZurTimerGetStats();
  ASSERT_EQ(0, app->insarray[0].SetTimer(1, 100));
  // A refused expiry is filed again a little later: in practice once per wheel step.
  for (int i = 0; i < 130; ++i) {
    clk.Advance(100);
    ZurTimerRunOnce();
  }
  const TZurTimerStats after = ZurTimerGetStats();
  EXPECT_EQ(before.reorder + 100, after.reorder);
  EXPECT_EQ(before.ttlDrop + 1, after.ttlDrop);
  EXPECT_EQ(101u, app->timerProcessed);
  EXPECT_EQ(101u, app->msgdropped);
  EXPECT_EQ(before.active, after.active);
  EXPECT_EQ(1, app->insarray[0].KillTimer(1));
  EXPECT_EQ(0u, app->rec.Count());
  EXPECT_TRUE(QuitApp(402));
}

// ---------------------------------------------------------------- absolute timers

struct LocalTime {
  uint16_t year;
  uint8_t month, day, hour, minute, second;
};

LocalTime LocalAt(int64_t sec) {
  const time_t t = static_cast<time_t>(sec);
  struct tm tmv {};
  localtime_r(&t, &tmv);
  return {static_cast<uint16_t>(tmv.tm_year + 1900), static_cast<uint8_t>(tmv.tm_mon + 1),
          static_cast<uint8_t>(tmv.tm_mday), static_cast<uint8_t>(tmv.tm_hour),
          static_cast<uint8_t>(tmv.tm_min), static_cast<uint8_t>(tmv.tm_sec)};
}

int SetAbs(CInstance* ins, uint32_t id, const LocalTime& t, uint32_t param = 0) {
  return ins->SetAbsTimer(id, t.year, t.month, t.day, t.hour, t.minute, t.second, param);
}

TEST_F(TimerTest, AbsoluteTimerRefusals) {
  const LocalTime next = LocalAt(ZurClockWallNowSec() + 3600);
  LocalTime bad = next;
  bad.month = 13;
  EXPECT_EQ(1, SetAbs(ins_, 1, bad));
  bad = next;
  bad.hour = 24;
  EXPECT_EQ(1, SetAbs(ins_, 1, bad));
  bad = next;
  bad.minute = 60;
  EXPECT_EQ(1, SetAbs(ins_, 1, bad));
  EXPECT_EQ(1, SetAbs(ins_, 1, LocalAt(ZurClockWallNowSec() - 60)));  // past
  EXPECT_EQ(1, SetAbs(ins_, 1, LocalAt(ZurClockWallNowSec())));       // not later than now
  EXPECT_EQ(0u, Active());
}

TEST_F(TimerTest, AbsoluteTimersFireInTimeThenSettingOrder) {
  const int64_t now = ZurClockWallNowSec();
  ASSERT_EQ(0, SetAbs(ins_, 3, LocalAt(now + 20), 3));
  ASSERT_EQ(0, SetAbs(ins_, 1, LocalAt(now + 10), 1));
  ASSERT_EQ(0, SetAbs(ins_, 2, LocalAt(now + 10), 2));
  ASSERT_EQ(0, SetAbs(ins_, 4, LocalAt(now + 15), 4));
  EXPECT_EQ(0, ins_->KillAbsTimer(4));
  EXPECT_EQ(1, ins_->KillAbsTimer(4));
  clk_.Advance(9000);
  ZurTimerRunOnce();
  ASSERT_TRUE(Settle(app_));
  EXPECT_EQ(0u, app_->rec.Count());
  clk_.Advance(12000);
  ZurTimerRunOnce();
  ASSERT_TRUE(app_->rec.WaitCount(3));
  EXPECT_EQ((std::vector<uint16_t>{1, 2, 3}), Events(app_->rec));
  EXPECT_EQ(2u, ParamOf(app_->rec.All()[1]));
  EXPECT_EQ(0u, Active());
  EXPECT_EQ(1, ins_->KillAbsTimer(3));  // fired: nothing left to kill
}

// ---------------------------------------------------------------- stale expiries

// The instance is busy when its timer fires, so the expiry waits in the
// mailbox; by the time the instance gets to it, it has killed the timer or
// set it again. That expiry is stale and never arrives; a re-armed timer
// fires a whole period after the re-arm.
TEST_F(TimerTest, AnExpiryPostedBeforeAKillOrAReArmIsDropped) {
  enum class InWindow { kKill, kReArm, kKillData, kKillAbsolute };
  constexpr uint16_t kBusy = 500;
  constexpr uint16_t kMarker = 501;
  constexpr uint16_t kId = 80;
  const uint32_t dst = ZurMakeIID(400, 1);
  // The behaviour is set once, before anything is posted: the task reads it for
  // every message. What changes per case is read by the task only in the busy
  // message's handler, after the post that follows the change.
  InWindow what = InWindow::kKill;
  std::optional<Gate> gate;
  int rc = -1;
  ZurTimerHandle handle = nullptr;
  app_->on_msg = [&](TestIns* self, CMessage* m) {
    if (m->event != kBusy) return;
    gate->Wait();
    switch (what) {
      case InWindow::kKill: rc = self->KillTimer(kId); break;
      case InWindow::kReArm: rc = self->SetTimer(kId, 1000, 2); break;
      case InWindow::kKillData: rc = self->KillTimer(handle); break;
      case InWindow::kKillAbsolute: rc = self->KillAbsTimer(kId); break;
    }
  };
  for (InWindow w : {InWindow::kKill, InWindow::kReArm, InWindow::kKillData, InWindow::kKillAbsolute}) {
    SCOPED_TRACE(static_cast<int>(w));
    what = w;
    gate.emplace();
    rc = -1;
    handle = nullptr;
    switch (what) {
      case InWindow::kKill:
      case InWindow::kReArm: ASSERT_EQ(0, ins_->SetTimer(kId, 100, 1)); break;
      case InWindow::kKillData: ASSERT_EQ(0, ins_->SetTimer(&handle, kId, 100, "old", 3)); break;
      case InWindow::kKillAbsolute: ASSERT_EQ(0, SetAbs(ins_, kId, LocalAt(ZurClockWallNowSec() + 1), 1)); break;
    }
    const size_t before = app_->rec.Count();
    ASSERT_EQ(0, PostText(dst, kBusy, "busy"));
    ASSERT_TRUE(app_->rec.WaitCount(before + 1));  // in the handler, at the gate
    if (what == InWindow::kKillAbsolute) {
      clk_.Advance(2000);
      ZurTimerRunOnce();
    } else {
      AdvanceAndRun(clk_, 200);
    }
    ASSERT_EQ(1u, app_->GetMsgWaitingNum());  // the expiry, posted
    gate->Open();
    // Messages are handled in order: once the marker is in, so is the expiry.
    ASSERT_EQ(0, PostText(dst, kMarker, "after"));
    ASSERT_TRUE(app_->rec.WaitCount(before + 2));
    ASSERT_TRUE(Settle(app_));
    EXPECT_EQ(0, rc);
    std::vector<uint16_t> events = Events(app_->rec);
    EXPECT_EQ((std::vector<uint16_t>{kBusy, kMarker}), std::vector<uint16_t>(events.begin() + before, events.end()));
    if (what == InWindow::kReArm) {
      AdvanceAndRun(clk_, 990);
      ASSERT_EQ(0, PostText(dst, kMarker, "later"));
      ASSERT_TRUE(app_->rec.WaitCount(before + 3));
      AdvanceAndRun(clk_, 110);
      ASSERT_TRUE(app_->rec.WaitCount(before + 4));
      const std::vector<Rec> all = app_->rec.All();
      EXPECT_EQ(kMarker, all[before + 2].event);
      EXPECT_EQ(kId, all[before + 3].event);
      EXPECT_EQ(2u, ParamOf(all[before + 3]));
    }
    EXPECT_EQ(1, ins_->KillTimer(kId));
    EXPECT_EQ(0u, Active());
  }
  // The behaviour stays until the application quits at tear-down: it touches
  // nothing of this scope unless a busy message comes.
}

// ---------------------------------------------------------------- the timer task

TEST(TimerTask, RunsOnARealThreadAndFollowsTheManualClock) {
  ZurManualClock clk;
  auto* app = StartApp<1>(403);
  ASSERT_NE(nullptr, app);
  ASSERT_EQ(1, ZurTimerInit());
  ASSERT_EQ(0, app->insarray[0].SetTimer(9, 1000));
  ASSERT_TRUE(ZurClockWaitForWaiters(1, 3000));  // the task sleeps on platform time
  clk.Advance(1100);
  // The task runs on its own: keep its 20 ms passes going until it fired.
  ASSERT_TRUE(WaitFor([&] {
    clk.Advance(20);
    return app->rec.Count() >= 1;
  }));
  EXPECT_EQ(1u, app->rec.Count());
  EXPECT_EQ(9, app->rec.All()[0].event);
  ZurTimerShow();
  ZurTimerShowAll();
  showtimerzone();
  ZurTimerQuit();
  EXPECT_TRUE(QuitApp(403));
}

}  // namespace
