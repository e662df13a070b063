// The scoped lock over the kit's re-entrant critical section.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "modules/rtp_rtcp/source/scoped_lock.h"

namespace rtpbase_lock_test {

using namespace webrtc;

// Whether another thread takes the section within a generous bound (the
// calling thread must not hold it).
bool OtherThreadEnters(CriticalSectionWrapper* cs, std::chrono::milliseconds bound) {
  std::atomic<bool> entered{false};
  std::thread other([&] {
    cs->Enter();
    entered.store(true);
    cs->Leave();
  });
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!entered.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  const bool result = entered.load();
  other.join();
  return result;
}

TEST(RtpBaseLockTest, ReentrantAndLeftEarly) {
  std::unique_ptr<CriticalSectionWrapper> cs(CriticalSectionWrapper::CreateCriticalSection());
  {
    ScopedLock outer(cs.get());
    ScopedLock inner(cs.get());  // the same thread enters again
    inner.Leave();
    inner.Leave();  // a second early leave does nothing
  }
  EXPECT_TRUE(OtherThreadEnters(cs.get(), std::chrono::seconds(10)));

  ScopedLock held(cs.get());
  held.Leave();
  EXPECT_TRUE(OtherThreadEnters(cs.get(), std::chrono::seconds(10)));
}

TEST(RtpBaseLockTest, GuardsAcrossThreads) {
  std::unique_ptr<CriticalSectionWrapper> cs(CriticalSectionWrapper::CreateCriticalSection());
  int counter = 0;
  std::thread a([&] {
    for (int i = 0; i < 20000; ++i) {
      ScopedLock lock(cs.get());
      ScopedLock again(cs.get());
      ++counter;
    }
  });
  for (int i = 0; i < 20000; ++i) {
    ScopedLock lock(cs.get());
    ++counter;
  }
  a.join();
  EXPECT_EQ(40000, counter);
}

}  // namespace rtpbase_lock_test
