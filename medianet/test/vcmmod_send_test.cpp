// The video coding module's send road over the echo encoder: set-up and
// its refusals, raw frames reaching the transport as encoded frames, the
// rates the media optimisation hands the encoder (protection overhead
// included), frame dropping, the per-stream frame types with forced key
// frames, and the send-side protection settings.

#include <gtest/gtest.h>

#include <vector>

#include "rtpbase_trace_capture.h"
#include "vcmmod_test_util.h"

namespace vcmmod_send_test {

using namespace webrtc;
using namespace vcmmod_testing;

// Reports fixed sent rates back to the media optimisation.
class FixedProtection : public ProtectionSink {
 public:
  // The test sets the three answers beforehand, and they are handed back whatever FEC parameters
  // are asked for.
  int32_t RequestProtection(const FecRequest& delta, const FecRequest& key, uint32_t* video,
                            uint32_t* nack, uint32_t* fec) override {
    ++calls;
    last_delta = delta;
    last_key = key;
    *video = video_bps;
    *nack = nack_bps;
    *fec = fec_bps;
    return 0;
  }
  int calls = 0;
  FecRequest last_delta;
  FecRequest last_key;
  uint32_t video_bps = 0;
  uint32_t nack_bps = 0;
  uint32_t fec_bps = 0;
};

// No send side is configured at the start; a test calls SetUpSender or registers the encoder and
// codec itself. The timestamp counter runs through the whole test, so timestamps keep growing
// across repeated set-ups.
class VcmmodSend : public ModuleTest {
 protected:
  // Encodes count frames of size bytes, 33 ms apart.
  void EncodeFrames(int count, size_t size = 8) {
    for (int i = 0; i < count; ++i) {
      // The clock moves before each encode, because frames arriving at the same instant would have
      // no measurable rate. 33 ms goes with 3000 ticks, a thirtieth of a second on the 90 kHz RTP
      // video clock.
      clock_.AdvanceTimeMilliseconds(33);
      next_ts_ += 3000;
      // The fill byte numbers the frame: timestamp 3000 gives 1, 15000 gives 5. It wraps to 0 at
      // frame 256, so the content identifies a frame only in short runs.
      Bytes y(size, static_cast<uint8_t>(next_ts_ / 3000));
      // A fatal assertion here leaves this helper but not the calling test, which carries on.
      ASSERT_EQ(0, vcm_->EncodeFrame(RawFrame(y, next_ts_), nullptr, nullptr));
    }
  }
  // EchoEncoder notes the types on entry, so this also shows what a refused encode was asked for.
  // An empty vector means that no encode has reached it.
  std::vector<PictureType> LastTypes() const {
    return encoder_.types.empty() ? std::vector<PictureType>{} : encoder_.types.back();
  }

