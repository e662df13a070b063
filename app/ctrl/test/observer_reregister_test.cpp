// Registering an observer again, in the notification center and through
// RegisterEventObserver: the registration is replaced where it stands, so the
// name's other observers keep their order around it, and a post on another
// thread meanwhile reaches the old or the new function, exactly once.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "mtc/ctrl/mtapimsghandler.h"
#include "mtc/platform/notification.h"

namespace {

using mtc::platform::Notification;
using mtc::platform::NotificationCenter;

// `reregister` runs over and over on a second thread while this one posts
// through `post`; the number of posts (at least 20000, with at least 1000
// registrations beside them; bounded by 20 s) and of registrations. Past
// its own count each side goes on one step per step of the other: a side
// starved of the processor is waited for, not outrun by millions of steps
// (a post in flight keeps every registration made meanwhile, through the
// chain of successors it may have to follow).
struct Race {
  int posts = 0;
  int registrations = 0;
};
Race PostWhileRegistering(const std::function<void()>& post, const std::function<void()>& reregister) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::atomic<bool> stop{false};
  std::atomic<int> posts{0};
  std::atomic<int> registrations{0};
  // Waits until `other` moved past `seen` (or the race is over).
  auto await_step = [&](const std::atomic<int>& other, int seen) {
    while (other.load() == seen && !stop.load() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    return other.load();
  };
  std::thread registrar([&] {
    int seen = 0;
    while (!stop.load()) {
      reregister();
      if (registrations.fetch_add(1) + 1 >= 1000) seen = await_step(posts, seen);
    }
  });
  int seen = 0;
  while ((posts.load() < 20000 || registrations.load() < 1000) && std::chrono::steady_clock::now() < deadline) {
    post();
    if (posts.fetch_add(1) + 1 >= 20000) seen = await_step(registrations, seen);
  }
  stop.store(true);
  registrar.join();
  return Race{posts.load(), registrations.load()};
}

TEST(ObserverReregisterTest, APostWhileTheCenterReplacesTheObserverReachesItOnce) {
  NotificationCenter center;
  const int observer = 0;
  std::atomic<int> calls{0};
  auto fn = [&](const Notification&) { calls.fetch_add(1); };
  center.addObserver(&observer, "5558", fn);
  const Race race = PostWhileRegistering([&] { center.post("5558"); },
                                         [&] { center.addObserver(&observer, "5558", fn); });
  EXPECT_GE(race.registrations, 1000);
  EXPECT_EQ(calls.load(), race.posts);
  EXPECT_EQ(center.observerCount("5558"), 1u);
}

TEST(ObserverReregisterTest, RegisteringAnEventObserverAgainKeepsItsPlace) {
  std::vector<std::string> calls;
  const int first = 0, second = 0;
  RegisterEventObserver(5557, &first, [&](const Notification&) { calls.push_back("first"); });
  RegisterEventObserver(5557, &second, [&](const Notification&) { calls.push_back("second"); });
  RegisterEventObserver(5557, &first, [&](const Notification&) { calls.push_back("first again"); });
  NotificationCenter::defaultCenter().post("5557");
  EXPECT_EQ(calls, (std::vector<std::string>{"first again", "second"}));
  UnregisterEventObserver(5557, &first);
  UnregisterEventObserver(5557, &second);
}

TEST(ObserverReregisterTest, APostWhileAnEventObserverRegistersAgainReachesItOnce) {
  const int observer = 0;
  std::atomic<int> calls{0};
  auto fn = [&](const Notification&) { calls.fetch_add(1); };
  RegisterEventObserver(5559, &observer, fn);
  const Race race = PostWhileRegistering([] { NotificationCenter::defaultCenter().post("5559"); },
                                         [&] { RegisterEventObserver(5559, &observer, fn); });
  EXPECT_GE(race.registrations, 1000);
  EXPECT_EQ(calls.load(), race.posts);
  UnregisterEventObserver(5559, &observer);
}

}  // namespace
