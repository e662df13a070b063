// NotificationCenter: posting over a snapshot, registrations by (observer,
// name), and the removal guarantee under a posting thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"

namespace mtc::platform {
namespace {

std::shared_ptr<const UserInfo> InfoWith(const char* key, int value) {
  auto info = std::make_shared<UserInfo>();
  info->set(key, Box::of(value, "i"));
  return info;
}

TEST(PlatformNotification, ObserversOfTheNameRunOnThePostingThreadInOrder) {
  NotificationCenter center;
  std::vector<std::string> calls;
  const std::thread::id poster = std::this_thread::get_id();
  int a = 0, b = 0, other = 0;
  center.addObserver(&a, "2030", [&](const Notification& n) {
    EXPECT_EQ(std::this_thread::get_id(), poster);
    int v = 0;
    ASSERT_NE(n.userInfo, nullptr);
    EXPECT_TRUE(n.userInfo->find("int")->get(&v));
    calls.push_back("a:" + n.name + ":" + std::to_string(v));
  });
  center.addObserver(&b, "2030", [&](const Notification& n) { calls.push_back("b:" + n.name); });
  center.addObserver(&other, "2033", [&](const Notification&) { calls.push_back("other"); });
  center.post("2030", InfoWith("int", 5));
  EXPECT_EQ(calls, (std::vector<std::string>{"a:2030:5", "b:2030"}));
}

TEST(PlatformNotification, PostWithoutUserInformationGivesNull) {
  NotificationCenter center;
  int seen = 0, obs = 0;
  center.addObserver(&obs, "1454", [&](const Notification& n) {
    EXPECT_EQ(n.userInfo, nullptr);
    ++seen;
  });
  center.post("1454");
  center.post("nobody listens");
  EXPECT_EQ(seen, 1);
}

TEST(PlatformNotification, TwoRegistrationsDeliverOnce) {
  NotificationCenter center;
  int obs = 0, first = 0, second = 0;
  center.addObserver(&obs, "2089", [&](const Notification&) { ++first; });
  center.addObserver(&obs, "2089", [&](const Notification&) { ++second; });
  EXPECT_EQ(center.observerCount("2089"), 1u);
  center.post("2089");
  EXPECT_EQ(first + second, 1);
  EXPECT_EQ(second, 1);  // the later function replaces the earlier
}

TEST(PlatformNotification, AnObserverRemovesItselfInsideItsCall) {
  NotificationCenter center;
  int self = 0, after = 0;
  int selfCalls = 0, afterCalls = 0;
  center.addObserver(&self, "5061", [&](const Notification&) {
    ++selfCalls;
    center.removeObserver(&self, "5061");  // returns at once: the call is this thread's
  });
  center.addObserver(&after, "5061", [&](const Notification&) { ++afterCalls; });
  center.post("5061");
  center.post("5061");
  EXPECT_EQ(selfCalls, 1);
  EXPECT_EQ(afterCalls, 2);  // the snapshot's later observers still run
  EXPECT_EQ(center.observerCount("5061"), 1u);
}

TEST(PlatformNotification, AnObserverRemovedDuringAPostIsNotCalledByIt) {
  NotificationCenter center;
  int first = 0, second = 0, added = 0;
  int secondCalls = 0, addedCalls = 0;
  bool once = false;
  center.addObserver(&first, "n", [&](const Notification&) {
    if (std::exchange(once, true)) return;
    center.removeObserver(&second);
    center.addObserver(&added, "n", [&](const Notification&) { ++addedCalls; });
  });
  center.addObserver(&second, "n", [&](const Notification&) { ++secondCalls; });
  center.post("n");
  EXPECT_EQ(secondCalls, 0);
  EXPECT_EQ(addedCalls, 0);  // not in the post's snapshot
  center.post("n");
  EXPECT_EQ(addedCalls, 1);
}

TEST(PlatformNotification, RemovingWithoutANameRemovesEveryName) {
  NotificationCenter center;
  int obs = 0, keep = 0, calls = 0, kept = 0;
  for (const char* name : {"1", "2", "3"}) {
    center.addObserver(&obs, name, [&](const Notification&) { ++calls; });
    center.addObserver(&keep, name, [&](const Notification&) { ++kept; });
  }
  center.removeObserver(&obs, "2");
  center.post("1");
  center.post("2");
  EXPECT_EQ(calls, 1);
  center.removeObserver(&obs);
  for (const char* name : {"1", "2", "3"}) center.post(name);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(kept, 5);
}

TEST(PlatformNotification, NoCallRunsOrStartsAfterRemovalReturnsWhileAnotherThreadPosts) {
  NotificationCenter center;
  std::atomic<bool> stop{false};
  std::atomic<int> violations{0};
  std::atomic<int> calls{0};
  std::atomic<bool> removed{false};
  int obs = 0;

  std::mutex m;
  std::condition_variable cv;
  bool called = false;

  std::thread poster([&] {
    while (!stop.load()) center.post("race");
  });
  for (int round = 0; round < 300; ++round) {
    removed.store(false);
    {
      std::lock_guard lock(m);
      called = false;
    }
    center.addObserver(&obs, "race", [&](const Notification&) {
      if (removed.load()) violations.fetch_add(1);  // started after the removal
      {
        std::lock_guard lock(m);
        called = true;
      }
      cv.notify_all();
      // Stay inside the call a while, so that the removal meets it running.
      for (int i = 0; i < 2000; ++i) calls.fetch_add(1, std::memory_order_relaxed);
      if (removed.load()) violations.fetch_add(1);  // still running after the removal
    });
    {
      std::unique_lock lock(m);
      ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return called; }));
    }
    center.removeObserver(&obs, "race");
    removed.store(true);
  }
  stop.store(true);
  poster.join();
  EXPECT_EQ(violations.load(), 0);
  EXPECT_GT(calls.load(), 0);
}

