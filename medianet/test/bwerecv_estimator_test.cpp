// The single-stream receive estimator on a driven clock: no estimate
// without packets (this system's configuration), the estimate formed from
// the incoming rate and then kept, the 500 ms meter, the per-SSRC
// detectors and their worst signal, the update at once on over-use, stream
// time-outs and removal, the transmission time offset, the factory and
// calls from three threads at once.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "estimator_creator_fixture.h"
#include "kit/clock.h"
#include "kit/remote_bitrate_estimator_factory.h"
#include "modules/remote_bitrate_estimator/remote_bitrate_estimator_single_stream.h"
#include "test/rtpbase_trace_capture.h"

namespace bwerecv_estimator_test {

using webrtc::IncomingBitrateMeter;
using webrtc::kBwNormal;
using webrtc::kBwOverusing;
using webrtc::kBwUnderusing;
using webrtc::RemoteBitrateEstimatorSingleStream;
using webrtc::RtpHeader;
using webrtc::SimulatedClock;

// Never called by this estimator: it counts to prove that.
class CountingObserver : public webrtc::ReceiveBitrateObserver {
 public:
  void OnBitrateEstimate(const std::vector<uint32_t>&, uint32_t) override { ++calls; }
  std::atomic<int> calls{0};
};

RtpHeader Header(uint32_t ssrc, uint32_t timestamp, int32_t offset = 0) {
  RtpHeader header;
  header.ssrc = ssrc;
  header.timestamp = timestamp;
  header.extension.transmissionTimeOffset = offset;
  return header;
}

constexpr int64_t kStartMs = 100000;

struct Fixture {
  SimulatedClock clock{kStartMs * 1000};
  CountingObserver observer;
  RemoteBitrateEstimatorSingleStream estimator{1, 2, &observer, &clock};

  // Moves the clock in steps of 10 ms up to `until`; every 30 ms (from
  // the first step on) each stream in `ssrcs` sends one packet of `size`
  // bytes (90 kHz timestamps in step), its arrival delayed by
  // `extra(ssrc, group)` ms more than the group before; Process runs
  // after the packets whenever it is due.
  template <typename Extra>
  void Run(int64_t until, const std::vector<uint32_t>& ssrcs, int32_t size, Extra extra) {
    while (clock.TimeInMilliseconds() < until) {
      clock.AdvanceTimeMilliseconds(10);
      const int64_t now = clock.TimeInMilliseconds();
      if ((now - kStartMs - 10) % 30 == 0) {
        const int64_t group = (now - kStartMs - 10) / 30;
        for (uint32_t ssrc : ssrcs) {
          delay_[ssrc] += extra(ssrc, group);
          estimator.IncomingPacket(now + static_cast<int64_t>(delay_[ssrc]), size,
                                   Header(ssrc, static_cast<uint32_t>(group * 2700)));
        }
      }
      if (estimator.TimeUntilNextProcess() <= 0) estimator.Process();
    }
  }
  void Run(int64_t until, const std::vector<uint32_t>& ssrcs, int32_t size = 1000) {
    Run(until, ssrcs, size, [](uint32_t, int64_t) { return 0.0; });
  }

