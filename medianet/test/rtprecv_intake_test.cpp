// The RTP receiver's intake: the packet CRC of the checksum element, the
// Rtx tag, the SSRC filter, keepalives, SSRC, payload-type and CSRC
// changes, packet timeout and alive state, and the standard intake's RTX
// rewrite. Packets are laid out by hand and parsed with the stream's map.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "kit/clock.h"
#include "modules/rtp_rtcp/source/csum_extension_writer.h"
#include "modules/rtp_rtcp/source/rtp_payload_registry.h"
#include "modules/rtp_rtcp/source/rtp_receiver.h"
#include "test/rtprecv_test_support.h"
#include "test/rtpbase_trace_capture.h"

namespace rtprecv_intake_test {

using rtprecv_testing::Bytes;
using rtprecv_testing::PacketSpec;
using Events = std::vector<std::string>;

class RtprecvIntakeTest : public ::testing::Test {
 protected:
  RtprecvIntakeTest()
      : clock_(1700000000LL * 1000000),
        registry_(3, webrtc::CreatePayloadPolicy(true)),
        media_(new rtprecv_testing::FakeMediaReceiver(&sink_, 8000)),
        receiver_(3, &clock_, &owner_, nullptr, &sink_, &observer_, media_, &registry_) {
    EXPECT_EQ(0, receiver_.RegisterReceivePayload("PCMU", 0, 8000, 1, 0));
    EXPECT_EQ(0, receiver_.RegisterReceivePayload("red", 99, 8000, 1, 0));
  }

  static PacketSpec Spec(uint16_t seq, uint8_t payload_type = 0) {
    PacketSpec spec;
    spec.seq = seq;
    spec.timestamp = 160u * seq;
    spec.payload_type = payload_type;
    spec.payload.assign(20, 0x33);
    return spec;
  }

  int32_t Receive(const PacketSpec& spec, Bytes* out = nullptr, int64_t arrival = 0) {
    Bytes packet = rtprecv_testing::BuildPacket(spec);
    webrtc::RtpHeader header;
    EXPECT_TRUE(rtprecv_testing::ParseHeader(packet, &header));
    const int32_t r =
        receiver_.IncomingRTPPacket(&header, packet.data(), static_cast<uint16_t>(packet.size()), arrival, 0);
    if (out != nullptr) *out = packet;
    return r;
  }

  rtpbase_trace::TraceCapture trace_;
  webrtc::SimulatedClock clock_;
  rtprecv_testing::FakeOwner owner_;
  rtprecv_testing::FakeObserver observer_;
  rtprecv_testing::FakeSink sink_;
  webrtc::RtpPayloadRegistry registry_;
  rtprecv_testing::FakeMediaReceiver* media_;
  webrtc::RTPReceiver receiver_;
};

TEST(RtprecvCrcTest, ModbusVectors) {
  const char* check = "123456789";
  const auto* bytes = reinterpret_cast<const uint8_t*>(check);
  EXPECT_EQ(0x4B37, rtprecv_testing::ModbusCrc(bytes, 9));
  EXPECT_EQ(0x4B37, webrtc::Crc16(webrtc::kCrc16Init, bytes, 9));
  const uint8_t one[] = {0x01};
  EXPECT_EQ(rtprecv_testing::ModbusCrc(one, 1), webrtc::Crc16(webrtc::kCrc16Init, one, 1));
}

TEST_F(RtprecvIntakeTest, PacketCrcTable) {
  enum Form { kNone, kGood, kBad, kRtxNoCsum, kRedNoCsum };
  struct Case {
    const char* name;
    bool check;
    Form form;
    int32_t result;
    const char* trace;
  };
  const Case cases[] = {
      {"check off, no element", false, kNone, 0, nullptr},
      {"check off, wrong CRC", false, kBad, 0, nullptr},
      {"check on, no element", true, kNone, -1, "IncomingPacket pkt csum error pt=0 ssrc=287454020 sn="},
      {"check on, right CRC", true, kGood, 0, nullptr},
      {"check on, wrong CRC", true, kBad, -1, "csum("},
      {"check on, Rtx element unchecked", true, kRtxNoCsum, 0, nullptr},
      {"check on, RED element unchecked", true, kRedNoCsum, 0, nullptr},
  };
  uint16_t seq = 1;
  uint32_t unchecked = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trace_.Clear();
    receiver_.SetCsumStatus(c.check);
    EXPECT_EQ(c.check, receiver_.CsumStatus());
    PacketSpec spec = Spec(seq++);
    spec.csum = c.form == kGood || c.form == kBad;
    spec.corrupt_csum = c.form == kBad;
    if (c.form == kRtxNoCsum) spec.elements.push_back({webrtc::kRtpLegacyIdRtx, {0x00, 0x01}});
    if (c.form == kRedNoCsum) spec.elements.push_back({webrtc::kRtpLegacyIdRed, {}});
    const int parsed_before = media_->parsed;
    EXPECT_EQ(c.result, Receive(spec));
    EXPECT_EQ(c.result == 0 ? parsed_before + 1 : parsed_before, media_->parsed);
    if (c.trace != nullptr) {
      EXPECT_TRUE(trace_.Has(c.trace));
    }
    if (c.form == kRtxNoCsum) {
      EXPECT_TRUE(trace_.Has("RTX is tagged", webrtc::kTraceStream));
    }
    if (c.form == kRtxNoCsum || c.form == kRedNoCsum) ++unchecked;
  }
  EXPECT_EQ(unchecked, receiver_.PacketsTakenWithoutCsum());
}