// Counts down to zero; waits for it with a bound.
class Countdown {
 public:
  explicit Countdown(size_t n) : left_(n) {}
  void countDown() {
    std::lock_guard lock(m_);
    if (left_ > 0 && --left_ == 0) cv_.notify_all();
  }
  bool wait() {
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, std::chrono::seconds(60), [&] { return left_ == 0; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  size_t left_;
};

// The sender and sequence number of a notification posted by PostBurst.
std::shared_ptr<const UserInfo> Stamped(int thread, int seq) {
  auto info = UserInfo::make();
  info->set("thread", Box::of(thread, "i"));
  info->set("seq", Box::of(seq, "i"));
  return info;
}

void ReadStamp(const Notification& n, int* thread, int* seq) {
  *thread = -1;
  *seq = -1;
  if (n.userInfo == nullptr) return;
  if (const Box* b = n.userInfo->find("thread")) b->get(thread);
  if (const Box* b = n.userInfo->find("seq")) b->get(seq);
}

TEST(PlatformNotification, ABurstFromSeveralThreadsArrivesOnceAndInOrderPerSerialQueue) {
  ASSERT_FALSE(DispatchQueue::isManual());
  // Four threads post a burst each, back to back: on a serial queue of
  // their own (number 7001) and on the concurrent pool (7002). Two observers
  // of 7001 see every thread's notifications once and in its order; the
  // observer of 7002 sees each once.
  constexpr int kThreads = 4;
  constexpr int kPerThread = 3000;
  NotificationCenter center;
  struct Serial {
    std::vector<int> next = std::vector<int>(kThreads, 0);
    std::atomic<int> wrong{0};
  };
  Serial first, second;
  std::vector<std::atomic<int>> seen(kThreads * kPerThread);
  // Each delivery counts down after the observers returned.
  Countdown delivered(2 * kThreads * kPerThread);
  auto inOrder = [](Serial& s) {
    return [&s](const Notification& n) {
      int thread = 0, seq = 0;
      ReadStamp(n, &thread, &seq);
      // One serial queue per thread: a thread's entries are never written
      // by two calls at once.
      if (thread < 0 || thread >= kThreads || seq != s.next[thread]) {
        s.wrong.fetch_add(1);
      } else {
        ++s.next[thread];
      }
    };
  };
  int a = 0, b = 0, c = 0;
  center.addObserver(&a, 7001u, inOrder(first));
  center.addObserver(&b, 7001u, inOrder(second));
  center.addObserver(&c, 7002u, [&](const Notification& n) {
    int thread = 0, seq = 0;
    ReadStamp(n, &thread, &seq);
    if (thread >= 0 && thread < kThreads && seq >= 0 && seq < kPerThread) seen[thread * kPerThread + seq].fetch_add(1);
  });
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      auto serial = DispatchQueue::serial("com.quorvan.mtc.SerialQueue");
      for (int i = 0; i < kPerThread; ++i) {
        serial->async([&, info = Stamped(t, i)] {
          center.post(7001u, info);
          delivered.countDown();
        });
        DispatchQueue::concurrent("com.quorvan.mtc.ConcurrentQueue")->async([&, info = Stamped(t, i)] {
          center.post(7002u, info);
          delivered.countDown();
        });
      }
    });
  }
  for (auto& p : posters) p.join();
  ASSERT_TRUE(delivered.wait());
  for (Serial* s : {&first, &second}) {
    EXPECT_EQ(s->wrong.load(), 0);
    EXPECT_EQ(s->next, std::vector<int>(kThreads, kPerThread));
  }
  for (size_t k = 0; k < seen.size(); ++k) {
    if (seen[k].load() != 1) {
      ADD_FAILURE() << "notification " << k << " arrived " << seen[k].load() << " times";
      break;
    }
  }
}