  std::map<uint32_t, double> delay_;
};

TEST(BwerecvEstimator, NoPacketsNoEstimate) {
  rtpbase_trace::TraceCapture trace;
  Fixture f;
  std::vector<uint32_t> ssrcs = {42};
  uint32_t bitrate = 7;
  EXPECT_FALSE(f.estimator.LatestEstimate(&ssrcs, &bitrate));
  EXPECT_EQ(0, f.estimator.TimeUntilNextProcess());  // before the first pass
  EXPECT_EQ(0, f.estimator.Process());
  EXPECT_EQ(1, trace.Count("BWE: recv estimator(periodic update)", webrtc::kTraceStateInfo));
  EXPECT_EQ(1000, f.estimator.TimeUntilNextProcess());
  f.clock.AdvanceTimeMilliseconds(400);
  EXPECT_EQ(0, f.estimator.Process());  // not due: nothing
  EXPECT_EQ(1u, f.estimator.UpdateCount());
  f.clock.AdvanceTimeMilliseconds(900);
  EXPECT_EQ(-300, f.estimator.TimeUntilNextProcess());  // late
  f.estimator.OnRoundTripTime(80);
  f.estimator.IncomingPacketInfo(1, 2, 3, 4);  // ignored
  EXPECT_EQ(0, f.estimator.Process());
  EXPECT_EQ(2u, f.estimator.UpdateCount());
  EXPECT_EQ(0u, f.estimator.StreamCount());
  EXPECT_FALSE(f.estimator.LatestEstimate(&ssrcs, &bitrate));
  EXPECT_EQ(std::vector<uint32_t>{42}, ssrcs);  // outputs untouched
  EXPECT_EQ(7u, bitrate);
  EXPECT_EQ(0, f.observer.calls);
}

TEST(BwerecvEstimator, EstimateIsTheIncomingRateAtItsStartAndStays) {
  Fixture f;
  const uint32_t kSsrc = 0x1234;
  std::vector<uint32_t> ssrcs;
  uint32_t bitrate = 0;
  // The first pass (at the first packet) sees a rate; the estimate starts
  // at the pass 1000 ms later: 17 packets of 1000 bytes in the last 500 ms
  // (packets at 520, 550 ... 1000 ms for a pass at 1010 ms).
  f.Run(kStartMs + 990, {kSsrc});
  EXPECT_FALSE(f.estimator.LatestEstimate(&ssrcs, &bitrate));
  f.Run(kStartMs + 1030, {kSsrc});
  ASSERT_TRUE(f.estimator.LatestEstimate(&ssrcs, &bitrate));
  EXPECT_EQ(std::vector<uint32_t>{kSsrc}, ssrcs);
  EXPECT_EQ(17u * 1000 * 8 * 2, bitrate);
  // Three times the rate for five seconds: the estimate is only polled,
  // the rate-change step never runs, so it stays.
  f.Run(kStartMs + 6000, {kSsrc}, 3000);
  ASSERT_TRUE(f.estimator.LatestEstimate(&ssrcs, &bitrate));
  EXPECT_EQ(272000u, bitrate);
  // The region stays unknown: every detector keeps the start threshold.
  EXPECT_EQ(25.0, f.estimator.StreamThreshold(kSsrc));
  EXPECT_EQ(0, f.observer.calls);
}

TEST(BwerecvEstimator, IncomingBitrateMeter) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, int64_t>> samples;  // (bytes, time)
    int64_t now;
    uint32_t bps;
  };
  const Case cases[] = {
      {"empty", {}, 1000, 0},
      {"1000 bytes", {{1000, 1000}}, 1000, 16000},
      {"exactly 500 ms old stays", {{1000, 1000}}, 1500, 16000},
      {"501 ms old is dropped", {{1000, 1000}}, 1501, 0},
      {"window slides", {{1000, 1000}, {2000, 1200}, {3000, 1400}}, 1600, 80000},
      {"large sample in full", {{70000, 0}}, 0, 1120000},
      // 8 GB within the window: the 32-bit limit, not a wrapped rate.
      {"beyond 32 bits saturates", {{4000000000u, 0}, {4000000000u, 1}}, 1, std::numeric_limits<uint32_t>::max()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IncomingBitrateMeter meter;
    for (const auto& [bytes, time] : c.samples) meter.Add(bytes, time);
    EXPECT_EQ(c.bps, meter.Rate(c.now));
  }
  IncomingBitrateMeter meter;
  meter.Add(1000, 0);
  meter.Add(1000, 400);
  meter.Add(1000, 800);  // prunes nothing yet: 800 ms - 0 > 500 drops the first
  EXPECT_EQ(2u, meter.SampleCount());
  meter.Clear();
  EXPECT_EQ(0u, meter.Rate(800));
}

TEST(BwerecvEstimator, PayloadSizeAndTransmissionOffset) {
  rtpbase_trace::TraceCapture trace;
  Fixture f;
  // A payload above 65535 bytes: the meter counts all of it, the detector
  // its low 16 bits (70000 & 0xFFFF = 4464).
  f.estimator.IncomingPacket(kStartMs, 70000, Header(5, 9000));
  // Same RTP timestamp, different send offsets: separate frame groups.
  f.estimator.IncomingPacket(kStartMs + 5, 1000, Header(5, 9000, 90));
  f.estimator.IncomingPacket(kStartMs + 10, 1000, Header(5, 12000, -100));
  EXPECT_EQ(1, trace.Count("BWE: recv filter(TS=9000 local=100000 size=4464)"));
  EXPECT_EQ(1, trace.Count("BWE: recv filter(TS=9090 local=100005 size=1000)"));
  f.clock.AdvanceTimeMilliseconds(10);
  f.estimator.Process();
  EXPECT_EQ(1, trace.Count("BWE: recv ratectl(signal=0 incoming=1152000 "));
  // A negative size is no content.
  f.estimator.IncomingPacket(kStartMs + 20, -5, Header(5, 15000));
  f.clock.AdvanceTimeMilliseconds(1000);
  f.estimator.Process();
  EXPECT_EQ(1, trace.Count("BWE: recv ratectl(signal=0 incoming=0 "));
}

