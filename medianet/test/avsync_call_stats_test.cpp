// Call statistics: which reported round-trip times count at a pass (the
// last 1500 ms), when a pass runs (once a second), who is told and in
// which order; and the whole road from two RTP/RTCP modules measuring the
// round trip of their sender and receiver reports over UDP to the
// observers of the call.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/clock.h"
#include "test/avsync_test_util.h"
#include "video_engine/call_stats.h"

namespace avsync_call_stats_test {

using webrtc::CallStats;

class RecordingObserver : public webrtc::RttObserver {
 public:
  RecordingObserver(std::vector<int>* order, int tag) : order_(order), tag_(tag) {}
  void OnRoundTripTime(uint32_t rtt_ms) override {
    rtts.push_back(rtt_ms);
    if (order_) order_->push_back(tag_);
  }
  std::vector<uint32_t> rtts;

 private:
  std::vector<int>* order_;
  int tag_;
};

// Reports: (ms before the pass, rtt). The pass runs 1000 ms after
// construction, once the reports are in.
struct WindowCase {
  const char* name;
  std::vector<std::pair<int64_t, uint32_t>> reports;  // (age at the pass, rtt), oldest first
  std::vector<uint32_t> told;                         // what the observer gets at the pass
};

TEST(AvsyncCallStats, WindowOfAPass) {
  const WindowCase cases[] = {
      {"no reports", {}, {}},
      {"only zero reports", {{500, 0}, {100, 0}}, {}},
      {"largest of the window", {{900, 25}, {600, 70}, {100, 40}}, {70}},
      {"1500 ms old still counts", {{1500, 90}, {10, 20}}, {90}},
      {"1501 ms old is dropped", {{1501, 90}, {10, 20}}, {20}},
      {"only too old reports", {{1600, 90}}, {}},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    webrtc::SimulatedClock clock(0);
    clock.AdvanceTimeMilliseconds(5000);
    CallStats stats(&clock);
    RecordingObserver observer(nullptr, 0);
    stats.RegisterObserver(&observer);
    // Reports are stamped when they come; the pass is at +1000 or later.
    const int64_t pass_ms = 5000 + std::max<int64_t>(1000, c.reports.empty() ? 0 : c.reports.front().first);
    for (const auto& [age, rtt] : c.reports) {
      clock.AdvanceTimeMilliseconds(pass_ms - age - clock.TimeInMilliseconds());
      stats.RttReporter()->OnRoundTripTime(rtt);
    }
    clock.AdvanceTimeMilliseconds(pass_ms - clock.TimeInMilliseconds());
    EXPECT_LE(stats.TimeUntilNextProcess(), 0);
    EXPECT_EQ(0, stats.Process());
    EXPECT_EQ(c.told, observer.rtts);
    // The pass happened all the same: the next is a second away.
    EXPECT_EQ(1000, stats.TimeUntilNextProcess());
    stats.DeregisterObserver(&observer);
  }
}

TEST(AvsyncCallStats, PassesRunOnceASecondAndReportsAgeOut) {
  webrtc::SimulatedClock clock(0);
  CallStats stats(&clock);
  std::vector<int> order;
  RecordingObserver first(&order, 1), second(&order, 2);
  stats.RegisterObserver(&first);
  stats.RegisterObserver(&second);
  stats.RegisterObserver(&first);  // once only, and it keeps its place
  EXPECT_EQ(1000, stats.TimeUntilNextProcess());

  clock.AdvanceTimeMilliseconds(800);
  stats.RttReporter()->OnRoundTripTime(40);  // 1.2 s old at the pass at 2000
  clock.AdvanceTimeMilliseconds(199);
  EXPECT_EQ(1, stats.TimeUntilNextProcess());
  EXPECT_EQ(0, stats.Process());  // 999 ms: nothing, nothing pruned
  EXPECT_TRUE(first.rtts.empty());

  clock.AdvanceTimeMilliseconds(1);
  EXPECT_EQ(0, stats.Process());  // at 1000
  EXPECT_EQ(std::vector<uint32_t>{40}, first.rtts);

  clock.AdvanceTimeMilliseconds(900);
  stats.RttReporter()->OnRoundTripTime(25);  // 0.1 s old at the pass at 2000
  clock.AdvanceTimeMilliseconds(100);
  EXPECT_EQ(0, stats.Process());
  clock.AdvanceTimeMilliseconds(1000);
  EXPECT_EQ(0, stats.Process());  // at 3000 the 40 is 2.2 s old
  EXPECT_EQ((std::vector<uint32_t>{40, 40, 25}), first.rtts);
  EXPECT_EQ(first.rtts, second.rtts);
  EXPECT_EQ((std::vector<int>{1, 2, 1, 2, 1, 2}), order);

  // A late process thread: negative, and the next pass is a second after
  // the late one.
  clock.AdvanceTimeMilliseconds(1700);
  EXPECT_EQ(-700, stats.TimeUntilNextProcess());
  EXPECT_EQ(0, stats.Process());
  EXPECT_EQ(3u, first.rtts.size());  // the 25 aged out: nothing to tell
  EXPECT_EQ(1000, stats.TimeUntilNextProcess());

  stats.DeregisterObserver(&first);
  stats.DeregisterObserver(&first);  // absent: nothing
  stats.RttReporter()->OnRoundTripTime(60);
  clock.AdvanceTimeMilliseconds(1000);
  stats.Process();
  EXPECT_EQ(3u, first.rtts.size());
  EXPECT_EQ(60u, second.rtts.back());
  stats.DeregisterObserver(&second);
}

class CountingObserver : public webrtc::RttObserver {
 public:
  void OnRoundTripTime(uint32_t rtt_ms) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++calls;
    largest = std::max(largest, rtt_ms);
  }
  std::mutex mutex_;
  int calls = 0;
  uint32_t largest = 0;
};