TEST_F(RtprecvIntakeTest, CrcMismatchTracesBothValuesAndKeepsTheComputedOne) {
  receiver_.SetCsumStatus(true);
  PacketSpec spec = Spec(7);
  spec.csum = true;
  spec.corrupt_csum = true;
  Bytes packet = rtprecv_testing::BuildPacket(spec);
  webrtc::RtpHeader header;
  ASSERT_TRUE(rtprecv_testing::ParseHeader(packet, &header));
  ASSERT_TRUE(header.extension.csum.pktCsumPresent);
  const uint16_t at = header.extension.csum.pktCsumOffset;
  const uint16_t carried = header.extension.csum.pktCsum;
  EXPECT_EQ(-1, receiver_.IncomingRTPPacket(&header, packet.data(), static_cast<uint16_t>(packet.size()), 0, 0));
  const uint16_t computed = static_cast<uint16_t>(carried - 1);
  EXPECT_EQ(computed, (packet[at] << 8) | packet[at + 1]);
  EXPECT_TRUE(trace_.Has("IncomingPacket pkt csum error pt=0 ssrc=287454020 sn=7 ts=1120 csum(" +
                             std::to_string(computed) + " " + std::to_string(carried) + ")",
                         webrtc::kTraceError));
}

TEST_F(RtprecvIntakeTest, CrcOffsetOutsideThePacketIsRefused) {
  receiver_.SetCsumStatus(true);
  Bytes packet = rtprecv_testing::BuildPacket(Spec(2));
  webrtc::RtpHeader header;
  ASSERT_TRUE(rtprecv_testing::ParseHeader(packet, &header));
  header.extension.csum.pktCsumPresent = true;
  header.extension.csum.pktCsumOffset = static_cast<uint16_t>(packet.size() - 1);
  const Bytes before = packet;
  EXPECT_EQ(-1, receiver_.IncomingRTPPacket(&header, packet.data(), static_cast<uint16_t>(packet.size()), 0, 0));
  EXPECT_EQ(before, packet);
}

TEST_F(RtprecvIntakeTest, HeaderAndPaddingLongerThanThePacket) {
  Bytes packet = rtprecv_testing::BuildPacket(Spec(2));
  webrtc::RtpHeader header;
  ASSERT_TRUE(rtprecv_testing::ParseHeader(packet, &header));
  header.paddingLength = 30;
  EXPECT_EQ(-1, receiver_.IncomingRTPPacket(&header, packet.data(), static_cast<uint16_t>(packet.size()), 0, 0));
  EXPECT_TRUE(trace_.Has("IncomingRTPPacketQuor invalid argument", webrtc::kTraceError));
  EXPECT_EQ(0, media_->parsed);
}

