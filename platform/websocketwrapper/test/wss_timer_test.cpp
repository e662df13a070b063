// The timer wheel alone (time given by the test), then the timers of a
// context on the manual platform clock.

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <thread>

#include "wss_fixture.h"
#include "wss_timer_wheel.h"
#include "zur/clock.h"
#include "zur/os.h"
#include "zur/zur.h"
#include "zurtest/run_program.h"
#include "zurtest/threads.h"

namespace {

// A start that is not on a slot boundary of any level.
constexpr uint64_t kStart = 1000;

struct LevelCase {
  uint32_t interval;
  int level;
};

TEST(WssTimerWheelTest, PlacesTimersOnTheLevelOfTheirDelay) {
  const LevelCase cases[] = {{0, 0},         {255, 0},        {256, 1},         {16383, 1},        {16384, 2},
                             {1048575, 2},   {1048576, 3},    {67108863, 3},    {67108864, 4},     {0xffffffffu, 4}};
  WssTimerWheel wheel(kStart);
  for (const LevelCase& c : cases) {
    const WssTimerHandle timer = wheel.Add([](WssTimerHandle) { return false; }, c.interval, kStart);
    EXPECT_EQ(wheel.LevelOf(timer), c.level) << "interval " << c.interval;
    EXPECT_EQ(wheel.DueOf(timer), kStart + c.interval);
  }
  EXPECT_EQ(wheel.Count(), std::size(cases));
}

TEST(WssTimerWheelTest, FiresInDueOrderWhenDueAndNotBefore) {
  WssTimerWheel wheel(kStart);
  std::vector<std::string> fired;
  auto record = [&fired](const char* name) {
    return [&fired, name](WssTimerHandle) {
      fired.push_back(name);
      return false;
    };
  };
  wheel.Add(record("five"), 5, kStart);
  wheel.Add(record("three-a"), 3, kStart);
  const WssTimerHandle late = wheel.Add(record("three-hundred"), 300, kStart);
  wheel.Add(record("three-b"), 3, kStart);
  wheel.Add(record("zero"), 0, kStart);

  wheel.Run(kStart);
  EXPECT_EQ(fired, (std::vector<std::string>{"zero"}));
  wheel.Run(kStart + 4);
  EXPECT_EQ(fired, (std::vector<std::string>{"zero", "three-a", "three-b"}));
  wheel.Run(kStart + 280);  // level 1 has cascaded the late timer down to level 0
  EXPECT_EQ(wheel.LevelOf(late), 0);
  wheel.Run(kStart + 299);
  EXPECT_EQ(fired.size(), 4u);
  wheel.Run(kStart + 300);
  EXPECT_EQ(fired, (std::vector<std::string>{"zero", "three-a", "three-b", "five", "three-hundred"}));
  EXPECT_EQ(wheel.Count(), 0u);
  EXPECT_EQ(wheel.NextWakeMs(kStart + 300), -1);
}

TEST(WssTimerWheelTest, RearmsWithItsIntervalWhileTheCallbackSaysSo) {
  WssTimerWheel wheel(kStart);
  int runs = 0;
  const WssTimerHandle timer = wheel.Add([&runs](WssTimerHandle) { return ++runs < 10; }, 300, kStart);
  wheel.Run(kStart + 1000);  // one late run catches up: 300, 600, 900
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(wheel.DueOf(timer), kStart + 1200);
  wheel.Run(kStart + 1200);
  EXPECT_EQ(runs, 4);
  wheel.Run(kStart + 10000);
  EXPECT_EQ(runs, 10);  // false ended it
  EXPECT_EQ(wheel.Count(), 0u);
  EXPECT_FALSE(wheel.Del(timer));
}

TEST(WssTimerWheelTest, DeletedTimersNeverFireAndHandlesAreNotReused) {
  WssTimerWheel wheel(kStart);
  int fired = 0;
  const WssTimerHandle a = wheel.Add([&fired](WssTimerHandle) { return ++fired, false; }, 50, kStart);
  const WssTimerHandle b = wheel.Add([&fired](WssTimerHandle) { return ++fired, false; }, 70000, kStart);
  EXPECT_TRUE(wheel.Del(a));
  EXPECT_FALSE(wheel.Del(a));
  EXPECT_TRUE(wheel.Del(b));
  EXPECT_FALSE(wheel.Del(0));
  const WssTimerHandle c = wheel.Add([&fired](WssTimerHandle) { return ++fired, false; }, 50, kStart);
  EXPECT_NE(c, a);
  EXPECT_NE(c, b);
  wheel.Run(kStart + 100000);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(wheel.Add(nullptr, 5, kStart), 0u);
}

TEST(WssTimerWheelTest, CallbacksMayAddAndDeleteTimersWithoutTheWheelLock) {
  WssTimerWheel wheel(kStart);
  std::vector<std::string> fired;
  WssTimerHandle victim = 0;
  WssTimerHandle self = 0;
  wheel.Add(
      [&](WssTimerHandle) {
        fired.push_back("killer");
        EXPECT_TRUE(wheel.Del(victim));  // due at the same millisecond, after this one
        wheel.Add(
            [&](WssTimerHandle) {
              fired.push_back("child");
              return false;
            },
            0, kStart + 10);
        EXPECT_EQ(wheel.Count(), 3u);  // this one, "self" and the child: the wheel's lock is free here
        return false;
      },
      10, kStart);
  victim = wheel.Add(
      [&](WssTimerHandle) {
        fired.push_back("victim");
        return false;
      },
      10, kStart);
  self = wheel.Add(
      [&](WssTimerHandle me) {
        fired.push_back("self");
        EXPECT_TRUE(wheel.Del(me));
        return true;  // deleted: not armed again
      },
      10, kStart);
  wheel.Run(kStart + 10);
  EXPECT_EQ(fired, (std::vector<std::string>{"killer", "self"}));
  wheel.Run(kStart + 10);  // the child added at "now" fires at the next run
  EXPECT_EQ(fired, (std::vector<std::string>{"killer", "self", "child"}));
  EXPECT_EQ(wheel.LevelOf(self), -2);
  EXPECT_EQ(wheel.Count(), 0u);
}

TEST(WssTimerWheelTest, FarTimersAndLongGapsAreCheap) {
  WssTimerWheel wheel(kStart);
  int fired = 0;
  wheel.Add([&fired](WssTimerHandle) { return ++fired, false; }, 100000000u, kStart);  // level 4, about 28 h
  wheel.Add([&fired](WssTimerHandle) { return ++fired, false; }, 3600000u, kStart);    // an hour
  wheel.Run(kStart + 3599999);
  EXPECT_EQ(fired, 0);
  wheel.Run(kStart + 3600000);
  EXPECT_EQ(fired, 1);
  wheel.Run(kStart + 99999999);
  EXPECT_EQ(fired, 1);
  wheel.Run(kStart + 100000000);
  EXPECT_EQ(fired, 2);
}

TEST(WssTimerWheelTest, NextWakeNamesTheNextDueMillisecond) {
  WssTimerWheel wheel(kStart);
  EXPECT_EQ(wheel.NextWakeMs(kStart), -1);
  wheel.Add([](WssTimerHandle) { return false; }, 40, kStart);
  EXPECT_EQ(wheel.NextWakeMs(kStart), 40);
  EXPECT_EQ(wheel.NextWakeMs(kStart + 10), 30);
  wheel.Add([](WssTimerHandle) { return false; }, 0, kStart);
  EXPECT_EQ(wheel.NextWakeMs(kStart), 0);
  wheel.Run(kStart);
  const WssTimerHandle far = wheel.Add([](WssTimerHandle) { return false; }, 5000, kStart);
  wheel.Run(kStart + 40);
  // Beyond level 0 the wheel wakes at its next cascade at the latest.
  const int64_t next = wheel.NextWakeMs(kStart + 40);
  EXPECT_GT(next, 0);
  EXPECT_LE(static_cast<uint64_t>(next), wheel.DueOf(far) - (kStart + 40));
}

// ---------------------------------------------------------------- on a context

class WssContextTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const TWSSContextInfo info = wsstest::ClientInfo();
    context_ = holder_.createContext(&info, 4096, 4096);
    ASSERT_NE(context_, nullptr);
  }
  ZurManualClock clock_;
  CWSSClient holder_;
  CWSSContext* context_ = nullptr;
};

