// Format, payload, bit-rate, resolution, codec, channel and camera maps.

#include <gtest/gtest.h>

#include "mtcommon/mthelpers.h"

namespace {

TEST(AudioFormats, PayloadBothWaysAndBitrate) {
  struct Row {
    uint32_t format;
    uint8_t payload;
    uint16_t kbps;
  };
  const Row rows[] = {
      {0, 8, 64},   {1, 0, 64},   {2, 9, 64},     {3, 4, 6},      {4, 15, 16},
      {5, 18, 8},   {6, 96, 48},  {7, 2, 64},     {8, 98, 40},    {9, 99, 24},
      {10, 102, 96}, {11, 103, 96}, {12, 127, 64},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(MtAudFormatToPayload(r.format), r.payload) << r.format;
    EXPECT_EQ(MtPayloadToAudFormat(r.payload), r.format) << r.format;
    uint16_t kbps = 0;
    EXPECT_EQ(MtGetAudBitrate(r.format, kbps), 0);
    EXPECT_EQ(kbps, r.kbps) << r.format;
  }
}

TEST(AudioFormats, Fallbacks) {
  EXPECT_EQ(MtAudFormatToPayload(13), 255);
  EXPECT_EQ(MtAudFormatToPayload(0xFFFFFFFF), 255);
  EXPECT_EQ(MtPayloadToAudFormat(100), 13u);
  EXPECT_EQ(MtPayloadToAudFormat(0x100 | 127), 12u);  // only the low 8 bits count
  uint16_t kbps = 0;
  EXPECT_EQ(MtGetAudBitrate(13, kbps), 0);
  EXPECT_EQ(kbps, 64);
}

// The bit rate a channel sends at for its audio format (kbit/s).
TEST(AudioFormats, BitrateOfEachFormat) {
  struct Row {
    const char* name;
    uint32_t format;  // EmAudFormat
    uint16_t kbps;
  };
  const Row rows[] = {
      {"G.711A", 0, 64},   {"G.711U", 1, 64},  {"G.722", 2, 64},   {"G.723.1", 3, 6},
      {"G.728", 4, 16},    {"G.729", 5, 8},    {"MP3", 6, 48},     {"G.721 (no row)", 7, 64},
      {"G.722.1", 8, 40},  {"G.719", 9, 24},   {"AAC-LC", 10, 96}, {"AAC-LD", 11, 96},
      {"Opus", 12, 64},    {"emAudEnd", 13, 64}, {"far out", 0xFFFFFFFF, 64},
  };
  for (const Row& r : rows) {
    uint16_t kbps = 1;
    MtAudFormatToBitrate(r.format, kbps);
    EXPECT_EQ(kbps, r.kbps) << r.name;
  }
}

TEST(VideoFormats, PayloadBothWays) {
  const uint8_t payloads[] = {31, 33, 34, 101, 106, 97, 108};
  for (uint32_t format = 0; format < 7; ++format) {
    EXPECT_EQ(MtVidFormatToPayload(format), payloads[format]);
    EXPECT_EQ(MtPayloadToVidFormat(payloads[format]), format);
  }
  EXPECT_EQ(MtVidFormatToPayload(7), 255);
  EXPECT_EQ(MtPayloadToVidFormat(0), 7u);
  EXPECT_EQ(MtPayloadToVidFormat(0x200 | 106), 4u);
}

TEST(Resolutions, SizeById) {
  struct Row {
    uint32_t id;
    uint32_t width;
    uint32_t height;
  };
  const Row rows[] = {
      {1, 128, 96},    {6, 1408, 1152}, {7, 352, 240},    {9, 704, 480},   {17, 1280, 720},
      {20, 1920, 544}, {21, 1920, 1080}, {33, 960, 544},  {42, 720, 576},  {48, 3840, 2160},
      {51, 3840, 2160}, {54, 4096, 2304}, {59, 480, 268},
  };
  for (const Row& r : rows) {
    uint32_t w = 0;
    uint32_t h = 0;
    EXPECT_EQ(MtGetWidthHeightByRes(r.id, w, h), 0) << r.id;
    EXPECT_EQ(w, r.width) << r.id;
    EXPECT_EQ(h, r.height) << r.id;
  }
  int known = 0;
  for (uint32_t id = 0; id < 100; ++id) {
    uint32_t w = 7;
    uint32_t h = 7;
    if (MtGetWidthHeightByRes(id, w, h) == 0) {
      ++known;
    } else {
      EXPECT_EQ(w, 0u);
      EXPECT_EQ(h, 0u);
    }
  }
  EXPECT_EQ(known, 58);  // 1..59 without 8
}

TEST(Resolutions, IdBySizeTakesTheLowestId) {
  struct Case {
    uint32_t width;
    uint32_t height;
    uint32_t id;
  };
  const Case cases[] = {
      {1280, 720, 17}, {1920, 544, 20}, {1920, 1080, 21}, {960, 544, 27}, {640, 368, 28},
      {720, 480, 39},  {720, 576, 41},  {3840, 2160, 48}, {128, 96, 1},   {480, 268, 59},
  };
  for (const Case& c : cases) {
    uint32_t id = 0;
    EXPECT_EQ(MtGetResByWidthHeight(c.width, c.height, id), 0);
    EXPECT_EQ(id, c.id) << c.width << "x" << c.height;
  }
  uint32_t id = 1234;
  EXPECT_EQ(MtGetResByWidthHeight(100, 100, id), 1);
  EXPECT_EQ(id, 1234u);
  EXPECT_EQ(MtGetResByWidthHeight(720, 1280, id), 1);  // width and height both count
}

TEST(CodecMaps, ComponentsAndChannelTypes) {
  const uint32_t toChan[] = {2, 3, 0, 1, 12, 12, 6, 7, 4, 5};
  for (uint32_t c = 0; c < 10; ++c) EXPECT_EQ(MtMapCodecIndex10(c), toChan[c]) << c;
  EXPECT_EQ(MtMapCodecIndex10(10), 12u);
  EXPECT_EQ(MtMapCodecIndex10(20), 12u);
  const uint32_t toCodec[] = {2, 3, 0, 1, 8, 9, 6, 7};
  for (uint32_t t = 0; t < 8; ++t) EXPECT_EQ(MtMapCodecIndex8(t), toCodec[t]) << t;
  EXPECT_EQ(MtMapCodecIndex8(8), 20u);
  EXPECT_EQ(MtMapCodecIndex8(12), 20u);
  // Every channel type with a component maps back to itself.
  for (uint32_t t = 0; t < 8; ++t) EXPECT_EQ(MtMapCodecIndex10(MtMapCodecIndex8(t)), t);
}

TEST(FarEndCamera, DirectionsAndRequests) {
  const uint32_t codes[] = {48, 32, 128, 192};
  for (uint32_t d = 0; d < 4; ++d) {
    EXPECT_EQ(MtDirectionToFeccReq(d), codes[d]);
    EXPECT_EQ(MtFeccReqToDirection(MtDirectionToFeccReq(d)), d);
  }
  EXPECT_EQ(MtDirectionToFeccReq(4), 0u);
  EXPECT_EQ(MtDirectionToFeccReq(10), 0u);
  EXPECT_EQ(MtFeccReqToDirection(0), 10u);
  EXPECT_EQ(MtFeccReqToDirection(64), 10u);
}

TEST(AddressType, OfDialStrings) {
  struct Case {
    const char* text;
    uint32_t type;
  };
  const Case cases[] = {
      {"172.16.0.1", 0}, {"1234", 1},     {"12#34*", 1},   {"abc", 2},      {"", 2},
      {"#*", 2},         {"01.2.3.4", 2}, {"1.2.3.", 2},   {".1.2.3", 2},   {"1..2.3", 2},
      {"1.2.3", 2},      {"1.2.3.4.5", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MtGetAddrType(c.text, static_cast<uint32_t>(std::char_traits<char>::length(c.text))), c.type) << c.text;
  }
  EXPECT_EQ(MtGetAddrType(nullptr, 4), 2u);
}

}  // namespace