  uint32_t next_ts_ = 0;
};

// The same five calls are tried in three states, with a working set-up before the second and the
// third, so those refusals cannot be left over from the start.
TEST_F(VcmmodSend, WithoutAnEncoderTheSendSideIsUninitialized) {
  uint8_t config[4];
  uint32_t value = 0;
  const auto all_uninitialized = [&] {
    EXPECT_EQ(kVcmUninitialized, vcm_->EncodeFrame(RawFrame(Bytes(4, 1), 3000), nullptr, nullptr));
    EXPECT_EQ(kVcmUninitialized, vcm_->UpdateChannelConditions(500000, 0, 50));
    EXPECT_EQ(kVcmUninitialized, vcm_->GetCodecConfig(config, 4));
    EXPECT_EQ(kVcmUninitialized, vcm_->SendBitrate(&value));
    EXPECT_EQ(kVcmUninitialized, vcm_->SendFrameRate(&value));
  };
  {
    SCOPED_TRACE("built");
    all_uninitialized();
  }
  const VideoCodecRecord codec = TestCodec(kSendPayloadType);
  SetUpSender(codec);
  EXPECT_EQ(1, vcm_->GetCodecConfig(config, 4));  // the encoder's answer
  EXPECT_EQ(0x5A, config[0]);
  {
    SCOPED_TRACE("after InitSender");
    ASSERT_EQ(0, vcm_->InitSender());
    all_uninitialized();
  }
  // InitSender has dropped the send codec, so a working sender is needed again before the removal
  // of its encoder can be tested.
  SetUpSender(codec);
  {
    SCOPED_TRACE("after the external encoder went");
    // Removal goes by payload type: 121 has no encoder and is refused, 120 has one.
    EXPECT_EQ(kVcmGeneralError, vcm_->SetExternalEncoder(nullptr, kSendPayloadType + 1, false));
    EXPECT_EQ(0, vcm_->SetExternalEncoder(nullptr, kSendPayloadType, false));
    all_uninitialized();
  }
  // There is no encoder at this point, yet the answer is a parameter error, so the null pointer is
  // checked first.
  EXPECT_EQ(kVcmParameterError, vcm_->SendBitrate(nullptr));
  EXPECT_EQ(kVcmParameterError, vcm_->SendFrameRate(nullptr));
}

TEST_F(VcmmodSend, SendCodecRegistration) {
  VideoCodecRecord settings;
  EXPECT_EQ(kVcmParameterError, vcm_->GetSendCodec(nullptr));
  EXPECT_EQ(kVcmGeneralError, vcm_->GetSendCodec(&settings));
  EXPECT_EQ(kVideoCodecNone, vcm_->SendCodecType());
  EXPECT_EQ(kVcmParameterError, vcm_->SetSendCodec(nullptr, 1, 1200));

  const VideoCodecRecord codec = TestCodec(kSendPayloadType);
  {
    // No built-in encoders: a payload type without an external one fails.
    rtpbase_trace::TraceCapture trace;
    EXPECT_EQ(kVcmCodecError, vcm_->SetSendCodec(&codec, 1, 1200));
    EXPECT_EQ(1, trace.Count("Failed to initialize encoder", kTraceError));
  }
  ASSERT_EQ(0, vcm_->SetExternalEncoder(&encoder_, kSendPayloadType, false));
  encoder_.init_result = -1;
  // The encoder's own -1 is not passed through; it comes back as kVcmCodecError.
  EXPECT_EQ(kVcmCodecError, vcm_->SetSendCodec(&codec, 1, 1200));
  encoder_.init_result = 0;
  // EchoEncoder accepts any core count, so the refusals of 0 and 33 are the module's own. The
  // accepted row comes last because the checks below read the state it leaves.
  const struct {
    int32_t cores;
    int32_t expected;
  } cores[] = {{0, kVcmCodecError}, {33, kVcmCodecError}, {2, 0}};
  for (const auto& c : cores) {
    EXPECT_EQ(c.expected, vcm_->SetSendCodec(&codec, c.cores, 1200)) << c.cores;
  }

  EXPECT_EQ(0, vcm_->GetSendCodec(&settings));
  EXPECT_EQ(kSendPayloadType, settings.plType);
  EXPECT_EQ(kVideoCodecVP8, vcm_->SendCodecType());
  EXPECT_EQ(2, encoder_.cores);
  EXPECT_EQ(1200u, encoder_.payload_size);
  // The encoder starts at the codec's start rate and frame rate.
  uint32_t bitrate = 0;
  uint32_t frame_rate = 0;
  EXPECT_EQ(0, vcm_->SendBitrate(&bitrate));
  EXPECT_EQ(0, vcm_->SendFrameRate(&frame_rate));
  // TestCodec gives the start rate in kbps and it is read back in bits per second: 300 * 1000.
  EXPECT_EQ(300000u, bitrate);
  EXPECT_EQ(30u, frame_rate);
}

TEST_F(VcmmodSend, EncodedFramesReachTheTransport) {
  SetUpSender(TestCodec(kSendPayloadType));
  EncodeFrames(5, 16);
  ASSERT_EQ(5u, transport_.frames.size());
  // For i = 2 this expects timestamp 9000 and sixteen bytes of value 3, so a lost, repeated or
  // swapped frame shows up.
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(kSendPayloadType, transport_.frames[i].payload_type);
    EXPECT_EQ(3000u * (i + 1), transport_.frames[i].timestamp);
    EXPECT_EQ(Bytes(16, static_cast<uint8_t>(i + 1)), transport_.frames[i].bytes);
    EXPECT_EQ(kFrameKindDelta, transport_.frames[i].kind);
  }
  SentFrameCounts counts;
  EXPECT_EQ(0, vcm_->GetSentFrameCounts(&counts));
  EXPECT_EQ(0u, counts.key_frames);
  EXPECT_EQ(5u, counts.delta_frames);
  EXPECT_EQ(kVcmParameterError, vcm_->GetSentFrameCounts(nullptr));

  // Without a transport the encoded frame has nowhere to go; the encode
  // itself succeeds.
  ASSERT_EQ(0, vcm_->SetTransportCallback(nullptr));
  EncodeFrames(1);
  EXPECT_EQ(5u, transport_.frames.size());
}