TEST_F(WssContextTimerTest, ManualClockAdvanceRunsDueTimersOnTheWorker) {
  wsstest::EventLog log;
  context_->AddTimer(
      [&](WssTimerHandle) {
        log.Add(context_->IsWorkerThread() ? "300 on worker" : "300 elsewhere");
        return false;
      },
      300);
  context_->AddTimer(
      [&](WssTimerHandle) {
        log.Add("100");
        return false;
      },
      100);
  context_->AddTimer(
      [&](WssTimerHandle) {
        log.Add("now");
        return false;
      },
      0);
  ASSERT_TRUE(log.WaitForEvent("now"));  // interval 0 runs without the clock moving
  clock_.Advance(299);
  ASSERT_TRUE(log.WaitForEvent("100"));
  ASSERT_TRUE(wsstest::RunOnWorker(context_, [] {}));
  EXPECT_EQ(log.Count("300*"), 0u);
  clock_.Advance(1);
  ASSERT_TRUE(log.WaitForEvent("300 on worker"));
  EXPECT_EQ(log.All(), (std::vector<std::string>{"now", "100", "300 on worker"}));
  EXPECT_FALSE(context_->IsWorkerThread());
}

// Timers due now that callbacks add one after another, while the manual clock
// stands: each runs without an advance, however the worker's wake-ups fall.
TEST_F(WssContextTimerTest, NestedTimersDueNowRunWithoutTheClockMoving) {
  wsstest::EventLog log;
  std::function<void(int)> chain = [&](int left) {
    context_->AddTimer(
        [&, left](WssTimerHandle) {
          if (left > 0) {
            chain(left - 1);
          } else {
            log.Add("last");
          }
          return false;
        },
        0);
  };
  chain(20);
  EXPECT_TRUE(log.WaitForEvent("last"));
}

