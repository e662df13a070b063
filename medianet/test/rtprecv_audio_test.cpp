// The audio receive strategy behind a real RTP receiver: RED payloads of
// RFC 2198 and telephone events of RFC 4733 in packets laid out by hand,
// comfort noise (RFC 3389) and the G.722 clock-rate rule.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "kit/clock.h"
#include "modules/rtp_rtcp/source/rtp_payload_registry.h"
#include "modules/rtp_rtcp/source/rtp_receiver.h"
#include "modules/rtp_rtcp/source/rtp_receiver_audio.h"
#include "test/rtprecv_test_support.h"
#include "test/rtpbase_trace_capture.h"

namespace rtprecv_audio_test {

using rtprecv_testing::Bytes;
using rtprecv_testing::PacketSpec;

// Sends hand-built packets through a receiver that has six payload types registered, and compares
// what reaches the fake sink with what the audio strategy reports. Receive builds a packet, parses
// its header and passes both to receiver_, which reaches the strategy and then the sink. Some
// tests skip that path and question the strategy directly through audio_. Packets within a test
// share the strategy's state, such as the events under way and the current clock rate, so their
// order matters.
constexpr uint8_t kPcmu = 0;
constexpr uint8_t kG722 = 9;
constexpr uint8_t kCnNb = 13;
constexpr uint8_t kCnWb = 98;
constexpr uint8_t kEvent = 101;
constexpr uint8_t kRed = 127;

// One RFC 4733 event block: event code, E bit, volume 10, duration.
Bytes Event(uint8_t code, bool end, uint16_t duration = 160) {
  // Event(5, true, 640) gives 05 8A 02 80: 0x80 is the E bit, 10 the volume in the low bits, and
  // 640 is 0x0280 with the high byte first.
  return {code, static_cast<uint8_t>((end ? 0x80 : 0x00) | 10), static_cast<uint8_t>(duration >> 8),
          static_cast<uint8_t>(duration)};
}

class RtprecvAudioTest : public ::testing::Test {
 protected:
  // Members are built in the order of their declaration, so sink_, clock_, owner_, observer_,
  // audio_ and registry_ must stay declared before receiver_, which takes all of them. audio_ is a
  // plain pointer handed to receiver_ and kept for direct queries; the fixture does not delete it.
  RtprecvAudioTest()
      : clock_(1700000000LL * 1000000),
        registry_(2, webrtc::CreatePayloadPolicy(true)),
        audio_(new webrtc::RTPReceiverAudio(2, &sink_)),
        receiver_(2, &clock_, &owner_, nullptr, &sink_, &observer_, audio_, &registry_) {
    EXPECT_EQ(0, receiver_.RegisterReceivePayload("PCMU", kPcmu, 8000, 1, 0));
    EXPECT_EQ(0, receiver_.RegisterReceivePayload("G722", kG722, 16000, 1, 0));
    EXPECT_EQ(0, receiver_.RegisterReceivePayload("CN", kCnNb, 8000, 1, 0));
    EXPECT_EQ(0, receiver_.RegisterReceivePayload("CN", kCnWb, 16000, 1, 0));
    EXPECT_EQ(0, receiver_.RegisterReceivePayload("telephone-event", kEvent, 8000, 1, 0));
    EXPECT_EQ(0, receiver_.RegisterReceivePayload("RED", kRed, 8000, 1, 0));
  }

  // The counter goes up before use, so the first packet has sequence number 101 and timestamp
  // 16160. The step of 160 is 20 ms at 8000 Hz. A refused packet uses up its number too, so a
  // later one is never a duplicate.
  int32_t Receive(uint8_t payload_type, Bytes payload, std::vector<uint32_t> csrcs = {}) {
    PacketSpec spec;
    spec.seq = ++seq_;
    spec.timestamp = 160u * seq_;
    spec.payload_type = payload_type;
    spec.payload = std::move(payload);
    spec.csrcs = std::move(csrcs);
    Bytes packet = rtprecv_testing::BuildPacket(spec);
    webrtc::RtpHeader header;
    EXPECT_TRUE(rtprecv_testing::ParseHeader(packet, &header));
    return receiver_.IncomingRTPPacket(&header, packet.data(), static_cast<uint16_t>(packet.size()), 0, 0);
  }

