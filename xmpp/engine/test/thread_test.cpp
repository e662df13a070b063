// The engine's thread: order of immediate and delayed posts, delayed posts on
// the manual platform clock, Clear, the quit id, posts from many threads.

#include "xmppengine/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "xmppengine/socket.h"
#include "zur/clock.h"

namespace talk_base {
namespace thread_test {
namespace {

// Counts the data objects alive, to show that every one is deleted.
std::atomic<int> g_thread_test_live_data{0};

class CountedData : public MessageData {
 public:
  explicit CountedData(int value) : value(value) { ++g_thread_test_live_data; }
  ~CountedData() override { --g_thread_test_live_data; }
  int value;
};

// Records the ids it gets (on whichever thread runs it) and deletes the data.
class Recorder : public MessageHandler {
 public:
  void OnMessage(Message* msg) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      ids_.push_back(msg->message_id);
      current_ok_ = current_ok_ && Thread::Current() != nullptr;
    }
    delete msg->pdata;
    cv_.notify_all();
  }
  std::vector<uint32_t> ids() {
    std::lock_guard<std::mutex> lock(mu_);
    return ids_;
  }
  // Waits (real time, bounded) until n messages arrived.
  bool WaitFor(size_t n) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::seconds(20), [&] { return ids_.size() >= n; });
  }
  bool current_ok() {
    std::lock_guard<std::mutex> lock(mu_);
    return current_ok_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<uint32_t> ids_;
  bool current_ok_ = true;
};

TEST(ThreadTest, ImmediateInOrderThenDueDelayedByDueTimeThenPostOrder) {
  ZurManualClock clock;
  Thread thread;
  Recorder r;
  thread.PostDelayed(20, &r, 5);
  thread.PostDelayed(10, &r, 3);
  thread.PostDelayed(10, &r, 4);
  thread.Post(&r, 1);
  thread.Post(&r, 2);
  thread.PostDelayed(0, &r, 6);  // due now, after the immediate ones
  thread.ProcessMessages(0);
  EXPECT_EQ(r.ids(), (std::vector<uint32_t>{1, 2, 6}));
  EXPECT_EQ(thread.size(), 3u);
  EXPECT_EQ(thread.NextDueMs(), clock.NowMs() + 10);
  clock.Advance(20);
  thread.ProcessMessages(0);
  EXPECT_EQ(r.ids(), (std::vector<uint32_t>{1, 2, 6, 3, 4, 5}));
  EXPECT_EQ(thread.NextDueMs(), 0u);
  EXPECT_TRUE(r.current_ok());
}

