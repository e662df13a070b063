// DispatchQueue and MainQueue: serial order on the pool, cheap serial queues,
// the manual mode, the main queue's executor and hand drain, and the pool's
// end at process exit.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"
#include "zurtest/threads.h"

extern char** environ;

namespace mtc::platform {
namespace {

// Counts down to zero; waits for it with a bound.
class Latch {
 public:
  explicit Latch(size_t n) : left_(n) {}
  void countDown() {
    std::lock_guard lock(m_);
    if (left_ > 0 && --left_ == 0) cv_.notify_all();
  }
  bool wait(std::chrono::seconds bound = std::chrono::seconds(60)) {
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, bound, [&] { return left_ == 0; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  size_t left_;
};

TEST(PlatformDispatch, TenThousandEventsOnOneSerialQueueArriveInOrderWhileThePoolMayReorder) {
  ASSERT_FALSE(DispatchQueue::isManual());
  ASSERT_GE(DispatchQueue::poolSize(), 2u);
  constexpr int kEvents = 10000;
  auto serial = DispatchQueue::serial("com.quorvan.mtc.SerialQueue");
  std::vector<int> order;
  order.reserve(kEvents);
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  Latch done(kEvents + kEvents);
  // Concurrent work beside it, from a second thread, keeps every worker busy.
  std::thread other([&] {
    for (int i = 0; i < kEvents; ++i) {
      DispatchQueue::concurrent("com.quorvan.mtc.ConcurrentQueue")->async([&] { done.countDown(); });
    }
  });
  for (int i = 0; i < kEvents; ++i) {
    serial->async([&, i] {
      if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
      order.push_back(i);
      inside.fetch_sub(1);
      done.countDown();
    });
  }
  other.join();
  ASSERT_TRUE(done.wait());
  EXPECT_EQ(overlaps.load(), 0);
  ASSERT_EQ(order.size(), static_cast<size_t>(kEvents));
  for (int i = 0; i < kEvents; ++i) {
    if (order[i] != i) {
      ADD_FAILURE() << "event " << order[i] << " at position " << i;
      break;
    }
  }
}

TEST(PlatformDispatch, TheConcurrentPoolRunsBlocksBesideEachOther) {
  ASSERT_FALSE(DispatchQueue::isManual());
  // Two blocks that each wait for the other: only a pool of at least two
  // workers running them at once lets both finish.
  std::mutex m;
  std::condition_variable cv;
  int arrived = 0;
  Latch done(2);
  for (int i = 0; i < 2; ++i) {
    DispatchQueue::concurrent("com.quorvan.mtc.ConcurrentQueue")->async([&] {
      bool both = false;
      {
        std::unique_lock lock(m);
        ++arrived;
        cv.notify_all();
        both = cv.wait_for(lock, std::chrono::seconds(30), [&] { return arrived == 2; });
      }
      // Counted down only once the block is done with m and cv: the test's
      // frame (and them with it) may be gone as soon as the latch opens.
      if (both) done.countDown();
    });
  }
  EXPECT_TRUE(done.wait());
}

TEST(PlatformDispatch, AQueuePerEventIsCheapAndNoQueueHasAThread) {
  ASSERT_FALSE(DispatchQueue::isManual());
  DispatchQueue::concurrent("warm")->async([] {});  // the pool is up
  const size_t threadsBefore = zurtest::ThreadCount();
  constexpr int kQueues = 20000;
  Latch done(kQueues);
  std::vector<std::shared_ptr<DispatchQueue>> queues;
  queues.reserve(kQueues);
  for (int i = 0; i < kQueues; ++i) {
    queues.push_back(DispatchQueue::serial("com.quorvan.mtc.SerialQueue"));
    queues.back()->async([&] { done.countDown(); });
  }
  ASSERT_TRUE(done.wait());
  // At most as many: a thread an earlier test joined may still be listed
  // before (the kernel wakes the join a little before it drops the entry).
  EXPECT_LE(zurtest::ThreadCount(), threadsBefore);
  EXPECT_EQ(queues.front()->label(), "com.quorvan.mtc.SerialQueue");
  EXPECT_TRUE(queues.front()->isSerial());
}

TEST(PlatformDispatch, ABlockSubmittedWhileTheWorkersGoIdleIsNeverLeftWaiting) {
  ASSERT_FALSE(DispatchQueue::isManual());
  // One block at a time, waited for: each finds the workers running, on
  // their way to sleep, on the lookout or asleep; from one thread and from
  // four at once.
  auto q = DispatchQueue::concurrent("com.quorvan.mtc.ConcurrentQueue");
  for (int round = 0; round < 2000; ++round) {
    Latch done(1);
    q->async([&] { done.countDown(); });
    ASSERT_TRUE(done.wait(std::chrono::seconds(30))) << "round " << round;
  }
  for (int round = 0; round < 300; ++round) {
    Latch done(4 * 3);
    std::vector<std::thread> submitters;
    for (int t = 0; t < 4; ++t) {
      submitters.emplace_back([&] {
        for (int k = 0; k < 3; ++k) DispatchQueue::serial("s")->async([&] { done.countDown(); });
      });
    }
    for (auto& t : submitters) t.join();
    ASSERT_TRUE(done.wait(std::chrono::seconds(30))) << "round " << round;
  }
}

TEST(PlatformDispatch, ABlockWaitingForTheBlocksItSubmittedIsNotLeftAlone) {
  ASSERT_FALSE(DispatchQueue::isManual());
  // A running block submits a few more and waits for them: the backlog is
  // short, so no worker is woken for it at once, and only another worker
  // (the one on the lookout, or one woken for want of a lookout) can run
  // them. Repeated, so each round meets the other workers in another state.
  auto q = DispatchQueue::concurrent("com.quorvan.mtc.ConcurrentQueue");
  for (int round = 0; round < 200; ++round) {
    Latch done(1);
    q->async([&] {
      auto inner = std::make_shared<Latch>(3);
      for (int k = 0; k < 3; ++k) {
        DispatchQueue::concurrent("com.quorvan.mtc.ConcurrentQueue")->async([inner] { inner->countDown(); });
      }
      if (inner->wait(std::chrono::seconds(30))) done.countDown();
    });
    ASSERT_TRUE(done.wait(std::chrono::seconds(60))) << "round " << round;
  }
}

TEST(PlatformDispatch, ABlockWaitingForOneBehindAShortBacklogIsNotLeftWaiting) {
  ASSERT_FALSE(DispatchQueue::isManual());
  // A running block waits for the last of a backlog of quick blocks. The
  // backlog is short, so it is left to the running worker, which is busy
  // waiting: the lookout sees it wait through its watch and runs it.
  auto q = DispatchQueue::concurrent("com.quorvan.mtc.ConcurrentQueue");
  for (int round = 0; round < 50; ++round) {
    Latch done(1);
    auto gate = std::make_shared<Latch>(1);
    std::atomic<int> quick{0};
    q->async([gate, &done] {
      if (gate->wait(std::chrono::seconds(30))) done.countDown();
    });
    for (int k = 0; k < 100; ++k) q->async([&quick] { quick.fetch_add(1); });
    q->async([gate] { gate->countDown(); });
    ASSERT_TRUE(done.wait(std::chrono::seconds(60))) << "round " << round;
    EXPECT_EQ(quick.load(), 100);
  }
}

TEST(PlatformDispatch, TwoBlocksWaitingForEachOtherRunWhateverWorkerWentIdleLast) {
  ASSERT_FALSE(DispatchQueue::isManual());
  // The worker woken is the one that went idle last; the second of a pair
  // that wait for each other must still reach another worker, whether the
  // pair comes from an outside thread after the pool went idle or from a
  // block on the pool (whose worker is the one that would be woken next).
  auto q = DispatchQueue::concurrent("com.quorvan.mtc.ConcurrentQueue");
  for (int round = 0; round < 200; ++round) {
    auto pair = [q](const std::shared_ptr<Latch>& done) {
      struct Meeting {
        std::mutex m;
        std::condition_variable cv;
        int arrived = 0;
      };
      auto meeting = std::make_shared<Meeting>();
      for (int i = 0; i < 2; ++i) {
        q->async([meeting, done] {
          bool both = false;
          {
            std::unique_lock lock(meeting->m);
            ++meeting->arrived;
            meeting->cv.notify_all();
            both = meeting->cv.wait_for(lock, std::chrono::seconds(30), [&] { return meeting->arrived == 2; });
          }
          if (both) done->countDown();
        });
      }
    };
    auto done = std::make_shared<Latch>(2);
    if (round % 2 == 0) {
      pair(done);
    } else {
      q->async([pair, done] { pair(done); });
    }
    ASSERT_TRUE(done->wait(std::chrono::seconds(60))) << "round " << round;
  }
}

TEST(PlatformDispatch, ABlockWaitingForTheNextOneOfItsBurstIsNotLeftWaiting) {
  ASSERT_FALSE(DispatchQueue::isManual());
  // A worker takes several waiting blocks at once once it has run a few
  // bursts: here a block and the one after it, which it waits for, may be
  // taken together by one worker. The lookout takes what that worker took
  // and did not start, and runs it. Each round begins from an idle pool,
  // after a burst that lets the workers take many at once.
  auto q = DispatchQueue::concurrent("com.quorvan.mtc.ConcurrentQueue");
  for (int round = 0; round < 50; ++round) {
    Latch warm(200);
    for (int k = 0; k < 200; ++k) q->async([&warm] { warm.countDown(); });
    ASSERT_TRUE(warm.wait()) << "round " << round;
    Latch done(1);
    auto gate = std::make_shared<Latch>(1);
    std::atomic<int> after{0};
    Latch afterDone(20);
    q->async([gate, &done] {
      if (gate->wait(std::chrono::seconds(30))) done.countDown();
    });
    q->async([gate] { gate->countDown(); });
    for (int k = 0; k < 20; ++k) {
      q->async([&after, &afterDone] {
        after.fetch_add(1);
        afterDone.countDown();
      });
    }
    ASSERT_TRUE(done.wait(std::chrono::seconds(60))) << "round " << round;
    // The blocks behind the gate's opener still run, each once.
    ASSERT_TRUE(afterDone.wait()) << "round " << round;
    EXPECT_EQ(after.load(), 20) << "round " << round;
  }
}

TEST(PlatformDispatch, SerialQueuesFedFromThePoolKeepTheirOrderBurstAfterBurst) {
  ASSERT_FALSE(DispatchQueue::isManual());
  // Bursts separated by idle moments, each posted by a block on the pool
  // (so the worker that posts is the one a wake-up picks first) to three
  // serial queues and the concurrent pool at once.
  constexpr int kQueues = 3;
  constexpr int kPerQueue = 300;
  std::vector<std::shared_ptr<DispatchQueue>> serial;
  for (int k = 0; k < kQueues; ++k) serial.push_back(DispatchQueue::serial("com.quorvan.mtc.SerialQueue"));
  for (int round = 0; round < 20; ++round) {
    std::vector<std::vector<int>> order(kQueues);
    for (auto& o : order) o.reserve(kPerQueue);
    std::atomic<int> concurrentRan{0};
    Latch done(kQueues * kPerQueue * 2);
    DispatchQueue::concurrent("com.quorvan.mtc.ConcurrentQueue")->async([&] {
      for (int i = 0; i < kPerQueue; ++i) {
        for (int k = 0; k < kQueues; ++k) {
          serial[k]->async([&, k, i] {
            order[k].push_back(i);
            done.countDown();
          });
          DispatchQueue::concurrent("com.quorvan.mtc.ConcurrentQueue")->async([&] {
            concurrentRan.fetch_add(1);
            done.countDown();
          });
        }
      }
    });
    ASSERT_TRUE(done.wait()) << "round " << round;
    EXPECT_EQ(concurrentRan.load(), kQueues * kPerQueue);
    for (int k = 0; k < kQueues; ++k) {
      ASSERT_EQ(order[k].size(), static_cast<size_t>(kPerQueue));
      for (int i = 0; i < kPerQueue; ++i) {
        if (order[k][i] != i) {
          ADD_FAILURE() << "round " << round << ", queue " << k << ": block " << order[k][i] << " at " << i;
          break;
        }
      }
    }
  }
}

TEST(PlatformDispatch, ABurstFromSeveralThreadsRunsEveryBlockOnceAndEachSerialQueueInOrder) {
  ASSERT_FALSE(DispatchQueue::isManual());
  // Four threads post back to back, each to a serial queue of its own and
  // to the concurrent pool, in rounds that start from idle workers.
  constexpr int kThreads = 4;
  constexpr int kPerThread = 2000;
  for (int round = 0; round < 5; ++round) {
    std::vector<std::vector<int>> order(kThreads);
    std::vector<std::atomic<int>> ran(kThreads * kPerThread);
    Latch done(2 * kThreads * kPerThread);
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
      order[t].reserve(kPerThread);
      posters.emplace_back([&, t] {
        auto serial = DispatchQueue::serial("com.quorvan.mtc.SerialQueue");
        for (int i = 0; i < kPerThread; ++i) {
          serial->async([&, t, i] {
            order[t].push_back(i);
            done.countDown();
          });
          DispatchQueue::concurrent("com.quorvan.mtc.ConcurrentQueue")->async([&, t, i] {
            ran[t * kPerThread + i].fetch_add(1);
            done.countDown();
          });
        }
      });
    }
    for (auto& p : posters) p.join();
    ASSERT_TRUE(done.wait()) << "round " << round;
    for (int t = 0; t < kThreads; ++t) {
      ASSERT_EQ(order[t].size(), static_cast<size_t>(kPerThread));
      for (int i = 0; i < kPerThread; ++i) {
        if (order[t][i] != i) {
          ADD_FAILURE() << "thread " << t << ": block " << order[t][i] << " at position " << i;
          break;
        }
      }
    }
    for (size_t k = 0; k < ran.size(); ++k) {
      if (ran[k].load() != 1) {
        ADD_FAILURE() << "block " << k << " ran " << ran[k].load() << " times";
        break;
      }
    }
  }
}

TEST(PlatformDispatch, AQueueDroppedByItsOwnerStillRunsItsBlocks) {
  ASSERT_FALSE(DispatchQueue::isManual());
  Latch done(100);
  {
    auto q = DispatchQueue::serial("short-lived");
    for (int i = 0; i < 100; ++i) q->async([&] { done.countDown(); });
  }
  EXPECT_TRUE(done.wait());
}

// Manual mode for the test; back to the pool at the end.
class ManualDispatch : public ::testing::Test {
 protected:
  void SetUp() override { DispatchQueue::setManual(true); }
  void TearDown() override {
    DispatchQueue::drainAll();
    DispatchQueue::setManual(false);
  }
};

TEST_F(ManualDispatch, BlocksWaitForDrainAllAndRunOnTheDrainingThreadInSubmissionOrder) {
  auto s1 = DispatchQueue::serial("s1");
  auto s2 = DispatchQueue::serial("s2");
  auto c = DispatchQueue::concurrent("c");
  std::vector<std::string> ran;
  const auto me = std::this_thread::get_id();
  auto note = [&](std::string what) {
    return [&, what] {
      EXPECT_EQ(std::this_thread::get_id(), me);
      ran.push_back(what);
    };
  };
  s1->async(note("s1a"));
  c->async(note("c1"));
  s2->async(note("s2a"));
  s1->async(note("s1b"));
  // From another thread too: it waits in the same list.
  std::thread([&] { c->async([&ran] { ran.push_back("c-other"); }); }).join();
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(DispatchQueue::drainAll(), 5u);
  EXPECT_EQ(ran, (std::vector<std::string>{"s1a", "c1", "s2a", "s1b", "c-other"}));
  EXPECT_EQ(DispatchQueue::drainAll(), 0u);
}

TEST_F(ManualDispatch, BlocksSubmittedWhileDrainingRunInTheSameDrain) {
  auto s = DispatchQueue::serial("s");
  std::vector<int> ran;
  s->async([&] {
    ran.push_back(1);
    s->async([&] { ran.push_back(3); });
    EXPECT_EQ(DispatchQueue::drainAll(), 0u);  // inside a drained block: nothing
  });
  s->async([&] { ran.push_back(2); });
  EXPECT_EQ(DispatchQueue::drainAll(), 3u);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST_F(ManualDispatch, ANotificationPostedFromAQueueArrivesAtTheDrain) {
  NotificationCenter center;
  int obs = 0, seen = 0;
  center.addObserver(&obs, "2103", [&](const Notification&) { ++seen; });
  DispatchQueue::serial("com.quorvan.mtc.SerialQueue")->async([&] { center.post("2103"); });
  EXPECT_EQ(seen, 0);
  DispatchQueue::drainAll();
  EXPECT_EQ(seen, 1);
}

// MainQueue's state is the process's: every test leaves it drained and
// without an executor.
class MainQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { MainQueue::setExecutor(nullptr); }
  void TearDown() override {
    MainQueue::setExecutor(nullptr);
    MainQueue::drain();
  }
};

TEST_F(MainQueueTest, BlocksWaitUntilDrainedByHandInOrder) {
  std::vector<int> ran;
  const auto me = std::this_thread::get_id();
  MainQueue::async([&] { ran.push_back(1); });
  std::thread([&] {
    MainQueue::async([&] {
      EXPECT_EQ(std::this_thread::get_id(), me);
      ran.push_back(2);
      MainQueue::async([&] { ran.push_back(3); });
    });
  }).join();
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(MainQueue::drain(), 3u);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(MainQueue::drain(), 0u);
}

TEST_F(MainQueueTest, AnExecutorTakesTheBlocksAndAnEmptyOneGivesThemBack) {
  std::vector<MainQueue::Block> taken;
  MainQueue::setExecutor([&](MainQueue::Block b) { taken.push_back(std::move(b)); });
  int ran = 0;
  MainQueue::async([&] { ++ran; });
  MainQueue::async([&] { ++ran; });
  EXPECT_EQ(MainQueue::drain(), 0u);
  ASSERT_EQ(taken.size(), 2u);
  for (auto& b : taken) b();
  EXPECT_EQ(ran, 2);
  MainQueue::setExecutor(nullptr);
  MainQueue::async([&] { ++ran; });
  EXPECT_EQ(taken.size(), 2u);
  EXPECT_EQ(MainQueue::drain(), 1u);
  EXPECT_EQ(ran, 3);
}

TEST_F(MainQueueTest, OnlyMainQueueBlocksAndTheMarkedThreadAreMain) {
  EXPECT_FALSE(MainQueue::isMainThread());  // nothing marked yet in this program
  bool inBlock = false, inExecutorBlock = false;
  MainQueue::async([&] { inBlock = MainQueue::isMainThread(); });
  EXPECT_EQ(MainQueue::drain(), 1u);
  EXPECT_TRUE(inBlock);
  EXPECT_FALSE(MainQueue::isMainThread());  // after the block: not any more
  // A block run by an executor on another thread is main there.
  MainQueue::setExecutor([](MainQueue::Block b) { std::thread(std::move(b)).join(); });
  MainQueue::async([&] { inExecutorBlock = MainQueue::isMainThread(); });
  EXPECT_TRUE(inExecutorBlock);
  MainQueue::setExecutor(nullptr);

  // A marked thread is main; the pool's workers and blocks drained by hand
  // on the marked thread are not.
  std::atomic<bool> onWorker{true};
  bool drained = true, marked = false, other = true;
  std::thread([&] {
    MainQueue::markMainThread();
    marked = MainQueue::isMainThread();
    std::thread([&] { other = MainQueue::isMainThread(); }).join();
    Latch done(1);
    DispatchQueue::serial("not-main")->async([&] {
      onWorker = MainQueue::isMainThread();
      done.countDown();
    });
    EXPECT_TRUE(done.wait());
    DispatchQueue::setManual(true);
    DispatchQueue::serial("drained")->async([&] { drained = MainQueue::isMainThread(); });
    DispatchQueue::drainAll();
    DispatchQueue::setManual(false);
  }).join();
  EXPECT_TRUE(marked);
  EXPECT_FALSE(other);
  EXPECT_FALSE(onWorker.load());
  EXPECT_FALSE(drained);
}

// ---- the pool's end at process exit, in a child process of this program
//
// The child (this program started again with kExitCase set) runs the case in
// a static initialiser and ends by std::exit while the pool is busy: serial
// chains that keep resubmitting themselves, concurrent blocks, observers
// posting, and statics whose destructors submit and post, one destroyed
// before the pool and one after it (and after the thread's own objects). It
// must end with status 0, not hang in the pool's join or crash in static
// destruction.

constexpr const char* kExitCase = "MTC_PLATFORM_EXIT_CASE";

struct PostsAtExit {
  ~PostsAtExit() {
    DispatchQueue::concurrent("at-exit")->async([] {});
    DispatchQueue::serial("at-exit")->async([] {});
    NotificationCenter::defaultCenter().post("platform.exit");
    MainQueue::async([] {});
  }
};

void Chain(std::shared_ptr<DispatchQueue> q, std::shared_ptr<std::atomic<long>> count) {
  count->fetch_add(1);
  q->async([q, count] { Chain(q, count); });
}

// A worker's thread-local state, as a library keeps it per thread: made in
// the blocks of the "early" case, ended when its thread ends.
std::atomic<int> g_perThreadMade{0};
std::atomic<int> g_perThreadEnded{0};
struct PerThreadState {
  bool made = false;
  void make() {
    if (!made) g_perThreadMade.fetch_add(1);
    made = true;
  }
  ~PerThreadState() {
    if (made) g_perThreadEnded.fetch_add(1);
  }
};
thread_local PerThreadState t_perThread;

// The pool ended before the exit, while busy: every worker has ended (its
// thread-local state with it) when endPool() returns, and a block submitted
// afterwards is dropped without running. Exit status 0 when so.
[[noreturn]] void EndThePoolEarly() {
  for (int i = 0; i < 64; ++i) DispatchQueue::concurrent("per-thread")->async([] { t_perThread.make(); });
  for (int spins = 0; g_perThreadMade.load() == 0 && spins < 20000000; ++spins) std::this_thread::yield();
  DispatchQueue::endPool();
  const int made = g_perThreadMade.load();
  const int ended = g_perThreadEnded.load();
  auto late = std::make_shared<std::atomic<bool>>(false);
  DispatchQueue::concurrent("late")->async([late] { late->store(true); });
  DispatchQueue::serial("late")->async([late] { late->store(true); });
  const bool dropped = late.use_count() == 1 && !late->load();
  std::exit(made > 0 && ended == made && dropped && DispatchQueue::poolSize() == 0 ? 0 : 3);
}

[[noreturn]] void RunExitCase(const std::string& how) {
  // Built before the pool: destroyed after it (and after the main thread's
  // own objects), it still submits and posts.
  static PostsAtExit builtBeforeThePool;
  auto count = std::make_shared<std::atomic<long>>(0);
  static int observer = 0;
  NotificationCenter::defaultCenter().addObserver(&observer, "platform.exit", [count](const Notification&) {
    count->fetch_add(1);
  });
  for (int i = 0; i < 8; ++i) Chain(DispatchQueue::serial("chain"), count);
  for (int i = 0; i < 4; ++i) {
    DispatchQueue::concurrent("poster")->async([count] {
      for (int k = 0; k < 1000; ++k) NotificationCenter::defaultCenter().post("platform.exit");
      count->fetch_add(1);
    });
  }
  static PostsAtExit builtAfterThePool;  // destroyed before the pool
  // Wait (bounded) until the pool is plainly busy.
  for (int spins = 0; count->load() < 10000 && spins < 2000000; ++spins) std::this_thread::yield();
  if (how == "early") EndThePoolEarly();
  if (how == "worker") {
    // The process ends from inside a block: the pool's destructor runs on
    // one of its own workers.
    DispatchQueue::concurrent("exit")->async([] { std::exit(0); });
    for (;;) pause();  // the worker ends the process
  }
  std::exit(0);
}

const int kExitCaseRan = [] {
  if (const char* how = std::getenv(kExitCase)) RunExitCase(how);
  return 0;
}();

// Starts this program as the child of case `how`; its exit status, or -1 when
// it did not end within the bound (then it is killed).
int RunChild(const char* how) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.push_back(std::string(kExitCase) + "=" + how);
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  char self[] = "/proc/self/exe";
  char* argv[] = {self, nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()) != 0) return -2;
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  bool ended = true;
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    ended = poll(&p, 1, 60000) == 1;
    close(pidfd);
  }
  if (!ended) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!ended) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(PlatformDispatchExit, ThePoolEndsAtProcessExitWhileBusy) { EXPECT_EQ(RunChild("main"), 0); }

TEST(PlatformDispatchExit, ThePoolEndsWhenABlockEndsTheProcess) { EXPECT_EQ(RunChild("worker"), 0); }

// A program ends the pool before its exit (orb, before Qt's statics go):
// the workers and their thread-local state end then, busy or not.
TEST(PlatformDispatchExit, ThePoolEndedBeforeTheExitTakesItsWorkersThreadStateWithIt) {
  EXPECT_EQ(RunChild("early"), 0);
}

}  // namespace
}  // namespace mtc::platform
