// The receive payload registry with its audio and video rules.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "modules/rtp_rtcp/source/rtp_payload_registry.h"
#include "rtpbase_trace_capture.h"

namespace rtpbase_registry_test {

using namespace webrtc;

class RtpBaseRegistryTest : public ::testing::Test {
 protected:
  RtpBaseRegistryTest() : audio_(3, CreatePayloadPolicy(true)), video_(4, CreatePayloadPolicy(false)) {}

  int32_t Audio(const char* name, int8_t pt, uint32_t freq, uint8_t channels, uint32_t rate) {
    return audio_.RegisterReceivePayload(name, pt, freq, channels, rate, &created_);
  }
  int32_t Video(const char* name, int8_t pt, uint32_t rate = 0) {
    return video_.RegisterReceivePayload(name, pt, 90000, 1, rate, &created_);
  }
  const PayloadRecord* Find(const RtpPayloadRegistry& registry, int8_t pt) {
    PayloadRecord* record = nullptr;
    return registry.LookupPayload(pt, &record) == 0 ? record : nullptr;
  }

  rtpbase_trace::TraceCapture trace_;
  RtpPayloadRegistry audio_;
  RtpPayloadRegistry video_;
  bool created_ = false;
};

TEST_F(RtpBaseRegistryTest, RefusedPayloadTypes) {
  for (int8_t pt : {64, 72, 75, 79}) {
    EXPECT_EQ(-1, Audio("PCMU", pt, 8000, 1, 0)) << int(pt);
    EXPECT_EQ(1, trace_.Count("RegisterReceivePayload invalid payloadtype:" + std::to_string(pt), kTraceError));
  }
  for (int8_t pt : {63, 65, 71, 80}) {
    EXPECT_EQ(0, Video("VP8", pt)) << int(pt);
  }
}

TEST_F(RtpBaseRegistryTest, ReRegistration) {
  ASSERT_EQ(0, Audio("opus", 111, 48000, 2, 0));
  EXPECT_TRUE(created_);
  audio_.SetLastReceivedPayloadType(111);
  EXPECT_EQ(0, Audio("opus", 111, 48000, 2, 0));
  EXPECT_FALSE(created_);
  EXPECT_EQ(0, Audio("OPUS", 111, 48000, 2, 64000));
  EXPECT_EQ(64000u, Find(audio_, 111)->specifics.audio.rate);
  EXPECT_EQ(-1, Audio("opus", 111, 48000, 2, 32000));
  EXPECT_EQ(111, audio_.LastReceivedPayloadType());
  EXPECT_EQ(-1, Audio("G722", 111, 8000, 1, 0));
  EXPECT_EQ(2, trace_.Count("RegisterReceivePayload invalid argument payload_type:111 already registered"));
  EXPECT_EQ(-1, Audio("opus", 111, 16000, 2, 0));
  EXPECT_STREQ("opus", Find(audio_, 111)->name);
}

TEST_F(RtpBaseRegistryTest, AudioNamesAreUnique) {
  ASSERT_EQ(0, Audio("PCMU", 100, 8000, 1, 0));
  ASSERT_EQ(0, Audio("pcmu", 0, 8000, 1, 0));
  EXPECT_TRUE(created_);
  EXPECT_EQ(nullptr, Find(audio_, 100));
  ASSERT_NE(nullptr, Find(audio_, 0));
  EXPECT_TRUE(Find(audio_, 0)->audio);

  ASSERT_EQ(0, Audio("PCMU", 101, 16000, 1, 0));
  EXPECT_NE(nullptr, Find(audio_, 0));
  EXPECT_NE(nullptr, Find(audio_, 101));

  ASSERT_EQ(0, Audio("red", 99, 8000, 1, 0));
  EXPECT_FALSE(created_);
  ASSERT_EQ(0, Audio("RED", 98, 8000, 1, 0));
  EXPECT_FALSE(created_);
  EXPECT_EQ(nullptr, Find(audio_, 99));
  EXPECT_EQ(98, audio_.RedPayloadType());
  EXPECT_FALSE(Find(audio_, 98)->audio);

  EXPECT_EQ(0, audio_.DeRegisterReceivePayload(98));
  EXPECT_EQ(98, audio_.RedPayloadType());
  EXPECT_EQ(-1, audio_.DeRegisterReceivePayload(98));
  EXPECT_EQ(1, trace_.Count("DeRegisterReceivePayload failed to find payload_type:98"));
}

TEST_F(RtpBaseRegistryTest, VideoNames) {
  ASSERT_EQ(0, Video("red", 116));
  ASSERT_EQ(0, Video("red", 117));
  EXPECT_NE(nullptr, Find(video_, 116));
  EXPECT_EQ(117, video_.RedPayloadType());
  const struct {
    const char* name;
    RtpVideoCodecType type;
  } names[] = {{"vp8", kVideoVp8},   {"H264-high", kVideoH264}, {"h265", kVideoH265},
               {"I420", kVideoGeneric}, {"MPEG4", kVideoGeneric}, {"ulpfec", kVideoUlpfec}};
  int8_t pt = 96;
  for (const auto& n : names) {
    ASSERT_EQ(0, Video(n.name, pt, 500 + pt)) << n.name;
    EXPECT_TRUE(created_);
    const PayloadRecord* record = Find(video_, pt);
    ASSERT_NE(nullptr, record);
    EXPECT_FALSE(record->audio);
    EXPECT_EQ(n.type, record->specifics.video.codec_type) << n.name;
    EXPECT_EQ(500u + pt, record->specifics.video.max_rate);
    ++pt;
  }
  // Same name, any values: compatible for video.
  EXPECT_EQ(0, Video("VP8", 96, 9000));
  EXPECT_EQ(9000u, Find(video_, 96)->specifics.video.max_rate);
}

TEST_F(RtpBaseRegistryTest, LongNamesAreCut) {
  const std::string forty(40, 'x');
  ASSERT_EQ(0, Video(forty.c_str(), 100));
  EXPECT_EQ(std::string(31, 'x'), Find(video_, 100)->name);
}

TEST_F(RtpBaseRegistryTest, FindByDescription) {
  ASSERT_EQ(0, Audio("PCMU", 0, 8000, 1, 64000));
  ASSERT_EQ(0, Audio("G722", 9, 8000, 1, 0));
  int8_t pt = -1;
  EXPECT_EQ(0, audio_.ReceivePayloadType("pcmu", 8000, 1, 0, &pt));
  EXPECT_EQ(0, pt);
  EXPECT_EQ(-1, audio_.ReceivePayloadType("G722", 8000, 1, 64000, &pt));
  EXPECT_EQ(-1, audio_.ReceivePayloadType("PCMU", 16000, 1, 0, &pt));
  EXPECT_EQ(-1, audio_.ReceivePayloadType("PCM", 8000, 1, 0, &pt));
  EXPECT_EQ(-1, audio_.ReceivePayloadType("PCMU", 8000, 1, 0, nullptr));
  EXPECT_EQ(1, trace_.Count("ReceivePayloadType invalid argument"));

  ASSERT_EQ(0, Video("VP8", 120));
  ASSERT_EQ(0, Video("VP8", 100));
  EXPECT_EQ(0, video_.ReceivePayloadType("vp8", 0, 0, 0, &pt));
  EXPECT_EQ(100, pt);
}

TEST_F(RtpBaseRegistryTest, LastReceivedTypes) {
  EXPECT_EQ(-1, video_.LastReceivedPayloadType());
  EXPECT_EQ(-1, video_.LastReceivedMediaPayloadType());
  EXPECT_FALSE(video_.NoteMediaPayloadType(96));
  EXPECT_TRUE(video_.NoteMediaPayloadType(96));
  video_.SetLastReceivedPayloadType(96);
  ASSERT_EQ(0, Video("VP8", 97));
  EXPECT_EQ(-1, video_.LastReceivedPayloadType());
  EXPECT_EQ(-1, video_.LastReceivedMediaPayloadType());
  EXPECT_FALSE(video_.NoteMediaPayloadType(96));
  video_.SetLastReceivedPayloadType(96);
  video_.ResetLastReceivedPayloadTypes();
  EXPECT_EQ(-1, video_.LastReceivedPayloadType());
  EXPECT_EQ(-1, video_.LastReceivedMediaPayloadType());
}

TEST_F(RtpBaseRegistryTest, Policies) {
  AudioPayloadPolicy audio;
  VideoPayloadPolicy video;
  EXPECT_TRUE(audio.NamesMustBeUnique());
  EXPECT_FALSE(video.NamesMustBeUnique());
  std::unique_ptr<PayloadRecord> a(audio.CreatePayload("ISAC", 103, 16000, 1, 32000));
  EXPECT_TRUE(audio.IsCompatible(*a, 16000, 1, 32000));
  EXPECT_TRUE(audio.IsCompatible(*a, 16000, 1, 0));
  EXPECT_FALSE(audio.IsCompatible(*a, 16000, 1, 20000));
  EXPECT_FALSE(audio.IsCompatible(*a, 16000, 2, 32000));
  EXPECT_FALSE(video.IsCompatible(*a, 0, 0, 0));
  std::unique_ptr<PayloadRecord> v(video.CreatePayload("H265", 120, 0, 0, 700));
  EXPECT_TRUE(video.IsCompatible(*v, 1, 2, 3));
  EXPECT_FALSE(audio.IsCompatible(*v, 0, 0, 0));
}

}  // namespace rtpbase_registry_test