TEST_F(RtprecvIntakeTest, KeepaliveSwitchesTheSsrc) {
  PacketSpec spec = Spec(1, 50);  // unregistered
  spec.payload.clear();
  EXPECT_EQ(0, Receive(spec));
  EXPECT_TRUE(trace_.Has("IncomingRTPPacketQuor received keepalive", webrtc::kTraceStream));
  EXPECT_EQ((Events{"first 1", "ssrc 287454020"}), observer_.Take());
  EXPECT_EQ(287454020u, receiver_.RemoteSsrc());
  EXPECT_EQ(std::vector<uint32_t>{287454020u}, owner_.remote_ssrcs);
  spec.payload.assign(4, 1);
  EXPECT_EQ(-1, Receive(spec));
  EXPECT_TRUE(trace_.Has("IncomingRTPPacketQuor received invalid payloadtype", webrtc::kTraceWarning));
  EXPECT_TRUE(trace_.Has("CheckPayloadChanged: PT 50 not registered"));
}

TEST_F(RtprecvIntakeTest, SsrcFilterLeavesEverythingUnchanged) {
  uint32_t allowed = 0;
  EXPECT_EQ(-1, receiver_.SSRCFilter(&allowed));
  EXPECT_TRUE(trace_.Has("SSRCFilter invalid state"));
  receiver_.SetSSRCFilter(true, 0x01020304);
  EXPECT_EQ(0, receiver_.SSRCFilter(&allowed));
  EXPECT_EQ(0x01020304u, allowed);
  EXPECT_EQ(-1, Receive(Spec(1)));
  EXPECT_TRUE(trace_.Has("IncomingRTPPacketQuor drop packet due to SSRC filter"));
  EXPECT_TRUE(observer_.Take().empty());
  EXPECT_EQ(0u, receiver_.RemoteSsrc());
  PacketSpec ok = Spec(1);
  ok.ssrc = 0x01020304;
  EXPECT_EQ(0, Receive(ok));
  EXPECT_EQ("first 0", observer_.Take().front());
}

TEST_F(RtprecvIntakeTest, FirstPacketPayloadChangeAndDecoder) {
  EXPECT_EQ(0, Receive(Spec(1)));
  EXPECT_EQ((Events{"first 0", "ssrc 287454020", "decoder 0 PCMU 8000/1"}), observer_.Take());
  EXPECT_TRUE(media_->last_first);
  EXPECT_TRUE(trace_.Has("old ssrc:0 change to new ssrc:287454020", webrtc::kTraceError));
  EXPECT_EQ(0, Receive(Spec(2)));
  EXPECT_TRUE(observer_.Take().empty());
  // A new SSRC with the same payload type re-creates the decoder.
  PacketSpec other = Spec(3);
  other.ssrc = 5;
  EXPECT_EQ(0, Receive(other));
  EXPECT_EQ((Events{"ssrc 5", "decoder 0 PCMU 8000/1"}), observer_.Take());
  EXPECT_TRUE(trace_.Has("old ssrc:287454020 change to new ssrc:5", webrtc::kTraceError));
}

TEST_F(RtprecvIntakeTest, RedPackets) {
  ASSERT_EQ(0, Receive(Spec(1)));
  PacketSpec red = Spec(2, 99);
  red.payload = {0x80 | 99, 0, 0, 0, 1, 2};
  EXPECT_EQ(-1, Receive(red));
  EXPECT_TRUE(trace_.Has("CheckPayloadChanged: RED type in RED packet"));
  red.payload = {0x00, 1, 2, 3};  // primary block of type 0, the last received type
  EXPECT_EQ(0, Receive(red));
  EXPECT_TRUE(media_->last_red);
}

