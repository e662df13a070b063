// The models' clock, main-queue timers and serial queues, and the fixture
// the model tests stand on.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "mtc/ctrl/configctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtmsg/msgnames.h"
#include "orb/modelqueue.h"
#include "orbmodel_fixture.h"

namespace {

using orbtest::PlainModelTest;

class ModelQueueTest : public PlainModelTest {};

TEST_F(ModelQueueTest, TheFoldersAreTemporaryAndPrivate) {
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
    const char* v = ::getenv(name);
    ASSERT_NE(v, nullptr) << name;
    struct stat st {};
    ASSERT_EQ(::stat(v, &st), 0) << v;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << name;
  }
  EXPECT_EQ(std::string(::getenv("HOME")), Home());
  EXPECT_EQ(std::string(::getenv("XDG_STATE_HOME")), StateHome());
}

TEST_F(ModelQueueTest, TheManualClockIsTheModelsClock) {
  const int64_t start = orb::Clock::instance().nowMs();
  EXPECT_EQ(start, Clock().nowMs());
  Advance(1500);
  EXPECT_EQ(orb::Clock::instance().nowMs(), start + 1500);
}

TEST_F(ModelQueueTest, AOneShotTimerRunsOnTheMainQueueWhenDue) {
  int fired = 0;
  auto timer = orb::MainTimer::once(std::chrono::seconds(2), [&] { ++fired; });
  EXPECT_TRUE(timer->active());
  Advance(1999);
  EXPECT_EQ(fired, 0);
  Clock().advance(1);
  EXPECT_EQ(fired, 0) << "the block waits for the main queue";
  EXPECT_FALSE(timer->active());
  EXPECT_EQ(Drain(), 1u);
  EXPECT_EQ(fired, 1);
  Advance(10'000);
  EXPECT_EQ(fired, 1);
}

TEST_F(ModelQueueTest, ARepeatingTimerFiresOncePerPeriod) {
  std::vector<int64_t> at;
  auto timer = orb::MainTimer::repeating(std::chrono::seconds(6), [&] { at.push_back(orb::Clock::instance().nowMs()); });
  const int64_t start = Clock().nowMs();
  Advance(6000 * 3 + 10);
  ASSERT_EQ(at.size(), 3u);
  EXPECT_TRUE(timer->active());
  timer->cancel();
  Advance(60'000);
  EXPECT_EQ(at.size(), 3u);
  (void)start;
}

TEST_F(ModelQueueTest, ACancelledTimerNeverRunsEvenWhenPosted) {
  int fired = 0;
  auto timer = orb::MainTimer::once(std::chrono::milliseconds(100), [&] { ++fired; });
  Clock().advance(100);  // posted, not run yet
  timer->cancel();
  Drain();
  EXPECT_EQ(fired, 0);
}

TEST_F(ModelQueueTest, DroppingTheHandleCancels) {
  int fired = 0;
  orb::MainTimer::once(std::chrono::milliseconds(100), [&] { ++fired; });
  Advance(1000);
  EXPECT_EQ(fired, 0);
}

TEST_F(ModelQueueTest, TimersFireInDueOrder) {
  std::string order;
  auto b = orb::MainTimer::once(std::chrono::milliseconds(200), [&] { order += "b"; });
  auto a = orb::MainTimer::once(std::chrono::milliseconds(100), [&] { order += "a"; });
  auto c = orb::MainTimer::once(std::chrono::milliseconds(200), [&] { order += "c"; });
  Advance(500);
  EXPECT_EQ(order, "abc");
}

TEST_F(ModelQueueTest, AModelQueueRunsItsBlocksInOrderAndWaitsIdle) {
  orb::ModelQueue q("com.quorvan.orb.TestQueue");
  std::string order;
  bool onQueue = false;
  q.run([&] { order += "1"; onQueue = q.isCurrent(); });
  q.run([&] { order += "2"; q.run([&] { order += "3"; }); });
  EXPECT_EQ(q.pending(), 2u);
  EXPECT_FALSE(q.isCurrent());
  EXPECT_TRUE(q.waitIdle());
  EXPECT_EQ(order, "123");
  EXPECT_TRUE(onQueue);
  EXPECT_EQ(q.label(), "com.quorvan.orb.TestQueue");
}

// Outside manual mode the queue runs on the pool and waitIdle waits.
TEST(ModelQueueThreads, WaitIdleWaitsForThePool) {
  ASSERT_FALSE(mtc::platform::DispatchQueue::isManual());
  orb::ModelQueue q("com.quorvan.orb.PoolQueue");
  std::atomic<int> sum{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < 4; ++t) {
    posters.emplace_back([&] {
      for (int i = 0; i < 100; ++i) q.run([&] { sum.fetch_add(1); });
    });
  }
  for (auto& t : posters) t.join();
  ASSERT_TRUE(q.waitIdle(std::chrono::seconds(20)));
  EXPECT_EQ(sum.load(), 400);
  EXPECT_EQ(q.pending(), 0u);
}

// The model fixture: a request through the owner reaches the bus as the
// session posts it.
class ModelFixtureTest : public orbtest::ModelTest {};

TEST_F(ModelFixtureTest, ARequestThroughTheOwnerIsPostedOnSessionOne) {
  EXPECT_EQ(MtEntityPtr()->GetConfigCtrl()->SetAnswerModeCfgCmd(1, 1), 0u);
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetAnswerModeCfg_Cmd));
  ExpectNothingPosted();
  EXPECT_NE(::getenv("HOME"), nullptr);
  EXPECT_EQ(std::string(::getenv("HOME")), Home());
}

}  // namespace

