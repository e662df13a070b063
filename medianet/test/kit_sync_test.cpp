#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include "kit/critical_section.h"
#include "kit/event.h"
#include "kit/rw_lock.h"
#include "kit/scoped_ptr.h"
#include "kit/thread_wrapper.h"

namespace kit_sync_test {

using Ms = std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

TEST(KitEventTest, WaitTimesOutWhenNotSignaled) {
  webrtc::scoped_ptr<webrtc::EventWrapper> event(webrtc::EventWrapper::Create());
  EXPECT_EQ(webrtc::kEventTimeout, event->Wait(0));
  const auto start = SteadyClock::now();
  EXPECT_EQ(webrtc::kEventTimeout, event->Wait(30));
  EXPECT_GE(SteadyClock::now() - start, Ms(30));
}

// A zero wait only looks at the event: it never gives up the processor
// (a timed wait that has run out already still went to sleep in the
// kernel: a frame taken from the video jitter buffer cost its task one
// more sleep and wake-up).
TEST(KitEventTest, AZeroWaitNeverSleeps) {
  webrtc::scoped_ptr<webrtc::EventWrapper> event(webrtc::EventWrapper::Create());
  rusage before{}, after{};
  ASSERT_EQ(getrusage(RUSAGE_THREAD, &before), 0);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(webrtc::kEventTimeout, event->Wait(0));
  ASSERT_EQ(getrusage(RUSAGE_THREAD, &after), 0);
  EXPECT_LT(after.ru_nvcsw - before.ru_nvcsw, 10) << "voluntary context switches in 200 zero waits";
  event->Set();
  EXPECT_EQ(webrtc::kEventSignaled, event->Wait(0));
}

TEST(KitEventTest, ASignalIsKeptForOneWait) {
  webrtc::EventFactoryImpl factory;
  webrtc::scoped_ptr<webrtc::EventWrapper> event(factory.CreateEvent());
  EXPECT_TRUE(event->Set());
  EXPECT_EQ(webrtc::kEventSignaled, event->Wait(0));
  EXPECT_EQ(webrtc::kEventTimeout, event->Wait(0));  // taken by the first wait

  EXPECT_TRUE(event->Set());
  EXPECT_TRUE(event->Reset());
  EXPECT_EQ(webrtc::kEventTimeout, event->Wait(0));
}

TEST(KitEventTest, SetWakesWaitingThreads) {
  webrtc::scoped_ptr<webrtc::EventWrapper> event(webrtc::EventWrapper::Create());
  std::atomic<int> started{0};
  auto wait = [&] {
    ++started;
    return event->Wait(webrtc::kEventInfinite);
  };
  auto first = std::async(std::launch::async, wait);
  auto second = std::async(std::launch::async, [&] {
    ++started;
    return event->Wait(60000);
  });
  while (started.load() < 2) std::this_thread::yield();
  // Keep signalling until both are released: a Set before a thread has
  // begun to wait is kept for it, one after releases it.
  const auto deadline = SteadyClock::now() + std::chrono::seconds(20);
  while ((first.wait_for(Ms(5)) != std::future_status::ready || second.wait_for(Ms(0)) != std::future_status::ready) &&
         SteadyClock::now() < deadline) {
    event->Set();
  }
  ASSERT_EQ(std::future_status::ready, first.wait_for(Ms(0)));
  ASSERT_EQ(std::future_status::ready, second.wait_for(Ms(0)));
  EXPECT_EQ(webrtc::kEventSignaled, first.get());
  EXPECT_EQ(webrtc::kEventSignaled, second.get());
}

TEST(KitCriticalSectionTest, IsRecursiveAndExcludesOtherThreads) {
  webrtc::scoped_ptr<webrtc::CriticalSectionWrapper> cs(webrtc::CriticalSectionWrapper::CreateCriticalSection());
  int value = 0;
  {
    webrtc::CriticalSectionScoped outer(cs.get());
    webrtc::CriticalSectionScoped inner(cs.get());  // the same thread enters again
    value = 1;
  }
  constexpr int kRounds = 20000;
  auto add = [&] {
    for (int i = 0; i < kRounds; ++i) {
      webrtc::CriticalSectionScoped hold(cs.get());
      ++value;
    }
  };
  std::thread a(add), b(add);
  a.join();
  b.join();
  EXPECT_EQ(1 + 2 * kRounds, value);
}

TEST(KitRWLockTest, ReadersShareWritersExclude) {
  webrtc::scoped_ptr<webrtc::RWLockWrapper> lock(webrtc::RWLockWrapper::CreateRWLock());
  {
    webrtc::ReadLockScoped reader(*lock);
    // A second reader gets in while the first holds the lock.
    auto other_reader = std::async(std::launch::async, [&] {
      webrtc::ReadLockScoped second(*lock);
      return true;
    });
    ASSERT_EQ(std::future_status::ready, other_reader.wait_for(std::chrono::seconds(20)));
    // A writer waits for the reader.
    std::atomic<bool> wrote{false};
    auto writer = std::async(std::launch::async, [&] {
      webrtc::WriteLockScoped hold(*lock);
      wrote = true;
    });
    EXPECT_EQ(std::future_status::timeout, writer.wait_for(Ms(20)));
    EXPECT_FALSE(wrote.load());
    lock->ReleaseLockShared();  // let the writer in, then take the reader's hold back
    ASSERT_EQ(std::future_status::ready, writer.wait_for(std::chrono::seconds(20)));
    EXPECT_TRUE(wrote.load());
    lock->AcquireLockShared();
  }
}

struct Counter {
  std::atomic<int> calls{0};
  int stop_after = -1;  // the run function returns false at this call
  char name[16] = {};
};

bool CountingRun(void* obj) {
  auto* counter = static_cast<Counter*>(obj);
  if (counter->calls.load() == 0) pthread_getname_np(pthread_self(), counter->name, sizeof counter->name);
  const int n = ++counter->calls;
  if (counter->stop_after > 0 && n >= counter->stop_after) return false;
  std::this_thread::yield();
  return true;
}

TEST(KitThreadTest, RunsUntilStoppedAndCarriesItsName) {
  Counter counter;
  webrtc::scoped_ptr<webrtc::ThreadWrapper> thread(
      webrtc::ThreadWrapper::CreateThread(CountingRun, &counter, webrtc::kNormalPriority, "ProcessThread"));
  ASSERT_NE(nullptr, thread);
  unsigned int id = 0;
  ASSERT_TRUE(thread->Start(id));
  EXPECT_NE(0u, id);
  EXPECT_FALSE(thread->Start(id));  // once only
  const auto deadline = SteadyClock::now() + std::chrono::seconds(20);
  while (counter.calls.load() < 3 && SteadyClock::now() < deadline) std::this_thread::yield();
  ASSERT_GE(counter.calls.load(), 3);
  EXPECT_TRUE(thread->Stop());
  EXPECT_STREQ("ProcessThread", counter.name);
  EXPECT_TRUE(thread->Stop());  // a second stop is harmless
}

TEST(KitThreadTest, EndsWhenTheRunFunctionSaysSo) {
  Counter counter;
  counter.stop_after = 5;
  webrtc::scoped_ptr<webrtc::ThreadWrapper> thread(webrtc::ThreadWrapper::CreateThread(
      CountingRun, &counter, webrtc::kRealtimePriority, "a-very-long-thread-name"));
  unsigned int id = 0;
  ASSERT_TRUE(thread->Start(id));
  const auto deadline = SteadyClock::now() + std::chrono::seconds(20);
  while (counter.calls.load() < 5 && SteadyClock::now() < deadline) std::this_thread::yield();
  EXPECT_TRUE(thread->Stop());
  EXPECT_EQ(5, counter.calls.load());  // not called again after it said false
  EXPECT_EQ(15u, strlen(counter.name));
}

TEST(KitThreadTest, NeedsARunFunction) {
  EXPECT_EQ(nullptr, webrtc::ThreadWrapper::CreateThread(nullptr, nullptr));
}

}  // namespace kit_sync_test
