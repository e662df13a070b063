// Applications inside a started platform: traces through the running log,
// the timer task, thread names, and the stop that ends every application.

#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "app_test_util.h"
#include "zur/clock.h"
#include "zur/log.h"
#include "zur/post.h"
#include "zur/timer.h"
#include "zur/zur.h"

using namespace apptest;

namespace {

constexpr uint16_t kEvName = 600;
constexpr uint16_t kEvTimer = 601;

TEST(AppPlatform, ApplicationsRunTraceAndStopWithThePlatform) {
  TZurInitParam param;
  ASSERT_EQ(1, ZurInitParamDefault(&param));
  ASSERT_EQ(0u, ZurInitEx(&param));
  ZurManualClock clk;

  auto* app = NewTestApp<2>();
  // The state belongs to the application's task: the handler tells the test
  // it changed it (reading CurState() from here would race with it).
  static Gate timing;
  app->on_msg = [](TestIns* self, CMessage* m) {
    if (m->event == kEvName) {
      char name[32] = {};
      pthread_getname_np(pthread_self(), name, sizeof(name));
      self->reply(name, static_cast<uint16_t>(strlen(name)));
    } else if (m->event == kEvTimer) {
      self->NextState(1, "TIMING");
      self->SetTimer(5, 200);
      if (self->CurState() == 1) timing.Open();
    }
  };
  ASSERT_EQ(0, app->CreateApp("averyveryverylongname", 500, 100, 100, 0));
  // Every trace of the application on: state, message and timer traces go
  // through the running log.
  ZurSetTrcFlag(500, 7, 7);
  AppPool::SetGlobalTrcFlag(7, 7);

  char name[32] = {};
  uint16_t len = 0;
  ASSERT_EQ(0, ZurSend(ZurMakeIID(500, 1), kEvName, nullptr, 0, 0, 0, 0, name, sizeof(name), &len,
                       3000));
  EXPECT_EQ("averyveryverylo", std::string(name, len));  // 15 characters

  ASSERT_EQ(0, PostText(ZurMakeIID(500, 2), kEvTimer, "t"));
  ASSERT_TRUE(timing.Wait());
  ASSERT_TRUE(WaitFor([&] {
    clk.Advance(100);  // the timer task runs on the manual clock
    return app->rec.Count() >= 3;
  }));
  const auto recs = app->rec.All();
  EXPECT_EQ(5, recs[2].event);
  EXPECT_EQ(ZUR_MSGTYPE_TIMERACK, recs[2].type);

  CMessage m{};
  EXPECT_EQ(0, ZurMsgTrace(true, true, &m, "caption %d\n", 2));
  EXPECT_TRUE(ZurLogFlush(3000));
  AppPool::SetGlobalTrcFlag(0, 0);

  ZurQuit();
  uint8_t prio = 0;
  EXPECT_TRUE(WaitFor([] {
    uint8_t p = 0;
    return ZurGetAppPriority(500, &p) == 0;
  }));
  EXPECT_EQ(0, ZurGetAppPriority(500, &prio));
  EXPECT_EQ(1, PostText(ZurMakeIID(500, 1), kEvName, "late"));
}

}  // namespace