TEST_F(VcmmodSend, ChannelConditionsSetTheEncoderRates) {
  SetUpSender(TestCodec(kSendPayloadType));  // maximum 1000 kbps
  // 31 frames span 30 gaps of 33 ms, or 990 ms. That is about 30.3 frames a second, and the
  // encoder is expected to be told 30.
  EncodeFrames(31);                            // 30 fps coming in
  // kbps is what the encoder is handed, bps what SendBitrate remembers without rounding: 1499 goes
  // out as 1 kbps but is read back as 1499.
  struct Case {
    uint32_t target_bps;
    uint8_t loss;
    uint32_t rtt;
    uint32_t kbps;
    uint32_t bps;
  };
  const Case cases[] = {
      {500000, 0, 50, 500, 500000},
      {1499, 10, 20, 1, 1499},  // the codec gets kbps rounded half up
      {1500, 10, 20, 2, 1500},
      {3000000, 0, 50, 1000, 1000000},  // cut to the codec's maximum
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target_bps);
    ASSERT_EQ(0, vcm_->UpdateChannelConditions(c.target_bps, c.loss, c.rtt));
    ASSERT_FALSE(encoder_.rates.empty());
    EXPECT_EQ(c.kbps, encoder_.rates.back().kbps);
    EXPECT_EQ(30u, encoder_.rates.back().frame_rate);
    EXPECT_EQ(c.loss, encoder_.loss);
    EXPECT_EQ(static_cast<int32_t>(c.rtt), encoder_.rtt);
    uint32_t bitrate = 0;
    EXPECT_EQ(0, vcm_->SendBitrate(&bitrate));
    EXPECT_EQ(c.bps, bitrate);
  }
  // Refusals of the encoder come back, and the remembered rates stay.
  encoder_.rates_result = -3;
  // The refused 400000 is not stored; SendBitrate below still gives the 1000000 of the last table
  // row.
  EXPECT_EQ(-3, vcm_->UpdateChannelConditions(400000, 0, 50));
  uint32_t bitrate = 0;
  EXPECT_EQ(0, vcm_->SendBitrate(&bitrate));
  EXPECT_EQ(1000000u, bitrate);
  encoder_.channel_result = -2;
  // rates_result is still -3 here, so getting -2 shows that the answer of SetChannelState wins
  // when both calls would fail.
  EXPECT_EQ(-2, vcm_->UpdateChannelConditions(400000, 0, 50));
}

TEST_F(VcmmodSend, ProtectionOverheadComesOffTheEncoderRate) {
  SetUpSender(TestCodec(kSendPayloadType));
  FixedProtection protection;
  // NACK and FEC make up 200000 of the 1000000 bps reported, so a target of 1000000 leaves 1000000
  // * 4 / 5 = 800000 bps for the encoder.
  protection.video_bps = 800000;
  protection.nack_bps = 100000;
  protection.fec_bps = 100000;
  ASSERT_EQ(0, vcm_->SetProtectionCallback(&protection));
  EncodeFrames(31);
  struct Step {
    const char* name;
    int32_t nack_mode;  // SetSendNackMode, -2: leave
    int32_t nack_result;
    uint32_t kbps;
  };
  // With a method selected each update asks the protection callback for
  // the rates sent; their NACK + FEC share (a fifth) goes to protection.
  const Step steps[] = {
      {"no protection", -2, 0, 1000},
      {"nack on", kSendNackOn, 0, 800},
      {"selective nack refused", kSendNackSelective, kVcmNotImplemented, 800},
      {"unknown modes change nothing", 5, 0, 800},
      {"negative mode changes nothing", -1, 0, 800},
      {"nack off", kSendNackOff, 0, 1000},
  };
  // The rows build on one another: NACK switched on in the second row stays on through the next
  // three, which is why they still expect 800.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    // The marker is -2 because -1 is itself one of the modes handed to the module.
    if (s.nack_mode != -2) {
      EXPECT_EQ(s.nack_result, vcm_->SetSendNackMode(s.nack_mode));
    }
    ASSERT_EQ(0, vcm_->UpdateChannelConditions(1000000, 0, 50));
    EXPECT_EQ(s.kbps, encoder_.rates.back().kbps);
  }
  EXPECT_GT(protection.calls, 0);
  EXPECT_EQ(kVcmNotImplemented, vcm_->SetSendReferenceSelection(true));
  EXPECT_EQ(kVcmNotImplemented, vcm_->SetSendKeyFramePeriod(3000));

  // FEC through both of its switches.
  const int calls_before = protection.calls;
  EXPECT_EQ(0, vcm_->SetSendFec(true));
  ASSERT_EQ(0, vcm_->UpdateChannelConditions(1000000, 20, 50));
  EXPECT_GT(protection.calls, calls_before);
  // The first switch goes off before the second is tried; otherwise the 800 kbps below could not
  // be credited to SetProtection.
  EXPECT_EQ(0, vcm_->SetSendFec(false));
  EXPECT_EQ(0, vcm_->SetProtection(kProtectFec, true));
  ASSERT_EQ(0, vcm_->UpdateChannelConditions(1000000, 20, 50));
  EXPECT_EQ(800u, encoder_.rates.back().kbps);
  EXPECT_EQ(0, vcm_->SetProtection(kProtectFec, false));
  ASSERT_EQ(0, vcm_->UpdateChannelConditions(1000000, 20, 50));
  EXPECT_EQ(1000u, encoder_.rates.back().kbps);
}

