// The decoding state: nothing old or continuous before the first frame,
// continuity by sequence number across the wrap, old frames and packets by
// timestamp across the wrap, picture-id wraps of 7 and 15 bits, the
// layer-sync flag, stepping over empty frames and late packets of the last
// decoded frame.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "modules/video_coding/main/source/decoding_state.h"
#include "vcmframe_test_util.h"

namespace vcmframe_decoding_state_test {

using namespace webrtc;
using vcmframe_test_util::Empty;
using vcmframe_test_util::Plain;

// VP8 header values that Frame writes into each of its media packets. A picture id of -1 means the
// picture has none, and continuity then rests on the sequence numbers.
struct Vp8Info {
  int16_t picture_id = -1;
  int8_t tid = -1;
  int16_t tl0 = -1;
  bool layer_sync = false;
};

class VcmFrameDecodingState : public ::testing::Test {
 protected:
  // A frame of packets low..high (media unless empty is set).
  FrameBuffer* Frame(uint32_t ts, uint16_t low, uint16_t high, bool empty = false,
                     FrameType type = kVideoFrameDelta, const Vp8Info* vp8 = nullptr) {
    // The fixture keeps each frame until the test ends, so the returned raw pointer stays valid
    // even when the vector grows.
    frames_.push_back(std::make_unique<FrameBuffer>(1));
    FrameBuffer* f = frames_.back().get();
    f->SetState(kStateEmpty);
    // The exit test sits at the end of the body because the counter is 16 bits wide. With a high
    // of 65535 a condition such as sn <= high would always hold and the loop would not stop; this
    // form also handles a range that runs across the wrap.
    for (uint16_t sn = low;; ++sn) {
      if (empty) {
        f->InsertPacket(Empty(sn, ts), 0, false, 0, false);
      } else {
        RtpPacketInfo info;
        info.header.sequenceNumber = sn;
        info.header.timestamp = ts;
        info.frameType = type;
        if (vp8 != nullptr) {
          info.video.codec = kRtpVp8Video;
          info.video.codecHeader.VP8.pictureId = vp8->picture_id;
          info.video.codecHeader.VP8.tid = vp8->tid;
          info.video.codecHeader.VP8.layerZeroPicIdx = vp8->tl0;
          info.video.codecHeader.VP8.layerSync = vp8->layer_sync;
        }
        f->InsertPacket(VCMVideoPacket(byte_, 1, info, 0), 0, false, 0, false);
      }
      if (sn == high) break;
    }
    return f;
  }

