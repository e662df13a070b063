// The end of applications whose task is still busy: the platform's stop and
// the destruction of an application object wait for the task (bounded), and
// a task that outlives the bound makes the process leave with status 1 after
// its report is in the log, never through destructors under a running task.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app_internal.h"
#include "app_test_util.h"
#include "os_task_internal.h"
#include "zur/log.h"
#include "zur/os.h"
#include "zur/post.h"
#include "zur/zur.h"
#include "zurtest/temp_dir.h"

namespace app_teardown_test {

using namespace apptest;

constexpr uint16_t kBusyAppId = 77;
constexpr uint16_t kEvBusy = 700;

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The handler of kEvBusy says it started, then waits for `release` (at most
// 60 s: a task that never ends for the test).
struct Busy {
  Gate started;
  Gate release;
  std::atomic<bool> finished{false};
};

Behaviour BusyUntilReleased(Busy* busy) {
  return [busy](TestIns*, CMessage* m) {
    if (m->event != kEvBusy) return;
    busy->started.Open();
    busy->release.Wait(60000);
    busy->finished.store(true);
  };
}

// The platform with its log file in dir, the stop bound set to boundMs, and
// the busy application started and inside its handler. Null on failure.
TestApp<1>* StartBusy(const std::string& dir, uint32_t boundMs, Busy* busy) {
  ZurSetAppEndWaitMs(boundMs);
  TZurInitParam param;
  if (ZurInitParamDefault(&param) != 1 || ZurInitEx(&param) != 0) return nullptr;
  ZurOpenLogFileEx(dir.c_str(), "zur.log", 1024, 2);
  TestApp<1>* app = StartApp<1>(kBusyAppId, BusyUntilReleased(busy));
  if (app == nullptr) return nullptr;
  if (PostText(ZurMakeIID(kBusyAppId, 1), kEvBusy, "x") != 0 || !busy->started.Wait()) return nullptr;
  return app;
}

// The stop waits for a task that is busy when it starts: once the stop
// returns, the handler has run to its end and the task has ended.
TEST(AppTeardown, StopJoinsATaskThatIsBusyWhenItStarts) {
  zurtest::TempDir dir("zurend");
  Busy busy;
  TestApp<1>* app = StartBusy(dir.path(), 20000, &busy);
  ASSERT_NE(app, nullptr);
  const ZurTaskId task = app->m_hTask;
  ASSERT_TRUE(ZurTaskIsLive(task));
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    ZurQuit();
    stopped.store(true);
  });
  // Released once the stop is under way; the stop cannot end before that.
  ASSERT_TRUE(WaitFor([] { return ZurIsQuitting(); }, 10000));
  EXPECT_FALSE(stopped.load());
  busy.release.Open();
  stopper.join();
  EXPECT_TRUE(busy.finished.load());
  EXPECT_FALSE(ZurTaskIsLive(task));
  ZurSetAppEndWaitMs(0);
  EXPECT_EQ(ZurAppEndWaitMs(), 5000u);
}

// The end of a task's thread after its application has ended: a
// thread-local object whose destructor runs for up to `ms` (as a library's
// thread-stop handler runs there), set by the handler of kEvBusy.
struct ThreadEnd {
  std::atomic<int> ms{0};
  Gate running;
  std::atomic<bool> done{false};
};

struct ThreadEndHolder {
  ThreadEnd* end = nullptr;
  ~ThreadEndHolder() {
    if (end == nullptr) return;
    end->running.Open();
    Gate never;
    never.Wait(end->ms.load());
    end->done.store(true);
  }
};
thread_local ThreadEndHolder t_thread_end;

// The platform up with its log file in dir and the stop bound set to boundMs;
// the application ran a handler on its task and has been ended, its thread
// is still running its end. False on failure.
bool EndAppWithASlowThreadEnd(const std::string& dir, uint32_t boundMs, ThreadEnd* end) {
  ZurSetAppEndWaitMs(boundMs);
  TZurInitParam param;
  if (ZurInitParamDefault(&param) != 1 || ZurInitEx(&param) != 0) return false;
  ZurOpenLogFileEx(dir.c_str(), "zur.log", 1024, 2);
  Gate handled;
  TestApp<1>* app = StartApp<1>(kBusyAppId, [end, &handled](TestIns*, CMessage* m) {
    if (m->event != kEvBusy) return;
    t_thread_end.end = end;
    handled.Open();
  });
  if (app == nullptr) return false;
  if (PostText(ZurMakeIID(kBusyAppId, 1), kEvBusy, "x") != 0 || !handled.Wait()) return false;
  return QuitApp(kBusyAppId) && end->running.Wait(10000);
}