TEST_F(RtprecvIntakeTest, CsrcChanges) {
  PacketSpec spec = Spec(1);
  spec.csrcs = {10, 11};
  Receive(spec);
  observer_.Take();
  spec = Spec(2);
  spec.csrcs = {11, 12};
  Receive(spec);
  EXPECT_EQ((Events{"csrc 12 +", "csrc 10 -"}), observer_.Take());
  uint32_t csrcs[15] = {};
  EXPECT_EQ(2, receiver_.CSRCs(csrcs));
  EXPECT_EQ(12u, csrcs[1]);
  spec = Spec(3);
  spec.csrcs = {11};
  Receive(spec);
  EXPECT_EQ((Events{"csrc 12 -"}), observer_.Take());
  spec = Spec(4);
  spec.csrcs = {11, 11};
  Receive(spec);
  EXPECT_EQ((Events{"csrc 0 +"}), observer_.Take());
}

TEST_F(RtprecvIntakeTest, PacketTimeoutAndAliveState) {
  receiver_.CheckPacketTimeout();
  EXPECT_EQ(0, receiver_.SetPacketTimeout(500));
  ASSERT_EQ(0, Receive(Spec(1)));
  observer_.Take();
  const int64_t at = clock_.TimeInMilliseconds();
  clock_.AdvanceTimeMilliseconds(500);
  receiver_.CheckPacketTimeout();
  EXPECT_TRUE(observer_.Take().empty());
  receiver_.ReportDeadOrAlive(false, at + 999);
  receiver_.ReportDeadOrAlive(true, at + 1000);
  receiver_.ReportDeadOrAlive(false, at + 1000);
  EXPECT_EQ((Events{"alive 2", "alive 1", "alive 0"}), observer_.Take());
  clock_.AdvanceTimeMilliseconds(1);
  receiver_.CheckPacketTimeout();
  receiver_.CheckPacketTimeout();
  EXPECT_EQ((Events{"timeout"}), observer_.Take());
  EXPECT_EQ(-1, registry_.LastReceivedPayloadType());
  ASSERT_EQ(0, Receive(Spec(2)));
  EXPECT_EQ("first 0", observer_.Take().front());
}

TEST_F(RtprecvIntakeTest, ArrivalTimeOfTheCallerOrTheClock) {
  Receive(Spec(1), nullptr, 12345);
  EXPECT_EQ(12345, media_->last_arrival);
  EXPECT_EQ(12345, receiver_.LastFrameTimeMs());
  Receive(Spec(2));
  EXPECT_EQ(clock_.TimeInMilliseconds(), media_->last_arrival);
}

TEST_F(RtprecvIntakeTest, MediaReceiverRefusalSkipsTheStatistics) {
  media_->result = -3;
  EXPECT_EQ(-3, Receive(Spec(1)));
  EXPECT_EQ(0u, receiver_.ByteCountReceived());
  EXPECT_EQ(0u, receiver_.LastSequenceNumber());
}

TEST_F(RtprecvIntakeTest, NackStatusTable) {
  struct Case {
    uint32_t method;
    int32_t threshold;
    int32_t result;
    int32_t stored;
  };
  const Case cases[] = {{0, 7, 0, 50}, {2, 7, 0, 7}, {4, 7, 0, 7}, {2, -1, -1, 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, receiver_.SetNACKStatus(c.method, c.threshold));
    EXPECT_EQ(c.stored, receiver_.ReorderingThreshold());
  }
  EXPECT_EQ(4u, receiver_.NackMethod());
}

TEST_F(RtprecvIntakeTest, EstimatedRemoteTimestamp) {
  uint32_t ts = 0;
  EXPECT_EQ(-1, receiver_.EstimatedRemoteTimeStamp(&ts));
  Receive(Spec(10));
  clock_.AdvanceTimeMilliseconds(125);  // 1000 units at 8000 Hz
  ASSERT_EQ(0, receiver_.EstimatedRemoteTimeStamp(&ts));
  EXPECT_EQ(1600u + 1000u, ts);
}