  DecodingState state_;
  std::vector<std::unique_ptr<FrameBuffer>> frames_;
  const uint8_t byte_[1] = {0x42};
};

TEST_F(VcmFrameDecodingState, NothingIsOldOrContinuousBeforeTheFirstFrame) {
  EXPECT_TRUE(state_.IsAwaitingFirstFrame());
  for (uint32_t ts : {0u, 1u, 0x80000000u}) {
    EXPECT_FALSE(state_.IsOldFrame(Frame(ts, 1, 1)));
    VCMVideoPacket p = Plain({}, 1, false, false, ts);
    EXPECT_FALSE(state_.IsOldPacket(&p));
    EXPECT_FALSE(state_.ContinuousFrame(Frame(ts, 1, 2)));
  }
  // An empty frame of one number may simply be dropped.
  EXPECT_TRUE(state_.UpdateEmptyFrame(Frame(10, 5, 5, true)));
  EXPECT_TRUE(state_.IsAwaitingFirstFrame());
  EXPECT_EQ(0, state_.LastSeqNum());
  EXPECT_FALSE(state_.UpdateEmptyFrame(Frame(10, 5, 6, true)));
}

TEST_F(VcmFrameDecodingState, ContinuityAcrossTheSequenceWrap) {
  state_.SetState(Frame(3000, 65534, 65535));
  EXPECT_FALSE(state_.IsAwaitingFirstFrame());
  EXPECT_EQ(65535, state_.LastSeqNum());
  EXPECT_EQ(3000u, state_.time_stamp());
  // The number after 65535 is 0, so a frame starting there continues the last one, while one
  // starting at 1 leaves a gap.
  EXPECT_TRUE(state_.ContinuousFrame(Frame(6000, 0, 3)));
  EXPECT_FALSE(state_.ContinuousFrame(Frame(6000, 1, 3)));
  // Frame kind does not take part.
  EXPECT_TRUE(state_.ContinuousFrame(Frame(6000, 0, 0, false, kVideoFrameKey)));
}

TEST_F(VcmFrameDecodingState, OldFramesAndPacketsByTimestamp) {
  const uint32_t t = 0xFFFFFFF0u;  // 2^32 - 16
  state_.SetState(Frame(t, 10, 12));
  struct Case {
    uint32_t ts;
    bool old;
  };
  // Age is judged modulo 2^32. The timestamp 16 lies 32 ticks after t across the wrap and is new,
  // while the last row lies just under half the range behind and is old. An equal timestamp counts
  // as old.
  const Case cases[] = {{t, true}, {t - 1, true}, {t + 1, false}, {16, false}, {t - 0x7FFFFFFFu, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.old, state_.IsOldFrame(Frame(c.ts, 20, 20))) << c.ts;
    VCMVideoPacket p = Plain({}, 20, false, false, c.ts);
    EXPECT_EQ(c.old, state_.IsOldPacket(&p)) << c.ts;
  }
  // The effective timestamp counts for frames.
  FrameBuffer* fixed = Frame(5, 20, 20);
  EXPECT_FALSE(state_.IsOldFrame(fixed));
  fixed->SetFixedTimestamp(t);
  EXPECT_TRUE(state_.IsOldFrame(fixed));
}

TEST_F(VcmFrameDecodingState, EmptyFramesAreSteppedOver) {
  state_.SetState(Frame(3000, 100, 101));
  EXPECT_TRUE(state_.UpdateEmptyFrame(Frame(3100, 102, 102, true)));
  EXPECT_EQ(102, state_.LastSeqNum());
  EXPECT_EQ(3100u, state_.time_stamp());
  // Number 103 is missing between the last frame and this one, so the frame is refused and neither
  // the number nor the timestamp moves.
  EXPECT_FALSE(state_.UpdateEmptyFrame(Frame(3200, 104, 104, true)));
  EXPECT_EQ(102, state_.LastSeqNum());
  EXPECT_EQ(3100u, state_.time_stamp());
  // A continuous frame of several empty packets also moves the state.
  EXPECT_TRUE(state_.UpdateEmptyFrame(Frame(3300, 103, 105, true)));
  EXPECT_EQ(105, state_.LastSeqNum());
}

TEST_F(VcmFrameDecodingState, LatePacketsOfTheLastFrame) {
  state_.SetState(Frame(3000, 100, 101));
  // Shares the timestamp of the last decoded frame, so it moves the last number from 101 to 104
  // even though 102 and 103 were not seen. A lower number does not move it back, and a packet with
  // another timestamp is ignored.
  VCMVideoPacket later = Plain({}, 104, false, false, 3000);
  state_.UpdateOldPacket(&later);
  EXPECT_EQ(104, state_.LastSeqNum());
  VCMVideoPacket earlier = Plain({}, 103, false, false, 3000);
  state_.UpdateOldPacket(&earlier);
  EXPECT_EQ(104, state_.LastSeqNum());
  VCMVideoPacket other = Plain({}, 110, false, false, 6000);
  state_.UpdateOldPacket(&other);
  EXPECT_EQ(104, state_.LastSeqNum());
}

TEST_F(VcmFrameDecodingState, LayerSyncByPictureIds) {
  struct Case {
    int16_t last_id;
    int16_t id;
    bool in_sync;
  };
  // The width of the wrap follows from the last id. After 127 the next id is 128 & 0x7F = 0, but
  // 200 does not fit in 7 bits, so 201 is expected and 73, which is 201 & 0x7F, is refused.
  const Case cases[] = {
      {127, 0, true},     // 7-bit wrap
      {32767, 0, true},   // 15-bit wrap
      {200, 73, false},   // 73 is not 201 & 0x7FFF
      {5, 6, true},       {5, 7, false},
  };
  for (const auto& c : cases) {
    // Lost sync persists from picture to picture, so without clearing, a failing row would spoil
    // the rows after it.
    state_.Clear();
    Vp8Info a{c.last_id, 1, 3, false};
    state_.SetState(Frame(3000, 10, 10, false, kVideoFrameDelta, &a));
    EXPECT_EQ(c.last_id, state_.LastPictureId());
    EXPECT_TRUE(state_.LayersInSync());
    // The sequence numbers 10 and 11 are consecutive in every row, so a loss of sync can come from
    // the picture ids alone.
    Vp8Info b{c.id, 1, 3, false};
    state_.SetState(Frame(6000, 11, 11, false, kVideoFrameDelta, &b));
    EXPECT_EQ(c.in_sync, state_.LayersInSync()) << c.last_id << " -> " << c.id;
  }
}

TEST_F(VcmFrameDecodingState, LayerSyncIsRestored) {
  Vp8Info a{10, 1, 3, false};
  state_.SetState(Frame(3000, 10, 10, false, kVideoFrameDelta, &a));
  // Id 11 is missing although the sequence numbers run on from 10 to 11: when ids are present,
  // they decide.
  Vp8Info gap{12, 1, 3, false};
  state_.SetState(Frame(6000, 11, 11, false, kVideoFrameDelta, &gap));
  EXPECT_FALSE(state_.LayersInSync());
  // Once lost it stays lost for following pictures.
  Vp8Info next{13, 1, 3, false};
  state_.SetState(Frame(9000, 12, 12, false, kVideoFrameDelta, &next));
  EXPECT_FALSE(state_.LayersInSync());
  // A key frame restores it.
  Vp8Info key{20, 1, 3, false};
  state_.SetState(Frame(12000, 20, 20, false, kVideoFrameKey, &key));
  EXPECT_TRUE(state_.LayersInSync());
  // Without picture ids the sequence numbers decide.
  Vp8Info no_id{-1, 1, 3, false};
  // The last number was 20, so 22 leaves a gap and sync is lost.
  state_.SetState(Frame(15000, 22, 22, false, kVideoFrameDelta, &no_id));
  EXPECT_FALSE(state_.LayersInSync());
  Vp8Info sync{-1, 1, 3, true};
  // The gap from 22 to 30 does not matter here, because a picture marked as a layer sync restores
  // the state.
  state_.SetState(Frame(18000, 30, 30, false, kVideoFrameDelta, &sync));
  EXPECT_TRUE(state_.LayersInSync());

  DecodingState copy;
  copy.Assign(state_);
  EXPECT_EQ(30, copy.LastSeqNum());
  EXPECT_EQ(18000u, copy.time_stamp());
  copy.Clear();
  EXPECT_TRUE(copy.IsAwaitingFirstFrame());
  EXPECT_EQ(-1, copy.LastPictureId());
}

}  // namespace vcmframe_decoding_state_test