TEST_F(WssContextTimerTest, DeletedTimerDoesNotFire) {
  wsstest::EventLog log;
  const WssTimerHandle timer = context_->AddTimer(
      [&](WssTimerHandle) {
        log.Add("fired");
        return false;
      },
      1000);
  EXPECT_EQ(context_->TimerCount(), 1u);
  EXPECT_TRUE(context_->DelTimer(timer));
  EXPECT_FALSE(context_->DelTimer(timer));
  clock_.Advance(5000);
  ASSERT_TRUE(wsstest::RunOnWorker(context_, [] {}));
  EXPECT_EQ(log.Count("fired"), 0u);
}

// The adapter keeps its own lock around DelTimer while its timer callbacks
// take the same lock: a callback that is running must not deadlock a DelTimer.
TEST_F(WssContextTimerTest, DelTimerUnderTheCallersLockWhileItsCallbackWaitsForIt) {
  std::mutex adapterLock;
  wsstest::EventLog log;
  std::atomic<bool> acted{false};
  const WssTimerHandle timer = context_->AddTimer(
      [&](WssTimerHandle) {
        log.Add("entered");
        std::lock_guard<std::mutex> lock(adapterLock);
        acted = true;
        return false;
      },
      50);
  {
    std::lock_guard<std::mutex> lock(adapterLock);
    clock_.Advance(50);
    ASSERT_TRUE(log.WaitForEvent("entered"));
    EXPECT_TRUE(context_->DelTimer(timer));  // returns at once: the callback finishes on its own
    EXPECT_FALSE(acted.load());
  }
  ASSERT_TRUE(wsstest::RunOnWorker(context_, [] {}));
  EXPECT_TRUE(acted.load());
  EXPECT_FALSE(context_->DelTimer(timer));  // gone
}

