#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "zur/clock.h"
#include "zur/os.h"

namespace {

using namespace std::chrono_literals;

// Owns a semaphore for one test.
struct Sem {
  ZurSemHandle h = nullptr;
  ~Sem() {
    if (h) ZurSemDelete(h);
  }
};

TEST(OsSem, BinaryGivenTwiceKeepsCountOne) {
  Sem s;
  ASSERT_EQ(ZurSemBCreate(&s.h), 1);
  ASSERT_EQ(ZurSemTake(s.h), 1);
  EXPECT_EQ(ZurSemGive(s.h), 1);
  EXPECT_EQ(ZurSemGive(s.h), 0);  // already at its maximum: the give is lost
  EXPECT_EQ(ZurSemTakeByTime(s.h, 0), 1);
  EXPECT_EQ(ZurSemTakeByTime(s.h, 0), 0);  // count was 1, not 2
}

TEST(OsSem, CountingSemaphoreStopsAtItsMaximum) {
  Sem s;
  ASSERT_EQ(ZurSemCCreate(&s.h, 0, 2), 1);
  EXPECT_EQ(ZurSemGive(s.h), 1);
  EXPECT_EQ(ZurSemGive(s.h), 1);
  EXPECT_EQ(ZurSemGive(s.h), 0);
  EXPECT_EQ(ZurSemTake(s.h), 1);
  EXPECT_EQ(ZurSemTake(s.h), 1);
  EXPECT_EQ(ZurSemTakeByTime(s.h, 0), 0);
}

TEST(OsSem, NullArgumentsFail) {
  EXPECT_EQ(ZurSemBCreate(nullptr), 0);
  EXPECT_EQ(ZurSemCCreate(nullptr, 0, 1), 0);
  EXPECT_EQ(ZurSemTake(nullptr), 0);
  EXPECT_EQ(ZurSemTakeByTime(nullptr, 10), 0);
  EXPECT_EQ(ZurSemGive(nullptr), 0);
  EXPECT_EQ(ZurSemDelete(nullptr), 0);
  char buf[8];
  EXPECT_EQ(ZurSemDesc(nullptr, buf, sizeof buf), 0);
}

TEST(OsSem, ZeroTimeoutOnEmptySemaphoreReturnsAtOnce) {
  Sem s;
  ASSERT_EQ(ZurSemCCreate(&s.h, 0, 1), 1);
  // "At once" means the thread never went to sleep: no voluntary context
  // switch. Being preempted on a loaded machine is involuntary and does not
  // count, so this holds however long the call takes in wall time.
  rusage before{};
  ASSERT_EQ(getrusage(RUSAGE_THREAD, &before), 0);
  EXPECT_EQ(ZurSemTakeByTime(s.h, 0), 0);
  rusage after{};
  ASSERT_EQ(getrusage(RUSAGE_THREAD, &after), 0);
  EXPECT_EQ(after.ru_nvcsw, before.ru_nvcsw);
}

TEST(OsSem, TimedTakeFollowsTheManualClock) {
  // 1500 ms: the deadline lies in the next second; it is reached exactly.
  ZurManualClock clock;
  Sem s;
  ASSERT_EQ(ZurSemCCreate(&s.h, 0, 1), 1);
  std::atomic<int> result{-1};
  std::thread waiter([&] { result = ZurSemTakeByTime(s.h, 1500); });
  ASSERT_TRUE(ZurClockWaitForWaiters(1, 2000));
  clock.Advance(1000);
  std::this_thread::sleep_for(20ms);
  clock.Advance(499);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(result, -1);  // real time passing does not matter either
  clock.Advance(1);
  waiter.join();
  EXPECT_EQ(result, 0);
}

TEST(OsSem, TimedTakeStartedOnRealTimeFollowsASwitchToTheManualClock) {
  Sem s;
  ASSERT_EQ(ZurSemCCreate(&s.h, 0, 1), 1);
  std::atomic<int> result{-1};
  std::thread waiter([&] { result = ZurSemTakeByTime(s.h, 300); });
  std::this_thread::sleep_for(20ms);
  ZurClockSetManual(true);
  // The real deadline passes: the wait goes on under the manual clock.
  ASSERT_TRUE(ZurClockWaitForWaiters(1, 3000));
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(result, -1);
  ZurClockAdvance(300);
  waiter.join();
  EXPECT_EQ(result, 0);
  ZurClockSetManual(false);
}

TEST(OsSem, GiveWakesATimedWaiter) {
  ZurManualClock clock;
  Sem s;
  ASSERT_EQ(ZurSemCCreate(&s.h, 0, 1), 1);
  std::atomic<int> result{-1};
  std::thread waiter([&] { result = ZurSemTakeByTime(s.h, 60000); });
  ASSERT_TRUE(ZurClockWaitForWaiters(1, 2000));
  EXPECT_EQ(ZurSemGive(s.h), 1);
  waiter.join();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(ZurSemTakeByTime(s.h, 0), 0);  // the give was consumed
}

TEST(OsSem, TimedTakeOnTheRealClockTimesOut) {
  Sem s;
  ASSERT_EQ(ZurSemCCreate(&s.h, 0, 1), 1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ZurSemTakeByTime(s.h, 60), 0);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 55ms);
  EXPECT_LT(took, 1000ms);
}