// An observer the tests remove amid bursts: its calls, and the calls that
// started or were still running after its removal (`removed` is set once
// the removal returned). The callback signals `cv` at the call `middle`.
struct RemovedObserver {
  std::atomic<int> calls{0};
  std::atomic<bool> removed{false};
  std::atomic<int> late{0};

  std::function<void(const Notification&)> callback(int middle, std::mutex& m, std::condition_variable& cv) {
    return [this, middle, &m, &cv](const Notification&) {
      if (removed.load()) late.fetch_add(1);  // started after the removal
      if (calls.fetch_add(1) + 1 == middle) {
        std::lock_guard lock(m);
        cv.notify_all();
      }
      if (removed.load()) late.fetch_add(1);  // still running after it
    };
  }
};

TEST(PlatformNotification, AnObserverRemovedDuringABurstIsNeverCalledAfterTheRemovalReturns) {
  ASSERT_FALSE(DispatchQueue::isManual());
  // Three threads post bursts on the concurrent pool; halfway through, the
  // test removes one of the two observers. No call of it runs or starts
  // after the removal returned, its state may go at once, and the other
  // observer still sees every notification.
  constexpr int kThreads = 3;
  constexpr int kPerThread = 4000;
  constexpr int kTotal = kThreads * kPerThread;
  NotificationCenter center;
  auto gone = std::make_unique<RemovedObserver>();
  std::atomic<int> kept{0};
  Countdown delivered(kTotal);
  std::mutex m;
  std::condition_variable cv;
  int obsKept = 0, obsGone = 0;
  center.addObserver(&obsKept, 7003u, [&](const Notification&) { kept.fetch_add(1); });
  center.addObserver(&obsGone, 7003u, gone->callback(kTotal / 4, m, cv));
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      auto q = DispatchQueue::concurrent("com.quorvan.mtc.ConcurrentQueue");
      for (int i = 0; i < kPerThread; ++i) {
        q->async([&, info = Stamped(t, i)] {
          center.post(7003u, info);
          delivered.countDown();
        });
      }
    });
  }
  {
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(60), [&] { return gone->calls.load() >= kTotal / 4; }));
  }
  center.removeObserver(&obsGone, 7003u);
  gone->removed.store(true);
  const int callsAtRemoval = gone->calls.load();
  const int lateAtRemoval = gone->late.load();
  for (auto& p : posters) p.join();
  ASSERT_TRUE(delivered.wait());
  EXPECT_EQ(lateAtRemoval, 0);
  EXPECT_EQ(gone->late.load(), 0);
  EXPECT_EQ(gone->calls.load(), callsAtRemoval);
  EXPECT_EQ(kept.load(), kTotal);
  EXPECT_EQ(center.observerCount(7003u), 1u);
  gone.reset();
}

