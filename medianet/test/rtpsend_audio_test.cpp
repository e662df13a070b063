// The audio sender: the marker-bit rule, RFC 4733 telephone events with the
// end packet sent three times, redundancy packets with RED elements (the
// RFC 2198 block header plus the sequence-number word), RTCP, audio-level
// and checksum elements, all against bytes laid out by hand.

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <thread>
#include <vector>

#include "modules/rtp_rtcp/source/csum_extension_writer.h"
#include "modules/rtp_rtcp/source/rtp_sender.h"
#include "modules/rtp_rtcp/source/rtp_sender_audio.h"
#include "rtpsend_test_util.h"

namespace rtpsend_audio_test {

using namespace webrtc;
using rtpsend_util::Bytes;
using rtpsend_util::CaptureTransport;
using rtpsend_util::TraceLines;

constexpr uint32_t kSsrc = 0x11223344;

class EventSink : public AudioEventObserver {
 public:
  void OnTelephoneEventStarted(int32_t id, uint8_t key, uint16_t length_ms, uint8_t level) override {
    calls.push_back({id, key, length_ms, level});
  }
  struct Call {
    int32_t id;
    uint8_t key;
    uint16_t length_ms;
    uint8_t level;
  };
  std::vector<Call> calls;
};

struct Rig {
  Rig() : clock(1000000 * 1000LL), sender(5, true, &clock, &transport, &events, nullptr) {
    EXPECT_EQ(0, sender.RegisterPayload("PCMU", 0, 8000, 1, 64000));
    EXPECT_EQ(0, sender.RegisterPayload("CN", 13, 8000, 1, 0));
    EXPECT_EQ(0, sender.RegisterPayload("telephone-event", 101, 8000, 1, 0));
    EXPECT_EQ(0, sender.RegisterPayload("red", 127, 8000, 1, 0));
    EXPECT_EQ(0, sender.SetSendREDPayloadType(127));
    sender.SetSendingMediaStatus(true);
    sender.SetSSRC(kSsrc);
    sender.SetSequenceNumber(1000);
    sender.SetStartTimestamp(0, true);
    sender.SetStorePacketsStatus(true, 600, 600);
  }
  int32_t Send(FrameType type, int8_t pt, uint32_t ts, int64_t ms, const Bytes& payload,
               const RTPFragmentationHeader* fragmentation = nullptr) {
    return sender.SendOutgoingData(type, pt, ts, ms, payload.empty() ? nullptr : payload.data(),
                                   static_cast<uint32_t>(payload.size()), nullptr, fragmentation, nullptr, nullptr);
  }
  SimulatedClock clock;
  CaptureTransport transport;
  EventSink events;
  RTPSender sender;
};

// A hand-made RTP fixed header.
Bytes Header(bool marker, uint8_t pt, uint16_t seq, uint32_t ts, uint8_t first = 0x80) {
  Bytes h = {first, static_cast<uint8_t>((marker ? 0x80 : 0) | pt)};
  h.push_back(static_cast<uint8_t>(seq >> 8));
  h.push_back(static_cast<uint8_t>(seq));
  for (int s = 24; s >= 0; s -= 8) h.push_back(static_cast<uint8_t>(ts >> s));
  for (int s = 24; s >= 0; s -= 8) h.push_back(static_cast<uint8_t>(kSsrc >> s));
  return h;
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(RtpSendAudioMarker, TalkSpurtsComfortNoiseAndPayloadChanges) {
  const struct Step {
    FrameType type;
    int8_t pt;
    bool marker;
  } steps[] = {
      {kAudioFrameSpeech, 0, true},     // first packet of the stream
      {kAudioFrameSpeech, 0, false},
      {kAudioFrameCN, 13, false},       // to a comfort-noise type
      {kAudioFrameCN, 13, false},
      {kAudioFrameSpeech, 0, true},     // back from CN: type changed
      {kAudioFrameSpeech, 127, false},  // to RED
      {kAudioFrameSpeech, 0, false},    // and back
      {kAudioFrameCN, 0, false},        // comfort noise in the codec's type
      {kAudioFrameNonSpeech, 0, true},  // the first frame after it
  };
  Rig rig;
  uint32_t ts = 0;
  for (const Step& s : steps) {
    ASSERT_EQ(0, rig.Send(s.type, s.pt, ts, 2000 + ts / 8, Bytes(20, 0x55)));
    ts += 160;
  }
  const std::vector<Bytes> packets = rig.transport.Packets();
  ASSERT_EQ(std::size(steps), packets.size());
  for (size_t i = 0; i < packets.size(); ++i) {
    EXPECT_EQ(steps[i].marker, rtpsend_util::Marker(packets[i])) << i;
    EXPECT_EQ(steps[i].pt, rtpsend_util::Pt(packets[i])) << i;
  }
  // A stream that opens with comfort noise marks its first speech frame.
  Rig cn;
  ASSERT_EQ(0, cn.Send(kAudioFrameCN, 13, 0, 2000, Bytes(1, 1)));
  ASSERT_EQ(0, cn.Send(kAudioFrameCN, 13, 160, 2020, Bytes(1, 1)));
  ASSERT_EQ(0, cn.Send(kAudioFrameSpeech, 0, 320, 2040, Bytes(20, 1)));
  const std::vector<Bytes> p = cn.transport.Packets();
  EXPECT_FALSE(rtpsend_util::Marker(p[0]));
  EXPECT_FALSE(rtpsend_util::Marker(p[1]));
  EXPECT_TRUE(rtpsend_util::Marker(p[2]));
}

// RFC 4733: a 100 ms key at 32000 Hz lasts 3200 units; 20 ms frames.
TEST(RtpSendAudioDtmf, KeyWithEndRepeatedThreeTimes) {
  Rig rig;
  ASSERT_EQ(0, rig.sender.RegisterPayload("L16", 96, 32000, 1, 0));
  EXPECT_EQ(32000u, rig.sender.CurrentSendFrequencyHz());
  ASSERT_EQ(0, rig.sender.SendTelephoneEventOutband(5, 100, 10));
  const Bytes audio(640, 0x11);
  const uint32_t t0 = 64000;
  for (int i = 0; i <= 5; ++i) {
    ASSERT_EQ(0, rig.Send(kAudioFrameSpeech, 96, t0 + 640 * i, 3000 + 20 * i, audio)) << i;
    if (i == 0) {
      ASSERT_EQ(1u, rig.events.calls.size());
      EXPECT_EQ(5, rig.events.calls[0].key);
      EXPECT_EQ(100, rig.events.calls[0].length_ms);
      EXPECT_EQ(10, rig.events.calls[0].level);
      EXPECT_EQ(5, rig.events.calls[0].id);
      int8_t key = -1;
      EXPECT_TRUE(rig.sender.SendTelephoneEventActive(&key));
      EXPECT_EQ(5, key);
    }
  }
  const std::vector<Bytes> packets = rig.transport.Packets();
  const std::vector<Bytes> expected = {
      Cat(Header(true, 101, 1000, t0), {0x05, 0x0A, 0x02, 0x80}),   // 640
      Cat(Header(false, 101, 1001, t0), {0x05, 0x0A, 0x05, 0x00}),  // 1280
      Cat(Header(false, 101, 1002, t0), {0x05, 0x0A, 0x07, 0x80}),  // 1920
      Cat(Header(false, 101, 1003, t0), {0x05, 0x0A, 0x0A, 0x00}),  // 2560
      Cat(Header(false, 101, 1004, t0), {0x05, 0x8A, 0x0C, 0x80}),  // end, 3200
      Cat(Header(false, 101, 1005, t0), {0x05, 0x8A, 0x0C, 0x80}),
      Cat(Header(false, 101, 1006, t0), {0x05, 0x8A, 0x0C, 0x80}),
  };
  ASSERT_EQ(expected.size(), packets.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i], packets[i]) << i;

  // Within 100 ms of capture time after the end, a queued key waits and
  // audio flows again.
  ASSERT_EQ(0, rig.sender.SendTelephoneEventOutband(7, 40, 3));
  ASSERT_EQ(0, rig.Send(kAudioFrameSpeech, 96, t0 + 640 * 6, 3000 + 20 * 6, audio));
  ASSERT_EQ(8u, rig.transport.Count());
  EXPECT_EQ(96, rtpsend_util::Pt(rig.transport.Packets()[7]));
  EXPECT_EQ(1u, rig.events.calls.size());
  // More than 100 ms after it the next key starts (and sends nothing yet).
  ASSERT_EQ(0, rig.Send(kAudioFrameSpeech, 96, t0 + 640 * 12, 3000 + 20 * 12, audio));
  EXPECT_EQ(2u, rig.events.calls.size());
  EXPECT_EQ(8u, rig.transport.Count());
  // A redundancy call while the key is on sends nothing.
  RTPFragmentationHeader fragmentation;
  fragmentation.VerifyAndAllocateFragmentationHeader(1);
  fragmentation.fragmentationLength[0] = 10;
  EXPECT_EQ(0, rig.Send(kAudioFrameSpeech, 127, t0 + 640 * 13, 3000 + 20 * 13, audio, &fragmentation));
  EXPECT_EQ(8u, rig.transport.Count());
}

TEST(RtpSendAudioDtmf, EmptyFramesDriveEventsOncePerPacketInterval) {
  Rig rig;
  ASSERT_EQ(0, rig.sender.SetAudioPacketSize(160));
  ASSERT_EQ(0, rig.sender.SendTelephoneEventOutband(1, 60, 0));  // 480 units at 8000 Hz
  EXPECT_EQ(0, rig.Send(kFrameEmpty, 0, 1000, 5000, {}));          // starts
  EXPECT_EQ(0, rig.Send(kFrameEmpty, 0, 1080, 5010, {}));          // too soon: 80 < 160
  EXPECT_EQ(0, rig.Send(kFrameEmpty, 0, 1160, 5020, {}));          // 160
  EXPECT_EQ(0, rig.Send(kFrameEmpty, 0, 1320, 5040, {}));          // 320
  EXPECT_EQ(0, rig.Send(kFrameEmpty, 0, 1480, 5060, {}));          // end, 480
  const std::vector<Bytes> packets = rig.transport.Packets();
  ASSERT_EQ(5u, packets.size());
  EXPECT_EQ(Bytes({0x01, 0x00, 0x00, 0xA0}), Bytes(packets[0].begin() + 12, packets[0].end()));
  EXPECT_EQ(Bytes({0x01, 0x00, 0x01, 0x40}), Bytes(packets[1].begin() + 12, packets[1].end()));
  for (int i = 2; i < 5; ++i) EXPECT_EQ(Bytes({0x01, 0x80, 0x01, 0xE0}), Bytes(packets[i].begin() + 12, packets[i].end()));
  // An empty frame without an event sends nothing; a missing payload fails.
  EXPECT_EQ(0, rig.Send(kFrameEmpty, 0, 4000, 9000, {}));
  EXPECT_EQ(-1, rig.Send(kAudioFrameSpeech, 0, 4160, 9020, {}));
  EXPECT_EQ(5u, rig.transport.Count());
}

TEST(RtpSendAudioDtmf, LongEventContinuesInANewSegment) {
  Rig rig;
  ASSERT_EQ(0, rig.sender.RegisterPayload("L16", 96, 32000, 1, 0));
  ASSERT_EQ(0, rig.sender.SendTelephoneEventOutband(9, 3000, 0));  // 96000 units
  const Bytes audio(10, 0x11);
  const uint32_t t0 = 1000;
  ASSERT_EQ(0, rig.Send(kAudioFrameSpeech, 96, t0, 3000, audio));
  ASSERT_EQ(0, rig.Send(kAudioFrameSpeech, 96, t0 + 60000, 4875, audio));
  rig.transport.Clear();
  ASSERT_EQ(0, rig.Send(kAudioFrameSpeech, 96, t0 + 70000, 5187, audio));
  const std::vector<Bytes> packets = rig.transport.Packets();
  ASSERT_EQ(2u, packets.size());
  EXPECT_EQ(Cat(Header(false, 101, 1001, t0), {0x09, 0x00, 0xFF, 0xFF}), packets[0]);
  EXPECT_EQ(Cat(Header(false, 101, 1002, t0 + 70000), {0x09, 0x00, 0x11, 0x71}), packets[1]);  // 4465
  // The rest of the event is measured from the new segment: 96000 - 65535.
  rig.transport.Clear();
  ASSERT_EQ(0, rig.Send(kAudioFrameSpeech, 96, t0 + 70000 + 30465, 6139, audio));
  ASSERT_EQ(3u, rig.transport.Count());
  EXPECT_EQ(0x80, rig.transport.Packets()[0][13]);
}

TEST(RtpSendAudioDtmf, QueueAndSettingLimits) {
  Rig rig;
  for (int i = 0; i < 20; ++i) ASSERT_EQ(0, rig.sender.SendTelephoneEventOutband(1, 100, 10));
  EXPECT_EQ(-1, rig.sender.SendTelephoneEventOutband(1, 100, 10));
  EXPECT_EQ(-1, rig.sender.SendTelephoneEventOutband(1, 100, 64));  // six-bit volume
  EXPECT_EQ(-1, rig.sender.SetAudioLevel(128));
  EXPECT_EQ(0, rig.sender.SetAudioLevel(127));
  EXPECT_EQ(-1, rig.sender.SetSendREDPayloadType(-2));
  EXPECT_EQ(-1, rig.sender.SetAudioLevelIndicationStatus(true, 0));
  EXPECT_EQ(0, rig.sender.SetAudioLevelIndicationStatus(true, 20));
  rig.sender.SetRtxStandardForm(true);
  EXPECT_EQ(-1, rig.sender.SetAudioLevelIndicationStatus(true, 20));
  EXPECT_EQ(0, rig.sender.SetAudioLevelIndicationStatus(false, 20));
  // CN at an unknown clock rate is refused; telephone events need their type.
  EXPECT_EQ(-1, rig.sender.RegisterPayload("CN", 14, 22050, 1, 0));
  SimulatedClock clock(1000 * 1000000LL);
  CaptureTransport transport;
  RTPSender bare(1, true, &clock, &transport, nullptr, nullptr);
  EXPECT_EQ(-1, bare.SendTelephoneEventOutband(1, 100, 10));
  int8_t red = 0;
  EXPECT_EQ(-1, bare.SendREDPayloadType(&red));
  int8_t key = 0;
  EXPECT_FALSE(bare.SendTelephoneEventActive(&key));
  EXPECT_EQ(-1, key);
}

// Three primary packets, then a redundancy packet carrying the two earlier
// frames as RED elements in front of the newest frame.
TEST(RtpSendAudioRed, ThreeBlocksAgainstHandMadeBytes) {
  Rig rig;
  const Bytes f0 = rtpsend_util::Pattern(30, 1);
  const Bytes f1 = rtpsend_util::Pattern(25, 2);
  const Bytes f2 = rtpsend_util::Pattern(20, 3);
  ASSERT_EQ(0, rig.Send(kAudioFrameSpeech, 0, 0, 2000, f0));
  ASSERT_EQ(0, rig.Send(kAudioFrameSpeech, 0, 160, 2020, f1));
  ASSERT_EQ(0, rig.Send(kAudioFrameSpeech, 0, 320, 2040, f2));
  const Bytes primary = rig.transport.Packets()[2];

  Bytes buffer = Cat(Cat(f2, f1), f0);
  RTPFragmentationHeader fragmentation;
  fragmentation.VerifyAndAllocateFragmentationHeader(3);
  fragmentation.fragmentationOffset = {0, 20, 45};
  fragmentation.fragmentationLength = {20, 25, 30};
  fragmentation.fragmentationTimeDiff = {0, 160, 320};
  fragmentation.fragmentationPlType = {0, 0, 0};
  ASSERT_EQ(0, rig.Send(kAudioFrameSpeech, 127, 320, 2040, buffer, &fragmentation));
  ASSERT_EQ(4u, rig.transport.Count());
  const Bytes red = rig.transport.Packets()[3];

  // RFC 2198 block header: F|PT, 14-bit timestamp offset, 10-bit length;
  // then marker|sequence offset<<2; then the block.
  Bytes expected = Header(false, 0, 1002, 320, 0x90);
  Bytes elements = {99, 6 + 25, 0x80, 0x02, 0x80, 25, 0x00, 1 << 2};
  elements = Cat(elements, f1);
  elements = Cat(elements, {99, 6 + 30, 0x00, 0x05, 0x00, 30, 0x00, 2 << 2});
  elements = Cat(elements, f0);
  while (elements.size() % 4 != 0) elements.push_back(0);
  expected = Cat(expected, {0x10, 0x00, 0x00, static_cast<uint8_t>(elements.size() / 4)});
  expected = Cat(expected, elements);
  expected = Cat(expected, f2);
  EXPECT_EQ(rtpsend_util::Hex(expected), rtpsend_util::Hex(red));
  // The header is the stored primary's, with the extension bit added.
  Bytes red_header(red.begin(), red.begin() + 12);
  red_header[0] &= static_cast<uint8_t>(~0x10);
  EXPECT_EQ(Bytes(primary.begin(), primary.begin() + 12), red_header);

  // The receiver's parser reads the first RED element back.
  RtpExtensionMap map;
  map.Register(kRtpExtensionRed, 99);
  const RtpHeader header = rtpsend_util::Parse(red, &map);
  EXPECT_TRUE(header.extension.red.present);
  EXPECT_EQ(160, header.extension.red.timestampOffset);
  EXPECT_EQ(25, header.extension.red.blockLength);
  EXPECT_EQ(1, header.extension.red.seqNumOffset);
  EXPECT_EQ(f1, header.extension.red.data);

  // Not stored: a NACK for its number resends the primary.
  rig.transport.Clear();
  rig.sender.OnReceivedNack({1002}, 0);
  ASSERT_EQ(1u, rig.transport.Count());
  EXPECT_EQ(primary, rig.transport.Packets()[0]);
}

TEST(RtpSendAudioRed, LongBlockSplitsIntoContinuationElements) {
  Rig rig;
  const Bytes old_frame = rtpsend_util::Pattern(600, 9);
  const Bytes new_frame = rtpsend_util::Pattern(40, 4);
  ASSERT_EQ(0, rig.Send(kAudioFrameSpeech, 0, 800, 2000, old_frame));
  ASSERT_EQ(0, rig.Send(kAudioFrameSpeech, 0, 960, 2020, new_frame));
  RTPFragmentationHeader fragmentation;
  fragmentation.VerifyAndAllocateFragmentationHeader(2);
  fragmentation.fragmentationOffset = {0, 40};
  fragmentation.fragmentationLength = {40, 600};
  fragmentation.fragmentationTimeDiff = {0, 160};
  const Bytes buffer = Cat(new_frame, old_frame);
  ASSERT_EQ(0, rig.Send(kAudioFrameSpeech, 127, 960, 2020, buffer, &fragmentation));
  const Bytes red = rig.transport.Packets()[2];
  size_t p = 16;
  EXPECT_EQ(99, red[p]);
  EXPECT_EQ(255, red[p + 1]);  // 6 + 249
  EXPECT_EQ(0x00, red[p + 2]);  // the last block: no F bit
  EXPECT_EQ((160u << 10) + 600, ReadU24BigEndian(red.data() + p + 3));
  EXPECT_EQ(Bytes(old_frame.begin(), old_frame.begin() + 249), Bytes(red.begin() + p + 8, red.begin() + p + 8 + 249));
  p += 8 + 249;
  EXPECT_EQ(99, red[p]);
  EXPECT_EQ(255, red[p + 1]);
  EXPECT_EQ(Bytes(old_frame.begin() + 249, old_frame.begin() + 504), Bytes(red.begin() + p + 2, red.begin() + p + 257));
  p += 257;
  EXPECT_EQ(99, red[p]);
  EXPECT_EQ(96, red[p + 1]);
  EXPECT_EQ(Bytes(old_frame.begin() + 504, old_frame.end()), Bytes(red.begin() + p + 2, red.begin() + p + 98));
  RtpExtensionMap map;
  map.Register(kRtpExtensionRed, 99);
  const RtpHeader header = rtpsend_util::Parse(red, &map);
  EXPECT_TRUE(header.extension.red.present);
  EXPECT_EQ(old_frame, header.extension.red.data);
  EXPECT_EQ(new_frame, Bytes(red.begin() + header.headerLength, red.end()));
}

TEST(RtpSendAudioRed, OneBlockCarriesAnEmptyRedElement) {
  Rig rig;
  const Bytes frame = rtpsend_util::Pattern(32, 5);
  ASSERT_EQ(0, rig.Send(kAudioFrameSpeech, 0, 160, 2000, frame));
  RTPFragmentationHeader fragmentation;
  fragmentation.VerifyAndAllocateFragmentationHeader(1);
  fragmentation.fragmentationLength = {32};
  ASSERT_EQ(0, rig.Send(kAudioFrameSpeech, 127, 160, 2000, frame, &fragmentation));
  const Bytes expected = Cat(Cat(Header(true, 0, 1000, 160, 0x90), {0x10, 0x00, 0x00, 0x01, 99, 0, 0, 0}), frame);
  EXPECT_EQ(rtpsend_util::Hex(expected), rtpsend_util::Hex(rig.transport.Packets()[1]));
}

TEST(RtpSendAudioRed, SequenceOffsetLimitsAndWrap) {
  TraceLines trace;
  const Bytes frame(20, 7);
  RTPFragmentationHeader fragmentation;
  fragmentation.VerifyAndAllocateFragmentationHeader(2);
  fragmentation.fragmentationOffset = {0, 20};
  fragmentation.fragmentationLength = {20, 20};
  fragmentation.fragmentationTimeDiff = {0, 160};
  const Bytes buffer = Cat(frame, frame);
  const struct {
    uint16_t first;
    uint16_t second;
    int32_t result;
    uint16_t offset;
  } cases[] = {
      {65530, 5, 0, 11},     // counted forward across the wrap
      {100, 8292, -1, 0},    // 8192 packets older
      {100, 8291, 0, 8191},  // the largest offset
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.sender.SetSequenceNumber(c.first);
    ASSERT_EQ(0, rig.Send(kAudioFrameSpeech, 0, 0, 2000, frame));
    rig.sender.SetSequenceNumber(c.second);
    ASSERT_EQ(0, rig.Send(kAudioFrameSpeech, 0, 160, 2020, frame));
    EXPECT_EQ(c.result, rig.Send(kAudioFrameSpeech, 127, 160, 2020, buffer, &fragmentation)) << c.second;
    if (c.result == 0) {
      const Bytes red = rig.transport.Packets()[2];
      EXPECT_EQ(c.offset << 2, ReadU16BigEndian(red.data() + 16 + 6)) << c.second;
    } else {
      EXPECT_EQ(2u, rig.transport.Count());
    }
  }
  EXPECT_TRUE(trace.Has("Build RED header fail: sequence number offset is too large"));
  // No stored packet for the block's timestamp; a time difference too large.
  Rig rig;
  ASSERT_EQ(0, rig.Send(kAudioFrameSpeech, 0, 160, 2020, frame));
  EXPECT_EQ(-1, rig.Send(kAudioFrameSpeech, 127, 160, 2020, buffer, &fragmentation));
  EXPECT_TRUE(trace.Has("Build RED header fail: get RED packet history fail"));
  fragmentation.fragmentationTimeDiff[1] = 0x4000;
  EXPECT_EQ(-1, rig.Send(kAudioFrameSpeech, 127, 160, 2020, buffer, &fragmentation));
  // A block outside the buffer is refused.
  fragmentation.fragmentationTimeDiff[1] = 160;
  fragmentation.fragmentationOffset[1] = 30;
  EXPECT_EQ(-1, rig.Send(kAudioFrameSpeech, 127, 160, 2020, buffer, &fragmentation));
  EXPECT_EQ(1u, rig.transport.Count());
}

TEST(RtpSendAudioElements, RtcpEntriesTakenWhileTheyFit) {
  Rig rig;
  const Bytes first = rtpsend_util::Pattern(100, 1);
  const Bytes second = rtpsend_util::Pattern(200, 2);
  ASSERT_EQ(100, rig.sender.SendRTCPByRtpQuor(first.data(), 100));
  ASSERT_EQ(200, rig.sender.SendRTCPByRtpQuor(second.data(), 200));
  ASSERT_EQ(0, rig.Send(kAudioFrameSpeech, 0, 160, 2000, Bytes(1000, 3)));
  EXPECT_EQ(1, rig.sender.RtcpQueueCount());
  const Bytes p1 = rig.transport.Packets()[0];
  EXPECT_EQ(Bytes({0x10, 0x00, 0x00, 26, 101, 100}), Bytes(p1.begin() + 12, p1.begin() + 18));
  EXPECT_EQ(first, Bytes(p1.begin() + 18, p1.begin() + 118));
  EXPECT_EQ(Bytes({0, 0}), Bytes(p1.begin() + 118, p1.begin() + 120));  // 102 bytes padded to 104
  ASSERT_EQ(0, rig.Send(kAudioFrameSpeech, 0, 320, 2020, Bytes(20, 3)));
  EXPECT_EQ(0, rig.sender.RtcpQueueCount());
  RtpExtensionMap map;
  map.Register(kRtpExtensionRtcp, 101);
  const RtpHeader header = rtpsend_util::Parse(rig.transport.Packets()[1], &map);
  ASSERT_TRUE(header.extension.rtcp.present);
  EXPECT_EQ(second, header.extension.rtcp.data);
}

// Seven bytes of elements (the checksum element) take one padding byte;
// the CRC-16/MODBUS covers the whole packet with its own field at zero.
TEST(RtpSendAudioElements, ChecksumElementAndItsCrc) {
  Rig rig;
  rig.sender.SetCsumStatus(true);
  const Bytes payload = rtpsend_util::Pattern(33, 8);
  ASSERT_EQ(0, rig.Send(kAudioFrameSpeech, 0, 160, 2000, payload));
  Bytes packet = rig.transport.Packets()[0];
  ASSERT_EQ(12u + 4 + 8 + 33, packet.size());
  EXPECT_EQ(0x90, packet[0]);
  EXPECT_EQ(Bytes({0x10, 0x00, 0x00, 0x02, 102, 5, 1, 3, 2}), Bytes(packet.begin() + 12, packet.begin() + 21));
  EXPECT_EQ(0, packet[23]);
  EXPECT_EQ(payload, Bytes(packet.begin() + 24, packet.end()));
  const uint16_t crc = ReadU16BigEndian(packet.data() + 21);
  packet[21] = 0;
  packet[22] = 0;
  EXPECT_EQ(crc, Crc16(kCrc16Init, packet.data(), packet.size()));
  // With no room left the packet goes without it.
  TraceLines trace;
  ASSERT_EQ(0, rig.Send(kAudioFrameSpeech, 0, 320, 2020, Bytes(1225, 1)));
  EXPECT_EQ(12u + 1225u, rig.transport.Packets()[1].size());
  EXPECT_TRUE(trace.Has("audio csum no enough space"));
}

TEST(RtpSendAudioElements, AudioLevelCarriesVoiceActivity) {
  Rig rig;
  ASSERT_EQ(0, rig.sender.SetAudioLevelIndicationStatus(true, 3));
  ASSERT_EQ(0, rig.sender.SetAudioLevel(42));
  ASSERT_EQ(0, rig.Send(kAudioFrameSpeech, 0, 160, 2000, Bytes(10, 1)));
  ASSERT_EQ(0, rig.Send(kAudioFrameNonSpeech, 0, 320, 2020, Bytes(10, 1)));
  const std::vector<Bytes> packets = rig.transport.Packets();
  EXPECT_EQ(Bytes({0x10, 0x00, 0x00, 0x01, 104, 1, 0x80 | 42, 0}), Bytes(packets[0].begin() + 12, packets[0].begin() + 20));
  EXPECT_EQ(Bytes({0x10, 0x00, 0x00, 0x01, 104, 1, 42, 0}), Bytes(packets[1].begin() + 12, packets[1].begin() + 20));
  RtpExtensionMap map;
  map.Register(kRtpExtensionAudioLevel, 104);
  const RtpHeader header = rtpsend_util::Parse(packets[0], &map);
  EXPECT_TRUE(header.extension.audioLevel.voiceActivity);
  EXPECT_EQ(42, header.extension.audioLevel.level);
}

TEST(RtpSendAudioElements, PayloadLengthLimit) {
  TraceLines trace;
  Rig rig;
  EXPECT_EQ(-1, rig.Send(kAudioFrameSpeech, 0, 160, 2000, Bytes(1261, 1)));
  EXPECT_TRUE(trace.Has("Too large payload"));
  EXPECT_EQ(0, rig.Send(kAudioFrameSpeech, 0, 320, 2020, Bytes(1260, 1)));
  EXPECT_EQ(1u, rig.transport.Count());
  EXPECT_EQ(1272u, rig.transport.Packets()[0].size());
}

// Configuration on one thread while frames and telephone events go out on
// another: the audio sender's lock is always taken before the RTP sender's
// (registration reaches the audio sender with the RTP sender's lock
// released), so the two paths never wait on each other.
TEST(RtpSendAudioThreads, ConfigurationMeetsTheFramePath) {
  Rig rig;
  std::thread frames([&] {
    const Bytes audio(160, 0x33);
    for (uint32_t i = 0; i < 3000; ++i) {
      rig.Send(kAudioFrameSpeech, 0, 160 * i, 10000 + 20 * i, audio);
    }
  });
  std::thread config([&] {
    for (int i = 0; i < 300; ++i) {
      rig.sender.RegisterPayload("G722", static_cast<int8_t>(9 + i % 2), 16000, 1, 0);
      rig.sender.DeRegisterSendPayload(static_cast<int8_t>(9 + i % 2));
      rig.sender.SendTelephoneEventOutband(static_cast<uint8_t>(i % 16), 40, 10);
      rig.sender.SetAudioLevel(static_cast<uint8_t>(i % 100));
      rig.sender.SetSendingStatus(true);
      int8_t key = 0;
      rig.sender.SendTelephoneEventActive(&key);
      RtpVideoCodecType type;
      rig.sender.CheckPayloadType(0, &type);
    }
  });
  frames.join();
  config.join();
  EXPECT_GT(rig.transport.Count(), 0u);
}

}  // namespace rtpsend_audio_test
