// What a peer can make the RTCP receiver keep and do: floods of new SSRCs
// in SDES, sender reports and TMMBR requests leave bounded tables, cost a
// bounded time per datagram and a bounded number of trace lines, and the
// real remote's reports keep working through them; a TMMBN item that reads
// as 0 kbit/s with an overhead is refused; the TMMBR update from the
// receive path and from the process thread at once.

#include <gtest/gtest.h>
#include <malloc.h>
#include <time.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kit/clock.h"
#include "kit/trace.h"
#include "modules/rtp_rtcp/source/rtcp_receiver.h"
#include "modules/rtp_rtcp/source/rtcp_receiver_help.h"
#include "modules/rtp_rtcp/source/rtcp_utility.h"
#include "test/rtpbase_trace_capture.h"

namespace rtpmod_rtcp_bounds_test {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kLocal = 0x11223344;
constexpr uint32_t kRemote = 0x55667788;

void Put32(Bytes& b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
Bytes Packet(uint8_t count, uint8_t type, const Bytes& body) {
  Bytes b = {static_cast<uint8_t>(0x80 | count), type};
  const uint16_t words = static_cast<uint16_t>((body.size() + 4) / 4 - 1);
  b.push_back(static_cast<uint8_t>(words >> 8));
  b.push_back(static_cast<uint8_t>(words));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}
void Append(Bytes& to, const Bytes& what) { to.insert(to.end(), what.begin(), what.end()); }
Bytes Rr(uint32_t ssrc) {
  Bytes body;
  Put32(body, ssrc);
  return Packet(0, 201, body);
}
Bytes Sr(uint32_t ssrc, uint32_t packets = 50) {
  Bytes body;
  Put32(body, ssrc);
  for (uint32_t v : {0xE0000000u, 0x80000000u, 1234u, packets, 8000u}) Put32(body, v);
  return Packet(0, 200, body);
}
// One SDES packet of CNAME chunks, "c<ssrc>" each.
Bytes Sdes(const std::vector<uint32_t>& ssrcs) {
  Bytes body;
  for (uint32_t ssrc : ssrcs) {
    Put32(body, ssrc);
    const std::string name = "c" + std::to_string(ssrc);
    body.push_back(1);
    body.push_back(static_cast<uint8_t>(name.size()));
    body.insert(body.end(), name.begin(), name.end());
    body.push_back(0);  // end of the item list
    while (body.size() % 4 != 0) body.push_back(0);
  }
  return Packet(static_cast<uint8_t>(ssrcs.size()), 202, body);
}
// TMMBR (fmt 3) or TMMBN (fmt 4): sender, media SSRC, items of (ssrc,
// bit/s, overhead).
struct Item {
  uint32_t ssrc;
  uint64_t bps;
  uint32_t overhead;
};
Bytes Tmmb(uint8_t fmt, uint32_t sender, uint32_t media, const std::vector<Item>& items) {
  Bytes body;
  Put32(body, sender);
  Put32(body, media);
  for (const Item& it : items) {
    uint64_t mantissa = it.bps;
    uint32_t exp = 0;
    while (mantissa >= (1u << 17)) {
      mantissa >>= 1;
      ++exp;
    }
    Put32(body, it.ssrc);
    Put32(body, (exp << 26) | (static_cast<uint32_t>(mantissa) << 9) | it.overhead);
  }
  return Packet(fmt, 205, body);
}

// Heap bytes in use (0 where a sanitizer's allocator stands in for glibc's:
// the tests then rely on what the receiver reports).
size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// The tuples the receiver hands to its owner for the next TMMBN.
class Owner : public webrtc::RtcpReceiverOwner {
 public:
  uint32_t SendTimeOfSendReport(uint32_t) override { return 0; }
  void OnRequestSendReport() override {}
  void OnReceivedNACK(const std::set<uint16_t>&) override {}
  int32_t SetTMMBN(const webrtc::TmmbrSet* set) override {
    std::lock_guard<std::mutex> lock(mutex_);
    announced.clear();
    if (set == nullptr) return 0;
    for (uint32_t i = 0; i < set->lengthOfSet(); ++i) {
      if (set->BitrateAt(i) != 0) announced.push_back({set->SsrcAt(i), set->BitrateAt(i), set->PacketOH(i)});
    }
    return 0;
  }
  struct Tuple {
    uint32_t ssrc, kbps, overhead;
    bool operator==(const Tuple& o) const { return ssrc == o.ssrc && kbps == o.kbps && overhead == o.overhead; }
  };
  std::vector<Tuple> Announced() {
    std::lock_guard<std::mutex> lock(mutex_);
    return announced;
  }

 private:
  std::mutex mutex_;
  std::vector<Tuple> announced;
};

class Feedback : public webrtc::RtcpFeedbackObserver {
 public:
  void OnReceivedApp(int32_t, uint8_t, uint32_t, uint16_t, const uint8_t*) override {}
  void OnReceivedVoipMetric(int32_t, const webrtc::VoipMetricRecord*) override {}
  void OnRtcpTimeout(int32_t) override {}
  void OnReceivedSenderReport(int32_t, uint32_t ssrc, uint32_t, uint32_t, uint32_t) override {
    if (ssrc == kRemote) ++remote_reports;
  }
  void OnReceivedReceiverReport(int32_t, uint32_t) override {}
  std::atomic<int> remote_reports{0};
};

struct Rig {
  explicit Rig(bool sending) : clock(50'000'000), receiver(6, &clock, &owner) {
    receiver.RegisterRtcpObservers(nullptr, nullptr, &feedback);
    receiver.SetSSRC(kLocal);
    receiver.SetRemoteSSRC(kRemote);
    receiver.SetSendingStatus(sending);
  }
  // The datagram through the receiver as the module hands it on; the
  // processor time it took this thread in microseconds (not the time that
  // passed: on a busy machine the thread also waits for a core, which costs
  // the receiver nothing).
  double Feed(Bytes bytes) {
    const double start = ThreadCpuUs();
    webrtc::RTCPUtility::RTCPParser parser(bytes.data(), bytes.size(), true, false);
    EXPECT_TRUE(parser.IsValid());
    webrtc::RTCPHelp::RTCPPacketInformation info;
    EXPECT_EQ(0, receiver.IncomingRtcpPacket(info, &parser));
    receiver.TriggerCallbacks(info);
    return ThreadCpuUs() - start;
  }
  static double ThreadCpuUs() {
    timespec t{};
    EXPECT_EQ(0, clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t));
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
  }
  size_t Remotes() {
    std::map<uint32_t, webrtc::RemoteRtcpStat> remotes;
    receiver.RemoteReceived(&remotes);
    return remotes.size();
  }
  bool HasCname(uint32_t ssrc) {
    char name[webrtc::RTCP_CNAME_SIZE];
    return receiver.CNAME(ssrc, name) == 0;
  }
  webrtc::SimulatedClock clock;
  Owner owner;
  Feedback feedback;
  webrtc::RTCPReceiver receiver;
};

constexpr size_t kRemoteCap = webrtc::RTCPReceiver::kMaxRemoteRecords;

// 31 CNAME chunks a datagram, each a new SSRC, 100,000 in all, one
// millisecond of clock a datagram; the real remote reports once a second.
TEST(RtpmodRtcpBounds, SdesFloodOfNewSsrcs) {
  Rig rig(false);
  rtpbase_trace::TraceCapture trace(webrtc::kTraceDefaultLevelFilter);
  Bytes first = Sr(kRemote);
  Append(first, Sdes({kRemote}));
  rig.Feed(first);
  ASSERT_TRUE(rig.HasCname(kRemote));
  const size_t heap_before = HeapInUse();
  constexpr uint32_t kFlood = 100'000;
  double worst_us = 0, total_us = 0;
  int datagrams = 0;
  for (uint32_t next = 1; next <= kFlood;) {
    std::vector<uint32_t> ssrcs;
    for (int i = 0; i < 31 && next <= kFlood; ++i) ssrcs.push_back(0x70000000u + next++);
    Bytes d = Rr(ssrcs[0]);
    Append(d, Sdes(ssrcs));
    const double us = rig.Feed(d);
    total_us += us;
    worst_us = std::max(worst_us, us);
    ++datagrams;
    rig.clock.AdvanceTimeMilliseconds(1);
    if (datagrams % 1000 == 0) {
      Bytes report = Sr(kRemote);
      Append(report, Sdes({kRemote}));
      rig.Feed(report);
    }
  }
  const size_t grown = HeapInUse() - std::min(HeapInUse(), heap_before);
  std::printf("SDES flood: %d datagrams, %.1f us average, %.1f us worst, heap +%zu bytes, %d default trace lines\n",
              datagrams, total_us / datagrams, worst_us, grown, static_cast<int>(trace.Size()));
  EXPECT_LT(grown, 512u * 1024u);
  // The newest CNAMEs are kept, the oldest are gone, the remote's stays.
  EXPECT_TRUE(rig.HasCname(kRemote));
  EXPECT_TRUE(rig.HasCname(0x70000000u + kFlood));
  EXPECT_FALSE(rig.HasCname(0x70000000u + 1));
  size_t kept = 0;
  for (uint32_t i = 1; i <= kFlood; ++i) kept += rig.HasCname(0x70000000u + i) ? 1 : 0;
  EXPECT_LE(kept, kRemoteCap);
  EXPECT_LT(static_cast<int>(trace.Size()), 50);
  // 25 s of silence from the flood's SSRCs: their CNAMEs expire; the
  // remote keeps reporting and keeps its own.
  for (int s = 0; s < 27; ++s) {
    rig.clock.AdvanceTimeMilliseconds(1000);
    Bytes report = Sr(kRemote);
    Append(report, Sdes({kRemote}));
    rig.Feed(report);
    rig.receiver.UpdateRemoteTimers();
  }
  EXPECT_FALSE(rig.HasCname(0x70000000u + kFlood));
  EXPECT_TRUE(rig.HasCname(kRemote));
  webrtc::SenderInfo info;
  ASSERT_EQ(0, rig.receiver.SenderInfoReceived(&info));
  EXPECT_EQ(50u, info.sendPacketCount);
}

// 50 sender reports a datagram, each from a new SSRC, 20,000 in all.
TEST(RtpmodRtcpBounds, SenderReportFloodOfNewSsrcs) {
  Rig rig(false);
  rtpbase_trace::TraceCapture trace(webrtc::kTraceDefaultLevelFilter);
  rig.Feed(Sr(kRemote));
  const size_t heap_before = HeapInUse();
  constexpr uint32_t kFlood = 20'000;
  double total_us = 0;
  int datagrams = 0;
  for (uint32_t next = 1; next <= kFlood;) {
    Bytes d;
    for (int i = 0; i < 50 && next <= kFlood; ++i) Append(d, Sr(0x60000000u + next++));
    total_us += rig.Feed(d);
    ++datagrams;
    rig.clock.AdvanceTimeMilliseconds(1);
  }
  const size_t grown = HeapInUse() - std::min(HeapInUse(), heap_before);
  std::printf("SR flood: %d datagrams, %.1f us average, heap +%zu bytes, %d default trace lines\n", datagrams,
              total_us / datagrams, grown, static_cast<int>(trace.Size()));
  EXPECT_LE(rig.Remotes(), kRemoteCap);
  EXPECT_LT(grown, 512u * 1024u);
  EXPECT_LT(static_cast<int>(trace.Size()), 50);
  // The real remote's record stayed; its next report is taken.
  const int before = rig.feedback.remote_reports.load();
  rig.Feed(Sr(kRemote, 77));
  EXPECT_EQ(before + 1, rig.feedback.remote_reports.load());
  webrtc::SenderInfo info;
  ASSERT_EQ(0, rig.receiver.SenderInfoReceived(&info));
  EXPECT_EQ(77u, info.sendPacketCount);
  std::map<uint32_t, webrtc::RemoteRtcpStat> remotes;
  rig.receiver.RemoteReceived(&remotes);
  EXPECT_EQ(1u, remotes.count(kRemote));
}

// The remote's own request, then one TMMBR a datagram with a new media
// SSRC (each a new requester) from the same remote, 2,000 in all.
TEST(RtpmodRtcpBounds, TmmbrFloodOfNewRequesters) {
  Rig rig(true);
  Bytes own = Rr(kRemote);
  Append(own, Tmmb(3, kRemote, 0, {{kLocal, 300000, 40}}));
  rig.Feed(own);
  ASSERT_EQ(1, rig.receiver.TMMBRReceived(0, 0, nullptr));
  constexpr uint32_t kFlood = 2'000;
  double last_total_us = 0;
  for (uint32_t i = 1; i <= kFlood; ++i) {
    Bytes d = Rr(kRemote);
    Append(d, Tmmb(3, kRemote, 0x50000000u + i, {{kLocal, 200000u + i * 1000u, 20 + i % 200}}));
    const double us = rig.Feed(d);
    if (i > kFlood - 100) last_total_us += us;
    rig.clock.AdvanceTimeMilliseconds(1);
  }
  const int32_t tuples = rig.receiver.TMMBRReceived(0, 0, nullptr);
  std::printf("TMMBR flood: %d tuples kept, %.1f us a datagram over the last 100\n", tuples, last_total_us / 100);
  EXPECT_LE(tuples, static_cast<int32_t>(webrtc::RTCPHelp::kMaxTmmbrTuplesPerRemote));
  EXPECT_LT(last_total_us / 100, 2000.0);
  // The remote's own request again, the lowest of all: it heads the set
  // announced next.
  Bytes again = Rr(kRemote);
  Append(again, Tmmb(3, kRemote, 0, {{kLocal, 100000, 40}}));
  rig.Feed(again);
  const auto after = rig.owner.Announced();
  ASSERT_FALSE(after.empty());
  EXPECT_EQ((Owner::Tuple{kRemote, 100, 40}), after.front());
}

// Requests from many remotes, each with its own requesters: the tuples of
// all of them stay within the per-remote cap times the remote cap.
TEST(RtpmodRtcpBounds, TmmbrFromManyRemotes) {
  Rig rig(true);
  for (uint32_t r = 1; r <= 3 * kRemoteCap; ++r) {
    for (uint32_t i = 1; i <= 3 * webrtc::RTCPHelp::kMaxTmmbrTuplesPerRemote; ++i) {
      Bytes d = Rr(0x40000000u + r);
      Append(d, Tmmb(3, 0x40000000u + r, 0x30000000u + r * 1000 + i, {{kLocal, 100000u + i * 997u, 10 + i}}));
      rig.Feed(d);
    }
  }
  EXPECT_LE(rig.Remotes(), kRemoteCap);
  EXPECT_LE(rig.receiver.TMMBRReceived(0, 0, nullptr),
            static_cast<int32_t>(kRemoteCap * webrtc::RTCPHelp::kMaxTmmbrTuplesPerRemote));
}

// A TMMBN item of 500 bit/s reads as 0 kbit/s: with an overhead it is
// refused where it is parsed; the other items of the packet are kept. A
// TMMBR item of that form is refused too.
TEST(RtpmodRtcpBounds, ZeroKbpsItemWithAnOverheadIsRefused) {
  Bytes tmmbn = Tmmb(4, kRemote, 0, {{kLocal, 500, 40}, {kLocal, 200000, 30}, {kLocal, 0, 0}});
  std::vector<std::pair<uint32_t, uint32_t>> items;
  {
    Bytes copy = tmmbn;
    webrtc::RTCPUtility::RTCPParser parser(copy.data(), copy.size(), true, false);
    ASSERT_TRUE(parser.IsValid());
    for (auto kind = parser.Begin(); kind != webrtc::RTCPUtility::kRtcpNotValidCode; kind = parser.Iterate()) {
      if (kind == webrtc::RTCPUtility::kRtcpTmmbnItemCode)
        items.push_back({parser.Packet().TMMBNItem.MaxTotalMediaBitRate, parser.Packet().TMMBNItem.MeasuredOverhead});
    }
  }
  EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{200, 30}, {0, 0}}), items);

  // A receiving module's bounding set from that TMMBN: the refused item
  // never reaches it (it would have tripped the TMMBR build's check).
  Rig rig(false);
  Bytes d = Sr(kRemote);
  Append(d, tmmbn);
  rig.Feed(d);
  webrtc::TmmbrSet set;
  bool owner = false;
  const int32_t n = rig.receiver.BoundingSet(&owner, &set);
  ASSERT_EQ(2, n);
  for (int32_t i = 0; i < n; ++i) EXPECT_TRUE(set.BitrateAt(i) != 0 || set.PacketOH(i) == 0) << i;

  Rig sender(true);
  Bytes r = Rr(kRemote);
  Append(r, Tmmb(3, kRemote, 0, {{kLocal, 500, 40}}));
  sender.Feed(r);
  EXPECT_EQ(0, sender.receiver.TMMBRReceived(0, 0, nullptr));
}