TEST(PlatformNotification, AnObserverRemovedAmidBurstsOfOnePosterIsNeverCalledAfterTheRemovalReturns) {
  ASSERT_FALSE(DispatchQueue::isManual());
  // The adapters' pattern: one thread posts bursts of 256 to the concurrent
  // pool, each burst waited for, so that the pool goes idle between bursts
  // and one worker runs most of each. The removal comes amid a burst, from
  // another thread; after it returns no call of the observer runs or
  // starts, and the other observer still sees every notification.
  constexpr int kBursts = 40;
  constexpr int kPerBurst = 256;
  constexpr int kTotal = kBursts * kPerBurst;
  NotificationCenter center;
  auto gone = std::make_unique<RemovedObserver>();
  std::atomic<int> kept{0};
  int obsKept = 0, obsGone = 0;
  center.addObserver(&obsKept, 7004u, [&](const Notification&) { kept.fetch_add(1); });
  std::mutex m;
  std::condition_variable cv;
  bool removalDone = false;
  center.addObserver(&obsGone, 7004u, gone->callback(kTotal / 2, m, cv));
  std::thread remover([&] {
    // Amid the burst that brings the calls past the middle.
    {
      std::unique_lock lock(m);
      if (!cv.wait_for(lock, std::chrono::seconds(60), [&] { return gone->calls.load() >= kTotal / 2; })) return;
    }
    center.removeObserver(&obsGone, 7004u);
    gone->removed.store(true);
    std::lock_guard lock(m);
    removalDone = true;
    cv.notify_all();
  });
  auto q = DispatchQueue::concurrent("com.quorvan.mtc.ConcurrentQueue");
  int callsAtRemoval = -1;
  for (int b = 0; b < kBursts; ++b) {
    Countdown burst(kPerBurst);
    for (int i = 0; i < kPerBurst; ++i) {
      q->async([&, info = Stamped(0, b * kPerBurst + i)] {
        center.post(7004u, info);
        burst.countDown();
      });
    }
    ASSERT_TRUE(burst.wait()) << "burst " << b;
    if (b == kBursts / 2) {
      // Later bursts start only after the removal returned.
      std::unique_lock lock(m);
      ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(60), [&] { return removalDone; }));
      callsAtRemoval = gone->calls.load();
    }
  }
  remover.join();
  EXPECT_EQ(gone->late.load(), 0);
  EXPECT_EQ(gone->calls.load(), callsAtRemoval);
  EXPECT_LE(callsAtRemoval, (kBursts / 2 + 1) * kPerBurst);
  EXPECT_EQ(kept.load(), kTotal);
  EXPECT_EQ(center.observerCount(7004u), 1u);
  gone.reset();
}

TEST(PlatformNotification, TheDefaultCenterIsOneObject) {
  EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
  int obs = 0, seen = 0;
  NotificationCenter::defaultCenter().addObserver(&obs, "platform.default", [&](const Notification&) { ++seen; });
  NotificationCenter::defaultCenter().post("platform.default");
  NotificationCenter::defaultCenter().removeObserver(&obs);
  NotificationCenter::defaultCenter().post("platform.default");
  EXPECT_EQ(seen, 1);
}

// A number and its decimal name are one notification, whichever form
// registers, posts or removes; a text that only looks like a number is a
// name of its own.
TEST(PlatformNotification, ANumberAndItsDecimalNameAreOneNotification) {
  struct Case {
    const char* name;
    bool isNumber;
    uint32_t number;
  };
  const Case cases[] = {
      {"2160", true, 2160},        {"0", true, 0},         {"-1", true, 0xFFFFFFFFu},
      {"2147483647", true, 2147483647u}, {"-2147483648", true, 0x80000000u},
      {"02160", false, 0},         {"+2160", false, 0},    {"-0", false, 0},
      {"2160 ", false, 0},         {"", false, 0},         {"2147483648", false, 0},
      {"12345678901", false, 0},   {"21a0", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t number = 0;
    ASSERT_EQ(NotificationCenter::numberOf(c.name, &number), c.isNumber);
    if (!c.isNumber) continue;
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(NotificationCenter::nameOf(number), c.name);
  }

  NotificationCenter center;
  std::vector<std::string> calls;
  int byName = 0, byNumber = 0, lookalike = 0;
  center.addObserver(&byName, "2160", [&](const Notification& n) { calls.push_back("name:" + n.name); });
  center.addObserver(&byNumber, 2160u, [&](const Notification& n) { calls.push_back("number:" + n.name); });
  center.addObserver(&lookalike, "02160", [&](const Notification& n) { calls.push_back("lookalike:" + n.name); });
  EXPECT_EQ(center.observerCount(2160u), 2u);
  EXPECT_EQ(center.observerCount("2160"), 2u);
  center.post(2160u, InfoWith("int", 1));
  center.post("2160");
  center.post("02160");
  EXPECT_EQ(calls, (std::vector<std::string>{"name:2160", "number:2160", "name:2160", "number:2160",
                                             "lookalike:02160"}));
  calls.clear();
  center.removeObserver(&byName, 2160u);
  center.removeObserver(&byNumber, "2160");
  center.post(2160u);
  EXPECT_TRUE(calls.empty());
  center.removeObserver(&lookalike);  // every name and number
  EXPECT_EQ(center.observerCount("02160"), 0u);
  // A number nobody observes: nothing runs, nothing fails.
  center.post(4029u, InfoWith("int", 2));
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace mtc::platform