TEST_F(VcmmodSend, FrameDropping) {
  // 5000-byte frames at 30 fps are 1.2 Mbps against a 100 kbps target.
  struct Case {
    const char* name;
    uint8_t layers;
    int32_t mode;
    bool dropping_before;  // SetFrameDropping before SetSendCodec
    bool dropping_after;   // and after it
    bool drops;
  };
  const Case cases[] = {
      {"default", 1, 0, true, true, true},
      {"switched off", 1, 0, true, false, false},
      {"off before the codec stays off", 1, 0, false, false, false},
      {"three layers, mode 1: off even when enabled", 3, 1, true, true, false},
      {"three layers, mode 0", 3, 0, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VideoCodecRecord codec = TestCodec(kSendPayloadType);
    codec.codecSpecific.VP8.numberOfTemporalLayers = c.layers;
    codec.mode = c.mode;
    // This setting has to survive InitSender and SetSendCodec inside SetUpSender, which the third
    // row depends on. It also replaces whatever the previous row left in the shared module.
    ASSERT_EQ(0, vcm_->SetFrameDropping(c.dropping_before));
    SetUpSender(codec);
    // When both values agree no second call is made, so the outcome rests on what SetSendCodec
    // made of the earlier setting.
    if (c.dropping_after != c.dropping_before) {
      ASSERT_EQ(0, vcm_->SetFrameDropping(c.dropping_after));
    }
    // One transport serves all rows; without clearing it, frames of the previous row would be
    // counted in the sum of 90 below.
    transport_.frames.clear();
    rtpbase_trace::TraceCapture trace;
    // The channel reports every 10 frames (about three times a second).
    for (int i = 0; i < 9; ++i) {
      ASSERT_EQ(0, vcm_->UpdateChannelConditions(100000, 0, 50));
      EncodeFrames(10, 5000);
    }
    const size_t sent = transport_.frames.size();
    const int dropped = trace.Count("Drop frame due to bitrate", kTraceStream);
    // EncodeFrame returns 0 for a dropped frame too, so drops are found by their trace line. A
    // frame must either reach the transport or leave that line.
    EXPECT_EQ(90u, sent + static_cast<size_t>(dropped));
    if (c.drops) {
      // The load is twelve times the target, so far more than half should go. The bound of 45 out
      // of 90 does not depend on the exact drop pattern.
      EXPECT_GT(dropped, 45);
    } else {
      EXPECT_EQ(0, dropped);
    }
  }
}

TEST_F(VcmmodSend, FrameTypesPerStreamAndForcedKeyFrames) {
  VideoCodecRecord codec = TestCodec(kSendPayloadType);
  codec.numberOfStreams = 2;
  SetUpSender(codec);
  EncodeFrames(1);
  EXPECT_EQ((std::vector<PictureType>{kPictureDelta, kPictureDelta}), LastTypes());

  EXPECT_EQ(0, vcm_->ForceKeyFrame(1));
  // Two streams have the indices 0 and 1. The refused calls must not disturb the request pending
  // for stream 1.
  EXPECT_EQ(kVcmGeneralError, vcm_->ForceKeyFrame(2));
  EXPECT_EQ(kVcmGeneralError, vcm_->ForceKeyFrame(-1));
  // A failed encode keeps the request for the next frame.
  encoder_.encode_result = -4;
  {
    rtpbase_trace::TraceCapture trace;
    // EncodeFrames asserts success, so the failing encode is made directly.
    EXPECT_EQ(-4, vcm_->EncodeFrame(RawFrame(Bytes(4, 1), 99000), nullptr, nullptr));
    EXPECT_EQ(1, trace.Count("Encode error: -4", kTraceError));
  }
  EXPECT_EQ((std::vector<PictureType>{kPictureDelta, kPictureKey}), LastTypes());
  encoder_.encode_result = 0;
  EncodeFrames(1);
  EXPECT_EQ((std::vector<PictureType>{kPictureDelta, kPictureKey}), LastTypes());
  // The successful encode before this one used up the request, so both streams are back to delta.
  EncodeFrames(1);
  EXPECT_EQ((std::vector<PictureType>{kPictureDelta, kPictureDelta}), LastTypes());

  // A key frame on the first stream is sent as one.
  EXPECT_EQ(0, vcm_->ForceKeyFrame(0));
  EncodeFrames(1);
  EXPECT_EQ(kFrameKindKey, transport_.frames.back().kind);
  SentFrameCounts counts;
  EXPECT_EQ(0, vcm_->GetSentFrameCounts(&counts));
  // The count is one although stream 1 was asked for a key frame as well: EchoEncoder emits a
  // single picture of the first stream's kind, which was delta then.
  EXPECT_EQ(1u, counts.key_frames);

  // No streams named: one entry.
  codec.numberOfStreams = 0;
  ASSERT_EQ(0, vcm_->SetSendCodec(&codec, 1, 1200));
  EncodeFrames(1);
  EXPECT_EQ((std::vector<PictureType>{kPictureDelta}), LastTypes());
  // Index 1 was valid with two streams, but the list has now shrunk to one entry.
  EXPECT_EQ(kVcmGeneralError, vcm_->ForceKeyFrame(1));
}

TEST_F(VcmmodSend, InternalSourceServesAKeyRequestAtOnce) {
  // With an internal source ForceKeyFrame does not wait for the next EncodeFrame: it calls the
  // encoder with a zero-size frame, which EchoEncoder counts as a request.
  SetUpSender(TestCodec(kSendPayloadType), true);
  struct Case {
    int32_t request_result;
    std::vector<PictureType> next;  // types of the next encode
  };
  // A request answered with 0 is used up and the next frame is delta. One answered with -1 stays
  // pending for the next encode, though ForceKeyFrame itself still returns 0.
  const Case cases[] = {{0, {kPictureDelta}}, {-1, {kPictureKey}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request_result);
    encoder_.request_result = c.request_result;
    const int requests_before = encoder_.requests;
    EXPECT_EQ(0, vcm_->ForceKeyFrame(0));
    EXPECT_EQ(requests_before + 1, encoder_.requests);
    EXPECT_EQ((std::vector<PictureType>{kPictureKey}), LastTypes());
    encoder_.request_result = 0;
    EncodeFrames(1);
    EXPECT_EQ(c.next, LastTypes());
  }
}

TEST_F(VcmmodSend, PeriodicKeyFramesGoToTheEncoder) {
  // Remembered without an encoder, and handed to the next one.
  EXPECT_EQ(0, vcm_->SetProtection(kProtectPeriodicKeyFrames, true));
  // The encoder is registered by hand because SetUpSender begins with InitSender, which would
  // clear the setting made above.
  ASSERT_EQ(0, vcm_->SetExternalEncoder(&encoder_, kSendPayloadType, false));
  const VideoCodecRecord codec = TestCodec(kSendPayloadType);
  ASSERT_EQ(0, vcm_->SetSendCodec(&codec, 1, 1200));
  EXPECT_TRUE(encoder_.periodic_keys);
  // InitSender switches them off for the encoders to come.
  ASSERT_EQ(0, vcm_->InitSender());
  // No new SetExternalEncoder is needed, since the registration outlives InitSender. EchoEncoder
  // changes periodic_keys only in SetPeriodicKeys, so false below means the module told it so.
  ASSERT_EQ(0, vcm_->SetSendCodec(&codec, 1, 1200));
  EXPECT_FALSE(encoder_.periodic_keys);
  EXPECT_EQ(0, vcm_->SetProtection(kProtectPeriodicKeyFrames, true));
  EXPECT_TRUE(encoder_.periodic_keys);
  EXPECT_EQ(0, vcm_->SetProtection(kProtectPeriodicKeyFrames, false));
  EXPECT_FALSE(encoder_.periodic_keys);
  encoder_.periodic_result = -1;
  EXPECT_EQ(kVcmGeneralError, vcm_->SetProtection(kProtectPeriodicKeyFrames, true));
}

}  // namespace vcmmod_send_test
