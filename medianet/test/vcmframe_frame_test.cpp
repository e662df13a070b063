// The encoded frame and the frame buffer: the payload buffer policy
// (growth, trim, release on reuse), the codec detail merge, the frame-kind
// and picture-type conversions, storage copies, and the frame buffer's
// insertion refusals, states, growth limits, fallbacks, edges, checksum
// summary and deep copy.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "modules/video_coding/main/source/encoded_frame.h"
#include "modules/video_coding/main/source/frame_buffer.h"
#include "rtpbase_trace_capture.h"
#include "vcmframe_test_util.h"

namespace vcmframe_frame_test {

using namespace webrtc;
using vcmframe_test_util::Bytes;
using vcmframe_test_util::Empty;
using vcmframe_test_util::H264;
using vcmframe_test_util::H265;
using vcmframe_test_util::Nal;
using vcmframe_test_util::Plain;

// Opens the protected fields for the buffer-policy cases.
class TestFrame : public VCMEncodedFrame {
 public:
  void SetLength(uint32_t n) { _length = n; }
  void SetRtpTimestamp(uint32_t ts) { _timeStamp = ts; }
  void SetPictureType(PictureType t) { _frameType = t; }
  void SetPayloadType(uint8_t pt) { _payloadType = pt; }
};

class StoreSink : public FrameStorageSink {
 public:
  int32_t TakeStoredFrame(const StoredVideoFrame& s) override {
    ++calls;
    payload.assign(s.payload, s.payload + s.payloadSize);
    had_payload = s.payload != nullptr;
    kind = s.frameType;
    ts = s.timeStamp;
    pt = s.payloadType;
    render = s.renderTimeMs;
    codec = s.codec;
    return -5;  // ignored
  }
  int calls = 0;
  std::vector<uint8_t> payload;
  bool had_payload = true;
  FrameKind kind = kFrameKindEmpty;
  uint32_t ts = 0;
  uint8_t pt = 0;
  int64_t render = 0;
  VideoCodecKind codec = kVideoCodecVP8;
};

TEST(VcmFrameEncoded, InitialValues) {
  VCMEncodedFrame f;
  EXPECT_EQ(-1, f.RenderAtMs());
  EXPECT_EQ(kVideoCodecNone, f.Codec());
  EXPECT_EQ(kVideoCodecNone, f.CodecDetails().kind);
  EXPECT_EQ(kFrameKindDelta, f.FrameKind());
  EXPECT_TRUE(f.ChecksumPlacementOk());
  EXPECT_FALSE(f.HasFrameChecksum());
  EXPECT_EQ(nullptr, f.PayloadData());
  EXPECT_EQ(0u, f.CapacityBytes());
}

TEST(VcmFrameEncoded, BufferPolicy) {
  TestFrame f;
  ASSERT_EQ(0, f.VerifyAndAllocate(1000));
  const uint8_t* buffer = f.PayloadData();
  EXPECT_EQ(0, f.VerifyAndAllocate(1000));
  EXPECT_EQ(0, f.VerifyAndAllocate(10));
  EXPECT_EQ(buffer, f.PayloadData());
  // Growth keeps the bytes.
  std::memset(const_cast<uint8_t*>(f.PayloadData()), 0x5A, 1000);
  ASSERT_EQ(0, f.VerifyAndAllocate(3000));
  EXPECT_EQ(3000u, f.CapacityBytes());
  EXPECT_EQ(0x5A, f.PayloadData()[999]);

  struct Case {
    uint32_t capacity;
    uint32_t length;
    uint32_t after_trim;
  };
  const Case trims[] = {{60000, 20000, 60000}, {60001, 20000, 20000}, {60001, 0, 60001}};
  for (const auto& c : trims) {
    TestFrame t;
    ASSERT_EQ(0, t.VerifyAndAllocate(c.capacity));
    t.SetLength(c.length);
    EXPECT_EQ(0, t.VerifyAndReallocate());
    EXPECT_EQ(c.after_trim, t.CapacityBytes());
    EXPECT_EQ(c.length, t.SizeBytes());
  }

  struct Keep {
    uint32_t capacity;
    bool kept;
  };
  for (const Keep& k : {Keep{40000, true}, Keep{40001, false}}) {
    TestFrame t;
    ASSERT_EQ(0, t.VerifyAndAllocate(k.capacity));
    t.SetLength(100);
    t.SetRenderTime(5);
    t.SetFixedTimestamp(9);
    t.SetNtpCaptureMs(77);
    t.ClearFields();
    EXPECT_EQ(k.kept, t.PayloadData() != nullptr);
    EXPECT_EQ(k.kept ? k.capacity : 0u, t.CapacityBytes());
    EXPECT_EQ(0u, t.SizeBytes());
    EXPECT_EQ(-1, t.RenderAtMs());
    EXPECT_EQ(0u, t.TimeStamp());
    EXPECT_EQ(77, t.NtpCaptureMs());  // left as it is
  }
  f.ReleaseBuffer();
  EXPECT_EQ(nullptr, f.PayloadData());
  EXPECT_EQ(0u, f.CapacityBytes());
}

TEST(VcmFrameEncoded, FixedTimestampWinsEvenWhenZero) {
  TestFrame f;
  f.SetRtpTimestamp(90000);
  EXPECT_EQ(90000u, f.TimeStamp());
  f.SetFixedTimestamp(0);
  EXPECT_EQ(0u, f.TimeStamp());
  EXPECT_EQ(90000u, f.RtpTimestamp());
}

TEST(VcmFrameEncoded, CodecDetailMerge) {
  VCMEncodedFrame f;
  f.TakeCodecDetail(nullptr);
  EXPECT_EQ(kVideoCodecNone, f.CodecDetails().kind);
  RtpVideoInfo vp8;
  vp8.codec = kRtpVp8Video;
  vp8.codecHeader.VP8.pictureId = 42;
  vp8.codecHeader.VP8.tid = 1;
  vp8.codecHeader.VP8.layerSync = true;
  vp8.codecHeader.VP8.keyIdx = 3;
  vp8.codecHeader.VP8.nonReference = true;
  f.TakeCodecDetail(&vp8);
  EXPECT_EQ(kVideoCodecVP8, f.CodecDetails().kind);
  EXPECT_EQ(42, f.CodecDetails().VP8.pictureId);
  EXPECT_EQ(1, f.CodecDetails().VP8.temporalIdx);
  EXPECT_TRUE(f.CodecDetails().VP8.layerSync);
  EXPECT_EQ(3, f.CodecDetails().VP8.keyIdx);
  EXPECT_TRUE(f.CodecDetails().VP8.nonReference);
  // A later packet without values keeps them; the non-reference flag is
  // always taken.
  RtpVideoInfo bare;
  bare.codec = kRtpVp8Video;
  f.TakeCodecDetail(&bare);
  EXPECT_EQ(42, f.CodecDetails().VP8.pictureId);
  EXPECT_EQ(1, f.CodecDetails().VP8.temporalIdx);
  EXPECT_EQ(3, f.CodecDetails().VP8.keyIdx);
  EXPECT_FALSE(f.CodecDetails().VP8.nonReference);
  // A non-VP8 header clears the kind; the next VP8 packet starts afresh.
  RtpVideoInfo h264;
  h264.codec = kRtpH264Video;
  f.TakeCodecDetail(&h264);
  EXPECT_EQ(kVideoCodecNone, f.CodecDetails().kind);
  f.TakeCodecDetail(&bare);
  EXPECT_EQ(kVideoCodecVP8, f.CodecDetails().kind);
  EXPECT_EQ(-1, f.CodecDetails().VP8.pictureId);
  EXPECT_EQ(0, f.CodecDetails().VP8.temporalIdx);
  EXPECT_EQ(-1, f.CodecDetails().VP8.keyIdx);
}

TEST(VcmFrameEncoded, KindAndPictureTypeConversions) {
  struct Case {
    FrameKind kind;
    PictureType type;
  };
  const Case cases[] = {{kFrameKindEmpty, kPictureSkip},
                        {kFrameKindKey, kPictureKey},
                        {kFrameKindDelta, kPictureDelta},
                        {kFrameKindGolden, kPictureGolden},
                        {kFrameKindAltRef, kPictureAltRef}};
  std::vector<FrameKind> kinds;
  for (const auto& c : cases) {
    EXPECT_EQ(c.type, VCMEncodedFrame::ConvertFrameType(c.kind));
    EXPECT_EQ(c.kind, VCMEncodedFrame::FrameKindOf(c.type));
    kinds.push_back(c.kind);
  }
  EXPECT_EQ(kFrameKindDelta, VCMEncodedFrame::FrameKindOf(static_cast<PictureType>(7)));
  std::vector<PictureType> types(2, kPictureDelta);
  VCMEncodedFrame::ConvertFrameTypes(kinds, &types);
  ASSERT_EQ(5u, types.size());
  EXPECT_EQ(kPictureSkip, types[0]);
  EXPECT_EQ(kPictureAltRef, types[4]);
}

TEST(VcmFrameEncoded, SaveToSinkAndCopy) {
  StoreSink sink;
  TestFrame empty;
  EXPECT_EQ(0, empty.SaveToSink(&sink));
  EXPECT_EQ(1, sink.calls);
  EXPECT_FALSE(sink.had_payload);
  EXPECT_TRUE(sink.payload.empty());

  TestFrame f;
  ASSERT_EQ(0, f.VerifyAndAllocate(16));
  std::memcpy(const_cast<uint8_t*>(f.PayloadData()), "0123456789", 10);
  f.SetLength(10);
  f.SetRtpTimestamp(1234);
  f.SetFixedTimestamp(999);
  f.SetPictureType(kPictureKey);
  f.SetPayloadType(106);
  f.SetRenderTime(5000);
  f.Fragmentation().fragmentationCount = 2;
  f.Fragmentation().fragmentationOffset = {0, 4};
  f.Fragmentation().fragmentationLength = {4, 6};
  EXPECT_EQ(0, f.SaveToSink(&sink));
  EXPECT_EQ((std::vector<uint8_t>{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}), sink.payload);
  EXPECT_EQ(kFrameKindKey, sink.kind);
  EXPECT_EQ(1234u, sink.ts);  // the RTP timestamp, not the fixed one
  EXPECT_EQ(106, sink.pt);
  EXPECT_EQ(5000, sink.render);
  EXPECT_EQ(kVideoCodecNone, sink.codec);

  VCMEncodedFrame copy(f);
  ASSERT_NE(f.PayloadData(), copy.PayloadData());
  EXPECT_EQ(10u, copy.SizeBytes());
  EXPECT_EQ(10u, copy.CapacityBytes());
  EXPECT_EQ(0, std::memcmp(copy.PayloadData(), "0123456789", 10));
  EXPECT_EQ(999u, copy.TimeStamp());
  EXPECT_EQ(2, copy.Fragmentation().fragmentationCount);
  EXPECT_EQ((std::vector<uint32_t>{4, 6}), copy.Fragmentation().fragmentationLength);
  EXPECT_TRUE(copy.Fragmentation().fragmentationDelay.empty());

  FragmentationInfo a;
  a.AssignFrom(a);
  a.AssignFrom(copy.Fragmentation());
  EXPECT_EQ((std::vector<uint32_t>{0, 4}), a.fragmentationOffset);
  FragmentationInfo none;
  a.AssignFrom(none);
  EXPECT_EQ(0, a.fragmentationCount);
  EXPECT_TRUE(a.fragmentationOffset.empty());
}

class VcmFrameBuffer : public ::testing::Test {
 protected:
  FrameBuffer frame_{VCMTraceId(3, 4)};
  rtpbase_trace::TraceCapture trace_;
};

TEST_F(VcmFrameBuffer, RefusalsBeforeAnythingChanges) {
  const auto data = Bytes(10, 1);
  EXPECT_EQ(kInsertFrameFreed, frame_.InsertPacket(Plain(data, 1), 0, false, 0, false));
  EXPECT_EQ(1, trace_.Count("FB insert packet fail: FB is freed", kTraceError));
  frame_.SetState(kStateEmpty);
  EXPECT_EQ(kInsertPartial, frame_.InsertPacket(Plain(data, 1, true, false, 3000), 5, false, 0, false));
  EXPECT_EQ(kInsertWrongTimestamp,
            frame_.InsertPacket(Plain(data, 2, false, false, 6000), 6, false, 0, false));
  EXPECT_EQ(1, trace_.Count("FB insert packet fail: TS is different", kTraceError));
  VCMVideoPacket bad(nullptr, 0, 2, 3000, false);
  bad.size = 4;
  EXPECT_EQ(kInsertFailed, frame_.InsertPacket(bad, 6, false, 0, false));
  EXPECT_EQ(1, trace_.Count("FB insert packet fail: empty frame has data", kTraceError));
  EXPECT_EQ(kInsertDuplicate, frame_.InsertPacket(Plain(data, 1), 7, false, 0, false));
  EXPECT_EQ(1, trace_.Count("duplicate packet. SN 1", kTraceStream));
  EXPECT_EQ(0, trace_.Count("FB insert packet fail: duplicate", kTraceError));
  frame_.SetState(kStateDecoding);
  EXPECT_EQ(kInsertWhileDecoding, frame_.InsertPacket(Plain(data, 2), 8, false, 0, false));
  EXPECT_EQ(1, trace_.Count("FB insert packet fail: FB is decoding", kTraceError));
  EXPECT_EQ(10u, frame_.SizeBytes());
  EXPECT_EQ(1, frame_.PacketCount());
}

TEST_F(VcmFrameBuffer, EmptyFirstPacketThenMedia) {
  frame_.SetState(kStateEmpty);
  EXPECT_EQ(kInsertPartial, frame_.InsertPacket(Empty(20, 9000), 100, false, 0, false));
  EXPECT_EQ(kStateEmpty, frame_.GetState());
  EXPECT_EQ(9000u, frame_.TimeStamp());
  EXPECT_EQ(100, frame_.FirstArrivalMs());
  EXPECT_EQ(0u, frame_.SizeBytes());
  const auto data = Bytes(5, 2);
  auto key = H264(data, 21, Nal::kWhole, true, false, kVideoFrameKey, 9000);
  EXPECT_EQ(kInsertPartial, frame_.InsertPacket(key, 110, false, 0, false));
  EXPECT_EQ(kStateIncomplete, frame_.GetState());
  EXPECT_EQ(100, frame_.FirstArrivalMs());
  EXPECT_EQ(106, frame_.PayloadNumber());
  EXPECT_EQ(9u, frame_.SizeBytes());
  EXPECT_EQ(20, frame_.GetLowSeqNum());
  EXPECT_EQ(21, frame_.GetHighSeqNum());

  FrameBuffer other(1);
  other.SetState(kStateEmpty);
  EXPECT_EQ(kInsertPartial, other.InsertPacket(key, 110, false, 0, false));
  EXPECT_EQ(kStateIncomplete, other.GetState());
  EXPECT_EQ(kVideoCodecH264, other.Codec());
  EXPECT_EQ(9000u, other.TimeStamp());
}

TEST_F(VcmFrameBuffer, CompleteFramesRefuseAFollowingFrameOfTheSameTimestamp) {
  frame_.SetState(kStateEmpty);
  const auto data = Bytes(4, 3);
  EXPECT_EQ(kInsertPartial, frame_.InsertPacket(Plain(data, 10, true), 1, false, 0, false));
  EXPECT_EQ(kInsertCompleted,
            frame_.InsertPacket(Plain(data, 11, false, true), 2, false, 0, true));
  frame_.SetState(kStateComplete);
  EXPECT_EQ(kInsertDuplicateTimestamp, frame_.InsertPacket(Plain(data, 12, true), 3, false, 0, false));
  EXPECT_EQ(1, trace_.Count("packet from duplicate timestamp frame", kTraceError));
  EXPECT_EQ(8u, frame_.SizeBytes());
  EXPECT_EQ(1, frame_.RetransmittedPackets());
  EXPECT_EQ(2, frame_.LatestArrivalMs());
  EXPECT_EQ(1, frame_.LatestNonRtxArrivalMs());

  // An older packet that breaks completeness drops the frame back.
  EXPECT_EQ(kInsertPartial, frame_.InsertPacket(Plain(data, 8, true), 4, false, 0, false));
  EXPECT_EQ(kStateIncomplete, frame_.GetState());
  EXPECT_FALSE(frame_.IsComplete());
}

TEST_F(VcmFrameBuffer, TakenFrameWithoutTimestampAcceptsAnyTimestamp) {
  frame_.SetState(kStateEmpty);
  const auto data = Bytes(4, 3);
  EXPECT_EQ(kInsertPartial,
            frame_.InsertPacket(Plain(data, 1, false, false, 0xFFFFFFF0u), 0, false, 0, false));
  EXPECT_EQ(0xFFFFFFF0u, frame_.TimeStamp());
}

TEST_F(VcmFrameBuffer, GrowthDoublesFrom20000) {
  frame_.SetState(kStateEmpty);
  const auto big = Bytes(1400, 7);
  EXPECT_EQ(kInsertPartial, frame_.InsertPacket(Plain(big, 0), 0, false, 0, false));
  EXPECT_EQ(20000u, frame_.CapacityBytes());
  const auto k1 = Bytes(1000, 8);
  uint16_t sn = 1;
  for (; frame_.SizeBytes() + 1000 <= 19000; ++sn) {
    ASSERT_EQ(kInsertPartial, frame_.InsertPacket(Plain(k1, sn), 0, false, 0, false));
  }
  const uint32_t pad = 19000 - frame_.SizeBytes();
  const auto rest = Bytes(pad, 9);
  ASSERT_EQ(kInsertPartial, frame_.InsertPacket(Plain(rest, sn++), 0, false, 0, false));
  ASSERT_EQ(19000u, frame_.SizeBytes());
  EXPECT_EQ(20000u, frame_.CapacityBytes());
  EXPECT_EQ(kInsertPartial, frame_.InsertPacket(Plain(big, sn), 0, false, 0, false));
  EXPECT_EQ(40000u, frame_.CapacityBytes());
  // The packets still point at their bytes in the grown buffer.
  const auto& packets = frame_.Session().Packets();
  EXPECT_EQ(frame_.PayloadData(), packets.front().payload);
  EXPECT_EQ(frame_.PayloadData() + 19000, packets.back().payload);
  EXPECT_EQ(7, packets.back().payload[1399]);
}

TEST_F(VcmFrameBuffer, SizeLimits) {
  frame_.SetState(kStateEmpty);
  const auto two_mb = Bytes(2000000, 1);
  ASSERT_EQ(kInsertPartial, frame_.InsertPacket(Plain(two_mb, 0), 0, false, 0, false));
  EXPECT_EQ(2560000u, frame_.CapacityBytes());
  // Needs more than 2560000: the next capacity would exceed 4000000.
  const auto more = Bytes(600000, 2);
  EXPECT_EQ(kInsertFailed, frame_.InsertPacket(Plain(more, 1), 0, false, 0, false));
  EXPECT_EQ(1, trace_.Count("FB insert packet fail: frame is too large", kTraceError));
  // Capacity plus the packet above 4000000: refused at once.
  const auto huge = Bytes(1500000, 3);
  EXPECT_EQ(kInsertFailed, frame_.InsertPacket(Plain(huge, 2), 0, false, 0, false));
  EXPECT_EQ(2, trace_.Count("frame is too large"));
  EXPECT_EQ(2000000u, frame_.SizeBytes());
  EXPECT_EQ(1, frame_.PacketCount());
}

TEST_F(VcmFrameBuffer, CompletionTrimsTheBuffer) {
  frame_.SetState(kStateEmpty);
  const auto data = Bytes(90000, 4);
  EXPECT_EQ(kInsertCompleted,
            frame_.InsertPacket(Plain(data, 5, true, true), 0, false, 0, false));
  EXPECT_EQ(160000u, frame_.CapacityBytes());
  frame_.SetState(kStateComplete);
  EXPECT_EQ(kStateComplete, frame_.GetState());
  EXPECT_EQ(90000u, frame_.CapacityBytes());
  EXPECT_EQ(frame_.PayloadData(), frame_.Session().Packets().front().payload);
  EXPECT_EQ(4, frame_.PayloadData()[89999]);
}

TEST_F(VcmFrameBuffer, StateTable) {
  struct Case {
    FrameBufferState from;
    FrameBufferState to;
    bool allowed;
  };
  const Case cases[] = {
      {kStateFree, kStateEmpty, true},          {kStateFree, kStateIncomplete, false},
      {kStateEmpty, kStateIncomplete, true},    {kStateDecoding, kStateIncomplete, true},
      {kStateComplete, kStateIncomplete, false}, {kStateEmpty, kStateComplete, true},
      {kStateIncomplete, kStateComplete, true}, {kStateDecodable, kStateComplete, true},
      {kStateDecoding, kStateComplete, false},  {kStateEmpty, kStateDecoding, true},
      {kStateComplete, kStateDecoding, true},   {kStateDecodable, kStateDecoding, true},
      {kStateEmpty, kStateDecodable, true},     {kStateIncomplete, kStateDecodable, true},
      {kStateComplete, kStateDecodable, false}, {kStateDecoding, kStateFree, true},
  };
  // Paths that reach each starting state through allowed steps.
  auto reach = [](FrameBuffer* f, FrameBufferState s) {
    f->SetState(kStateFree);
    if (s == kStateFree) return;
    f->SetState(kStateEmpty);
    if (s == kStateEmpty) return;
    f->SetState(s == kStateComplete || s == kStateDecoding ? kStateIncomplete : s);
    if (s == kStateComplete || s == kStateDecoding) f->SetState(s);
  };
  for (const auto& c : cases) {
    FrameBuffer f(7);
    reach(&f, c.from);
    ASSERT_EQ(c.from, f.GetState());
    f.SetState(c.to);
    EXPECT_EQ(c.allowed ? c.to : c.from, f.GetState()) << c.from << " -> " << c.to;
  }
}

TEST_F(VcmFrameBuffer, DecodingFinalizesAndFreeClears) {
  frame_.SetState(kStateEmpty);
  const auto data = Bytes(6, 5);
  auto p = Plain(data, 30, true, true, 4500);
  p.type = kFrameKindKey;
  p.width = 640;
  p.height = 480;
  p.hasFrameCsum = true;
  p.frameCsum = 0xBEEF;
  EXPECT_EQ(kInsertCompleted, frame_.InsertPacket(p, 50, false, 0, false));
  frame_.MarkPreviousFrameLost();
  frame_.SummarizeChecksum();
  frame_.SetState(kStateDecoding);
  EXPECT_EQ(kFrameKindKey, frame_.FrameKind());
  EXPECT_TRUE(frame_.AllPacketsReceived());
  EXPECT_TRUE(frame_.PrevFrameMissing());
  EXPECT_TRUE(frame_.ChecksumPlacementOk());
  EXPECT_TRUE(frame_.HasFrameChecksum());
  EXPECT_EQ(0xBEEF, frame_.FrameChecksum());
  EXPECT_EQ(640u, frame_.EncodedWidth());
  EXPECT_EQ(480u, frame_.EncodedHeight());
  frame_.SetCounted();

  const uint8_t* buffer = frame_.PayloadData();
  frame_.SetState(kStateFree);
  EXPECT_EQ(kStateFree, frame_.GetState());
  EXPECT_EQ(0u, frame_.SizeBytes());
  EXPECT_EQ(0u, frame_.TimeStamp());
  EXPECT_EQ(0, frame_.PacketCount());
  EXPECT_EQ(-1, frame_.GetHighSeqNum());
  EXPECT_EQ(-1, frame_.FirstArrivalMs());
  EXPECT_FALSE(frame_.IsCounted());
  EXPECT_EQ(kFrameKindDelta, frame_.SessionFrameKind());
  EXPECT_EQ(buffer, frame_.PayloadData());  // 20000 bytes survive reuse
}

TEST_F(VcmFrameBuffer, EdgesStartTestsAndUndecodableRemoval) {
  frame_.SetState(kStateEmpty);
  const auto data = Bytes(3, 6);
  frame_.InsertPacket(H264(data, 10, Nal::kWhole, false, false, kVideoFrameKey), 0, false, 0, false);
  frame_.InsertPacket(H264(data, 11, Nal::kWhole, false, false, kVideoFrameKey), 0, false, 0, false);
  EXPECT_FALSE(frame_.HasDecodableStart());
  frame_.InsertPacket(H264(data, 12, Nal::kHead, false, false, kVideoFrameKey), 0, false, 0, false);
  EXPECT_TRUE(frame_.HasDecodableStart());
  EXPECT_FALSE(frame_.StartsWithFirstPacket());
  InsertResult result = kInsertPartial;
  frame_.MarkFrameEdges(true, false, &result);
  EXPECT_TRUE(frame_.StartsWithFirstPacket());
  EXPECT_EQ(kInsertPartial, result);
  frame_.InsertPacket(H264(data, 13, Nal::kTail, false, false, kVideoFrameKey), 0, false, 0, false);
  frame_.MarkFrameEdges(false, true, &result);
  EXPECT_TRUE(frame_.EndsWithMarker());
  EXPECT_EQ(kInsertCompleted, result);

  FrameBuffer h265(1);
  h265.SetState(kStateEmpty);
  for (uint16_t sn = 0; sn < 4; ++sn) {
    h265.InsertPacket(H265(data, sn, Nal::kWhole, false, false, kVideoFrameKey), 0, false, 0, false);
  }
  EXPECT_TRUE(h265.HasDecodableStart());
  FrameBuffer plain(1);
  plain.SetState(kStateEmpty);
  plain.InsertPacket(Plain(data, 0, true), 0, false, 0, false);
  EXPECT_FALSE(plain.HasDecodableStart());

  FrameBuffer lossy(1);
  lossy.SetState(kStateEmpty);
  lossy.InsertPacket(H264(data, 20, Nal::kBody), 0, false, 0, false);
  lossy.InsertPacket(H264(data, 21, Nal::kTail), 0, false, 0, false);
  lossy.InsertPacket(H264(data, 22, Nal::kWhole, false, true), 0, false, 0, false);
  EXPECT_EQ(13u, lossy.SizeBytes());
  lossy.DropUndecodablePackets();
  EXPECT_EQ(7u, lossy.SizeBytes());
  EXPECT_EQ(2, lossy.UndecodablePacketCount());
  uint16_t lo = 0, hi = 0;
  EXPECT_TRUE(lossy.RetransmitSpread(&lo, &hi));
}

TEST_F(VcmFrameBuffer, CopyAndStorage) {
  frame_.SetState(kStateEmpty);
  const auto a = Bytes(4, 1), b = Bytes(4, 2);
  frame_.InsertPacket(Plain(a, 1, true, false, 700), 10, false, 0, false);
  frame_.InsertPacket(Plain(b, 2, false, true, 700), 20, false, 0, true);
  FrameBuffer copy(frame_);
  EXPECT_EQ(frame_.GetState(), copy.GetState());
  EXPECT_EQ(8u, copy.SizeBytes());
  EXPECT_EQ(1, copy.RetransmittedPackets());
  EXPECT_EQ(10, copy.FirstArrivalMs());
  ASSERT_EQ(2, copy.PacketCount());
  EXPECT_EQ(copy.PayloadData(), copy.Session().Packets().front().payload);
  EXPECT_EQ(copy.PayloadData() + 4, copy.Session().Packets().back().payload);
  EXPECT_TRUE(copy.IsComplete());

  StoreSink sink;
  frame_.SaveToSink(&sink);
  StoredVideoFrame stored;
  ASSERT_TRUE(stored.EnsureCapacity(static_cast<uint32_t>(sink.payload.size())));
  std::memcpy(stored.payload, sink.payload.data(), sink.payload.size());
  stored.payloadSize = static_cast<uint32_t>(sink.payload.size());
  stored.timeStamp = 700;
  stored.frameType = kFrameKindKey;
  stored.codec = kVideoCodecH264;
  FrameBuffer loaded(-1);
  EXPECT_EQ(0, loaded.LoadFromStored(stored));
  EXPECT_EQ(8u, loaded.SizeBytes());
  EXPECT_EQ(700u, loaded.TimeStamp());
  EXPECT_EQ(kFrameKindKey, loaded.FrameKind());
  EXPECT_EQ(kVideoCodecH264, loaded.Codec());
  EXPECT_EQ(0, std::memcmp(loaded.PayloadData(), "\x01\x01\x01\x01\x02\x02\x02\x02", 8));
}

}  // namespace vcmframe_frame_test