TEST(BwerecvEstimator, OveruseUpdatesAtOnceAndWorstSignalWins) {
  rtpbase_trace::TraceCapture trace;
  Fixture f;
  // Three streams: 10 steady, 20 with a draining queue after 3 s, 30
  // with a growing one after 3 s.
  auto extra = [](uint32_t ssrc, int64_t group) {
    if (group < 100) return 0.0;
    return ssrc == 20 ? -3.0 : (ssrc == 30 ? 3.0 : 0.0);
  };
  const std::vector<uint32_t> ssrcs = {30, 10, 20};
  while (f.estimator.StreamSignal(30) != kBwOverusing && f.clock.TimeInMilliseconds() < kStartMs + 60000) {
    const uint32_t before = f.estimator.UpdateCount();
    f.Run(f.clock.TimeInMilliseconds() + 10, ssrcs, 1000, extra);
    if (f.estimator.StreamSignal(30) == kBwOverusing) {
      // The packet that turned the stream over-using updated at once.
      EXPECT_EQ(1, trace.Count("BWE: recv estimator(remote=30 triggered update)"));
      EXPECT_LE(before + 1, f.estimator.UpdateCount());
    }
  }
  ASSERT_EQ(kBwOverusing, f.estimator.StreamSignal(30));
  EXPECT_EQ(kBwUnderusing, f.estimator.StreamSignal(20));
  EXPECT_EQ(kBwNormal, f.estimator.StreamSignal(10));
  // The update saw the detectors in ascending SSRC order and reported the
  // worst signal (over-use).
  const std::string all = trace.All();
  const size_t triggered = all.find("remote=30 triggered update");
  const size_t p10 = all.find("remote=10 noise=", triggered);
  const size_t p20 = all.find("remote=20 noise=", triggered);
  const size_t p30 = all.find("remote=30 noise=", triggered);
  ASSERT_NE(std::string::npos, p30);
  EXPECT_LT(p10, p20);
  EXPECT_LT(p20, p30);
  EXPECT_NE(std::string::npos, all.find("BWE: recv ratectl(signal=2 ", p30));
  EXPECT_EQ(0, trace.CountLevel(webrtc::kTraceError));
  // No rate change is ever made, so every further packet of the stream
  // while it over-uses updates again.
  const int triggered_before = trace.Count("remote=30 triggered update");
  const uint32_t updates_before = f.estimator.UpdateCount();
  int packets = 0;
  for (int i = 0; i < 3 && f.estimator.StreamSignal(30) == kBwOverusing; ++i) {
    f.Run(f.clock.TimeInMilliseconds() + 30, {30}, 1000, extra);
    ++packets;
  }
  EXPECT_GT(packets, 0);
  EXPECT_EQ(triggered_before + packets, trace.Count("remote=30 triggered update"));
  EXPECT_LE(updates_before + static_cast<uint32_t>(packets), f.estimator.UpdateCount());

  // Under-use and normal streams only: the report says under-use.
  rtpbase_trace::TraceCapture second;
  Fixture g;
  while (g.estimator.StreamSignal(20) != kBwUnderusing && g.clock.TimeInMilliseconds() < kStartMs + 60000) {
    g.Run(g.clock.TimeInMilliseconds() + 10, {10, 20}, 1000, extra);
  }
  ASSERT_EQ(kBwUnderusing, g.estimator.StreamSignal(20));
  g.clock.AdvanceTimeMilliseconds(1000);
  second.Clear();
  g.estimator.Process();
  EXPECT_EQ(1, second.Count("BWE: recv ratectl(signal=1 "));
}

