// Stepped running: the test thread lets one handler run at a time and knows
// exactly when nothing is left; quits pass the gate; a task waiting for
// another inside a handler lets the others run; the end of an application
// wakes whoever waits for it.

#include <gtest/gtest.h>

#include <future>
#include <string>

#include "app_test_util.h"
#include "zur/app.h"
#include "zur/clock.h"
#include "zur/post.h"
#include "zur/step.h"

using namespace apptest;

namespace {

constexpr uint16_t kEvPing = 1100;
constexpr uint16_t kEvPong = 1101;
constexpr uint16_t kEvAsk = 1102;

// Stepping for one test, off again at its end (whatever it asserted).
struct Stepping {
  Stepping() { ZurStepEnable(true); }
  ~Stepping() { ZurStepEnable(false); }
};

std::vector<uint16_t> Events(Recorder& rec) {
  std::vector<uint16_t> out;
  for (const Rec& r : rec.All()) out.push_back(r.event);
  return out;
}

// Steps until idle; the number of handlers run.
int RunAll() {
  int ran = 0;
  for (;;) {
    const EmZurStep r = ZurStepOnce(3000);
    if (r == EmZurStep::kIdle) return ran;
    if (r == EmZurStep::kTimeout) return -1;
    ++ran;
  }
}

TEST(AppStep, HandlersRunOnlyWhenLetThroughAndIdleIsExact) {
  Stepping stepping;
  // 1200 answers every ping with a pong to 1201, three times over.
  auto* b = StartApp<1>(1201);
  auto* a = StartApp<1>(1200, [](TestIns* ins, CMessage* m) {
    if (m->event == kEvPing) (void)ins->post(ZurMakeIID(1201, 1), kEvPong);
  });
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(0, PostText(ZurMakeIID(1200, 1), kEvPing, "p"));

  // Nothing has run yet: the first message waits at its gate.
  EXPECT_EQ(ZurStepOnce(3000), EmZurStep::kRan);
  EXPECT_EQ(RunAll(), 5);  // two more pings, three pongs
  // Idle means done: every message has been handled, no waiting needed.
  EXPECT_EQ(a->rec.Count(), 3u);
  EXPECT_EQ(Events(b->rec), (std::vector<uint16_t>{kEvPong, kEvPong, kEvPong}));
  EXPECT_EQ(ZurStepOnce(3000), EmZurStep::kIdle);
  EXPECT_TRUE(QuitApp(1200));  // quits pass the gate
  EXPECT_TRUE(QuitApp(1201));
}

TEST(AppStep, SynchronousSendInsideAHandlerLetsTheOthersRun) {
  Stepping stepping;
  auto* server = StartApp<1>(1211, [](TestIns* ins, CMessage* m) {
    if (m->event == kEvAsk) (void)ins->reply("yes", 3);
  });
  std::string answer;
  auto* client = StartApp<1>(1210, [&answer](TestIns* ins, CMessage* m) {
    if (m->event != kEvPing) return;
    char buf[8] = {};
    uint16_t len = 0;
    if (ins->send(ZurMakeIID(1211, 1), kEvAsk, nullptr, 0, 0, buf, sizeof(buf), &len, 0) == 0)
      answer.assign(buf, len);
  });
  ASSERT_NE(server, nullptr);
  ASSERT_NE(client, nullptr);
  ASSERT_EQ(0, PostText(ZurMakeIID(1210, 1), kEvPing, "p"));
  EXPECT_EQ(RunAll(), 2);  // the ping, then the question while the client waits
  EXPECT_EQ(answer, "yes");
  EXPECT_TRUE(QuitApp(1210));
  EXPECT_TRUE(QuitApp(1211));
}

TEST(AppStep, AnApplicationLetRunFreeHandlesItsMailWithoutAStep) {
  Stepping stepping;
  auto* sink = StartApp<1>(1230);
  auto* other = StartApp<1>(1231);
  ASSERT_NE(sink, nullptr);
  ASSERT_NE(other, nullptr);
  // A message already held at the sink's gate goes through once it is free.
  ASSERT_EQ(0, PostText(ZurMakeIID(1230, 1), kEvPing, "held"));
  ASSERT_EQ(0, PostText(ZurMakeIID(1231, 1), kEvPing, "p"));
  ZurStepRunFree(1230);
  ASSERT_EQ(0, PostText(ZurMakeIID(1230, 1), kEvPing, "later"));
  EXPECT_TRUE(sink->rec.WaitCount(2));
  // The other application is still stepped: its message waits for a step.
  EXPECT_EQ(other->rec.Count(), 0u);
  EXPECT_EQ(RunAll(), 1);
  EXPECT_EQ(other->rec.Count(), 1u);
  EXPECT_TRUE(QuitApp(1230));
  EXPECT_TRUE(QuitApp(1231));

  // A new application under the id is stepped again.
  auto* again = StartApp<1>(1230);
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(0, PostText(ZurMakeIID(1230, 1), kEvPing, "p"));
  EXPECT_EQ(RunAll(), 1);
  EXPECT_EQ(again->rec.Count(), 1u);
  EXPECT_TRUE(QuitApp(1230));
}

TEST(AppStep, AHandlerThatDoesNotEndIsReportedByName) {
  Gate release;
  auto* app = StartApp<1>(1220, [&release](TestIns*, CMessage* m) {
    if (m->event == kEvPing) release.Wait();
  });
  ASSERT_NE(app, nullptr);
  app->SetName("stuckapp");
  {
    Stepping stepping;
    ASSERT_EQ(0, PostText(ZurMakeIID(1220, 1), kEvPing, "p"));
    EXPECT_EQ(ZurStepOnce(3000), EmZurStep::kRan);
    std::string busy;
    EXPECT_EQ(ZurStepOnce(50, &busy), EmZurStep::kTimeout);
    EXPECT_NE(busy.find("stuckapp (1220, in a handler)"), std::string::npos) << busy;
    release.Open();
    EXPECT_EQ(RunAll(), 0);
  }
  EXPECT_TRUE(QuitApp(1220));
}

TEST(AppStep, SwitchingOffReleasesEveryGate) {
  auto* app = StartApp<1>(1230);
  ASSERT_NE(app, nullptr);
  {
    Stepping stepping;
    for (int i = 0; i < 2; ++i) ASSERT_EQ(0, PostText(ZurMakeIID(1230, 1), kEvPing, "p"));
    EXPECT_EQ(app->rec.Count(), 0u);
  }
  EXPECT_TRUE(app->rec.WaitCount(2));
  EXPECT_TRUE(QuitApp(1230));
}

TEST(AppStep, WaitForTheEndWakesOnTheEndAndTimesOutInPlatformTime) {
  auto* app = StartApp<1>(1240);
  ASSERT_NE(app, nullptr);
  {
    ZurManualClock clock;
    // Still running: the wait ends when the clock passes its limit.
    auto waiting = std::async(std::launch::async, [app] { return ZurAppWaitEnded(1240, app, 500); });
    ASSERT_TRUE(ZurClockWaitForWaiters(1, 3000));
    clock.Advance(500);
    EXPECT_FALSE(waiting.get());

    // Ended: the wait returns without the clock moving.
    auto ended = std::async(std::launch::async, [app] { return ZurAppWaitEnded(1240, app, 500); });
    (void)ZurPostMsg(ZurMakeIID(1240, 0), ZUR_QUIT, nullptr, 0, 0, 0, 0, false, 0, 2000);
    EXPECT_TRUE(ended.get());
  }
}

}  // namespace