// The three paths at once: modules reporting, the process thread running
// passes on the moving clock, a channel coming and going.
TEST(AvsyncCallStats, ReportsPassesAndRegistrationsFromThreeThreads) {
  webrtc::SimulatedClock clock(0);
  CallStats stats(&clock);
  CountingObserver steady, coming_and_going;
  stats.RegisterObserver(&steady);
  std::atomic<bool> reporting{true};
  std::atomic<uint64_t> reports{0};
  std::thread reporter([&] {
    for (uint32_t i = 0; reporting.load(); ++i) {
      stats.RttReporter()->OnRoundTripTime(10 + i % 90);
      reports.fetch_add(1);
    }
  });
  std::thread process([&] {
    for (int pass = 0; pass < 200; ++pass) {
      // Each pass has a report since the clock moved (however the three
      // threads are scheduled on a busy machine), so it tells the observers.
      clock.AdvanceTimeMilliseconds(1000);
      const uint64_t before = reports.load();
      const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (reports.load() == before && std::chrono::steady_clock::now() < bound) std::this_thread::yield();
      if (stats.TimeUntilNextProcess() <= 0) stats.Process();
    }
  });
  for (int i = 0; i < 500; ++i) {
    stats.RegisterObserver(&coming_and_going);
    stats.DeregisterObserver(&coming_and_going);
  }
  process.join();
  reporting = false;
  reporter.join();
  stats.DeregisterObserver(&steady);
  EXPECT_GT(steady.calls, 0);
  EXPECT_LE(steady.largest, 99u);
}

// Forwards a module's reports to the call statistics and keeps them.
class ReportTap : public webrtc::RttReportObserver {
 public:
  explicit ReportTap(webrtc::RttReportObserver* next) : next_(next) {}
  void OnRoundTripTime(uint32_t rtt_ms) override {
    reports.push_back(rtt_ms);
    next_->OnRoundTripTime(rtt_ms);
  }
  std::vector<uint32_t> reports;

 private:
  webrtc::RttReportObserver* next_;
};

// Two modules over UDP on the simulated clock. Each second: two packets and
// a sender report from A, the receiver report back from B, each leg held for
// half the round trip of that second; A's periodic pass reports the round
// trip it measured, and the call statistics pass tells its observer the
// largest report of the last 1500 ms (this second's and the last one's).
TEST(AvsyncCallStats, RoundTripsOfTwoModulesReachTheObservers) {
  webrtc::SimulatedClock clock(1000000LL * 1000000);
  CallStats stats(&clock);
  ReportTap tap(stats.RttReporter());
  avsync_util::ModulePair pair(&clock, 8000, 20, &tap);
  RecordingObserver observer(nullptr, 0);
  stats.RegisterObserver(&observer);

  const uint32_t round_trips[] = {40, 40, 120, 30, 30, 30, 200, 10};
  const int64_t start = clock.TimeInMilliseconds();
  std::vector<uint32_t> measured;
  for (size_t k = 0; k < sizeof(round_trips) / sizeof(round_trips[0]); ++k) {
    SCOPED_TRACE(k);
    const int64_t second = start + 1000 * static_cast<int64_t>(k + 1);
    clock.AdvanceTimeMilliseconds(second - clock.TimeInMilliseconds());
    pair.SendPacket(clock.TimeInMilliseconds());
    clock.AdvanceTimeMilliseconds(20);
    pair.SendPacket(clock.TimeInMilliseconds());
    ASSERT_EQ(0, pair.sender->SendRTCP(webrtc::kSendSr));
    clock.AdvanceTimeMilliseconds(round_trips[k] / 2);
    ASSERT_TRUE(avsync_util::DeliverPending(&pair.receiver_link, pair.receiver.get()));
    ASSERT_EQ(0, pair.receiver->SendRTCP(webrtc::kSendReport));
    clock.AdvanceTimeMilliseconds(round_trips[k] - round_trips[k] / 2);
    ASSERT_TRUE(avsync_util::DeliverPending(&pair.sender_link, pair.sender.get()));
    uint16_t rtt = 0;
    if (pair.sender->RTT(pair.receiver->SSRC(), &rtt, nullptr, nullptr, nullptr) == 0) measured.push_back(rtt);

    clock.AdvanceTimeMilliseconds(second + 500 - clock.TimeInMilliseconds());
    pair.sender->Process();
    clock.AdvanceTimeMilliseconds(100);
    ASSERT_LE(stats.TimeUntilNextProcess(), 0);
    stats.Process();
  }
  // B's first report has no block yet (its statistics start with it); from
  // then on A measures each second's round trip exactly and reports it.
  ASSERT_EQ(7u, measured.size());
  EXPECT_EQ(std::vector<uint32_t>(round_trips + 1, round_trips + 8), measured);
  EXPECT_EQ(measured, tap.reports);
  EXPECT_EQ((std::vector<uint32_t>{40, 120, 120, 30, 30, 200, 200}), observer.rtts);
  stats.DeregisterObserver(&observer);
}

}  // namespace avsync_call_stats_test
