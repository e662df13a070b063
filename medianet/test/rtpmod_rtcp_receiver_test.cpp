// The RTCP receiver on a driven clock: the TMMBR/TMMBN round trip between
// two modules (the bounding sets of the TMMBR helper's examples), the
// round-trip computation from LSR/DLSR, and the packet walk's edge cases.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "kit/clock.h"
#include "kit/transport.h"
#include "modules/rtp_rtcp/source/rtcp_receiver.h"
#include "modules/rtp_rtcp/source/rtp_header_reader.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "modules/rtp_rtcp/source/bitrate_meter.h"
#include "test/rtpbase_trace_capture.h"
#include "test/rtpsend_pcap.h"

namespace rtpmod_rtcp_receiver_test {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kLocal = 0x11223344;
constexpr uint32_t kRemote = 0x55667788;

void Put32(Bytes& b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
// One RTCP packet: header with count and type, then the body (whole words).
Bytes Packet(uint8_t count, uint8_t type, const Bytes& body) {
  Bytes b = {static_cast<uint8_t>(0x80 | count), type};
  Put16(b, static_cast<uint16_t>((body.size() + 4) / 4 - 1));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}
Bytes Rr(uint32_t ssrc) {
  Bytes body;
  Put32(body, ssrc);
  return Packet(0, 201, body);
}
Bytes RrWithBlock(uint32_t ssrc, uint32_t source, uint32_t lsr, uint32_t dlsr) {
  Bytes body;
  Put32(body, ssrc);
  Put32(body, source);
  Put32(body, (10u << 24) | 3);
  Put32(body, 1000);
  Put32(body, 20);
  Put32(body, lsr);
  Put32(body, dlsr);
  return Packet(1, 201, body);
}
Bytes Sr(uint32_t ssrc) {
  Bytes body;
  Put32(body, ssrc);
  for (uint32_t v : {0xE0000000u, 0x80000000u, 1234u, 50u, 8000u}) Put32(body, v);
  return Packet(0, 200, body);
}
// TMMBR (fmt 3) or TMMBN (fmt 4) with one item per (ssrc, kbps, overhead).
struct TmmbItem {
  uint32_t ssrc;
  uint32_t kbps;
  uint32_t overhead;
};
Bytes Tmmb(uint8_t fmt, uint32_t sender, const std::vector<TmmbItem>& items) {
  Bytes body;
  Put32(body, sender);
  Put32(body, 0);
  for (const TmmbItem& it : items) {
    uint32_t mantissa = it.kbps * 1000;
    uint32_t exp = 0;
    while (mantissa >= (1u << 17)) {
      mantissa >>= 1;
      ++exp;
    }
    Put32(body, it.ssrc);
    Put32(body, (exp << 26) | (mantissa << 9) | it.overhead);
  }
  return Packet(fmt, 205, body);
}
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class CaptureTransport : public webrtc::Transport {
 public:
  int SendPacket(int, const void*, int len) override { return len; }
  int SendRTCPPacket(int, const void* data, int len) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    rtcp.emplace_back(p, p + len);
    return len;
  }
  int SendRTCPPacketEx(int c, const void* data, int len, int) override { return SendRTCPPacket(c, data, len); }
  std::vector<Bytes> rtcp;

 private:
  std::mutex mutex_;
};

std::unique_ptr<webrtc::ModuleRtpRtcpImpl> MakeModule(webrtc::Clock* clock, webrtc::Transport* transport,
                                                      uint32_t ssrc, bool sending) {
  webrtc::RtpRtcp::Config config;
  config.id = 4;
  config.audio = true;
  config.clock = clock;
  config.outgoing_transport = transport;
  std::unique_ptr<webrtc::ModuleRtpRtcpImpl> m(
      static_cast<webrtc::ModuleRtpRtcpImpl*>(webrtc::RtpRtcp::CreateModule(config)));
  m->SetSSRC(ssrc);
  m->SetRTCPStatus(webrtc::kRtcpMethodCompound);
  if (sending) {
    m->SetSendingMediaStatus(true);
    m->SetSendingStatus(true);
  }
  return m;
}

int32_t Feed(webrtc::ModuleRtpRtcpImpl* m, Bytes bytes) {
  return m->IncomingRtcpPacket(bytes.empty() ? nullptr : bytes.data(), static_cast<uint16_t>(bytes.size()));
}

// A video module sending I420 as payload type 96 (a codec maximum of
// max_kbps), RTCP compound, sending on.
std::unique_ptr<webrtc::ModuleRtpRtcpImpl> MakeVideoSender(webrtc::Clock* clock, webrtc::Transport* transport,
                                                           uint32_t max_kbps = 0) {
  webrtc::RtpRtcp::Config config;
  config.id = 4;
  config.clock = clock;
  config.outgoing_transport = transport;
  std::unique_ptr<webrtc::ModuleRtpRtcpImpl> m(
      static_cast<webrtc::ModuleRtpRtcpImpl*>(webrtc::RtpRtcp::CreateModule(config)));
  webrtc::VideoCodec codec;
  std::strcpy(codec.plName, "I420");
  codec.plType = 96;
  codec.maxBitrate = max_kbps;
  EXPECT_EQ(0, m->RegisterSendPayload(codec));
  m->SetSendingMediaStatus(true);
  m->SetSendingStatus(true);
  m->SetRTCPStatus(webrtc::kRtcpMethodCompound);  // first report 500 ms ahead
  return m;
}

// PCMU registered for receiving, and 160-byte RTP packets from kRemote
// handed to the module (timestamp 160 x sequence number).
class PcmuIntake {
 public:
  explicit PcmuIntake(webrtc::ModuleRtpRtcpImpl* m) : module_(m), reader_(webrtc::RtpHeaderReader::Create(4)) {
    webrtc::VoiceCodec pcmu{};
    pcmu.pltype = 0;
    std::strcpy(pcmu.plname, "PCMU");
    pcmu.plfreq = 8000;
    pcmu.channels = 1;
    pcmu.rate = 64000;
    EXPECT_EQ(0, m->RegisterReceivePayload(pcmu));
  }
  void Receive(uint16_t seq) { Receive(seq, 0, 160); }
  // A packet of the stream's SSRC with any payload type and payload size.
  void Receive(uint16_t seq, uint8_t payload_type, size_t payload_size) {
    Bytes packet = {0x80, payload_type};
    Put16(packet, seq);
    Put32(packet, 160u * seq);
    Put32(packet, kRemote);
    packet.resize(packet.size() + payload_size, 0xFF);
    webrtc::RtpHeader header;
    ASSERT_TRUE(reader_->Parse(packet.data(), static_cast<int32_t>(packet.size()), &header));
    module_->IncomingRtpPacket(packet.data(), static_cast<uint16_t>(packet.size()), &header, 0, 0);
  }

