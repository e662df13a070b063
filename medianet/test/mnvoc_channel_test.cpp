// The voice channel on a driven clock: a sending channel's packets handed
// to a receiving channel in memory. Playout decisions, paced extraction,
// lost-number bookkeeping, redundant audio on the wire, configuration and
// the reports on remote receivers, and the cipher hook.

#include <gtest/gtest.h>

#include <list>
#include <set>
#include <vector>

#include "kit/trace.h"
#include "mnet_engine/mnet_voe.h"
#include "modules/rtp_rtcp/source/rtp_header_reader.h"
#include "test/mnvoc_test_util.h"
#include "test/rtpbase_trace_capture.h"

namespace mnvoc_channel_test {

using mnvoc_util::Bytes;
using mnvoc_util::Pair;
using webrtc::MnetVoc;
using webrtc::Packet;
using webrtc::PacketList;

void Free(PacketList* list) {
  for (Packet* p : *list) delete p;
  list->clear();
}

// One paced extraction with a budget of 0; the sequence numbers it gave.
std::vector<uint16_t> Extract(MnetVoc* channel, int32_t* result = nullptr) {
  PacketList list;
  int32_t budget = 0;
  const int32_t r = channel->ExtractAudioFrame(&list, &budget);
  if (result != nullptr) *result = r;
  std::vector<uint16_t> seqs;
  for (Packet* p : list) seqs.push_back(p->header.sequenceNumber);
  Free(&list);
  return seqs;
}

// A constant 20 ms stream arriving just in time: the packet due is played
// every period, in order. Once the timescale hold-off has passed, the
// jitter control lengthens playout once (preemptive expand, nothing taken)
// to keep one packet of margin; from then on every period plays.
TEST(MnvocPlayout, ConstantStreamPlaysEveryPeriod) {
  rtpbase_trace::TraceCapture trace;
  Pair pair;
  uint16_t first_seq = 0;
  std::vector<int32_t> modes;
  std::vector<uint16_t> played;
  for (uint32_t k = 0; k < 200; ++k) {
    pair.clock.AdvanceTimeMilliseconds(20);
    const std::vector<Bytes> sent = pair.Send(k);
    ASSERT_EQ(1u, sent.size());
    if (k == 0) first_seq = mnvoc_util::SeqOf(sent[0]);
    pair.Deliver(sent[0]);
    PacketList list;
    int32_t budget = 0;
    ASSERT_EQ(0, pair.receiver->ExtractAudioFrame(&list, &budget)) << "period " << k;
    for (Packet* p : list) {
      EXPECT_TRUE(mnvoc_util::IsFrame(*p, static_cast<uint16_t>(p->header.sequenceNumber - first_seq)));
      played.push_back(static_cast<uint16_t>(p->header.sequenceNumber - first_seq));
    }
    Free(&list);
    modes.push_back(pair.receiver->LastMode());
  }
  std::vector<int32_t> want(200, webrtc::kModeNormal);
  want[webrtc::DecisionLogic::kMinTimescaleInterval] = webrtc::kModePreemptiveExpand;
  EXPECT_EQ(want, modes);
  ASSERT_EQ(199u, played.size());
  for (size_t i = 0; i < played.size(); ++i) EXPECT_EQ(i, played[i]);
  EXPECT_TRUE(pair.receiver->LostSequenceNumbers().empty());
  EXPECT_EQ(1, pair.receiver->BufferedPacketCount());
  EXPECT_EQ(1, pair.receiver->StreamKind());
  // The channel itself reports no error on a clean stream: its only ERROR
  // lines are the two channels' construction lines.
  EXPECT_EQ(2, trace.Count("MnetVoc()", webrtc::kTraceError)) << trace.All();
  EXPECT_EQ(2, trace.Count("VOICE", webrtc::kTraceError)) << trace.All();
}

// Paced extraction keeps a 20 ms grid whatever the caller's rhythm.
struct PaceCase {
  const char* name;
  int step_ms;          // time between calls after the first
  int calls;
  int want_decisions;   // calls that took a decision
  bool want_warning;    // "extract frame blocked too long!!!"
};

class MnvocPace : public ::testing::TestWithParam<PaceCase> {};

TEST_P(MnvocPace, GridAndCount) {
  const PaceCase c = GetParam();
  rtpbase_trace::TraceCapture trace;
  Pair pair;
  // Plenty buffered so that every decision plays.
  for (uint32_t k = 0; k < 40; ++k) pair.Deliver(pair.Send(k)[0]);
  int decisions = 0;
  int32_t r = 0;
  Extract(pair.receiver.get(), &r);  // the first call decides at once
  ASSERT_EQ(0, r);
  for (int i = 0; i < c.calls; ++i) {
    pair.clock.AdvanceTimeMilliseconds(c.step_ms);
    const std::vector<uint16_t> got = Extract(pair.receiver.get(), &r);
    if (r == 0) ++decisions;
  }
  EXPECT_EQ(c.want_decisions, decisions);
  EXPECT_EQ(c.want_warning, trace.Has("extract frame blocked too long!!!")) << trace.All();
}

INSTANTIATE_TEST_SUITE_P(Calls, MnvocPace,
                         ::testing::Values(PaceCase{"every5ms", 5, 16, 4, false},
                                           PaceCase{"every20ms", 20, 8, 8, false},
                                           PaceCase{"once70ms", 70, 1, 1, false},
                                           PaceCase{"once80ms", 80, 1, 1, true},
                                           PaceCase{"every100ms", 100, 2, 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A call 70 ms after the last makes one decision and moves the grid by 60:
// the next call 10 ms later is due again.
TEST(MnvocPace, LateCallKeepsTheGrid) {
  Pair pair;
  for (uint32_t k = 0; k < 10; ++k) pair.Deliver(pair.Send(k)[0]);
  int32_t r = 0;
  EXPECT_EQ(1u, Extract(pair.receiver.get(), &r).size());
  pair.clock.AdvanceTimeMilliseconds(70);
  EXPECT_EQ(1u, Extract(pair.receiver.get(), &r).size());
  pair.clock.AdvanceTimeMilliseconds(9);
  Extract(pair.receiver.get(), &r);
  EXPECT_EQ(-1, r);  // 79 since the old grid point + 60: 19 < 20
  pair.clock.AdvanceTimeMilliseconds(1);
  Extract(pair.receiver.get(), &r);
  EXPECT_EQ(0, r);
}

// Abort ends a wait at once.
TEST(MnvocPace, AbortEndsTheWait) {
  Pair pair;
  for (uint32_t k = 0; k < 4; ++k) pair.Deliver(pair.Send(k)[0]);
  int32_t r = 0;
  Extract(pair.receiver.get(), &r);
  ASSERT_EQ(0, r);
  pair.receiver->Abort();
  PacketList list;
  int32_t budget = 100000;  // would wait up to 20 ms of real time
  EXPECT_EQ(-1, pair.receiver->ExtractAudioFrame(&list, &budget));
  EXPECT_TRUE(list.empty());
}

// The jitter control's figures as the media layer reads them: the target
// of a steady stream is one packet, and the playout decisions add up over
// the whole run although the status line restarts its counters every
// second.
TEST(MnvocPlayout, JitterFiguresAddUpAcrossStatusPasses) {
  rtpbase_trace::TraceCapture trace;
  Pair pair;
  uint64_t played = 0, expands = 0, normal = 0, merges = 0, preemptive = 0;
  for (uint32_t k = 0; k < 200; ++k) {
    pair.clock.AdvanceTimeMilliseconds(20);
    const std::vector<Bytes> sent = pair.Send(k);
    ASSERT_EQ(1u, sent.size());
    if (k != 100 && k != 150) pair.Deliver(sent[0]);
    played += Extract(pair.receiver.get()).size();
    switch (pair.receiver->LastMode()) {
      case webrtc::kModeExpand: ++expands; break;
      case webrtc::kModeNormal: ++normal; break;
      case webrtc::kModeMerge: ++merges; break;
      case webrtc::kModePreemptiveExpand: ++preemptive; break;
      default: break;
    }
    pair.receiver->Process();
  }
  EXPECT_GE(trace.Count("Audio extract status: all="), 3) << "the status passes ran";
  const MnetVoc::JitterFigures f = pair.receiver->GetJitterFigures();
  EXPECT_EQ(198u, played + static_cast<uint64_t>(f.buffered_packets));
  EXPECT_EQ(played, f.decisions);
  EXPECT_EQ(normal, f.normal);
  EXPECT_EQ(merges, f.merge);
  EXPECT_EQ(expands, f.expand);
  EXPECT_EQ(preemptive, f.preemptive);
  EXPECT_EQ(0u, f.accelerate);
  EXPECT_GE(f.expand, 2u) << "each lost packet was concealed";
  EXPECT_EQ(2u, f.merge) << "and the next one merged";
  EXPECT_EQ(256, f.target_level_q8);
  EXPECT_EQ(1, f.base_target_level);
  EXPECT_EQ(20, f.packet_ms);
  EXPECT_FALSE(f.peak_found);
  EXPECT_EQ(pair.receiver->BufferedPacketCount(), f.buffered_packets);
}

// Numbers skipped by playout are remembered, at most the 19 nearest; a
// late arrival of one leaves the set.
struct GapCase {
  int gap;  // sequence numbers missing between two played packets
  int want_count;
};

class MnvocLost : public ::testing::TestWithParam<GapCase> {};

TEST_P(MnvocLost, SkippedNumbers) {
  const GapCase c = GetParam();
  Pair pair;
  std::vector<Bytes> packets;
  for (uint32_t k = 0; k < static_cast<uint32_t>(c.gap) + 2; ++k) packets.push_back(pair.Send(k)[0]);
  const uint16_t first = mnvoc_util::SeqOf(packets.front());
  pair.Deliver(packets.front());
  pair.Deliver(packets.back());
  int32_t r = 0;
  std::vector<uint16_t> played;
  for (int i = 0; i < 100 && played.size() < 2; ++i) {
    for (uint16_t s : Extract(pair.receiver.get(), &r)) played.push_back(s);
    pair.clock.AdvanceTimeMilliseconds(20);
  }
  ASSERT_EQ(2u, played.size());
  const std::set<uint16_t> lost = pair.receiver->LostSequenceNumbers();
  std::set<uint16_t> want;
  const uint16_t last = static_cast<uint16_t>(first + c.gap + 1);
  for (int i = 1; i <= c.want_count; ++i) want.insert(static_cast<uint16_t>(last - i));
  EXPECT_EQ(want, lost);
  EXPECT_EQ(c.want_count, pair.receiver->LostSequenceNumberCount());
  // The packet just before the newest arrives late: dropped, forgotten.
  pair.Deliver(packets[packets.size() - 2]);
  EXPECT_EQ(0u, pair.receiver->LostSequenceNumbers().count(static_cast<uint16_t>(last - 1)));
  EXPECT_EQ(c.want_count - 1, pair.receiver->LostSequenceNumberCount());
  EXPECT_EQ(0, pair.receiver->BufferedPacketCount());
}

INSTANTIATE_TEST_SUITE_P(Gaps, MnvocLost, ::testing::Values(GapCase{1, 1}, GapCase{3, 3}, GapCase{19, 19}, GapCase{30, 19}));

// ---- redundant audio on the wire ----

constexpr int kDefault = 1000;

struct RedCase {
  int fec_count;       // kDefault: SetFECCount not called
  int extra_per_frame; // redundant packets after each frame once six are stored
};

class MnvocRedSend : public ::testing::TestWithParam<RedCase> {};

TEST_P(MnvocRedSend, PacketsPerFrame) {
  const RedCase c = GetParam();
  Pair pair;
  ASSERT_EQ(0, pair.sender->SetFECStatus(true, 127));
  if (c.fec_count != kDefault) ASSERT_EQ(0, pair.sender->SetFECCount(c.fec_count));
  // Nothing redundant until six frames are stored.
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(1u, pair.Send(k).size()) << "frame " << k;
  for (uint32_t k = 6; k < 14; ++k) EXPECT_EQ(1u + c.extra_per_frame, pair.Send(k).size()) << "frame " << k;
}

INSTANTIATE_TEST_SUITE_P(Counts, MnvocRedSend,
                         ::testing::Values(RedCase{kDefault, 1}, RedCase{0, 0}, RedCase{1, 1}, RedCase{2, 1}, RedCase{3, 2},
                                           RedCase{4, 2}, RedCase{5, 3}, RedCase{6, 3}, RedCase{-5, 0}));

// The redundant packet after frame k is frame k-3 again (its own number
// and timestamp) carrying frame k-6 in its redundant-audio element.
TEST(MnvocRedSend, BlocksAreThreeAndSixFramesBack) {
  Pair pair;
  ASSERT_EQ(0, pair.sender->SetFECStatus(true, 127));
  std::unique_ptr<webrtc::RtpHeaderReader> reader(webrtc::RtpHeaderReader::Create(0));
  reader->RegisterRtpHeaderExtension(webrtc::kRtpExtensionRed, webrtc::kRtpLegacyIdRed);
  std::vector<uint16_t> seq_of_frame;
  std::vector<uint32_t> ts_of_frame;
  for (uint32_t k = 0; k < 10; ++k) {
    const std::vector<Bytes> sent = pair.Send(k, 100 + k);  // lengths differ per frame
    webrtc::RtpHeader primary;
    ASSERT_TRUE(reader->Parse(sent[0].data(), static_cast<int32_t>(sent[0].size()), &primary));
    seq_of_frame.push_back(primary.sequenceNumber);
    ts_of_frame.push_back(primary.timestamp);
    if (k < 6) {
      EXPECT_EQ(1u, sent.size());
      continue;
    }
    ASSERT_EQ(2u, sent.size());
    webrtc::RtpHeader h;
    ASSERT_TRUE(reader->Parse(sent[1].data(), static_cast<int32_t>(sent[1].size()), &h));
    EXPECT_EQ(ts_of_frame[k - 3], h.timestamp);
    EXPECT_EQ(seq_of_frame[k - 3], h.sequenceNumber);
    ASSERT_TRUE(h.extension.red.present);
    EXPECT_EQ(160u * 3, h.extension.red.timestampOffset);
    EXPECT_EQ(100u + (k - 6), h.extension.red.blockLength);
    EXPECT_EQ(3u, h.extension.red.seqNumOffset);
    EXPECT_EQ(mnvoc_util::Frame(k - 6, 100 + (k - 6)), h.extension.red.data);
    EXPECT_EQ(100u + (k - 3), sent[1].size() - h.headerLength - h.paddingLength);
  }
}

// ---- configuration ----

TEST(MnvocConfig, SendCodecSequence) {
  rtpbase_trace::TraceCapture trace;
  webrtc::SimulatedClock clock(1000000);
  MnetVoc channel(3, 1, nullptr, &clock);
  channel.Init(true);
  webrtc::VoiceCodec pcma{}, pcmu{};
  webrtc::AudioCodecTable::Codec("PCMA", 8000, 1, &pcma);
  webrtc::AudioCodecTable::Codec("PCMU", 8000, 1, &pcmu);
  EXPECT_EQ(0, channel.SetSendCodec(&pcma));
  EXPECT_TRUE(trace.Has("Register send payload type 8"));
  EXPECT_FALSE(trace.Has("Previous set"));
  EXPECT_EQ(0, channel.SetSendCodec(&pcmu));
  EXPECT_TRUE(trace.Has("Register send payload type 0. Previous set with 8"));
  trace.Clear();
  webrtc::VoiceCodec lower = pcmu;
  strcpy(lower.plname, "pcmu");
  EXPECT_EQ(0, channel.SetSendCodec(&lower));
  EXPECT_EQ(0u, trace.Size() - static_cast<size_t>(trace.Count("MODULECALL")) - trace.Count("SetFECStatus"))
      << trace.All();
  EXPECT_STREQ("PCMU", channel.Codec().plname);
}

TEST(MnvocConfig, ReceiveCodecTakesOneSpeechCodec) {
  rtpbase_trace::TraceCapture trace;
  webrtc::SimulatedClock clock(1000000);
  MnetVoc channel(3, 1, nullptr, &clock);
  channel.Init(false);
  webrtc::VoiceCodec pcmu = mnvoc_util::Pcmu(), pcma{};
  webrtc::AudioCodecTable::Codec("PCMA", 8000, 1, &pcma);
  EXPECT_EQ(0, channel.SetReceiveCodec(&pcmu));
  EXPECT_EQ(-1, channel.SetReceiveCodec(&pcma));
  EXPECT_TRUE(trace.Has("Register receive payload type 8 failed. Already set with 0", webrtc::kTraceError));
  pcmu.packet_time_ms = 40;
  EXPECT_EQ(0, channel.SetReceiveCodec(&pcmu));
  EXPECT_EQ(40, channel.Codec().packet_time_ms);
}

TEST(MnvocConfig, FecSwitchAndCount) {
  rtpbase_trace::TraceCapture trace;
  webrtc::SimulatedClock clock(1000000);
  MnetVoc channel(3, 1, nullptr, &clock);
  channel.Init(true);
  EXPECT_EQ(-1, channel.SetFECStatus(true, 128));
  EXPECT_EQ(-1, channel.SetFECStatus(true, -1));
  EXPECT_EQ(0, channel.SetFECStatus(true, 127));
  EXPECT_EQ(0, channel.SetFECStatus(true, 100));
  EXPECT_TRUE(trace.Has("SetFECStatus() FEC status not change"));
  int8_t red = 0;
  channel.RtpRtcpModule()->SendREDPayloadType(red);
  EXPECT_EQ(127, red);
  EXPECT_EQ(-1, channel.SetFECCount(7));
  EXPECT_TRUE(trace.Has("SetFECCount count too large 7"));
  EXPECT_EQ(0, channel.SetFECCount(6));
}

struct NackCase {
  int32_t maximum;
  int32_t mode;
  int32_t want_method;  // the module's NACK method afterwards
};

class MnvocNack : public ::testing::TestWithParam<NackCase> {};

TEST_P(MnvocNack, Switch) {
  const NackCase c = GetParam();
  webrtc::SimulatedClock clock(1000000);
  MnetVoc channel(3, 1, nullptr, &clock);
  channel.Init(false);
  channel.EnableNack(true, c.maximum, c.mode);
  EXPECT_EQ(c.want_method, channel.RtpRtcpModule()->NACK());
  channel.EnableNack(true, 100, 1);  // a second on-call changes nothing once on
  if (c.want_method != 0) EXPECT_EQ(c.want_method, channel.RtpRtcpModule()->NACK());
  channel.EnableNack(false, 0, 0);
  EXPECT_EQ(0, channel.RtpRtcpModule()->NACK());
}

INSTANTIATE_TEST_SUITE_P(Cases, MnvocNack,
                         ::testing::Values(NackCase{501, 1, 0}, NackCase{0, 1, 0}, NackCase{-1, 2, 0},
                                           NackCase{250, 2, 2}, NackCase{500, 1, 4}, NackCase{1, 1, 4}));

TEST(MnvocConfig, DelayRanges) {
  rtpbase_trace::TraceCapture trace;
  webrtc::SimulatedClock clock(1000000);
  MnetVoc channel(3, 1, nullptr, &clock);
  const struct {
    int32_t ms;
    int32_t want;
  } cases[] = {{0, 0}, {10000, 0}, {10001, -1}, {-1, -1}, {150, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.want, channel.SetMinimumDelay(c.ms)) << c.ms;
    EXPECT_EQ(c.want, channel.SetFixedDelay(c.ms)) << c.ms;
  }
  EXPECT_EQ(2, trace.Count("out of range", webrtc::kTraceError) / 2);
  EXPECT_EQ(0, channel.SetPlayoutDelayTarget(123));
}

TEST(MnvocConfig, DelayEstimate) {
  Pair pair;
  int32_t jb = -5, pb = -5;
  EXPECT_EQ(-1, pair.receiver->GetDelayEstimate(&jb, &pb));
  EXPECT_EQ(0, jb);
  EXPECT_EQ(0, pb);
  // One paced extraction starts playout; then the older, unpaced mode
  // takes one packet a period and keeps five (100 ms) queued.
  uint32_t k = 0;
  for (; k < 6; ++k) pair.Deliver(pair.Send(k)[0]);
  Extract(pair.receiver.get());
  EXPECT_EQ(0, pair.receiver->GetDelayEstimate(&jb, &pb));  // "Init"
  EXPECT_EQ(0, jb);
  for (int i = 0; i < 80; ++i) {
    pair.clock.AdvanceTimeMilliseconds(20);
    pair.Deliver(pair.Send(k++)[0]);
    delete pair.receiver->ExtractPacket();
    ASSERT_EQ(0, pair.receiver->GetDelayEstimate(&jb, &pb));
  }
  EXPECT_NEAR(120, jb, 2);
  EXPECT_EQ(0, pb);
}

// ---- send-side bandwidth bookkeeping ----

TEST(MnvocBwe, SettingsFollowTheChannelState) {
  rtpbase_trace::TraceCapture trace;
  webrtc::SimulatedClock clock(1000000);
  MnetVoc send(3, 1, nullptr, &clock), recv(4, 1, nullptr, &clock);
  send.Init(true);
  recv.Init(false);
  std::list<webrtc::ReceiverBweStatus> status;
  EXPECT_EQ(-1, send.GetBweSendStatus(&status));
  EXPECT_TRUE(status.empty());
  EXPECT_EQ(-1, send.SetBweStatus(true));
  EXPECT_TRUE(trace.Has("BWE: SetBweStatus failed. Send bitrate not set yet"));
  EXPECT_EQ(0, send.SetBweSendBitrate(1000000, 200000, 500000));
  EXPECT_EQ(-1, send.SetBweSendBitrate(1000000, 200000, 1500000));
  EXPECT_TRUE(trace.Has("BWE: SetBweSendBitrate failed. Invalid argument"));
  EXPECT_EQ(0, send.SetBweStatus(true));
  EXPECT_EQ(-1, send.SetBweStatus(true));
  EXPECT_TRUE(trace.Has("BWE: SetBweStatus failed. Already enabled"));
  EXPECT_EQ(-1, send.SetBweSendBitrate(1000000, 200000, 500000));
  EXPECT_TRUE(trace.Has("BWE: SetBweSendBitrate failed. BWE already enabled"));
  EXPECT_EQ(0, send.SetBweSendBitrate(300000));
  EXPECT_EQ(-1, recv.SetBweSendBitrate(300000));
  EXPECT_EQ(-1, recv.SetBweSendBitrate(1000000, 200000, 500000));
  EXPECT_EQ(-1, recv.GetBweSendStatus(&status));
  std::list<webrtc::SendReceiverInfo> info;
  EXPECT_EQ(-1, recv.GetSendRcvInfo(&info));
  EXPECT_EQ(0, recv.SetBweStatus(true));
  EXPECT_EQ(0, send.SetBweStatus(false));
}

// The receiver's reports reach the sender: one remote with its SSRC,
// CNAME, loss and round-trip time.
TEST(MnvocBwe, RemoteReceiverRecords) {
  Pair pair;
  pair.sender->RtpRtcpModule()->SetRTCPStatus(webrtc::kRtcpMethodCompound);
  pair.receiver->RtpRtcpModule()->SetRTCPStatus(webrtc::kRtcpMethodCompound);
  ASSERT_EQ(0, pair.receiver->RtpRtcpModule()->SetCNAME("voice-receiver@test"));
  const uint32_t receiver_ssrc = pair.receiver->RtpRtcpModule()->SSRC();
  ASSERT_EQ(0, pair.sender->SetBweSendBitrate(64000, 16000, 32000));
  ASSERT_EQ(0, pair.sender->SetBweStatus(true));
  for (uint32_t k = 0; k < 400; ++k) {
    pair.clock.AdvanceTimeMilliseconds(20);
    pair.sender->RtpRtcpModule()->Process();
    const std::vector<Bytes> sent = pair.Send(k);
    // Every 10th packet is lost; 5 ms each way.
    if (k % 10 != 5) {
      pair.clock.AdvanceTimeMilliseconds(5);
      pair.Deliver(sent[0]);
      pair.clock.AdvanceTimeMilliseconds(-5);
    }
    Extract(pair.receiver.get());
    pair.receiver->RtpRtcpModule()->Process();
    for (const Bytes& rtcp : pair.receiver_ins.TakeRtcp()) {
      pair.clock.AdvanceTimeMilliseconds(5);
      pair.sender->InsertRTCPPacket(rtcp.data(), static_cast<int32_t>(rtcp.size()), nullptr, 0,
                                    pair.clock.TimeInMilliseconds(), 0);
      pair.clock.AdvanceTimeMilliseconds(-5);
    }
  }
  std::list<webrtc::SendReceiverInfo> info;
  ASSERT_EQ(0, pair.sender->GetSendRcvInfo(&info));
  ASSERT_EQ(1u, info.size());
  EXPECT_EQ(receiver_ssrc, info.front().ssrc);
  EXPECT_NEAR(256 / 10, info.front().fraction_lost, 8);
  EXPECT_TRUE(info.front().rtt_valid);
  EXPECT_NEAR(10, info.front().avg_rtt_ms, 3);
  EXPECT_EQ(0u, info.front().quor);
  std::list<webrtc::ReceiverBweStatus> status;
  ASSERT_EQ(0, pair.sender->GetBweSendStatus(&status));
  ASSERT_EQ(1u, status.size());
  EXPECT_EQ(receiver_ssrc, status.front().ssrc);
  EXPECT_TRUE(status.front().enabled);
  EXPECT_EQ(0u, status.front().bitrate);
  EXPECT_EQ(0u, status.front().group);
  EXPECT_EQ(0u, status.front().id);
  EXPECT_STREQ("voice-receiver@test", status.front().cname);
  // The receiver's flag reaches the packetizer unchanged.
  for (int32_t flag : pair.receiver_ins.Flags()) EXPECT_TRUE(flag == 1 || flag == 2) << flag;
}

// ---- transport and the cipher hook ----

TEST(MnvocCrypt, NothingSentWithoutTransport) {
  webrtc::SimulatedClock clock(1000000);
  MnetVoc channel(3, 1, nullptr, &clock);
  const Bytes packet(100, 0x11);
  EXPECT_EQ(0, channel.SendPacket(3, packet.data(), 100));
  EXPECT_EQ(0, channel.SendRTCPPacket(3, packet.data(), 100));
  EXPECT_EQ(0, channel.SendRTCPPacketEx(3, packet.data(), 100, 7));
}

// Each channel owns the default cipher and applies it while its switch is
// on: a 100-byte packet reaches the transport as 102 bytes, every byte
// inverted and "ab" behind, and the receiving channel takes it back.
TEST(MnvocCrypt, DefaultCipherAppliedWhileSwitchedOn) {
  Pair pair;
  const Bytes packet(100, 0x11);
  EXPECT_EQ(100, pair.sender->SendPacket(0, packet.data(), 100));  // both switches start off
  std::vector<Bytes> out = pair.sender_ins.TakeRtp();
  ASSERT_EQ(1u, out.size());
  EXPECT_EQ(packet, out[0]);

  ASSERT_EQ(0, pair.sender->EnableEncryption(true));
  ASSERT_EQ(0, pair.receiver->EnableDecryption(true));
  EXPECT_EQ(102, pair.sender->SendPacket(0, packet.data(), 100));
  out = pair.sender_ins.TakeRtp();
  ASSERT_EQ(1u, out.size());
  Bytes want(100, 0xEE);
  want.push_back('a');
  want.push_back('b');
  EXPECT_EQ(want, out[0]);
  // RTCP of a receiving channel too.
  ASSERT_EQ(0, pair.receiver->EnableEncryption(true));
  EXPECT_EQ(102, pair.receiver->SendRTCPPacket(0, packet.data(), 100));
  // A frame makes it across and plays.
  const std::vector<Bytes> sent = pair.Send(0);
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ('a', sent[0][sent[0].size() - 2]);
  EXPECT_EQ('b', sent[0].back());
  pair.Deliver(sent[0]);
  PacketList list;
  int32_t budget = 0;
  ASSERT_EQ(0, pair.receiver->ExtractAudioFrame(&list, &budget));
  ASSERT_EQ(1u, list.size());
  EXPECT_TRUE(mnvoc_util::IsFrame(*list.front(), 0));
  Free(&list);
  // Switched off, packets leave as they are.
  ASSERT_EQ(0, pair.sender->EnableEncryption(false));
  EXPECT_EQ(100, pair.sender->SendPacket(0, packet.data(), 100));
  out = pair.sender_ins.TakeRtp();
  ASSERT_EQ(1u, out.size());
  EXPECT_EQ(packet, out[0]);
  // A hook set and then removed leaves no hook: both switches refuse.
  mnvoc_util::TestCipher cipher;
  EXPECT_EQ(0, pair.sender->SetExternalEncryption(&cipher));
  EXPECT_EQ(0, pair.sender->EnableEncryption(true));
  EXPECT_EQ(0, pair.sender->SetExternalEncryption(nullptr));
  EXPECT_EQ(-1, pair.sender->EnableEncryption(true));
  EXPECT_EQ(-1, pair.sender->EnableDecryption(true));
  EXPECT_EQ(100, pair.sender->SendPacket(0, packet.data(), 100));
  out = pair.sender_ins.TakeRtp();
  ASSERT_EQ(1u, out.size());
  EXPECT_EQ(packet, out[0]);
}

// A voice channel's construction and destruction are traced at ERROR.
TEST(MnvocChannel, LifeTracedAtError) {
  rtpbase_trace::TraceCapture trace;
  {
    webrtc::SimulatedClock clock(1000000);
    MnetVoc channel(3, 1, nullptr, &clock);
    EXPECT_EQ(1, trace.Count("MnetVoc()", webrtc::kTraceError));
    EXPECT_EQ(0, trace.Count("~MnetVoc()"));
  }
  EXPECT_EQ(1, trace.Count("~MnetVoc()", webrtc::kTraceError));
}

TEST(MnvocCrypt, ExternalHookOnBothEnds) {
  Pair pair;
  mnvoc_util::TestCipher cipher;
  ASSERT_EQ(0, pair.sender->SetExternalEncryption(&cipher));
  ASSERT_EQ(0, pair.receiver->SetExternalEncryption(&cipher));
  ASSERT_EQ(0, pair.sender->EnableEncryption(true));
  ASSERT_EQ(0, pair.receiver->EnableDecryption(true));
  const Bytes packet(100, 0x11);
  EXPECT_EQ(102, pair.sender->SendPacket(0, packet.data(), 100));
  std::vector<Bytes> out = pair.sender_ins.TakeRtp();
  ASSERT_EQ(1u, out.size());
  ASSERT_EQ(102u, out[0].size());
  EXPECT_EQ('a', out[0][100]);
  EXPECT_EQ('b', out[0][101]);
  EXPECT_EQ(0xEE, out[0][0]);
  // A frame makes it across and plays.
  pair.Deliver(pair.Send(0)[0]);
  PacketList list;
  int32_t budget = 0;
  ASSERT_EQ(0, pair.receiver->ExtractAudioFrame(&list, &budget));
  ASSERT_EQ(1u, list.size());
  EXPECT_TRUE(mnvoc_util::IsFrame(*list.front(), 0));
  Free(&list);
}

// A hook that refuses: the packet is dropped and counted, and nothing the
// hook did not write reaches the transport.
TEST(MnvocCrypt, RefusingHookDropsAndCounts) {
  Pair pair;
  mnvoc_util::TestCipher refusing(true);
  ASSERT_EQ(0, pair.sender->SetExternalEncryption(&refusing));
  ASSERT_EQ(0, pair.sender->EnableEncryption(true));
  const Bytes packet(100, 0x11);
  EXPECT_EQ(-1, pair.sender->SendPacket(0, packet.data(), 100));
  EXPECT_EQ(-1, pair.sender->SendPacket(0, packet.data(), 1400));
  EXPECT_TRUE(pair.sender_ins.TakeRtp().empty());
  EXPECT_EQ(2u, pair.sender->SendDropCount());
  // The receiving side drops what it cannot decrypt.
  ASSERT_EQ(0, pair.receiver->SetExternalEncryption(&refusing));
  ASSERT_EQ(0, pair.receiver->EnableDecryption(true));
  pair.Deliver(Bytes(40, 0x80));
  EXPECT_EQ(0, pair.receiver->BufferedPacketCount());
}

// A remote SSRC change restarts the receive bookkeeping.
TEST(MnvocReceive, RemoteSsrcChangeResets) {
  Pair pair;
  for (uint32_t k = 0; k < 5; ++k) pair.Deliver(pair.Send(k)[0]);
  Extract(pair.receiver.get());
  EXPECT_EQ(4, pair.receiver->BufferedPacketCount());
  pair.receiver->OnRemoteSsrcChanged(0, 1234);
  EXPECT_EQ(0, pair.receiver->BufferedPacketCount());
  int32_t jb = 0, pb = 0;
  EXPECT_EQ(-1, pair.receiver->GetDelayEstimate(&jb, &pb));
}

// Ten marked packets make a "every packet marked" stream.
TEST(MnvocReceive, StreamKindFromTheFirstTenPackets) {
  Pair pair;
  for (uint32_t k = 0; k < 10; ++k) {
    Bytes p = pair.Send(k)[0];
    p[1] |= 0x80;
    pair.Deliver(p);
  }
  EXPECT_EQ(2, pair.receiver->StreamKind());
}

// A redundant-audio element among the first packets makes it a redundant
// stream at once.
TEST(MnvocReceive, StreamKindRedundant) {
  Pair pair;
  ASSERT_EQ(0, pair.sender->SetFECStatus(true, 127));
  ASSERT_EQ(0, pair.receiver->SetFECStatus(true, 127));
  for (uint32_t k = 0; k < 7; ++k)
    for (const Bytes& p : pair.Send(k)) pair.Deliver(p);
  EXPECT_EQ(3, pair.receiver->StreamKind());
}

// Packets the packetizer rebuilt with its FEC: once they have come for
// more than 4 s, the delay manager is soft-reset, once.
TEST(MnvocReceive, RebuiltPacketsSoftResetOnce) {
  rtpbase_trace::TraceCapture trace;
  Pair pair;
  for (uint32_t k = 0; k < 400; ++k) {
    pair.clock.AdvanceTimeMilliseconds(20);
    const Bytes p = pair.Send(k)[0];
    pair.receiver->InsertRTPPacket(p.data(), static_cast<int32_t>(p.size()), nullptr, 0, 0, k % 3 == 0 ? 1 : 0,
                                   nullptr);
    if (k == 200) EXPECT_EQ(0, trace.Count("JB: Soft reset (FEC take effect)"));
    delete pair.receiver->ExtractPacket();
  }
  EXPECT_EQ(1, trace.Count("JB: Soft reset (FEC take effect)"));
}

TEST(MnvocReceive, ProcessTimingNeverNegative) {
  Pair pair;
  pair.receiver->EnableNack(true, 100, 2);
  for (int i = 0; i < 30; ++i) {
    EXPECT_GE(pair.receiver->TimeUntilNextProcess(), 0);
    EXPECT_GE(pair.sender->TimeUntilNextProcess(), 0);
    pair.clock.AdvanceTimeMilliseconds(97);
    pair.receiver->Process();
    pair.sender->Process();
  }
  EXPECT_LE(pair.receiver->TimeUntilNextProcess(), 20);
}

}  // namespace mnvoc_channel_test