// An application that ended before the stop, whose thread still runs its
// end: the stop returns only once that thread has gone, so that nothing the
// caller frees next (nor the process's exit) is still in use.
TEST(AppTeardown, StopReturnsOnlyOnceTheThreadOfAnEndedTaskHasGone) {
  zurtest::TempDir dir("zurend");
  ThreadEnd end;
  end.ms = 300;
  ASSERT_TRUE(EndAppWithASlowThreadEnd(dir.path(), 20000, &end));
  EXPECT_FALSE(end.done.load());
  ZurQuit();
  EXPECT_TRUE(end.done.load());
  ZurSetAppEndWaitMs(0);
}

// What the child leaves in its log file, read by the parent once it ended.
// The child runs the test again from its start in a new program, so the
// folder is named after the parent's process (the child's parent).
class AppTeardownDeathTest : public testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const pid_t parent = testing::internal::InDeathTestChild() ? getppid() : getpid();
    dir_ = "/tmp/zurleave-" + std::to_string(parent);
    if (!testing::internal::InDeathTestChild()) {
      std::filesystem::remove_all(dir_);
      std::filesystem::create_directory(dir_);
    }
  }
  void TearDown() override {
    if (!testing::internal::InDeathTestChild()) std::filesystem::remove_all(dir_);
  }
  std::string Log() const { return ReadText(dir_ + "/zur.log"); }
  std::string dir_;
};

// A task still busy when the stop's bound is over: reported, and the process
// leaves with status 1 (the stop never returns under a running task).
TEST_F(AppTeardownDeathTest, StopLeavesWithStatus1WhenATaskOutlivesItsBound) {
  const std::string dir = dir_;
  EXPECT_EXIT(
      {
        Busy busy;
        if (StartBusy(dir, 200, &busy) == nullptr) std::_Exit(2);
        ZurQuit();
        std::fputs("the stop returned under a running task\n", stderr);
        std::_Exit(3);
      },
      testing::ExitedWithCode(1), "application task\\(s\\) tapp did not end within 200 ms of the platform's stop");
  EXPECT_NE(Log().find("application task(s) tapp did not end within 200 ms of the platform's stop"),
            std::string::npos)
      << Log();
}

// A thread still running its end when the stop's bound is over: reported
// (on standard error: the log has ended by then), and the process leaves
// with status 1.
TEST_F(AppTeardownDeathTest, StopLeavesWithStatus1WhenAThreadOutlivesItsBound) {
  const std::string dir = dir_;
  EXPECT_EXIT(
      {
        static ThreadEnd& end = *new ThreadEnd;  // for the process: the thread may still use it
        end.ms = 60000;
        if (!EndAppWithASlowThreadEnd(dir, 200, &end)) std::_Exit(2);
        ZurQuit();
        std::fputs("the stop returned under a running thread\n", stderr);
        std::_Exit(3);
      },
      testing::ExitedWithCode(1), "the thread\\(s\\) of task\\(s\\) tapp did not end within 200 ms of the platform's stop");
}

// An application object destroyed while its task is busy beyond the bound:
// the same report and leave, rather than freeing what the task runs on.
TEST_F(AppTeardownDeathTest, ObjectDestroyedUnderABusyTaskLeavesWithStatus1) {
  const std::string dir = dir_;
  EXPECT_EXIT(
      {
        Busy busy;
        ZurSetAppEndWaitMs(200);
        TZurInitParam param;
        if (ZurInitParamDefault(&param) != 1 || ZurInitEx(&param) != 0) std::_Exit(2);
        ZurOpenLogFileEx(dir.c_str(), "zur.log", 1024, 2);
        auto* app = new TestApp<1>;
        app->on_msg = BusyUntilReleased(&busy);
        if (app->CreateApp("owned", kBusyAppId, 100, 200, 0) != 0) std::_Exit(2);
        if (PostText(ZurMakeIID(kBusyAppId, 1), kEvBusy, "x") != 0 || !busy.started.Wait()) std::_Exit(2);
        delete app;
        std::fputs("the object was destroyed under its running task\n", stderr);
        std::_Exit(3);
      },
      testing::ExitedWithCode(1), "application owned \\(77\\) still runs 200 ms after its end was asked");
  EXPECT_NE(Log().find("application owned (77) still runs 200 ms after its end was asked"), std::string::npos)
      << Log();
}

