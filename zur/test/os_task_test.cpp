#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "../src/os_task_internal.h"
#include "zur/clock.h"
#include "zur/os.h"
#include "zur/zur.h"

namespace {

using namespace std::chrono_literals;

// What a task saw about itself, handed back through a semaphore.
struct Probe {
  ZurSemHandle done = nullptr;
  int policy = -1;
  int priority = -1;
  char thread_name[32] = {};
  uint32_t self_id = 0;
  uint32_t kernel_tid = 0;
  ZurTaskId self = 0;
  ZurTaskInfo info{};
  bool registered = false;
  Probe() { ZurSemCCreate(&done, 0, 1); }
  ~Probe() { ZurSemDelete(done); }
};

void ProbeEntry(void* param) {
  auto* p = static_cast<Probe*>(param);
  sched_param sp{};
  pthread_getschedparam(pthread_self(), &p->policy, &sp);
  p->priority = sp.sched_priority;
  pthread_getname_np(pthread_self(), p->thread_name, sizeof p->thread_name);
  p->self_id = ZurTaskSelfId();
  p->kernel_tid = static_cast<uint32_t>(syscall(SYS_gettid));
  p->self = ZurTaskSelf();
  for (int i = 0; i < ZurTaskInfoCount(); ++i) {
    ZurTaskInfo info{};
    if (ZurTaskInfoAt(i, &info) && info.task_handle == p->self) {
      p->info = info;
      p->registered = true;
    }
  }
  ZurSemGive(p->done);
}

// True once the task has ended and left the registry. The task enters the
// registry itself, when it starts to run, so "not in the registry" alone
// would also be true of a task that has not run yet: wait for its end first.
bool WaitGone(ZurTaskId id) {
  return ZurTaskWaitEnded(id, 10000) && ZurTaskGetPid(id) == 0xFFFFFFFFu;
}

struct PriorityCase {
  uint8_t priority;
  int policy;
  int sched_priority;
};

class OsTaskPriority : public testing::TestWithParam<PriorityCase> {};

TEST_P(OsTaskPriority, MapsOntoTheScheduler) {
  const PriorityCase c = GetParam();
  Probe probe;
  const ZurTaskId id = ZurTaskCreate(&ProbeEntry, "prio", c.priority, 0, &probe, 0, nullptr);
  if (id == 0 && c.policy == SCHED_RR) GTEST_SKIP() << "no permission for real-time scheduling here";
  ASSERT_NE(id, 0u);
  ASSERT_EQ(ZurSemTakeByTime(probe.done, 5000), 1);
  EXPECT_EQ(probe.policy, c.policy);
  EXPECT_EQ(probe.priority, c.sched_priority);
}

INSTANTIATE_TEST_SUITE_P(Table, OsTaskPriority,
                         testing::Values(PriorityCase{19, SCHED_RR, 81}, PriorityCase{0, SCHED_RR, 99},
                                         PriorityCase{20, SCHED_OTHER, 0}, PriorityCase{250, SCHED_OTHER, 0}),
                         [](const testing::TestParamInfo<PriorityCase>& info) {
                           return "priority" + std::to_string(info.param.priority);
                         });

TEST(OsTask, RunsNamedAndRegisteredThenLeavesTheRegistry) {
  Probe probe;
  ZurTaskId out = 0;
  const ZurTaskId id =
      ZurTaskCreate(&ProbeEntry, "AVeryLongTaskNameOfMoreThan16", 80, 128 * 1024, &probe, 0, &out);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(out, id);
  ASSERT_EQ(ZurSemTakeByTime(probe.done, 5000), 1);
  EXPECT_EQ(probe.self, id);
  EXPECT_STREQ(probe.thread_name, "AVeryLongTaskNa");  // the system keeps 15
  EXPECT_EQ(probe.self_id, probe.kernel_tid);
  ASSERT_TRUE(probe.registered);
  EXPECT_STREQ(probe.info.name, "AVeryLongTaskNam");  // cut to 16
  EXPECT_EQ(probe.info.pid, static_cast<uint32_t>(getpid()));
  EXPECT_EQ(probe.info.tid, probe.kernel_tid);
  EXPECT_TRUE(WaitGone(id));
}

// The id is kept per thread after the first ask: a second thread, a second
// call and a forked child (whose thread the kernel numbers anew) each get
// the kernel's own id.
TEST(OsTask, SelfIdIsTheKernelIdOfEachThreadAndOfAForkedChild) {
  const uint32_t mine = ZurTaskSelfId();
  EXPECT_EQ(mine, static_cast<uint32_t>(syscall(SYS_gettid)));
  EXPECT_EQ(ZurTaskSelfId(), mine);
  uint32_t other = 0;
  uint32_t otherKernel = 0;
  std::thread t([&] {
    other = ZurTaskSelfId();
    otherKernel = static_cast<uint32_t>(syscall(SYS_gettid));
  });
  t.join();
  EXPECT_EQ(other, otherKernel);
  EXPECT_NE(other, mine);
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const uint32_t ids[2] = {ZurTaskSelfId(), static_cast<uint32_t>(syscall(SYS_gettid))};
    _exit(write(pipeFds[1], ids, sizeof ids) == static_cast<ssize_t>(sizeof ids) ? 0 : 1);
  }
  close(pipeFds[1]);
  uint32_t ids[2] = {};
  EXPECT_EQ(read(pipeFds[0], ids, sizeof ids), static_cast<ssize_t>(sizeof ids));
  close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ids[0], ids[1]);
  EXPECT_NE(ids[0], mine);
}