TEST_F(RtprecvIntakeTest, StandardIntakeRewritesRtxPackets) {
  owner_.standard = true;
  ASSERT_EQ(0, Receive(Spec(1)));
  receiver_.SetRtxStatus(true, 0xABCD);
  PacketSpec rtx = Spec(900, 0);
  rtx.ssrc = 0xABCD;
  rtx.payload = {0x00, 0x02, 9, 9};  // original sequence number 2
  EXPECT_EQ(0, Receive(rtx));
  EXPECT_EQ(287454020u, receiver_.RemoteSsrc());  // taken as the media stream
  EXPECT_EQ(2u, receiver_.LastSequenceNumber());
  rtx.payload = {0x00};  // no room for the original sequence number
  EXPECT_EQ(-1, Receive(rtx));
  // With an RTX payload type the media type must be known (audio records
  // never note one).
  receiver_.SetRtxPayloadType(98);
  rtx.payload_type = 98;
  rtx.payload = {0x00, 0x03, 9, 9};
  EXPECT_EQ(-1, Receive(rtx));
  EXPECT_TRUE(trace_.Has("Incorrect RTX configuration, dropping packet."));
  bool on = false;
  uint32_t ssrc = 0;
  int32_t pt = 0;
  receiver_.RtxStatus(&on, &ssrc, &pt);
  EXPECT_TRUE(on);
  EXPECT_EQ(0xABCDu, ssrc);
  EXPECT_EQ(98, pt);
}

// The observer asks the receiver from another thread while it is being
// called: that only finishes when the receiver holds no lock.
class AskingObserver : public rtprecv_testing::FakeObserver {
 public:
  void RemoteSsrcChanged(int32_t id, uint32_t ssrc) override {
    Ask();
    FakeObserver::RemoteSsrcChanged(id, ssrc);
  }
  void FirstPacketReceived(int32_t id, int32_t kind) override {
    Ask();
    FakeObserver::FirstPacketReceived(id, kind);
  }
  void RemoteCsrcChanged(int32_t id, uint32_t csrc, bool added) override {
    Ask();
    FakeObserver::RemoteCsrcChanged(id, csrc, added);
  }
  int32_t CreateDecoder(int32_t id, int8_t pt, const char name[webrtc::kRtpPayloadNameSize], uint32_t f,
                        uint8_t ch, uint32_t rate) override {
    Ask();
    return FakeObserver::CreateDecoder(id, pt, name, f, ch, rate);
  }
  void Ask() {
    auto answer = std::async(std::launch::async, [this] { return receiver->RemoteSsrc(); });
    if (answer.wait_for(std::chrono::seconds(20)) == std::future_status::ready) {
      ++answered;
    } else {
      ++blocked;
      answer.wait();  // the receiver lets go once the call returns
    }
  }
  webrtc::RTPReceiver* receiver = nullptr;
  int answered = 0;
  int blocked = 0;
};

TEST(RtprecvLockTest, CallbacksComeWithoutTheLock) {
  rtpbase_trace::TraceCapture trace;
  webrtc::SimulatedClock clock(1000000);
  rtprecv_testing::FakeOwner owner;
  AskingObserver observer;
  rtprecv_testing::FakeSink sink;
  webrtc::RtpPayloadRegistry registry(1, webrtc::CreatePayloadPolicy(true));
  webrtc::RTPReceiver receiver(1, &clock, &owner, nullptr, &sink, &observer,
                               new rtprecv_testing::FakeMediaReceiver(&sink), &registry);
  observer.receiver = &receiver;
  ASSERT_EQ(0, receiver.RegisterReceivePayload("PCMU", 0, 8000, 1, 0));
  PacketSpec spec;
  spec.seq = 1;
  spec.csrcs = {7};
  spec.payload = {1, 2, 3};
  Bytes packet = rtprecv_testing::BuildPacket(spec);
  webrtc::RtpHeader header;
  ASSERT_TRUE(rtprecv_testing::ParseHeader(packet, &header));
  EXPECT_EQ(0, receiver.IncomingRTPPacket(&header, packet.data(), static_cast<uint16_t>(packet.size()), 0, 0));
  EXPECT_EQ(4, observer.answered);  // first packet, SSRC, decoder, CSRC
  EXPECT_EQ(0, observer.blocked);
}

}  // namespace rtprecv_intake_test