TEST(ThreadTest, PostAtIsDueAtItsPlatformTimeAndAtOnceWhenThatHasPassed) {
  ZurManualClock clock;
  Thread thread;
  Recorder r;
  const uint64_t start = clock.NowMs();
  thread.PostAt(start + 1000, &r, 2);
  thread.PostAt(start + 500, &r, 1);
  // The clock went on since `start` was read: due at once, still by due time.
  thread.PostAt(start - 1, &r, 0);
  EXPECT_EQ(thread.NextDueMs(), start - 1);
  thread.ProcessMessages(0);
  EXPECT_EQ(r.ids(), (std::vector<uint32_t>{0}));
  clock.Advance(999);
  thread.ProcessMessages(0);
  EXPECT_EQ(r.ids(), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(thread.NextDueMs(), start + 1000);
  clock.Advance(1);
  thread.ProcessMessages(0);
  EXPECT_EQ(r.ids(), (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(thread.size(), 0u);
}

TEST(ThreadTest, DelayedMessageOfAMinuteFiresOnlyWhenTheManualClockReachesIt) {
  ZurManualClock clock;
  Thread thread;
  Recorder r;
  ASSERT_TRUE(thread.Start("engine-test"));
  thread.PostDelayed(60000, &r, 7);
  // The loop waits on platform time for the message.
  ASSERT_TRUE(ZurClockWaitForWaiters(1, 20000));
  clock.Advance(59999);
  // Still queued: one millisecond short. Post a marker to see that the loop
  // ran past the Advance without taking the delayed one.
  thread.Post(&r, 1);
  ASSERT_TRUE(r.WaitFor(1));
  EXPECT_EQ(r.ids(), (std::vector<uint32_t>{1}));
  EXPECT_EQ(thread.size(), 1u);
  ASSERT_TRUE(ZurClockWaitForWaiters(1, 20000));
  clock.Advance(1);  // wakes the loop's wait
  ASSERT_TRUE(r.WaitFor(2));
  EXPECT_EQ(r.ids(), (std::vector<uint32_t>{1, 7}));
  thread.Stop();
}

TEST(ThreadTest, ClearVariants) {
  struct Case {
    const char* name;
    bool all_handlers;
    uint32_t id;
    bool take;
    std::vector<uint32_t> left_for_a;  // what handler a still gets
    size_t removed;
  };
  const Case cases[] = {
      {"handler and id", false, 2, false, {1, 3}, 1},
      {"handler, any id", false, MQID_ANY, false, {}, 3},
      {"every handler, one id", true, 2, false, {1, 3}, 2},
      {"every handler, any id", true, MQID_ANY, false, {}, 5},
      {"taken into a list", false, MQID_ANY, true, {}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZurManualClock clock;
    Thread thread;
    Recorder a, b;
    thread.Post(&a, 1, new CountedData(1));
    thread.PostDelayed(100, &a, 2, new CountedData(2));
    thread.Post(&a, 3, new CountedData(3));
    thread.Post(&b, 2, new CountedData(4));
    thread.PostDelayed(5, &b, 9, new CountedData(5));
    ASSERT_EQ(g_thread_test_live_data.load(), 5);
    MessageList removed;
    thread.Clear(c.all_handlers ? nullptr : &a, c.id, c.take ? &removed : nullptr);
    EXPECT_EQ(thread.size(), 5 - c.removed);
    if (c.take) {
      EXPECT_EQ(removed.size(), c.removed);
      EXPECT_EQ(g_thread_test_live_data.load(), 5);  // the caller has them now
      for (Message& m : removed) {
        EXPECT_EQ(m.phandler, &a);
        delete m.pdata;
      }
    }
    EXPECT_EQ(g_thread_test_live_data.load(), static_cast<int>(5 - c.removed));
    clock.Advance(100);
    thread.ProcessMessages(0);
    EXPECT_EQ(a.ids(), c.left_for_a);
    EXPECT_EQ(g_thread_test_live_data.load(), 0);
  }
}

TEST(ThreadTest, QuitIdEndsTheLoopUndispatchedAndLaterMessagesAreDeletedWithTheThread) {
  Recorder r;
  {
    Thread thread;
    thread.Post(&r, 1, new CountedData(1));
    thread.Post(&r, kQuitMessageId, new CountedData(2));
    thread.Post(&r, 3, new CountedData(3));
    ASSERT_TRUE(thread.Start("quit-test"));
    thread.Join();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(thread.IsQuitting());
    EXPECT_EQ(r.ids(), (std::vector<uint32_t>{1}));
    EXPECT_EQ(thread.size(), 1u);
    EXPECT_EQ(g_thread_test_live_data.load(), 1);
  }
  EXPECT_EQ(g_thread_test_live_data.load(), 0);
}

TEST(ThreadTest, QuitFromAnotherThreadEndsAnIdleLoop) {
  Thread thread;
  ASSERT_TRUE(thread.Start("idle"));
  EXPECT_FALSE(thread.Start("again"));
  thread.Quit();
  thread.Join();
  EXPECT_FALSE(thread.IsRunning());
}

TEST(ThreadTest, PostsFromManyThreadsAllArriveInEachPostersOrder) {
  constexpr int kPosters = 8;
  constexpr int kEach = 500;
  Thread thread;
  Recorder r;
  ASSERT_TRUE(thread.Start("many"));
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p) {
    posters.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i) thread.Post(&r, static_cast<uint32_t>(p * kEach + i), new CountedData(i));
    });
  }
  for (auto& t : posters) t.join();
  ASSERT_TRUE(r.WaitFor(kPosters * kEach));
  thread.Stop();
  std::vector<int> last(kPosters, -1);
  for (uint32_t id : r.ids()) {
    const int p = static_cast<int>(id) / kEach;
    const int i = static_cast<int>(id) % kEach;
    EXPECT_EQ(i, last[p] + 1);
    last[p] = i;
  }
  EXPECT_EQ(g_thread_test_live_data.load(), 0);
}