TEST(BwerecvEstimator, SilentStreamsTimeOutAndRemovalKeepsTheEstimate) {
  rtpbase_trace::TraceCapture trace;
  Fixture f;
  f.Run(kStartMs + 2000, {7, 8});
  std::vector<uint32_t> ssrcs;
  uint32_t bitrate = 0;
  ASSERT_TRUE(f.estimator.LatestEstimate(&ssrcs, &bitrate));
  EXPECT_EQ((std::vector<uint32_t>{7, 8}), ssrcs);
  // Stream 7 goes silent; after more than 2000 ms it is dropped and no
  // longer counted in the mean noise.
  f.Run(kStartMs + 5000, {8});
  EXPECT_EQ(1, trace.Count("BWE: recv estimator(remote=7 timeout)"));
  EXPECT_EQ(1u, f.estimator.StreamCount());
  ASSERT_TRUE(f.estimator.LatestEstimate(&ssrcs, &bitrate));
  EXPECT_EQ(std::vector<uint32_t>{8}, ssrcs);
  // Removing an unknown SSRC does nothing; removing the last stream keeps
  // the estimate valid (no streams, 0 bps) until the next update, which
  // finds no stream and resets it.
  f.estimator.RemoveSsrc(99);
  EXPECT_EQ(1u, f.estimator.StreamCount());
  f.estimator.RemoveSsrc(8);
  ASSERT_TRUE(f.estimator.LatestEstimate(&ssrcs, &bitrate));
  EXPECT_TRUE(ssrcs.empty());
  EXPECT_EQ(0u, bitrate);
  f.clock.AdvanceTimeMilliseconds(1000);
  f.estimator.Process();
  EXPECT_FALSE(f.estimator.LatestEstimate(&ssrcs, &bitrate));
  // All streams silent: the same reset.
  Fixture g;
  g.Run(kStartMs + 2000, {3});
  ASSERT_TRUE(g.estimator.LatestEstimate(&ssrcs, &bitrate));
  g.Run(kStartMs + 5000, {});
  EXPECT_EQ(0u, g.estimator.StreamCount());
  EXPECT_FALSE(g.estimator.LatestEstimate(&ssrcs, &bitrate));
}

TEST(BwerecvEstimator, FactoryMakesTheEstimatorOnceRegistered) {
  mnettest::EstimatorCreatorRestore restore;
  webrtc::SingleStreamEstimatorFactory factory;
  SimulatedClock clock(0);
  CountingObserver observer;
  webrtc::RegisterSingleStreamEstimator();
  std::unique_ptr<webrtc::RemoteBitrateEstimator> made(factory.Create(3, 4, &observer, &clock));
  webrtc::SingleStreamEstimatorFactory::SetCreator(nullptr);
  ASSERT_NE(nullptr, made);
  EXPECT_NE(nullptr, dynamic_cast<RemoteBitrateEstimatorSingleStream*>(made.get()));
  std::vector<uint32_t> ssrcs;
  uint32_t bitrate = 0;
  EXPECT_FALSE(made->LatestEstimate(&ssrcs, &bitrate));
  // The process-thread side of the same object.
  webrtc::Module* module = made.get();
  EXPECT_EQ(0, module->TimeUntilNextProcess());
  EXPECT_EQ(0, module->ChangeId(5));
}

TEST(BwerecvEstimator, PacketsProcessAndPollsFromThreeThreads) {
  Fixture f;
  std::atomic<bool> done{false};
  std::thread process([&] {
    uint32_t rtt = 10;
    while (!done.load()) {
      if (f.estimator.TimeUntilNextProcess() <= 0) f.estimator.Process();
      f.estimator.OnRoundTripTime(rtt++ % 300);
      std::this_thread::yield();
    }
  });
  std::thread poll([&] {
    std::vector<uint32_t> ssrcs;
    uint32_t bitrate = 0;
    while (!done.load()) {
      f.estimator.LatestEstimate(&ssrcs, &bitrate);
      std::this_thread::yield();
    }
  });
  // The packet-delivery path: two streams, the second growing a queue.
  for (int64_t group = 0; group < 600; ++group) {
    f.clock.AdvanceTimeMilliseconds(30);
    const int64_t now = f.clock.TimeInMilliseconds();
    f.estimator.IncomingPacket(now, 1200, Header(1, static_cast<uint32_t>(group * 2700)));
    f.estimator.IncomingPacket(now + group / 2, 1200, Header(2, static_cast<uint32_t>(group * 2700)));
    if (group == 300) f.estimator.RemoveSsrc(1);
  }
  done = true;
  process.join();
  poll.join();
  EXPECT_EQ(2u, f.estimator.StreamCount());
  EXPECT_EQ(0, f.observer.calls);
}

}  // namespace bwerecv_estimator_test
