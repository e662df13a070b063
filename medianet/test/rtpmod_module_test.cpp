// The RTP/RTCP module on a driven clock: the process cadence, the NACK
// request forms and their trace, transfer unit and overhead, the
// dead-or-alive settings, SSRC collisions and the simulcast fan-out of a
// default module.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "kit/clock.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "test/rtpbase_trace_capture.h"

namespace rtpmod_module_test {

using webrtc::ModuleRtpRtcpImpl;
using webrtc::RtpRtcp;

// The returned module keeps using the clock and the parent through raw pointers, so both must
// outlive it. The downcast gives the tests the implementation's own methods, such as rtp_sender().
std::unique_ptr<ModuleRtpRtcpImpl> MakeModule(webrtc::Clock* clock, bool audio, RtpRtcp* parent = nullptr) {
  RtpRtcp::Config config;
  config.id = 3;
  config.audio = audio;
  config.clock = clock;
  config.default_module = parent;
  return std::unique_ptr<ModuleRtpRtcpImpl>(static_cast<ModuleRtpRtcpImpl*>(RtpRtcp::CreateModule(config)));
}

TEST(RtpmodModule, ProcessCadence) {
  webrtc::SimulatedClock clock(10'000'000);
  auto module = MakeModule(&clock, false);
  EXPECT_EQ(500, module->TimeUntilNextProcess());
  clock.AdvanceTimeMilliseconds(200);
  EXPECT_EQ(300, module->TimeUntilNextProcess());
  // 600 ms have now passed since creation against a 500 ms interval, so the module is 100 ms
  // overdue; the result goes negative instead of stopping at 0.
  clock.AdvanceTimeMilliseconds(400);
  EXPECT_EQ(-100, module->TimeUntilNextProcess());
  rtpbase_trace::TraceCapture trace;
  EXPECT_EQ(0, module->Process());
  // The next interval is counted from the call to Process(), not from the time it was due:
  // otherwise 400 would be left here.
  EXPECT_EQ(500, module->TimeUntilNextProcess());
  // Less than 1000 ms after creation: no bitrate tick.
  EXPECT_EQ(0, trace.Count("RTP: bitrate send("));
  // This brings the clock to 1100 ms after creation, past the 1000 ms the bitrate line needs; the
  // Process() call at 600 ms was too early for it.
  clock.AdvanceTimeMilliseconds(500);
  module->Process();
  EXPECT_EQ(1, trace.Count("RTP: bitrate send(total=0 nack=0 video=0 fec=0) receive(total=0)"));
}

TEST(RtpmodModule, NackMethodsAndList) {
  webrtc::SimulatedClock clock(10'000'000);
  auto module = MakeModule(&clock, false);
  // The list runs from 1000 to 1299, so a number's position in it can be read off the trace: 1000
  // + i.
  std::vector<uint16_t> list(300);
  for (size_t i = 0; i < list.size(); ++i) list[i] = static_cast<uint16_t>(1000 + i);
  // Methods that send nothing.
  for (int32_t method : {0, 1, 3, 5}) {
    module->SetNACKStatus(method, -1);
    EXPECT_EQ(-1, module->SendNACK(list.data(), 10)) << method;
  }
  rtpbase_trace::TraceCapture trace;
  module->SetNACKStatus(4, -1);
  EXPECT_EQ(4, module->NACK());
  // Only the trace is judged here, not the return value. The header line carries the count and the
  // average round trip, which is 0 because no report has come in.
  module->SendNACK(list.data(), 45);
  EXPECT_EQ(1, trace.Count("SendNACK: count 45, avg_rtt 0, list 1000 1001 ", webrtc::kTraceDebug));
  // 45 numbers: lines of 20, 20 and 5.
  int lines = 0;
  // The trailing space ends the number, so a pattern matches a whole list entry and not the start
  // of a longer one.
  for (uint16_t first : {1000, 1020, 1040}) lines += trace.Count(std::to_string(first) + " ", webrtc::kTraceDebug);
  EXPECT_EQ(3, lines);
  EXPECT_EQ(1, trace.Count("1040 1041 1042 1043 1044 ", webrtc::kTraceDebug));
  // Without clearing, the lines of the 45-number request would still be in the capture and would
  // be counted along with those of the next one.
  trace.Clear();
  module->SetNACKStatus(2, -1);
  module->SendNACK(list.data(), 300);
  // A request is cut to 253 numbers. Starting at 1000, the last one kept is 1000 + 252 = 1252, and
  // 1253 is the first to be left out.
  EXPECT_EQ(1, trace.Count("SendNACK: count 253,", webrtc::kTraceDebug));
  EXPECT_EQ(1, trace.Count("1252 ", webrtc::kTraceDebug));
  EXPECT_EQ(0, trace.Count("1253 ", webrtc::kTraceDebug));
  // Nothing is formatted while DEBUG lines are filtered out.
  trace.Clear();
  // The level filter is static and so shared by the whole process; it is put back to kTraceAll
  // straight after the call.
  webrtc::Trace::SetLevelFilter(webrtc::kTraceDefaultLevelFilter);
  module->SendNACK(list.data(), 45);
  webrtc::Trace::SetLevelFilter(webrtc::kTraceAll);
  EXPECT_EQ(0, trace.Count("SendNACK: count"));
}

TEST(RtpmodModule, TransferUnitAndOverhead) {
  webrtc::SimulatedClock clock(10'000'000);
  auto module = MakeModule(&clock, false);
  EXPECT_EQ(0, module->SetMaxTransferUnit(1300));
  // The payload is what the transfer unit leaves after 28 bytes of overhead, 20 for IPv4 and 8 for
  // UDP: 1300 - 28 = 1272.
  EXPECT_EQ(1272, module->MaxPayloadLength());
  // 1300 is the largest unit accepted. A refused value leaves the earlier setting in force, hence
  // the unchanged 1272 below.
  EXPECT_EQ(-1, module->SetMaxTransferUnit(1301));
  EXPECT_EQ(1272, module->MaxPayloadLength());
  EXPECT_EQ(0, module->SetTransportOverhead(false, false, 0, 0));
  EXPECT_EQ(28, module->PacketOverhead());
  // TCP over IPv6 takes 20 + 40 = 60 bytes. The new overhead replaces the old one and does not add
  // to it, so the payload becomes 1300 - 60 = 1240 without setting the transfer unit again.
  EXPECT_EQ(0, module->SetTransportOverhead(true, true, 0, 0));
  EXPECT_EQ(60, module->PacketOverhead());
  EXPECT_EQ(1240, module->MaxPayloadLength());
  EXPECT_LE(module->MaxDataPayloadLength(), 1272);
}

TEST(RtpmodModule, DeadOrAliveSettings) {
  webrtc::SimulatedClock clock(10'000'000);
  auto module = MakeModule(&clock, true);
  bool enable = false;
  uint8_t seconds = 0;
  EXPECT_EQ(0, module->SetPeriodicDeadOrAliveStatus(true, 3));
  // An interval of 0 is refused even when switching off, and the refused call changes neither
  // value: the status read next is still on with 3 seconds.
  EXPECT_EQ(-1, module->SetPeriodicDeadOrAliveStatus(false, 0));
  EXPECT_EQ(0, module->PeriodicDeadOrAliveStatus(enable, seconds));
  EXPECT_TRUE(enable);
  EXPECT_EQ(3, seconds);
  // Switching off with a valid interval stores that interval too, so it reads back as 2 while
  // disabled.
  EXPECT_EQ(0, module->SetPeriodicDeadOrAliveStatus(false, 2));
  EXPECT_EQ(0, module->PeriodicDeadOrAliveStatus(enable, seconds));
  EXPECT_FALSE(enable);
  EXPECT_EQ(2, seconds);
}

TEST(RtpmodModule, SsrcCollisionChangesTheLocalSsrcOnce) {
  webrtc::SimulatedClock clock(10'000'000);
  auto module = MakeModule(&clock, false);
  const uint32_t own = module->SSRC();
  // A remote SSRC equal to the local one is a collision, and the module answers by picking a new
  // local SSRC.
  module->SetRemoteSSRC(own);
  const uint32_t changed = module->SSRC();
  EXPECT_NE(own, changed);
  module->SetRemoteSSRC(changed);  // a collision is acted on once
  EXPECT_EQ(changed, module->SSRC());
  module->SetSendingStatus(true);  // a change of sending status re-arms it
  module->SetRemoteSSRC(changed);
  EXPECT_NE(changed, module->SSRC());
  // A forced SSRC stays.
  module->SetSendingStatus(false);
  // The status change just before has re-armed the collision handling, so the SSRC staying put
  // comes from its being forced and not from the once-only rule.
  module->SetSSRC(0x12345678);
  module->SetRemoteSSRC(0x12345678);
  EXPECT_EQ(0x12345678u, module->SSRC());
}

TEST(RtpmodModule, SimulcastSplitsTheTargetBitrate) {
  webrtc::SimulatedClock clock(10'000'000);
  auto parent = MakeModule(&clock, false);
  auto a = MakeModule(&clock, false, parent.get());
  // This child never sends media, and it sits between a and b to show that a silent child takes no
  // simulcast stream: b still gets stream 1, not stream 2.
  auto idle = MakeModule(&clock, false, parent.get());
  auto b = MakeModule(&clock, false, parent.get());
  auto c = MakeModule(&clock, false, parent.get());
  for (auto* m : {a.get(), b.get(), c.get()}) m->SetSendingMediaStatus(true);
  webrtc::VideoCodec codec;
  std::snprintf(codec.plName, sizeof codec.plName, "VP8");
  codec.plType = 100;
  codec.maxBitrate = 1600;
  codec.numberOfSimulcastStreams = 3;
  codec.simulcastStream[0].maxBitrate = 300;
  codec.simulcastStream[1].maxBitrate = 500;
  codec.simulcastStream[2].maxBitrate = 800;
  parent->RegisterSendPayload(codec);
  // The 1000 kbit/s are handed out in child order, each stream up to its maximum: 300 to a, 500 to
  // b, and the remaining 200 to c although its stream allows 800.
  parent->SetTargetSendBitrate(1000000);
  EXPECT_EQ(300, a->rtp_sender()->TargetSendBitrateKbit());
  EXPECT_EQ(500, b->rtp_sender()->TargetSendBitrateKbit());
  EXPECT_EQ(200, c->rtp_sender()->TargetSendBitrateKbit());
  EXPECT_EQ(0, idle->rtp_sender()->TargetSendBitrateKbit());
  EXPECT_EQ(0, parent->rtp_sender()->TargetSendBitrateKbit());
  // NACK of a default module: the first child with a method.
  b->SetNACKStatus(2, -1);
  EXPECT_EQ(2, parent->NACK());
  // The parent's own media status was never set; it reports sending because its children do.
  EXPECT_TRUE(parent->SendingMedia());
  // The children were given a raw pointer to the parent, so they are destroyed before it.
  c.reset();
  b.reset();
  idle.reset();
  a.reset();
}

// A video module sends H.264 (106) and H.265 (108) frames through the
// library's packetizers: a 3000-byte key-frame unit leaves as fragments of
// at most 1272 bytes.
class RtpmodCountingTransport : public webrtc::Transport {
 public:
  // Returning len tells the module that the whole packet went out. RTCP goes through the other two
  // methods and is not counted, so packets and largest describe media alone.
  int SendPacket(int, const void*, int len) override {
    ++packets;
    largest = std::max(largest, len);
    return len;
  }
  int SendRTCPPacket(int, const void*, int len) override { return len; }
  int SendRTCPPacketEx(int, const void*, int len, int) override { return len; }
  int packets = 0;
  int largest = 0;
};

TEST(RtpmodModule, VideoModulesSendH26xFramesThroughThePacketizers) {
  for (const bool h265 : {false, true}) {
    SCOPED_TRACE(h265 ? "H.265" : "H.264");
    webrtc::SimulatedClock clock(20'000'000);
    // Declared before the module, which keeps a pointer to it, so that it is destroyed after the
    // module.
    RtpmodCountingTransport out;
    RtpRtcp::Config config;
    config.id = 4;
    config.audio = false;
    config.clock = &clock;
    config.outgoing_transport = &out;
    std::unique_ptr<ModuleRtpRtcpImpl> module(static_cast<ModuleRtpRtcpImpl*>(RtpRtcp::CreateModule(config)));
    webrtc::VideoCodec codec;
    codec.codecType = h265 ? webrtc::kVideoH265 : webrtc::kVideoH264;
    std::snprintf(codec.plName, sizeof codec.plName, "%s", h265 ? "H265" : "H264");
    codec.plType = h265 ? 108 : 106;
    codec.maxBitrate = 3000;
    ASSERT_EQ(0, module->RegisterSendPayload(codec));
    ASSERT_EQ(0, module->SetSendingStatus(true));
    ASSERT_EQ(0, module->SetSendingMediaStatus(true));
    // The frame opens with a four-byte Annex B start code, followed by the unit header of the
    // codec under test.
    std::vector<uint8_t> frame = {0, 0, 0, 1};
    if (h265) {
      // The H.265 unit type sits in bits 1 to 6 of the first byte: (0x26 >> 1) & 0x3F = 19. The
      // second byte gives temporal id plus one.
      frame.insert(frame.end(), {0x26, 0x01});  // IDR_W_RADL
    } else {
      // The H.264 unit type is the low five bits: 0x65 & 0x1F = 5.
      frame.push_back(0x65);  // IDR slice
    }
    // The 0x5A filler contains no zero bytes, so no second start code can appear and the frame
    // stays a single unit.
    frame.resize(frame.size() + 3000, 0x5A);
    EXPECT_EQ(0, module->SendOutgoingData(webrtc::kVideoFrameKey, static_cast<int8_t>(codec.plType), 90000, 1000,
                                          frame.data(), static_cast<uint32_t>(frame.size())));
    // Two packets of 1272 bytes carry at most 2544, less than the 3000 bytes of the unit, so at
    // least three are needed.
    EXPECT_GE(out.packets, 3);
    EXPECT_LE(out.largest, 1272);
  }
}

}  // namespace rtpmod_module_test