TEST(ThreadTest, HandlerGoingAwayTakesItsMessagesOutOfEveryQueue) {
  Thread here;
  Thread other;
  Recorder stays;
  {
    Recorder goes;
    here.Post(&goes, 1, new CountedData(1));
    other.PostDelayed(1000, &goes, 2, new CountedData(2));
    here.Post(&stays, 3);
  }
  EXPECT_EQ(g_thread_test_live_data.load(), 0);
  EXPECT_EQ(here.size(), 1u);
  EXPECT_EQ(other.size(), 0u);
  here.ProcessMessages(0);
  EXPECT_EQ(stays.ids(), (std::vector<uint32_t>{3}));
}

TEST(ThreadTest, CurrentIsTheRunningThread) {
  EXPECT_EQ(Thread::Current(), nullptr);
  Thread thread;
  struct Probe : MessageHandler {
    std::atomic<Thread*> seen{nullptr};
    void OnMessage(Message*) override { seen = Thread::Current(); }
  } probe;
  thread.Post(&probe);
  thread.ProcessMessages(0);
  EXPECT_EQ(probe.seen.load(), &thread);
  EXPECT_EQ(Thread::Current(), nullptr);
  EXPECT_TRUE(thread.IsCurrent() == false);
}

TEST(ThreadTest, StartNamesThePosixThread) {
  Thread thread;
  struct Probe : MessageHandler {
    std::mutex mu;
    std::string name;
    void OnMessage(Message*) override {
      char buf[32] = {};
      pthread_getname_np(pthread_self(), buf, sizeof buf);
      std::lock_guard<std::mutex> lock(mu);
      name = buf;
    }
  } probe;
  thread.Post(&probe);
  thread.Post(&probe, kQuitMessageId);
  ASSERT_TRUE(thread.Start("a-name-longer-than-fifteen"));
  thread.Join();
  std::lock_guard<std::mutex> lock(probe.mu);
  EXPECT_EQ(probe.name, "a-name-longer-t");
}

// Another thread advances the manual clock in a tight loop, never waiting
// for the loop to sleep first: an advance that lands between the loop's read
// of the time and its wait must still wake it, so every delayed message
// arrives with no further advance.
TEST(ThreadTest, AdvancesRacingTheLoopAreNeverLost) {
  ZurManualClock clock;
  Thread thread;
  Recorder r;
  ASSERT_TRUE(thread.Start("advance-race"));
  constexpr size_t kRounds = 3000;
  std::atomic<uint64_t> spin_sink{0};
  for (size_t round = 1; round <= kRounds; ++round) {
    // The post wakes the loop; the advance then lands at varying points of
    // its way from the wake-up through the queue to the next wait.
    thread.PostDelayed(1, &r, static_cast<uint32_t>(round));
    for (size_t i = 0; i < (round * 7) % 400; ++i) spin_sink.fetch_add(i, std::memory_order_relaxed);
    clock.Advance(1);
    ASSERT_TRUE(r.WaitFor(round)) << "round " << round << ": the due message waits for another advance";
  }
  thread.Stop();
}

// Every caller of Join waits until the thread has ended, not only the first.
TEST(ThreadTest, ConcurrentJoinsBothReturnOnlyAfterTheThreadEnded) {
  Thread thread;
  struct Gate : MessageHandler {
    std::mutex mu;
    std::condition_variable cv;
    bool open = false;
    std::atomic<bool> done{false};
    void OnMessage(Message*) override {
      std::unique_lock<std::mutex> lock(mu);
      cv.wait(lock, [this] { return open; });
      done.store(true);
    }
  } gate;
  thread.Post(&gate);
  thread.Post(&gate, kQuitMessageId);
  ASSERT_TRUE(thread.Start("join-twice"));
  std::atomic<int> entering{0};
  std::atomic<int> returned_early{0};
  auto joiner = [&] {
    ++entering;
    thread.Join();
    if (!gate.done.load()) ++returned_early;
  };
  std::thread a(joiner), b(joiner);
  while (entering.load() < 2) std::this_thread::yield();
  for (int i = 0; i < 1000; ++i) std::this_thread::yield();  // let both reach Join
  {
    std::lock_guard<std::mutex> lock(gate.mu);
    gate.open = true;
  }
  gate.cv.notify_all();
  a.join();
  b.join();
  EXPECT_EQ(returned_early.load(), 0);
  EXPECT_FALSE(thread.IsRunning());
}

}  // namespace
}  // namespace thread_test
}  // namespace talk_base