void ExitEntry(void* param) {
  auto* reached = static_cast<std::atomic<int>*>(param);
  *reached = 1;
  ZurTaskExit();
  *reached = 2;  // never runs
}

TEST(OsTask, ExitEndsTheTaskAtOnce) {
  std::atomic<int> reached{0};
  const ZurTaskId id = ZurTaskCreate(&ExitEntry, "exiter", 100, 0, &reached, 0, nullptr);
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(WaitGone(id));
  EXPECT_EQ(reached, 1);  // the task has ended: the line after ZurTaskExit never ran
}

// The end of a thread after its task's entry has returned: a thread-local
// object whose destructor says it runs, then waits for the test (bounded),
// as a library's thread-stop handler runs there.
struct SlowEnd {
  std::mutex mu;
  std::condition_variable cv;
  bool running = false;
  bool release = false;
  std::atomic<bool> done{false};
};

struct SlowEndHolder {
  SlowEnd* end = nullptr;
  ~SlowEndHolder() {
    if (end == nullptr) return;
    std::unique_lock<std::mutex> lock(end->mu);
    end->running = true;
    end->cv.notify_all();
    end->cv.wait_for(lock, 10s, [this] { return end->release; });
    end->done.store(true);
  }
};
thread_local SlowEndHolder t_slow_end;

void SlowEndEntry(void* param) { t_slow_end.end = static_cast<SlowEnd*>(param); }

// A task has ended once its thread has gone: while its thread-local
// destructors still run, it is live and a wait for it is not over.
TEST(OsTask, ATaskHasEndedOnlyOnceItsThreadHasRunItsEnd) {
  SlowEnd end;
  const ZurTaskId id = ZurTaskCreate(&SlowEndEntry, "slowend", 100, 0, &end, 0, nullptr);
  ASSERT_NE(id, 0u);
  {
    std::unique_lock<std::mutex> lock(end.mu);
    ASSERT_TRUE(end.cv.wait_for(lock, 10s, [&] { return end.running; }));
  }
  EXPECT_FALSE(ZurTaskWaitEnded(id, 0));
  EXPECT_TRUE(ZurTaskIsLive(id));
  std::string still;
  EXPECT_FALSE(ZurTaskWaitAllLeft(0, &still));
  EXPECT_NE(still.find("slowend"), std::string::npos) << still;
  {
    std::lock_guard<std::mutex> lock(end.mu);
    end.release = true;
    end.cv.notify_all();
  }
  EXPECT_TRUE(ZurTaskWaitEnded(id, 10000));
  EXPECT_TRUE(end.done.load());
  EXPECT_FALSE(ZurTaskIsLive(id));
  EXPECT_TRUE(ZurTaskWaitAllLeft(10000));
}

