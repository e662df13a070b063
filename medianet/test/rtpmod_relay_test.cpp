// The seeded lossy relay of the pair tests: what it drops, delays,
// duplicates, reorders and flips is what its counters say, and the same
// seed over the same traffic makes the same decisions.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "testing/lossy_relay.h"
#include "udp_test_util.h"

namespace rtpmod_relay_test {

using testing_lossy_relay::Counters;
using testing_lossy_relay::Impairment;
using testing_lossy_relay::LossyRelay;
using SteadyClock = std::chrono::steady_clock;

// A UDP socket on 127.0.0.1 with a kernel-chosen port and the default receive buffer.
struct Peer : udp_test_util::LoopbackUdp {
  Peer() : LoopbackUdp(0) {}
};

// The number goes big-endian into the first four bytes, so 300 becomes 00 00 01 2C; the other 28
// bytes are filler.
std::vector<uint8_t> Numbered(uint32_t n) {
  std::vector<uint8_t> b(32, 0x5A);
  b[0] = static_cast<uint8_t>(n >> 24);
  b[1] = static_cast<uint8_t>(n >> 16);
  b[2] = static_cast<uint8_t>(n >> 8);
  b[3] = static_cast<uint8_t>(n);
  return b;
}
// The buffer must hold at least four bytes, as the indexing is unchecked. Widening to uint32_t
// before the shift keeps a top byte of 0x80 or more out of int's sign bit.
uint32_t NumberOf(const std::vector<uint8_t>& b) {
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

// What one run produced: arrived keeps order and duplicates, while dropped is a set, so that two
// runs can be compared whatever order the drops were recorded in.
struct RunResult {
  Counters counters;
  std::vector<uint32_t> arrived;  // numbers in arrival order
  std::set<uint32_t> dropped;
};

// Sends count numbered datagrams from A to B, one every 1 ms (so that
// arrival order equals send order), and collects what B receives.
RunResult RunTraffic(uint64_t seed, const Impairment& imp, int count) {
  Peer a, b;
  // The seed drives the relay's random decisions, so it and the traffic together determine the
  // outcome of a run.
  LossyRelay relay(seed);
  EXPECT_TRUE(relay.ok());
  relay.SetEndpoints(a.port(), b.port());
  relay.Configure(testing_lossy_relay::kAtoB, imp);
  EXPECT_TRUE(relay.Start());
  RunResult r;
  for (int i = 0; i < count; ++i) {
    a.SendTo(relay.port_a(), Numbered(static_cast<uint32_t>(i)));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Read as we go so that B's socket buffer never overflows.
    for (std::vector<uint8_t> got = b.Receive(0); !got.empty(); got = b.Receive(0)) r.arrived.push_back(NumberOf(got));
  }
  // The deadline keeps a lost datagram from hanging the test; the run then returns what it has,
  // and the caller's checks on the counts fail.
  const auto deadline = SteadyClock::now() + std::chrono::seconds(10);
  for (;;) {
    r.counters = relay.counters(testing_lossy_relay::kAtoB);
    // All three conditions are needed: the relay has read every datagram, holds none back for a
    // delay, and B has read everything forwarded. Stopping on the first alone would miss delayed
    // datagrams and those still in B's socket.
    if (r.counters.received == static_cast<uint64_t>(count) && relay.pending() == 0 &&
        r.arrived.size() == r.counters.forwarded)
      break;
    if (SteadyClock::now() > deadline) break;
    // Waiting up to 20 ms for a datagram also paces the loop, so it does not spin on the counters.
    std::vector<uint8_t> got = b.Receive(20);
    if (!got.empty()) r.arrived.push_back(NumberOf(got));
  }
  for (const auto& p : r.counters.dropped_packets) r.dropped.insert(NumberOf(p));
  relay.Stop();
  return r;
}

TEST(RtpmodRelay, LossMatchesCountersAndSeed) {
  Impairment imp;
  imp.loss = 0.1;
  imp.burst_start = 0.02;
  imp.burst_continue = 0.5;
  const RunResult first = RunTraffic(7, imp, 400);
  ASSERT_EQ(400u, first.counters.received);
  // Each number is sent once, so the sizes agree only if no datagram was recorded as dropped
  // twice.
  EXPECT_EQ(first.counters.dropped, first.dropped.size());
  EXPECT_GT(first.counters.dropped, 20u);
  EXPECT_GT(first.counters.burst_dropped, 0u);
  EXPECT_EQ(400u - first.counters.dropped, first.counters.forwarded);
  ASSERT_EQ(first.counters.forwarded, first.arrived.size());
  // Arrivals and drops add up to 400, so a union of 400 distinct numbers also means that no number
  // is in both groups.
  std::set<uint32_t> all(first.arrived.begin(), first.arrived.end());
  all.insert(first.dropped.begin(), first.dropped.end());
  EXPECT_EQ(400u, all.size());  // every number either arrived or was dropped

  const RunResult again = RunTraffic(7, imp, 400);
  EXPECT_EQ(first.dropped, again.dropped);
  // Another seed must change which numbers are lost, not necessarily how many, so the sets are
  // compared and not the counts.
  const RunResult other = RunTraffic(8, imp, 400);
  EXPECT_NE(first.dropped, other.dropped);
}

TEST(RtpmodRelay, DelayAppliesBothWays) {
  Peer a, b;
  LossyRelay relay(1);
  relay.SetEndpoints(a.port(), b.port());
  Impairment ab;
  // The two delays differ so that a mix-up of directions shows: swapped, the way back would take
  // about 40 ms and miss its bound of 80.
  ab.delay_ms = 40;
  Impairment ba;
  ba.delay_ms = 80;
  relay.Configure(testing_lossy_relay::kAtoB, ab);
  relay.Configure(testing_lossy_relay::kBtoA, ba);
  ASSERT_TRUE(relay.Start());
  const auto t0 = SteadyClock::now();
  a.SendTo(relay.port_a(), Numbered(1));
  ASSERT_EQ(1u, NumberOf(b.Receive(2000)));
  const auto t1 = SteadyClock::now();
  b.SendTo(relay.port_b(), Numbered(2));
  ASSERT_EQ(2u, NumberOf(a.Receive(2000)));
  const auto t2 = SteadyClock::now();
  // Only lower bounds are checked, since a busy machine can add to a delay but not shorten it.
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(t1 - t0).count(), 40);
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(t2 - t1).count(), 80);
  EXPECT_EQ(1u, relay.counters(testing_lossy_relay::kBtoA).forwarded);
}