// The receive path (TMMBR datagrams, each followed by the update) and the
// process thread (the update after a time-out) at once: one update at a
// time, and the set handed to the owner is whole.
TEST(RtpmodRtcpBounds, TmmbrUpdateFromBothCallers) {
  Rig rig(true);
  constexpr int kRounds = 1500;
  std::atomic<bool> receiving{true};
  std::thread process([&] {
    int updates = 0;
    while (receiving.load() || updates < 50) {
      EXPECT_EQ(0, rig.receiver.UpdateTmmbr());
      ++updates;
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    const uint32_t remote = 0x20000000u + static_cast<uint32_t>(i % 5);
    Bytes d = Rr(remote);
    Append(d, Tmmb(3, remote, 0x21000000u + static_cast<uint32_t>(i % 13),
                   {{kLocal, 100000u + static_cast<uint32_t>(i % 17) * 10000u, 10u + static_cast<uint32_t>(i % 23)}}));
    rig.Feed(d);
  }
  receiving = false;
  process.join();
  // Every announced tuple is one a remote asked for.
  for (const auto& t : rig.owner.Announced()) {
    EXPECT_GE(t.kbps, 100u);
    EXPECT_LE(t.kbps, 260u);
    EXPECT_GE(t.overhead, 10u);
    EXPECT_LE(t.overhead, 32u);
  }
}

}  // namespace rtpmod_rtcp_bounds_test