void DelayEntry(void* param) {
  auto* woke = static_cast<std::atomic<bool>*>(param);
  ZurDelay(10000);
  *woke = true;
}

TEST(OsTask, DelayFollowsTheManualClock) {
  ZurManualClock clock;
  std::atomic<bool> woke{false};
  ASSERT_NE(ZurTaskCreate(&DelayEntry, "delayer", 100, 0, &woke, 0, nullptr), 0u);
  ASSERT_TRUE(ZurClockWaitForWaiters(1, 2000));
  clock.Advance(9990);
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(woke);
  clock.Advance(10);
  for (int i = 0; i < 400 && !woke; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(woke);
}

struct Blocked {
  ZurSemHandle sem = nullptr;
  int mode = 0;  // 0 ZurSemTake, 1 ZurSemTakeByTime, 2 ZurDelay
};

void BlockedEntry(void* param) {
  auto* b = static_cast<Blocked*>(param);
  if (b->mode == 0) ZurSemTake(b->sem);
  if (b->mode == 1) ZurSemTakeByTime(b->sem, 600000);
  if (b->mode == 2) ZurDelay(600000);
}

class OsTaskTerminate : public testing::TestWithParam<int> {};

// A task cancelled while it waits leaves the semaphore and the clock usable.
TEST_P(OsTaskTerminate, WaitersCanBeCancelled) {
  ZurManualClock clock;
  Blocked b;
  b.mode = GetParam();
  ASSERT_EQ(ZurSemCCreate(&b.sem, 0, 1), 1);
  const ZurTaskId id = ZurTaskCreate(&BlockedEntry, "blocked", 100, 0, &b, 0, nullptr);
  ASSERT_NE(id, 0u);
  if (b.mode == 0) {
    std::this_thread::sleep_for(30ms);
  } else {
    ASSERT_TRUE(ZurClockWaitForWaiters(1, 2000));
  }
  EXPECT_EQ(ZurTaskTerminate(id), 1);
  EXPECT_TRUE(WaitGone(id));
  EXPECT_EQ(ZurClockWaiterCount(), 0u);
  clock.Advance(1000);  // no dangling waiter
  EXPECT_EQ(ZurSemGive(b.sem), 1);
  EXPECT_EQ(ZurSemTakeByTime(b.sem, 0), 1);
  EXPECT_EQ(ZurSemDelete(b.sem), 1);
}

std::string WaitName(const testing::TestParamInfo<int>& info) {
  static const char* const kNames[] = {"Take", "TakeByTime", "Delay"};
  return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Waits, OsTaskTerminate, testing::Values(0, 1, 2), WaitName);

TEST(OsTask, NullEntryAndNullTaskFail) {
  EXPECT_EQ(ZurTaskCreate(nullptr, "x", 100, 0, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(ZurTaskSetPriority(0, 100, SCHED_OTHER), 0);
  EXPECT_EQ(ZurTaskTerminate(0), 0);
}

TEST(OsTask, AffinityIsNotSupported) {
  EXPECT_EQ(ZurTaskSetAffinity(ZurTaskSelf(), 1), 0);
  EXPECT_EQ(ZurTaskSetAffinity(ZurTaskSelf(), 33), 0);
}

TEST(OsTask, NiceOfOwnProcess) {
  const int current = getpriority(PRIO_PROCESS, 0);
  EXPECT_EQ(ZurTaskSetNice(getpid(), current), 1);
  EXPECT_EQ(ZurTaskSetNice(-5, 0), 0);  // no such process
}

}  // namespace
