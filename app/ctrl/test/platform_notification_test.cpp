// NotificationCenter: posting over a snapshot, registrations by (observer,
// name), and the removal guarantee under a posting thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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
