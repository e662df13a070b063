// The engine's serial queue (order, Sync, timers, destruction) and its
// concurrent queue. Real clock: every wait is bounded, no assertion on how
// long anything took beyond "not before it was due".

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "dispatchqueue.h"

namespace mtrtcmp {
namespace {

using namespace std::chrono_literals;
constexpr auto kCoreQueueWait = 20s;

// A counter that can be waited for.
class CoreCounter {
 public:
  void Add() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      ++count_;
    }
    cv_.notify_all();
  }
  int Get() {
    std::lock_guard<std::mutex> lock(mu_);
    return count_;
  }
  bool WaitFor(int n) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, kCoreQueueWait, [&] { return count_ >= n; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int count_ = 0;
};

// Signals when destroyed: a block that is dropped unrun lets it go.
struct CoreSentinel {
  explicit CoreSentinel(CoreCounter* gone) : gone_(gone) {}
  ~CoreSentinel() { gone_->Add(); }
  CoreCounter* gone_;
};

constexpr const char* kCoreTestLabel = "com.quorvan.test.s";

TEST(CoreQueue, SerialRunsBlocksInOrderOnItsOwnThread) {
  SerialQueue queue(kCoreTestLabel);
  EXPECT_EQ(queue.label(), kCoreTestLabel);
  EXPECT_FALSE(queue.IsCurrent());
  std::vector<int> seen;  // touched only on the queue
  std::atomic<bool> allCurrent{true};
  for (int i = 0; i < 200; ++i) {
    queue.Async([&, i] {
      if (!queue.IsCurrent()) allCurrent = false;
      seen.push_back(i);
    });
  }
  std::vector<int> copy;
  queue.Sync([&] { copy = seen; });
  ASSERT_EQ(copy.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(copy[static_cast<size_t>(i)], i);
  EXPECT_TRUE(allCurrent);
}

TEST(CoreQueue, SyncFromInsideRunsAtOnce) {
  SerialQueue queue(kCoreTestLabel);
  std::vector<int> order;
  queue.Sync([&] {
    order.push_back(1);
    queue.Sync([&] { order.push_back(2); });  // would wait for itself otherwise
    order.push_back(3);
  });
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(CoreQueue, SyncFromManyThreadsWaitsForEachBlock) {
  SerialQueue queue(kCoreTestLabel);
  int inside = 0;  // written only on the queue
  std::vector<std::thread> callers;
  std::atomic<int> done{0};
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([&] {
      for (int i = 0; i < 50; ++i) queue.Sync([&] { ++inside; });
      ++done;
    });
  }
  for (std::thread& t : callers) t.join();
  int total = 0;
  queue.Sync([&] { total = inside; });
  EXPECT_EQ(done.load(), 4);
  EXPECT_EQ(total, 200);
}

TEST(CoreQueue, TimerFiresFirstAfterItsDelayThenEveryPeriod) {
  SerialQueue queue(kCoreTestLabel);
  CoreCounter fires;
  std::atomic<bool> onQueue{true};
  const auto start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point first{};
  const SerialQueue::TimerId id = queue.StartTimer(150ms, 20ms, [&] {
    if (!queue.IsCurrent()) onQueue = false;
    if (first == std::chrono::steady_clock::time_point{}) first = std::chrono::steady_clock::now();
    fires.Add();
  });
  EXPECT_NE(id, 0u);
  ASSERT_TRUE(fires.WaitFor(4));
  queue.CancelTimer(id);
  std::chrono::steady_clock::time_point firstSeen;
  queue.Sync([&] { firstSeen = first; });
  EXPECT_GE(firstSeen - start, 150ms);
  EXPECT_TRUE(onQueue);
}

TEST(CoreQueue, TimerWithoutPeriodFiresOnce) {
  SerialQueue queue(kCoreTestLabel);
  CoreCounter once;
  CoreCounter later;
  queue.StartTimer(0ms, 0ms, [&] { once.Add(); });
  ASSERT_TRUE(once.WaitFor(1));
  // a later timer has fired: the first one had every chance to come again
  queue.StartTimer(100ms, 0ms, [&] { later.Add(); });
  ASSERT_TRUE(later.WaitFor(1));
  queue.Sync([] {});
  EXPECT_EQ(once.Get(), 1);
}

TEST(CoreQueue, SuspendedTimerStaysQuietUntilResumed) {
  SerialQueue queue(kCoreTestLabel);
  CoreCounter ticks;
  const SerialQueue::TimerId id = queue.StartTimer(0ms, 10ms, [&] { ticks.Add(); });
  ASSERT_TRUE(ticks.WaitFor(1));
  queue.SuspendTimer(id);
  int atSuspend = 0;
  queue.Sync([&] { atSuspend = ticks.Get(); });  // no tick runs after this

  CoreCounter marker;
  queue.StartTimer(200ms, 0ms, [&] { marker.Add(); });  // twenty periods
  ASSERT_TRUE(marker.WaitFor(1));
  EXPECT_EQ(ticks.Get(), atSuspend);

  queue.ResumeTimer(id);
  EXPECT_TRUE(ticks.WaitFor(atSuspend + 3));
  queue.CancelTimer(id);
}

TEST(CoreQueue, CancelledTimerNeverFiresAgain) {
  SerialQueue queue(kCoreTestLabel);
  CoreCounter ticks;
  CoreCounter gone;
  auto sentinel = std::make_shared<CoreSentinel>(&gone);
  const SerialQueue::TimerId id = queue.StartTimer(0ms, 10ms, [&ticks, sentinel] { ticks.Add(); });
  sentinel.reset();
  ASSERT_TRUE(ticks.WaitFor(2));
  queue.CancelTimer(id);
  EXPECT_TRUE(gone.WaitFor(1));  // the block is released with the timer
  int atCancel = 0;
  queue.Sync([&] { atCancel = ticks.Get(); });
  CoreCounter marker;
  queue.StartTimer(150ms, 0ms, [&] { marker.Add(); });
  ASSERT_TRUE(marker.WaitFor(1));
  EXPECT_EQ(ticks.Get(), atCancel);
  queue.CancelTimer(id);  // again: nothing
  queue.SuspendTimer(id);
  queue.ResumeTimer(id);
}

TEST(CoreQueue, TimerMayCancelItselfFromItsOwnBlock) {
  SerialQueue queue(kCoreTestLabel);
  CoreCounter ticks;
  std::atomic<SerialQueue::TimerId> id{0};
  std::mutex startMu;
  std::unique_lock<std::mutex> holdStart(startMu);
  id = queue.StartTimer(0ms, 10ms, [&] {
    std::lock_guard<std::mutex> wait(startMu);  // the id is stored
    ticks.Add();
    queue.CancelTimer(id);
  });
  holdStart.unlock();
  ASSERT_TRUE(ticks.WaitFor(1));
  CoreCounter marker;
  queue.StartTimer(100ms, 0ms, [&] { marker.Add(); });
  ASSERT_TRUE(marker.WaitFor(1));
  EXPECT_EQ(ticks.Get(), 1);
}

TEST(CoreQueue, DestructionWaitsForTheRunningBlock) {
  auto queue = std::make_unique<SerialQueue>(kCoreTestLabel);
  CoreCounter started;
  std::atomic<bool> finished{false};
  std::mutex gateMu;
  std::condition_variable gateCv;
  bool gate = false;
  queue->Async([&] {
    started.Add();
    std::unique_lock<std::mutex> lock(gateMu);
    gateCv.wait_for(lock, kCoreQueueWait, [&] { return gate; });
    finished = true;
  });
  ASSERT_TRUE(started.WaitFor(1));
  std::thread opener([&] {
    {
      std::lock_guard<std::mutex> lock(gateMu);
      gate = true;
    }
    gateCv.notify_all();
  });
  queue.reset();  // joins the thread: the block has ended
  EXPECT_TRUE(finished);
  opener.join();
}

// The last owner lets the queue go from one of its own blocks: the queue
// ends after that block and runs none of the blocks behind it; a timer does
// not fire either. (What the queue's thread still touches afterwards lives
// in a shared record: the thread may outlast the test.)
TEST(CoreQueue, ReleasedFromItsOwnBlockRunsNothingPending) {
  struct Shared {
    std::shared_ptr<SerialQueue> queue = std::make_shared<SerialQueue>(kCoreTestLabel);
    std::mutex hold;
    CoreCounter gone;
    std::atomic<bool> pendingRan{false};
    std::atomic<bool> timerRan{false};
  };
  auto shared = std::make_shared<Shared>();
  SerialQueue* raw = shared->queue.get();
  std::unique_lock<std::mutex> hold(shared->hold);
  raw->Async([shared] {
    std::lock_guard<std::mutex> wait(shared->hold);  // everything below is queued
    shared->queue.reset();                          // the last reference
  });
  auto sentinel = std::make_shared<CoreSentinel>(&shared->gone);
  raw->Async([shared, sentinel] { shared->pendingRan = true; });
  raw->StartTimer(0ms, 0ms, [shared, sentinel] { shared->timerRan = true; });
  sentinel.reset();
  hold.unlock();
  ASSERT_TRUE(shared->gone.WaitFor(1));  // both blocks were let go
  EXPECT_FALSE(shared->pendingRan);
  EXPECT_FALSE(shared->timerRan);
}

TEST(CoreQueue, ConcurrentRunsBlocksSideBySide) {
  ConcurrentQueue pool("com.quorvan.test.c", 2);
  EXPECT_EQ(pool.label(), "com.quorvan.test.c");
  // Each block waits for the other one: only two threads at once finish.
  std::mutex mu;
  std::condition_variable cv;
  int arrived = 0;
  CoreCounter done;
  for (int i = 0; i < 2; ++i) {
    pool.Async([&] {
      std::unique_lock<std::mutex> lock(mu);
      ++arrived;
      cv.notify_all();
      if (cv.wait_for(lock, kCoreQueueWait, [&] { return arrived >= 2; })) done.Add();
    });
  }
  ASSERT_TRUE(done.WaitFor(2));
}

TEST(CoreQueue, ConcurrentDestructionFinishesWhatIsQueued) {
  std::atomic<int> ran{0};
  {
    ConcurrentQueue pool("com.quorvan.test.c");
    for (int i = 0; i < 100; ++i) pool.Async([&] { ++ran; });
  }
  EXPECT_EQ(ran.load(), 100);
}

}  // namespace
}  // namespace mtrtcmp