  // Declared first, so it exists before the constructor body registers payload types and is
  // destroyed after the receiver.
  rtpbase_trace::TraceCapture trace_;
  webrtc::SimulatedClock clock_;
  rtprecv_testing::FakeOwner owner_;
  rtprecv_testing::FakeObserver observer_;
  rtprecv_testing::FakeSink sink_;
  webrtc::RtpPayloadRegistry registry_;
  webrtc::RTPReceiverAudio* audio_;
  webrtc::RTPReceiver receiver_;
  uint16_t seq_ = 100;
};

TEST_F(RtprecvAudioTest, SpeechIsHandedOnWithItsInfo) {
  ASSERT_EQ(0, Receive(kPcmu, {1, 2, 3, 4}, {0xA, 0xB}));
  ASSERT_EQ(1u, sink_.deliveries.size());
  const rtprecv_testing::Delivery& d = sink_.deliveries[0];
  EXPECT_EQ((Bytes{1, 2, 3, 4}), d.payload);
  EXPECT_EQ(webrtc::kAudioFrameSpeech, d.info.frameType);
  EXPECT_FALSE(d.info.audio.isCNG);
  // Matches the two CSRCs, 0xA and 0xB, that the packet carries.
  EXPECT_EQ(2, d.info.audio.numEnergy);
  EXPECT_EQ(1, d.info.audio.channel);
  EXPECT_EQ(8000, audio_->PayloadFrequency());
}

// RFC 2198 section 3: F bit, block PT, 14-bit offset, 10-bit length; the
// last header is F 0 and PT only.
TEST_F(RtprecvAudioTest, RedWithOnlyThePrimaryBlockIsUnwrapped) {
  // A plain PCMU packet goes first, so that a media type is in use before the RED packet comes. It
  // also accounts for the first of the two deliveries.
  ASSERT_EQ(0, Receive(kPcmu, {9, 9}));
  // The byte 0x00 is the last block header: F 0 and block type 0, which is kPcmu. It is removed,
  // and the sink sees type 0 instead of the RED type 127.
  ASSERT_EQ(0, Receive(kRed, {0x00, 0xA1, 0xA2, 0xA3}));
  ASSERT_EQ(2u, sink_.deliveries.size());
  EXPECT_EQ((Bytes{0xA1, 0xA2, 0xA3}), sink_.deliveries[1].payload);
  EXPECT_EQ(kPcmu, sink_.deliveries[1].info.header.payloadType);
}

TEST_F(RtprecvAudioTest, RedWithARedundantBlockIsHandedOnWhole) {
  ASSERT_EQ(0, Receive(kPcmu, {9, 9}));
  // redundant PCMU block of 2 bytes, 160 units old; then the primary PCMU block.
  const uint16_t offset = 160, length = 2;
  // The redundant header comes out as 80 02 80 02. The offset 160 is split into 160 >> 6 = 2 and
  // 160 & 0x3F = 32, which shifted left by 2 is 0x80; the top two bits of the length are zero.
  const Bytes red = {0x80 | kPcmu, static_cast<uint8_t>(offset >> 6),
                     static_cast<uint8_t>(((offset & 0x3F) << 2) | (length >> 8)), static_cast<uint8_t>(length),
                     kPcmu, 0xB1, 0xB2, 0xC1, 0xC2, 0xC3};
  ASSERT_EQ(0, Receive(kRed, red));
  ASSERT_EQ(2u, sink_.deliveries.size());
  // Nothing is stripped here: all ten bytes arrive, block headers included, and the type stays
  // 127.
  EXPECT_EQ(red, sink_.deliveries[1].payload);
  EXPECT_EQ(kRed, sink_.deliveries[1].info.header.payloadType);
}

TEST_F(RtprecvAudioTest, TelephoneEventsUnderWay) {
  using Set = std::set<uint8_t>;
  struct Step {
    Bytes payload;
    Set under_way;
  };
  // The steps build on each other, each set being the state after its packet. A longer duration
  // for a running code does not add a second entry, and an end with nothing to remove is still
  // accepted with 0.
  const Step steps[] = {
      {Event(5, false), {5}},
      {Event(5, false, 320), {5}},
      {Event(5, false, 480), {5}},
      {Event(5, true, 640), {}},
      {Event(5, true, 640), {}},  // the end repeated (RFC 4733 section 2.5.1.4)
      {Event(7, true), {}},       // an end for a code never seen
  };
  for (const Step& s : steps) {
    EXPECT_EQ(0, Receive(kEvent, s.payload));
    EXPECT_EQ(s.under_way, audio_->TelephoneEventsUnderWay());
  }
  EXPECT_TRUE(sink_.deliveries.empty());  // forwarding is off
}

TEST_F(RtprecvAudioTest, TelephoneEventLengthRules) {
  // Event blocks are 4 bytes each, so a length of 6 is refused as a whole and adds nothing to the
  // byte count, although its first block would be complete.
  EXPECT_EQ(-1, Receive(kEvent, {5, 10, 0, 160, 1, 2}));  // 6 bytes
  EXPECT_EQ(0u, receiver_.ByteCountReceived());
  Bytes twelve;
  for (uint8_t code = 0; code < 12; ++code) {
    const Bytes e = Event(code, false);
    twelve.insert(twelve.end(), e.begin(), e.end());
  }
  EXPECT_EQ(0, Receive(kEvent, twelve));
  // The 48 bytes are accepted, but codes 10 and 11 are left out. The limit is on the number of
  // events and not on the code, since the forwarding test has code 16 under way.
  EXPECT_EQ((std::set<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), audio_->TelephoneEventsUnderWay());
}

TEST_F(RtprecvAudioTest, TelephoneEventForwarding) {
  EXPECT_EQ(0, audio_->SetTelephoneEventForwardToDecoder(true));
  EXPECT_TRUE(audio_->TelephoneEventForwardToDecoder());
  struct Step {
    Bytes payload;
    size_t delivered;  // deliveries after the step
  };
  Bytes three_and_twenty = Event(3, false);
  const Bytes twenty = Event(20, false);
  three_and_twenty.insert(three_and_twenty.end(), twenty.begin(), twenty.end());
  Bytes end_both = Event(3, true);
  const Bytes end20 = Event(20, true);
  end_both.insert(end_both.end(), end20.begin(), end20.end());
  // The counts add up over the steps. A packet is forwarded if it leaves nothing under way or if
  // the smallest code left is a digit, so 3 with 20 passes while 16 alone is held back.
  const Step steps[] = {
      {three_and_twenty, 1},  // smallest code under way 3: a DTMF digit
      {end_both, 2},          // nothing under way
      {Event(16, false), 2},  // only 16 under way: not a digit
      {Event(16, true), 3},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(0, Receive(kEvent, s.payload));
    EXPECT_EQ(s.delivered, sink_.deliveries.size());
  }
  EXPECT_EQ(kEvent, sink_.deliveries[0].info.header.payloadType);
}

TEST_F(RtprecvAudioTest, TelephoneEventsKeepTheClockRate) {
  ASSERT_EQ(0, Receive(kPcmu, {1}));
  ASSERT_EQ(0, Receive(kEvent, Event(1, false)));
  EXPECT_EQ(8000, audio_->PayloadFrequency());
  EXPECT_TRUE(receiver_.RegisterReceivePayload("OPUS", 111, 48000, 2, 0) == 0);
  ASSERT_EQ(0, Receive(111, {1}));
  // The event type is registered at 8000 Hz, yet the rate stays at the 48000 of the OPUS packet
  // before it.
  ASSERT_EQ(0, Receive(kEvent, Event(1, true)));
  EXPECT_EQ(48000, audio_->PayloadFrequency());
  // Forwarding is off in this test, so the last delivery is the OPUS packet with its two channels.
  EXPECT_EQ(2, sink_.deliveries.back().info.audio.channel);
}

TEST_F(RtprecvAudioTest, G722RunsItsRtpClockAt8000) {
  ASSERT_EQ(0, Receive(kG722, {1, 2}));
  // G.722 is registered at 16000, its sampling rate, but its RTP timestamps run at 8000 (RFC
  // 3551).
  EXPECT_EQ(8000, audio_->PayloadFrequency());
  // This comfort-noise type is registered at 16000 as well, but while G.722 is in use it must not
  // raise the rate.
  ASSERT_EQ(0, Receive(kCnWb, {40}));
  EXPECT_EQ(8000, audio_->PayloadFrequency());
  EXPECT_EQ(webrtc::kAudioFrameCN, sink_.deliveries.back().info.frameType);
  EXPECT_TRUE(sink_.deliveries.back().info.audio.isCNG);
}

TEST_F(RtprecvAudioTest, ComfortNoiseChangesAreNotCodecChanges) {
  webrtc::PayloadSpecifics media{};
  // Both flags start as the opposite of what the first call should give, so a call that left them
  // untouched would fail.
  bool reset = true, discard = false;
  audio_->EvaluatePayloadChange(kCnNb, media, &reset, &discard);
  EXPECT_FALSE(reset);  // the first comfort-noise type
  EXPECT_TRUE(discard);
  EXPECT_EQ(8000u, media.audio.frequency);
  // A second comfort-noise type, 98 after 13, does ask for a reset, and the frequency follows it
  // from 8000 to 16000.
  audio_->EvaluatePayloadChange(kCnWb, media, &reset, &discard);
  EXPECT_TRUE(reset);
  EXPECT_TRUE(discard);
  EXPECT_EQ(16000u, media.audio.frequency);
  audio_->EvaluatePayloadChange(kEvent, media, &reset, &discard);
  EXPECT_FALSE(reset);
  EXPECT_TRUE(discard);
  audio_->EvaluatePayloadChange(kPcmu, media, &reset, &discard);
  EXPECT_FALSE(reset);
  EXPECT_FALSE(discard);
}

TEST_F(RtprecvAudioTest, ComfortNoiseRegistrationNeedsAKnownRate) {
  EXPECT_EQ(-1, receiver_.RegisterReceivePayload("CN", 99, 12000, 1, 0));
  EXPECT_TRUE(trace_.Has("RegisterReceivePayload failed to register payload", webrtc::kTraceError));
}

TEST_F(RtprecvAudioTest, AliveStateCsrcRuleAndEmptyPayload) {
  // The limit lies between 9 and 10: below ten the strategy answers that there is no RTP, from ten
  // on that the stream is dead.
  EXPECT_EQ(webrtc::kRtpNoRtp, audio_->AliveState(9));
  EXPECT_EQ(webrtc::kRtpDead, audio_->AliveState(10));
  EXPECT_FALSE(audio_->ReportsCsrcChanges(kEvent));
  EXPECT_TRUE(audio_->ReportsCsrcChanges(kPcmu));
  ASSERT_EQ(0, Receive(kPcmu, {1}));
  // An empty payload counts as success but is not handed on, so the one delivery is that of the
  // packet before.
  EXPECT_EQ(0, Receive(kPcmu, {}));
  EXPECT_EQ(1u, sink_.deliveries.size());
}

TEST_F(RtprecvAudioTest, SinkResultIsTheParseResult) {
  sink_.result = -1;
  EXPECT_EQ(-1, Receive(kPcmu, {1}));
  // A payload the sink refuses is not counted as received.
  EXPECT_EQ(0u, receiver_.ByteCountReceived());
}

TEST_F(RtprecvAudioTest, DecoderCreationFailure) {
  observer_.decoder_result = -1;
  EXPECT_EQ(-1, Receive(kPcmu, {1}));
  EXPECT_TRUE(trace_.Has("Failed to create video decoder for payload type:0", webrtc::kTraceError));
  EXPECT_TRUE(trace_.Has("CheckPayloadChanged: Re-initialize decoder failed"));
  observer_.decoder_result = 0;
  EXPECT_EQ(0, Receive(kPcmu, {1}));  // the registry already took the type
}

}  // namespace rtprecv_audio_test