TEST(OsSem, UntimedTakeWaitsForAGive) {
  Sem s;
  ASSERT_EQ(ZurSemCCreate(&s.h, 0, 10), 1);
  std::atomic<bool> taken{false};
  std::thread waiter([&] {
    ZurSemTake(s.h);
    taken = true;
  });
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(taken);
  EXPECT_EQ(ZurSemGive(s.h), 1);
  waiter.join();
  EXPECT_TRUE(taken);
}

TEST(OsSem, ManyTasksShareABinarySemaphoreAsMutex) {
  Sem s;
  ASSERT_EQ(ZurSemBCreate(&s.h), 1);
  int counter = 0;
  std::thread threads[4];
  for (auto& t : threads) {
    t = std::thread([&] {
      for (int i = 0; i < 5000; ++i) {
        ZurSemTake(s.h);
        ++counter;
        ZurSemGive(s.h);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 20000);
}

TEST(OsSem, TakerMayDeleteTheSemaphoreAsSoonAsItIsGiven) {
  // A completion signal: the waiter deletes the semaphore the moment it has
  // the count, while the giver may still be inside ZurSemGive.
  for (int i = 0; i < 2000; ++i) {
    ZurSemHandle h = nullptr;
    ASSERT_EQ(ZurSemCCreate(&h, 0, 1), 1);
    std::thread giver([h] { ZurSemGive(h); });
    ASSERT_EQ(ZurSemTake(h), 1);
    EXPECT_EQ(ZurSemDelete(h), 1);
    giver.join();
  }
}

TEST(OsSem, DescribesALiveSemaphore) {
  Sem s;
  ASSERT_EQ(ZurSemCCreate(&s.h, 3, 7), 1);
  char buf[200];
  ASSERT_EQ(ZurSemDesc(s.h, buf, sizeof buf), 1);
  const std::string text(buf);
  EXPECT_EQ(text.rfind("SemL(", 0), 0u) << text;
  EXPECT_NE(text.find(", c:3, mc:7, magic:8210905)"), std::string::npos) << text;
  char small[6];
  ASSERT_EQ(ZurSemDesc(s.h, small, sizeof small), 1);
  EXPECT_STREQ(small, "SemL(");
}

TEST(OsSem, WrongMarkerIsRefusedAndNothingIsFreed) {
  // A record that looks like a semaphore but carries another marker.
  alignas(16) unsigned char fake[256];
  std::memset(fake, 0xAB, sizeof fake);
  auto* h = reinterpret_cast<ZurSemHandle>(fake);
  testing::internal::CaptureStdout();
  EXPECT_EQ(ZurSemDelete(h), 0);
  EXPECT_EQ(ZurSemTake(h), 0);
  EXPECT_EQ(ZurSemTakeByTime(h, 10), 0);
  EXPECT_EQ(ZurSemGive(h), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("sem DELETE magic error"), std::string::npos);
  EXPECT_NE(out.find("sem take magic error"), std::string::npos);
  EXPECT_NE(out.find("sem take by time magic error"), std::string::npos);
  EXPECT_NE(out.find("sem give magic error"), std::string::npos);
  char buf[32] = "x";
  EXPECT_EQ(ZurSemDesc(h, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "");
}

TEST(OsSem, StatisticsCountExistingSemaphores) {
  const ZurSemStats before = ZurSemGetStats();
  {
    Sem a, b;
    ASSERT_EQ(ZurSemBCreate(&a.h), 1);
    ASSERT_EQ(ZurSemBCreate(&b.h), 1);
    const ZurSemStats during = ZurSemGetStats();
    EXPECT_EQ(during.existing, before.existing + 2);
    EXPECT_GE(during.max_existing, during.existing);
  }
  EXPECT_EQ(ZurSemGetStats().existing, before.existing);
  testing::internal::CaptureStdout();
  ZurSemShow();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("g_qwSemTakeTotalCycle(0x"), std::string::npos) << out;
  EXPECT_NE(out.find("g_dwZurSemTotalCount("), std::string::npos) << out;
  EXPECT_NE(out.find("g_dwMaxSemCount("), std::string::npos) << out;
}

}  // namespace