namespace {

// A timer belongs to the clock it was armed on. One left armed by a test
// (its handle still held: a window kept from test to test) neither fires
// when the next test's manual clock moves past its time nor on the steady
// clock once no manual clock is installed; its own clock still fires it.
TEST(MainTimerClocks, ATimerFiresOnlyOnTheClockItWasArmedOn) {
  orb::ManualClock first;
  orb::Clock::install(&first);
  int leftover = 0;
  auto left = orb::MainTimer::once(std::chrono::milliseconds(500), [&] { ++leftover; });

  orb::ManualClock next;
  orb::Clock::install(&next);
  int own = 0;
  auto mine = orb::MainTimer::once(std::chrono::milliseconds(500), [&] { ++own; });
  next.advance(1000);
  (void)mtc::platform::MainQueue::drain();
  EXPECT_EQ(own, 1);
  EXPECT_EQ(leftover, 0) << "fired on the next test's clock";

  // The steady clock: a timer due at once, fired by the timers' thread after
  // every earlier one of its clock.
  orb::Clock::install(nullptr);
  bool steady = false;
  auto barrier = orb::MainTimer::once(std::chrono::milliseconds(0), [&] { steady = true; });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!steady && std::chrono::steady_clock::now() < deadline) {
    (void)mtc::platform::MainQueue::drain();
    std::this_thread::yield();
  }
  ASSERT_TRUE(steady);
  (void)mtc::platform::MainQueue::drain();
  EXPECT_EQ(leftover, 0) << "fired on the steady clock";
  EXPECT_TRUE(left->active());

  orb::Clock::install(&first);
  first.advance(500);
  (void)mtc::platform::MainQueue::drain();
  EXPECT_EQ(leftover, 1);
  orb::Clock::install(nullptr);
}

// A test's clock is made where the last one was (the next test's fixture
// takes the same memory): still another clock, with the timers its own.
TEST(MainTimerClocks, AClockMadeInALastOnesPlaceIsAnotherClock) {
  int leftover = 0;
  std::shared_ptr<orb::MainTimer> left;
  alignas(orb::ManualClock) unsigned char place[sizeof(orb::ManualClock)];
  {
    auto* first = new (place) orb::ManualClock();
    orb::Clock::install(first);
    left = orb::MainTimer::once(std::chrono::milliseconds(500), [&] { ++leftover; });
    orb::Clock::install(nullptr);
    first->~ManualClock();
  }
  auto* next = new (place) orb::ManualClock();
  orb::Clock::install(next);
  next->advance(1000);
  (void)mtc::platform::MainQueue::drain();
  EXPECT_EQ(leftover, 0);
  orb::Clock::install(nullptr);
  next->~ManualClock();
  left->cancel();
}

// On the steady clock the timers' thread hands the due blocks to the main
// queue's executor; an executor that runs a block at once (on that thread)
// may arm and cancel timers from inside it.
TEST(MainTimerSteadyClock, FiresThroughTheExecutor) {
  std::mutex m;
  std::condition_variable cv;
  int fired = 0;
  mtc::platform::MainQueue::setExecutor([](mtc::platform::MainQueue::Block b) { b(); });
  std::shared_ptr<orb::MainTimer> second;
  auto first = orb::MainTimer::once(std::chrono::milliseconds(5), [&] {
    second = orb::MainTimer::once(std::chrono::milliseconds(5), [&] {
      std::lock_guard<std::mutex> g(m);
      ++fired;
      cv.notify_all();
    });
    std::lock_guard<std::mutex> g(m);
    ++fired;
  });
  {
    std::unique_lock<std::mutex> lock(m);
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return fired == 2; }));
  }
  mtc::platform::MainQueue::setExecutor({});
  second.reset();
}

}  // namespace