 private:
  webrtc::ModuleRtpRtcpImpl* module_;
  std::unique_ptr<webrtc::RtpHeaderReader> reader_;
};

// The TMMBN packet (type 205, fmt 4) inside a compound packet, if any.
Bytes FindTmmbn(const Bytes& compound) {
  size_t pos = 0;
  while (pos + 4 <= compound.size()) {
    const size_t length = (static_cast<size_t>(webrtc::ReadU16BigEndian(&compound[pos + 2])) + 1) * 4;
    if (pos + length > compound.size()) break;
    if (compound[pos + 1] == 205 && (compound[pos] & 0x1F) == 4)
      return Bytes(compound.begin() + static_cast<long>(pos), compound.begin() + static_cast<long>(pos + length));
    pos += length;
  }
  return {};
}

struct Tuple {
  uint32_t kbps;
  uint32_t overhead;
  bool operator<(const Tuple& o) const { return kbps != o.kbps ? kbps < o.kbps : overhead < o.overhead; }
  bool operator==(const Tuple& o) const { return kbps == o.kbps && overhead == o.overhead; }
};

// Remotes ask the media sender for limits (TMMBR); the sender works out the
// bounding set and announces it (TMMBN); a receiving module takes that
// TMMBN as the bounding set of its remote.
TEST(RtpmodRtcpReceiver, TmmbrRoundTripBoundingSets) {
  struct Case {
    const char* name;
    std::vector<Tuple> requests;
    std::vector<Tuple> bounding;
  };
  const Case cases[] = {
      {"one candidate", {{200, 40}}, {{200, 40}}},
      {"beyond the first line's maximum", {{100, 10}, {200, 30}, {300, 20}}, {{100, 10}, {200, 30}}},
      {"a later tuple removes an earlier one", {{100, 10}, {150, 20}, {120, 30}}, {{100, 10}, {120, 30}}},
      {"same overhead", {{100, 10}, {200, 10}}, {{100, 10}}},
      {"removal from the top twice", {{100, 10}, {110, 20}, {130, 30}, {120, 100}}, {{100, 10}, {120, 100}}},
      {"unsorted input", {{210, 30}, {100, 10}, {150, 20}}, {{100, 10}, {150, 20}, {210, 30}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    webrtc::SimulatedClock clock(50'000'000);
    CaptureTransport sender_out, receiver_out;
    auto sender = MakeModule(&clock, &sender_out, kLocal, true);
    auto receiver = MakeModule(&clock, &receiver_out, kRemote, false);
    receiver->SetRemoteSSRC(kLocal);
    for (size_t i = 0; i < c.requests.size(); ++i) {
      const uint32_t requester = 0x1000 + static_cast<uint32_t>(i);
      ASSERT_EQ(0, Feed(sender.get(), Concat({Rr(requester), Tmmb(3, requester, {{kLocal, c.requests[i].kbps,
                                                                                   c.requests[i].overhead}})})));
    }
    sender_out.rtcp.clear();
    ASSERT_EQ(0, sender->SendRTCP(webrtc::kSendReport));
    ASSERT_FALSE(sender_out.rtcp.empty());
    const Bytes tmmbn = FindTmmbn(sender_out.rtcp.back());
    ASSERT_FALSE(tmmbn.empty()) << "no TMMBN in the sender's report";
    // The receiving module needs its remote's record: an SR first.
    ASSERT_EQ(0, Feed(receiver.get(), Concat({Sr(kLocal), tmmbn})));
    webrtc::TmmbrSet set;
    bool owner = false;
    const int32_t n = receiver->rtcp_receiver()->BoundingSet(&owner, &set);
    ASSERT_EQ(static_cast<int32_t>(c.bounding.size()), n);
    std::vector<Tuple> got;
    for (int32_t i = 0; i < n; ++i) got.push_back({set.BitrateAt(i), set.PacketOH(i)});
    std::sort(got.begin(), got.end());
    EXPECT_EQ(c.bounding, got);
    EXPECT_FALSE(owner);
  }
}

class FakeOwner : public webrtc::RtcpReceiverOwner {
 public:
  uint32_t SendTimeOfSendReport(uint32_t lsr) override { return lsr == 0 ? 0 : send_time_ms; }
  void OnRequestSendReport() override { ++sr_requests; }
  void OnReceivedNACK(const std::set<uint16_t>& numbers) override { nacks.push_back(numbers); }
  int32_t SetTMMBN(const webrtc::TmmbrSet*) override { return 0; }
  uint32_t send_time_ms = 0;
  int sr_requests = 0;
  std::vector<std::set<uint16_t>> nacks;
};

class FakeFeedback : public webrtc::RtcpFeedbackObserver {
 public:
  void OnReceivedApp(int32_t, uint8_t, uint32_t, uint16_t, const uint8_t*) override { ++apps; }
  void OnReceivedVoipMetric(int32_t, const webrtc::VoipMetricRecord*) override {}
  void OnRtcpTimeout(int32_t) override { ++timeouts; }
  void OnReceivedSenderReport(int32_t, uint32_t ssrc, uint32_t, uint32_t, uint32_t) override {
    sender_reports.push_back(ssrc);
  }
  void OnReceivedReceiverReport(int32_t, uint32_t ssrc) override { receiver_reports.push_back(ssrc); }
  int apps = 0;
  int timeouts = 0;
  std::vector<uint32_t> sender_reports, receiver_reports;
};

class FakeIntra : public webrtc::IntraFrameObserver {
 public:
  void OnReceivedIntraFrameRequest(uint32_t) override { ++requests; }
  void OnReceivedSLI(uint32_t, uint8_t) override {}
  void OnReceivedRPSI(uint32_t, uint64_t id) override { rpsi.push_back(id); }
  void OnLocalSsrcChanged(uint32_t, uint32_t) override {}
  int requests = 0;
  std::vector<uint64_t> rpsi;
};

struct Rig {
  explicit Rig(bool sending) : clock(50'000'000), receiver(6, &clock, &owner) {
    receiver.RegisterRtcpObservers(&intra, nullptr, &feedback);
    receiver.SetSSRC(kLocal);
    receiver.SetRemoteSSRC(kRemote);
    receiver.SetSendingStatus(sending);
  }
  void Feed(Bytes bytes) {
    webrtc::RTCPUtility::RTCPParser parser(bytes.data(), bytes.size(), true, false);
    ASSERT_TRUE(parser.IsValid());
    webrtc::RTCPHelp::RTCPPacketInformation info;
    EXPECT_EQ(0, receiver.IncomingRtcpPacket(info, &parser));
    receiver.TriggerCallbacks(info);
  }
  webrtc::SimulatedClock clock;
  FakeOwner owner;
  FakeFeedback feedback;
  FakeIntra intra;
  webrtc::RTCPReceiver receiver;
};

// DLSR 0x18000 (1.5 s) and a send time 2000 ms before the receive time
// give 500 ms; a second report 700 ms gives an average of 600. LSR 0 gives
// no value.
TEST(RtpmodRtcpReceiver, RoundTripFromLsrAndDlsr) {
  Rig rig(true);
  const uint32_t now_ntp_ms = static_cast<uint32_t>(rig.clock.CurrentNtpInMilliseconds());
  rig.owner.send_time_ms = now_ntp_ms - 2000;
  rig.Feed(RrWithBlock(kRemote, kLocal, 0x1234, 0x18000));
  uint16_t rtt = 0, avg = 0, min_rtt = 0, max_rtt = 0;
  ASSERT_EQ(0, rig.receiver.RTT(kRemote, &rtt, &avg, &min_rtt, &max_rtt));
  EXPECT_NEAR(500, rtt, 1);
  EXPECT_EQ(rtt, avg);
  rig.owner.send_time_ms = now_ntp_ms - 2200;
  rig.Feed(RrWithBlock(kRemote, kLocal, 0x1234, 0x18000));
  ASSERT_EQ(0, rig.receiver.RTT(kRemote, &rtt, &avg, &min_rtt, &max_rtt));
  EXPECT_NEAR(700, rtt, 1);
  EXPECT_NEAR(600, avg, 1);
  EXPECT_NEAR(500, min_rtt, 1);
  EXPECT_NEAR(700, max_rtt, 1);
  rig.Feed(RrWithBlock(kRemote, kLocal, 0, 0x18000));  // LSR 0: nothing changes
  ASSERT_EQ(0, rig.receiver.RTT(kRemote, &rtt, &avg, &min_rtt, &max_rtt));
  EXPECT_NEAR(600, avg, 1);
  EXPECT_EQ(-1, rig.receiver.RTT(0x999, &rtt, nullptr, nullptr, nullptr));
}

TEST(RtpmodRtcpReceiver, WalkEdgeCases) {
  {
    // NACK of 65535 with bit 0: {0, 65535}; two NACKs make one call.
    Rig rig(true);
    Bytes n1, n2;
    Put32(n1, kRemote), Put32(n1, kLocal), Put16(n1, 65535), Put16(n1, 1);
    Put32(n2, kRemote), Put32(n2, kLocal), Put16(n2, 100), Put16(n2, 0);
    rig.Feed(Concat({Rr(kRemote), Packet(1, 205, n1), Packet(1, 205, n2)}));
    ASSERT_EQ(1u, rig.owner.nacks.size());
    EXPECT_EQ((std::set<uint16_t>{0, 100, 65535}), rig.owner.nacks[0]);
  }
  {
    // Not sending: an RR creates nothing; the observer still hears a receiver report.
    Rig rig(false);
    rig.Feed(RrWithBlock(kRemote, kLocal, 0x1234, 1));
    EXPECT_EQ(-1, rig.receiver.LastRemoteReportTime());
    EXPECT_EQ(-1, rig.receiver.RTT(kRemote, nullptr, nullptr, nullptr, nullptr));
    ASSERT_EQ(1u, rig.feedback.receiver_reports.size());
    // An SR from another SSRC is a receiver report; from the remote a sender report.
    rig.Feed(Sr(0x4444));
    EXPECT_EQ(2u, rig.feedback.receiver_reports.size());
    rig.Feed(Sr(kRemote));
    ASSERT_EQ(1u, rig.feedback.sender_reports.size());
    webrtc::SenderInfo info;
    EXPECT_EQ(0, rig.receiver.SenderInfoReceived(&info));
    EXPECT_EQ(50u, info.sendPacketCount);
    EXPECT_EQ(8000u, info.sendOctetCount);
  }
  {
    // FIR: the same sequence number is ignored, a new one within 17 ms too,
    // at 18 ms it counts. PLI with FIR: one request.
    Rig rig(true);
    auto fir = [](uint8_t seq) {
      Bytes b;
      Put32(b, kRemote), Put32(b, 0), Put32(b, 0), b.push_back(seq), b.push_back(0), b.push_back(0), b.push_back(0);
      return Packet(4, 206, b);
    };
    Bytes pli;
    Put32(pli, kRemote), Put32(pli, kLocal);
    rig.Feed(Concat({Rr(kRemote), Packet(1, 206, pli), fir(1)}));
    EXPECT_EQ(1, rig.intra.requests);
    rig.clock.AdvanceTimeMilliseconds(100);
    rig.Feed(Concat({Rr(kRemote), fir(1)}));
    EXPECT_EQ(1, rig.intra.requests);
    rig.clock.AdvanceTimeMilliseconds(100);
    rig.Feed(Concat({Rr(kRemote), fir(2)}));
    EXPECT_EQ(2, rig.intra.requests);
    rig.clock.AdvanceTimeMilliseconds(17);
    rig.Feed(Concat({Rr(kRemote), fir(3)}));
    EXPECT_EQ(2, rig.intra.requests);
    rig.clock.AdvanceTimeMilliseconds(1);
    rig.Feed(Concat({Rr(kRemote), fir(4)}));
    EXPECT_EQ(3, rig.intra.requests);
  }
  {
    // RPSI of 16 bits 0x81 0x02: picture id 130.
    Rig rig(true);
    Bytes b;
    Put32(b, kRemote), Put32(b, kLocal);
    for (uint8_t v : {0, 96, 0x81, 0x02}) b.push_back(v);
    rig.Feed(Concat({Rr(kRemote), Packet(3, 206, b)}));
    ASSERT_EQ(1u, rig.intra.rpsi.size());
    EXPECT_EQ(130u, rig.intra.rpsi[0]);
  }
  {
    // "epid" with subtype 31 stores the endpoint id; with 30 only the APP data.
    Rig rig(true);
    auto app = [](uint8_t sub, uint64_t v) {
      Bytes b;
      Put32(b, kRemote);
      for (char ch : {'e', 'p', 'i', 'd'}) b.push_back(static_cast<uint8_t>(ch));
      Put32(b, static_cast<uint32_t>(v >> 32)), Put32(b, static_cast<uint32_t>(v));
      return Packet(sub, 204, b);
    };
    rig.Feed(Concat({Rr(kRemote), app(30, 7)}));
    std::map<uint32_t, webrtc::RemoteRtcpStat> remotes;
    rig.receiver.RemoteReceived(&remotes);
    EXPECT_FALSE(remotes[kRemote].endpointIdValid);
    rig.Feed(Concat({Rr(kRemote), app(31, 0x0102030405060708ull)}));
    remotes.clear();
    rig.receiver.RemoteReceived(&remotes);
    EXPECT_TRUE(remotes[kRemote].endpointIdValid);
    EXPECT_EQ(0x0102030405060708ull, remotes[kRemote].endpointId);
    EXPECT_EQ(2, rig.feedback.apps);
  }
  {
    // A remote silent for 25000 ms stays, at 25001 ms it times out, and the
    // next pass removes it.
    Rig rig(true);
    rig.Feed(Rr(kRemote));
    rig.clock.AdvanceTimeMilliseconds(25000);
    EXPECT_FALSE(rig.receiver.UpdateRemoteTimers());
    rig.clock.AdvanceTimeMilliseconds(1);
    EXPECT_TRUE(rig.receiver.UpdateRemoteTimers());
    EXPECT_EQ(0, rig.receiver.LastRemoteReportTime());
    EXPECT_FALSE(rig.receiver.UpdateRemoteTimers());
    EXPECT_EQ(-1, rig.receiver.LastRemoteReportTime());
  }
}

TEST(RtpmodRtcpReceiver, ModuleIntakeChecks) {
  webrtc::SimulatedClock clock(50'000'000);
  CaptureTransport out;
  auto m = MakeModule(&clock, &out, kLocal, true);
  EXPECT_EQ(0, Feed(m.get(), Bytes{0x80, 0xC9, 0, 1, 0, 0, 0}));                  // 7 bytes
  EXPECT_EQ(0, Feed(m.get(), Bytes{0x40, 0xC9, 0, 1, 0, 0, 0, 1}));               // version 1
  // A length field that wraps to 0 octets: no valid first packet.
  EXPECT_EQ(-1, Feed(m.get(), Bytes{0x80, 0xC9, 0xFF, 0xFF, 1, 2, 3, 4}));
  EXPECT_EQ(0, Feed(m.get(), RrWithBlock(kRemote, kLocal, 0, 0)));
  std::list<webrtc::RTCPReportBlock> blocks;
  EXPECT_EQ(0, m->RemoteRTCPStat(&blocks));
  ASSERT_EQ(1u, blocks.size());
  EXPECT_EQ(kRemote, blocks.front().remoteSSRC);
  EXPECT_EQ(10, blocks.front().fractionLost);
}

// The first RTP packet received makes the module send a report before the
// packet is taken; the second does not.
TEST(RtpmodRtcpReceiver, FirstIncomingPacketSendsAReport) {
  webrtc::SimulatedClock clock(50'000'000);
  CaptureTransport out;
  auto m = MakeModule(&clock, &out, kLocal, false);
  PcmuIntake intake(m.get());
  auto receive = [&](uint16_t seq) { intake.Receive(seq); };
  rtpbase_trace::TraceCapture trace;
  receive(1);
  EXPECT_EQ(1, trace.Count("RTCP: send report (incoming first packet)"));
  EXPECT_EQ(1u, out.rtcp.size());
  clock.AdvanceTimeMilliseconds(20);
  receive(2);
  EXPECT_EQ(1, trace.Count("RTCP: send report (incoming first packet)"));
  EXPECT_EQ(1u, out.rtcp.size());
  EXPECT_EQ(kRemote, m->RemoteSSRC());
  // The last timestamp, the local time its frame arrived, and the payload's
  // clock rate.
  EXPECT_EQ(320u, m->RemoteTimestamp());
  EXPECT_EQ(50'020, m->LocalTimeOfRemoteTimeStamp());
  EXPECT_EQ(8000u, m->ReceivedPayloadInfo());
}

// An RTP time-out makes the next packet a first packet again: it sends the
// report the first packet sends. The periodic bitrate line gives the
// receive rate averaged over the meter's intervals, as it does the send
// rates (after a silent second: half of the second before it).
TEST(RtpmodRtcpReceiver, FirstPacketAfterATimeoutAndTheAverageReceiveRate) {
  webrtc::SimulatedClock clock(50'000'000);
  CaptureTransport out;
  auto m = MakeModule(&clock, &out, kLocal, false);
  webrtc::BitrateMeter expected(&clock);
  PcmuIntake intake(m.get());
  ASSERT_EQ(0, m->SetPacketTimeout(1000, 0));
  uint16_t seq = 0;
  auto receive = [&] {
    intake.Receive(++seq);
    expected.AddBytes(160);
  };
  rtpbase_trace::TraceCapture trace;
  const char* kFirst = "RTCP: send report (incoming first packet)";
  clock.AdvanceTimeMilliseconds(1000);
  m->Process();  // the meters' first tick opens their first interval
  expected.Tick();
  for (int i = 0; i < 10; ++i) {
    receive();
    clock.AdvanceTimeMilliseconds(90);
  }
  EXPECT_EQ(1, trace.Count(kFirst));
  clock.AdvanceTimeMilliseconds(100);
  m->Process();
  expected.Tick();
  EXPECT_EQ(12800u, expected.BitsPerSecond());
  clock.AdvanceTimeMilliseconds(1000);  // silent: the RTP time-out
  trace.Clear();
  m->Process();
  expected.Tick();
  EXPECT_EQ(6400u, expected.BitsPerSecond());
  EXPECT_EQ(1, trace.Count("receive(total=6400)")) << trace.All();
  const size_t reports = out.rtcp.size();
  receive();
  EXPECT_EQ(1, trace.Count(kFirst));
  EXPECT_EQ(reports + 1, out.rtcp.size());
  clock.AdvanceTimeMilliseconds(20);
  receive();
  EXPECT_EQ(1, trace.Count(kFirst));
}

// Packets the receiver refuses (an unregistered payload type, empty
// keep-alives) never set its receive time; a flood of them sends one
// first-packet report, not one each, beside a real stream none, and once
// accepted media has come (and timed out) the next first packet reports
// again.
TEST(RtpmodRtcpReceiver, AFloodOfRefusedPacketsSendsOneFirstPacketReport) {
  struct Case {
    const char* what;
    uint8_t payload_type;
    size_t payload_size;
  };
  const Case cases[] = {{"unregistered payload type", 50, 160}, {"empty keep-alive", 13, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    webrtc::SimulatedClock clock(50'000'000);
    CaptureTransport out;
    auto m = MakeModule(&clock, &out, kLocal, false);
    ASSERT_EQ(0, m->SetPacketTimeout(1000, 0));
    PcmuIntake intake(m.get());
    rtpbase_trace::TraceCapture trace;
    const char* kFirst = "RTCP: send report (incoming first packet)";
    uint16_t seq = 0;
    auto junk = [&](int n) {
      for (int i = 0; i < n; ++i) {
        clock.AdvanceTimeMilliseconds(1);
        intake.Receive(++seq, c.payload_type, c.payload_size);
      }
    };
    junk(1000);
    EXPECT_EQ(1, trace.Count(kFirst));
    EXPECT_EQ(1u, out.rtcp.size());
    EXPECT_EQ(0u, m->RemoteTimestamp()) << "nothing was taken";
    // Real media beside the junk: it is taken; the junk still sends nothing.
    for (int i = 0; i < 50; ++i) {
      clock.AdvanceTimeMilliseconds(20);
      intake.Receive(++seq);
      junk(10);
    }
    EXPECT_EQ(1u, out.rtcp.size());
    EXPECT_NE(0u, m->RemoteTimestamp());
    // A time-out: the next junk reports once, and media after it does not
    // report again.
    clock.AdvanceTimeMilliseconds(1500);
    m->Process();
    const size_t after_timeout = out.rtcp.size();
    junk(1000);
    EXPECT_EQ(2, trace.Count(kFirst));
    EXPECT_EQ(after_timeout + 1, out.rtcp.size());
    intake.Receive(++seq);
    EXPECT_EQ(after_timeout + 1, out.rtcp.size());
    // Media that times out and comes back reports as a first packet.
    clock.AdvanceTimeMilliseconds(1500);
    m->Process();
    const size_t quiet = out.rtcp.size();
    intake.Receive(++seq);
    EXPECT_EQ(3, trace.Count(kFirst));
    EXPECT_EQ(quiet + 1, out.rtcp.size());
  }
}

// A TMMBR of 500 kbit/s to a video sender whose codec allows 2000 kbit/s:
// the TMMBN announces 500 kbit/s (the codec's maximum is held in kbit/s),
// as a real dissector reads it; a request above the maximum is announced
// at the maximum.
TEST(RtpmodRtcpReceiver, TmmbnCapsAtTheCodecMaximumInKbps) {
  std::vector<Bytes> tmmbns;
  for (uint32_t kbps : {500u, 2500u}) {
    webrtc::SimulatedClock clock(50'000'000);
    CaptureTransport out;
    auto m = MakeVideoSender(&clock, &out, 2000);
    m->SetSSRC(kLocal);
    uint8_t frame[300] = {};
    ASSERT_EQ(0, m->SendOutgoingData(webrtc::kVideoFrameDelta, 96, 9000, -1, frame, sizeof frame));
    ASSERT_EQ(0, Feed(m.get(), Concat({Rr(kRemote), Tmmb(3, kRemote, {{kLocal, kbps, 40}})})));
    out.rtcp.clear();
    ASSERT_EQ(0, m->SendRTCP(webrtc::kSendReport));
    ASSERT_EQ(1u, out.rtcp.size());
    const Bytes tmmbn = FindTmmbn(out.rtcp[0]);
    ASSERT_FALSE(tmmbn.empty());
    tmmbns.push_back(out.rtcp[0]);
  }
  rtpsend_pcap::PcapWriter pcap;
  for (const Bytes& p : tmmbns) pcap.Add(p.data(), p.size(), 5005);
  const rtpsend_pcap::TsharkRun run = rtpsend_pcap::RunTshark(pcap, {"-d", "udp.port==5005,rtcp"});
  ASSERT_TRUE(run.ok()) << run.stderr_text;
  const std::vector<std::string> frames = run.Packets();
  ASSERT_EQ(2u, frames.size());
  // tshark gives the rate as "mantissa*2^exponent" bit/s.
  auto announced_bps = [](const std::string& frame) -> uint64_t {
    const std::string key = "Maximum total media bit rate: ";
    const size_t at = frame.find(key);
    if (at == std::string::npos) return 0;
    unsigned long long mantissa = 0;
    unsigned exponent = 0;
    if (std::sscanf(frame.c_str() + at + key.size(), "%llu*2^%u", &mantissa, &exponent) != 2) return 0;
    return mantissa << exponent;
  };
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_NE(std::string::npos, frames[i].find("Temporary Maximum Media Stream Bit Rate Notification")) << frames[i];
    EXPECT_EQ(i == 0 ? 500000u : 2000000u, announced_bps(frames[i])) << frames[i];
  }
}

// A video module sends a report right after a key frame when one is due
// within 100 ms; a delta frame never triggers one.
TEST(RtpmodRtcpReceiver, KeyFrameBringsADueReportForward) {
  webrtc::SimulatedClock clock(50'000'000);
  CaptureTransport out;
  auto m = MakeVideoSender(&clock, &out);
  clock.AdvanceTimeMilliseconds(450);
  uint8_t frame[300] = {};
  ASSERT_EQ(0, m->SendOutgoingData(webrtc::kVideoFrameDelta, 96, 9000, -1, frame, sizeof frame));
  EXPECT_TRUE(out.rtcp.empty());
  ASSERT_EQ(0, m->SendOutgoingData(webrtc::kVideoFrameKey, 96, 12000, -1, frame, sizeof frame));
  ASSERT_EQ(1u, out.rtcp.size());
  EXPECT_EQ(200, out.rtcp[0][1]);  // an SR: the module is sending
}

}  // namespace rtpmod_rtcp_receiver_test