// The stop's own quit is in the mailbox of the application whose task runs
// this (the stop tells the applications to quit in the order of their ids),
// waited for at most 10 s.
bool WaitForOwnQuit(TestIns* self) {
  CApp* const app = static_cast<TestApp<1>*>(self->data);
  return WaitFor([app] { return ZurIsQuitting() && app->GetMsgWaitingNum() > 0; }, 10000);
}

constexpr uint16_t kLateAppId = 76;   // told to quit before the maker
constexpr uint16_t kMakerAppId = 78;  // makes what comes late

// An application started by another one's handler while the stop runs, once
// the stop has told every application to quit (its id among them): refused,
// so that no task is left that the stop never told to end. Without that its
// task ran on, was cancelled at the end of the stop and left its place in the
// table taken.
TEST_F(AppTeardownDeathTest, ApplicationStartedDuringTheStopIsRefused) {
  const std::string dir = dir_;
  EXPECT_EXIT(
      {
        static auto& late = *new TestApp<1>;  // for the process, as every application object here
        static std::atomic<int> made{-1};
        static Gate& started = *new Gate;
        ZurSetAppEndWaitMs(20000);
        TZurInitParam param;
        if (ZurInitParamDefault(&param) != 1 || ZurInitEx(&param) != 0) std::_Exit(2);
        ZurOpenLogFileEx(dir.c_str(), "zur.log", 1024, 2);
        TestApp<1>* maker = StartApp<1>(kMakerAppId, [](TestIns* self, CMessage* m) {
          if (m->event != kEvBusy) return;
          started.Open();
          if (!WaitForOwnQuit(self)) std::_Exit(5);
          made.store(late.CreateApp("late", kLateAppId, 100, 200, 0));
        });
        if (maker == nullptr) std::_Exit(2);
        if (PostText(ZurMakeIID(kMakerAppId, 1), kEvBusy, "x") != 0 || !started.Wait()) std::_Exit(2);
        ZurQuit();
        std::fprintf(stderr, "start during the stop: %d, still runs: %d, in the table: %d\n", made.load(),
                     ZurAppRuns(&late) ? 1 : 0, ZurAppPoolContains(kLateAppId, nullptr) ? 1 : 0);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "start during the stop: 1, still runs: 0, in the table: 0");
  EXPECT_EQ(Log().find("did not end, cancel it"), std::string::npos) << Log();
}

// Starts that run at the same time as the stop closes the pool: a handler
// starts applications one after the other from the moment the stop is
// under way until one is refused. Each start either comes before the stop
// looked at its id (and is told to quit with the others), or finds the pool
// closed and fails with its task ended: after the stop none runs and none
// holds its place in the table.
TEST_F(AppTeardownDeathTest, StartsBesideTheStopLeaveNoApplicationRunning) {
  const std::string dir = dir_;
  EXPECT_EXIT(
      {
        constexpr uint16_t kFirstId = 100;
        constexpr int kMaxStarts = 50;
        static std::vector<TestApp<1>*>& apps = *new std::vector<TestApp<1>*>;
        static std::atomic<int> started_ok{0};
        static Gate& started = *new Gate;
        ZurSetAppEndWaitMs(20000);
        TZurInitParam param;
        if (ZurInitParamDefault(&param) != 1 || ZurInitEx(&param) != 0) std::_Exit(2);
        ZurOpenLogFileEx(dir.c_str(), "zur.log", 1024, 2);
        for (int i = 0; i < kMaxStarts; ++i) apps.push_back(new TestApp<1>);
        TestApp<1>* maker = StartApp<1>(kMakerAppId, [](TestIns*, CMessage* m) {
          if (m->event != kEvBusy) return;
          started.Open();
          if (!WaitFor([] { return ZurIsQuitting(); }, 10000)) std::_Exit(5);
          for (int i = 0; i < kMaxStarts; ++i) {
            if (apps[i]->CreateApp("beside", static_cast<uint16_t>(kFirstId + i), 100, 200, 0) != 0) break;
            started_ok.fetch_add(1);
          }
        });
        if (maker == nullptr) std::_Exit(2);
        if (PostText(ZurMakeIID(kMakerAppId, 1), kEvBusy, "x") != 0 || !started.Wait()) std::_Exit(2);
        ZurQuit();
        int running = 0;
        for (int i = 0; i < kMaxStarts; ++i) {
          running += ZurAppRuns(apps[i]) || ZurAppPoolContains(static_cast<uint16_t>(kFirstId + i), nullptr);
        }
        std::fprintf(stderr, "refused before %d starts; running after the stop: %d\n", kMaxStarts,
                     started_ok.load() < kMaxStarts ? running : -1);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "refused before 50 starts; running after the stop: 0");
}

// A task of the stop's list that ends during the stop, and a task made just
// after it on the stack that thread gave back (so with the same handle: the
// thread library keeps stacks for the next thread of that size): the stop
// waits for the task it listed, which has ended, not for the new one.
TEST_F(AppTeardownDeathTest, StopIsNotHeldByANewTaskWithTheHandleOfAnEndedOne) {
  const std::string dir = dir_;
  EXPECT_EXIT(
      {
        static Gate& started = *new Gate;
        static Gate& release = *new Gate;
        static std::atomic<ZurTaskId> ended{0};
        static std::atomic<ZurTaskId> made{0};
        ZurSetAppEndWaitMs(20000);
        TZurInitParam param;
        if (ZurInitParamDefault(&param) != 1 || ZurInitEx(&param) != 0) std::_Exit(2);
        ZurOpenLogFileEx(dir.c_str(), "zur.log", 1024, 2);
        TestApp<1>* first = StartApp<1>(kLateAppId);
        if (first == nullptr) std::_Exit(2);
        ended.store(first->m_hTask);
        TestApp<1>* maker = StartApp<1>(kMakerAppId, [](TestIns* self, CMessage* m) {
          if (m->event != kEvBusy) return;
          started.Open();
          // The first application was told to quit before this one: its task ends.
          if (!WaitForOwnQuit(self) || !ZurTaskWaitEnded(ended.load(), 10000)) std::_Exit(5);
          // A task of an application's stack size, made now, runs until released.
          ZurTaskId id = 0;
          const ZurTaskId task = ZurTaskCreate([](void*) { (void)release.Wait(60000); }, "sleeper", 100,
                                               ZUR_APP_MIN_STACK, nullptr, 0, &id);
          if (task == 0) std::_Exit(6);
          made.store(task);
        });
        if (maker == nullptr) std::_Exit(2);
        if (PostText(ZurMakeIID(kMakerAppId, 1), kEvBusy, "x") != 0 || !started.Wait()) std::_Exit(2);
        ZurQuit();
        const bool sleeperRuns = ZurTaskIsLive(made.load());
        release.Open();
        if (!ZurTaskWaitEnded(made.load(), 10000)) std::_Exit(7);
        std::fprintf(stderr, "stopped; the sleeper ran on: %d, on the ended task's handle: %d\n", sleeperRuns ? 1 : 0,
                     made.load() == ended.load() ? 1 : 0);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "stopped; the sleeper ran on: 1");
}

// A process that leaves main (exit) with the platform up and an application
// object of static duration: the application ends before the object goes,
// and the process exits with its own status.
TEST_F(AppTeardownDeathTest, ExitWithThePlatformUpEndsTheApplicationsFirst) {
  EXPECT_EXIT(
      {
        static TestApp<1> app;
        static Busy& busy = *new Busy;  // for the process: the handler may still wait on it
        ZurSetAppEndWaitMs(20000);
        TZurInitParam param;
        if (ZurInitParamDefault(&param) != 1 || ZurInitEx(&param) != 0) std::_Exit(2);
        app.on_msg = [](TestIns*, CMessage* m) {
          if (m->event != kEvBusy) return;
          busy.started.Open();
          busy.release.Wait(60000);
          // Still on the application's task: nothing it uses is gone yet.
          CApp* volatile self = &app;  // a virtual call, as the platform makes them
          if (self->GetInstanceNumber() != 1) std::_Exit(4);
          std::fputs("handler done\n", stderr);
        };
        if (app.CreateApp("static", kBusyAppId, 100, 200, 0) != 0) std::_Exit(2);
        if (PostText(ZurMakeIID(kBusyAppId, 1), kEvBusy, "x") != 0 || !busy.started.Wait()) std::_Exit(2);
        // Released at exit, from a handler that runs before any destructor
        // of the statics above.
        std::atexit([] { busy.release.Open(); });
        std::exit(0);
      },
      testing::ExitedWithCode(0), "handler done");
}

}  // namespace app_teardown_test