TEST(RtpmodRelay, DuplicatesReordersAndFlipsAreCounted) {
  Impairment imp;
  imp.duplicate = 0.1;
  imp.reorder = 0.1;
  // Datagrams leave about 1 ms apart, so one held for 5 ms more is overtaken by several sent after
  // it.
  imp.reorder_extra_ms = 5;
  imp.bit_flip = 0.1;
  const RunResult r = RunTraffic(3, imp, 300);
  ASSERT_EQ(300u, r.counters.received);
  EXPECT_EQ(0u, r.counters.dropped);
  EXPECT_GT(r.counters.duplicated, 0u);
  EXPECT_GT(r.counters.reordered, 0u);
  EXPECT_GT(r.counters.flipped, 0u);
  // Nothing is dropped, so each datagram is forwarded once and each duplicate adds one more.
  EXPECT_EQ(300u + r.counters.duplicated, r.counters.forwarded);
  EXPECT_EQ(r.counters.forwarded, r.arrived.size());
  // A flipped bit can push a number far out of range: 12 read as 1036 would make the 13 after it
  // look late. Requiring the earlier number to be below 300 leaves such pairs out.
  size_t out_of_order = 0;
  for (size_t i = 1; i < r.arrived.size(); ++i)
    if (r.arrived[i] < r.arrived[i - 1] && r.arrived[i - 1] < 300) ++out_of_order;
  EXPECT_GT(out_of_order, 0u);
}

TEST(RtpmodRelay, SelectLimitsTheImpairments) {
  Impairment imp;
  // With certain loss the result no longer depends on the seed: of the numbers 0 to 49, exactly
  // the 25 odd ones are dropped.
  imp.loss = 1.0;
  // p[3] is the low byte of the number as Numbered() writes it, so its lowest bit tells odd from
  // even.
  imp.select = [](const uint8_t* p, size_t n) { return n > 0 && (p[3] & 1) != 0; };  // odd numbers only
  const RunResult r = RunTraffic(5, imp, 50);
  EXPECT_EQ(25u, r.counters.dropped);
  for (uint32_t n : r.dropped) EXPECT_EQ(1u, n & 1);
  for (uint32_t n : r.arrived) EXPECT_EQ(0u, n & 1);
}

}  // namespace rtpmod_relay_test