// The workers are platform tasks: listed by the platform under their names,
// of the ordinary policy (priority 80), a server's with a 4 MiB stack and a
// client's with the default one.
struct WssWorkerForm {
  std::string name;
  size_t stack = 0;
  int policy = -1;
  bool listed = false;
};

WssWorkerForm WssWorkerOf(CWSSContext* context) {
  WssWorkerForm form;
  EXPECT_TRUE(wsstest::RunOnWorker(context, [&form] {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    form.name = name;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      (void)pthread_attr_getstacksize(&attr, &form.stack);
      pthread_attr_destroy(&attr);
    }
    sched_param sp{};
    (void)pthread_getschedparam(pthread_self(), &form.policy, &sp);
    const ZurTaskId self = ZurTaskSelf();
    for (int i = 0; i < ZurTaskInfoCount(); ++i) {
      ZurTaskInfo info{};
      if (ZurTaskInfoAt(i, &info) && info.task_handle == self) form.listed = true;
    }
  }));
  return form;
}

TEST_F(WssContextTimerTest, WorkersArePlatformTasks) {
  // The thread library gives a new thread a stack an ended one left behind
  // when it is no more than four times the size asked for, and the stack then
  // reads as that one's: the case runs again in a process of its own with
  // the library's stack cache off, where every stack is the one asked for.
  constexpr const char* kNoStackCache = "glibc.pthread.stack_cache_size=0";
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if (tunables == nullptr || std::string(tunables) != kNoStackCache) {
    const std::string log = ::testing::TempDir() + "/wss_workers_form.log";
    ASSERT_EQ(setenv("GLIBC_TUNABLES", kNoStackCache, 1), 0);
    const zurtest::ProgramRun run =
        zurtest::RunProgram({"/proc/self/exe", "--gtest_filter=WssContextTimerTest.WorkersArePlatformTasks"}, log,
                            false);
    if (tunables != nullptr) {
      setenv("GLIBC_TUNABLES", tunables, 1);
    } else {
      unsetenv("GLIBC_TUNABLES");
    }
    std::ifstream in(log);
    const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(run.ok()) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
    return;
  }
  const WssWorkerForm client = WssWorkerOf(context_);
  EXPECT_EQ(client.name, "WorkerThread");
  EXPECT_TRUE(client.listed) << "the platform lists the client's worker";
  EXPECT_EQ(client.policy, SCHED_OTHER);
  pthread_attr_t attr;
  size_t defaultStack = 0;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  (void)pthread_attr_getstacksize(&attr, &defaultStack);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(client.stack, defaultStack);

  wsstest::EchoServer server;
  const TWSSContextInfo info = wsstest::ServerInfo();
  ASSERT_EQ(server.InitServer(&info), 0);
  const WssWorkerForm worker = WssWorkerOf(server.getContext());
  EXPECT_EQ(worker.name, "WSSvrThread");
  EXPECT_TRUE(worker.listed) << "the platform lists the server's worker";
  EXPECT_EQ(worker.policy, SCHED_OTHER);
  EXPECT_EQ(worker.stack, 0x400000u);
}

TEST_F(WssContextTimerTest, TeardownDropsPendingTimersUnrunAndLeavesNoThread) {
  const size_t threadsWithContext = zurtest::ThreadCount();
  auto token = std::make_shared<int>(7);
  std::atomic<int> runs{0};
  context_->AddTimer(
      [token, &runs](WssTimerHandle) {
        ++runs;
        return false;
      },
      60000);
  EXPECT_EQ(token.use_count(), 2);
  holder_.destroyContext();
  EXPECT_EQ(token.use_count(), 1);  // the callback went with the context, unrun
  EXPECT_EQ(runs.load(), 0);
  EXPECT_TRUE(zurtest::WaitThreadCount(threadsWithContext - 1));
}

TEST_F(WssContextTimerTest, ConnectFromAnotherThreadIsNotStuckByTheManualClock) {
  wsstest::RawWsServer peer;
  wsstest::RecordingClient client;
  EXPECT_TRUE(wsstest::ConnectToRaw(client, context_, peer));
}

}  // namespace
