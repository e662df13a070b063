// The encoder parameters of the video send channels: the frame rate by
// format, peer and resolution cap, the key-frame and quantiser values by
// format, and the configuration entry that applies.

#include <cstdint>
#include <string>
#include <vector>

#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include "chan_vid_fixture.h"
#include "conf/mtvidchan.h"
#include "mtmsg/describe_record.h"
#include "service_test_util.h"

namespace chanvidencparam {

using chantest::ChanFixture;
using chanvidtest::Vid;
using chanvidtest::VidFixture;

mt::TMTVideoEncoderParamCfg Caps(uint32_t c1080, uint32_t c720, uint32_t lt720, uint32_t gt720) {
  mt::TMTVideoEncoderParamCfg c;
  c.set_framerate_1080p(c1080);
  c.set_framerate_720p(c720);
  c.set_framerate_lt720p(lt720);
  c.set_framerate_gt720p(gt720);
  return c;
}

TEST(ChanVidEncParam, FrameRateByFormatPeerAndResolutionCap) {
  struct Row {
    const char* name;
    uint32_t vendor;
    uint32_t chanType;
    mt::TVidChanParam param;
    mt::TMTVideoEncoderParamCfg cfg;
    uint32_t fps;
  };
  const mt::TMTVideoEncoderParamCfg wide = Caps(60, 60, 0, 0);
  const std::vector<Row> rows = {
      {"H.264 30 to a smartphone", 20, mt::emChanSendVideo, Vid(mt::emVH264, 106), wide, 15},
      {"H.264 30 to our own make", 2, mt::emChanSendVideo, Vid(mt::emVH264, 106), wide, 30},
      {"H.265 30 to a smartphone: no limit for H.265", 20, mt::emChanSendVideo, Vid(mt::emVH265, 108), wide, 30},
      {"H.264 30 at 1080p, cap 25", 2, mt::emChanSendVideo, Vid(mt::emVH264, 106), Caps(25, 60, 0, 0), 25},
      {"H.264 30 at 1080i, cap 25", 2, mt::emChanSendVideo, Vid(mt::emVH264, 106, mt::emMtHD1080i1920x1080),
       Caps(25, 60, 0, 0), 25},
      {"H.264 30 at 720p, cap 20", 2, mt::emChanSendVideo, Vid(mt::emVH264, 106, mt::emMtHD720p1280x720),
       Caps(60, 20, 0, 0), 20},
      {"1080p with a cap of 0 gets 0", 2, mt::emChanSendVideo, Vid(mt::emVH264, 106), Caps(0, 60, 0, 0), 0},
      {"H.264: the low 8 bits of the rate", 2, mt::emChanSendVideo, Vid(mt::emVH264, 106, mt::emMtCIF, 256 + 25), wide,
       25},
      {"H.263 CIF, interval 2: 15", 2, mt::emChanSendVideo, Vid(mt::emVH263, 34, mt::emMtCIF, 2), wide, 15},
      {"H.263 CIF, interval 0: 30", 2, mt::emChanSendVideo, Vid(mt::emVH263, 34, mt::emMtCIF, 0), wide, 30},
      {"H.263 CIF, interval 40: raised to 1", 2, mt::emChanSendVideo, Vid(mt::emVH263, 34, mt::emMtCIF, 40), wide, 1},
      {"H.264 rate 0: raised to 1", 2, mt::emChanSendVideo, Vid(mt::emVH264, 106, mt::emMtCIF, 0), wide, 1},
      {"main video: the cap below 720p has no effect", 2, mt::emChanSendVideo, Vid(mt::emVH264, 106, mt::emMtCIF),
       Caps(60, 60, 10, 10), 30},
      {"main video: the cap above 720p has no effect", 2, mt::emChanSendVideo,
       Vid(mt::emVH264, 106, mt::emMtVGA1280x1024), Caps(60, 60, 10, 10), 30},
      {"second video: the cap below 720p", 2, mt::emChanSendAssVideo, Vid(mt::emVH264, 106, mt::emMtCIF),
       Caps(60, 60, 10, 12), 10},
      {"second video: the cap above 720p (1280x1024)", 2, mt::emChanSendAssVideo,
       Vid(mt::emVH264, 106, mt::emMtVGA1280x1024), Caps(60, 60, 10, 12), 12},
      {"second video: the cap above 720p (1280x800)", 2, mt::emChanSendAssVideo,
       Vid(mt::emVH264, 106, mt::emMtVGA1280x800), Caps(60, 60, 10, 12), 12},
      {"second video: a cap of 0 is no cap", 2, mt::emChanSendAssVideo, Vid(mt::emVH264, 106, mt::emMtCIF),
       Caps(60, 60, 0, 0), 30},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    VidFixture f(mt::emsip, row.vendor);
    auto& chan = ChanFixture::Chan<CMtVidChan>(row.chanType, 0);
    mt::TVidEncParam out;
    chan.SetVidEncParam(out, row.param, row.cfg);
    EXPECT_EQ(out.frame_rate(), row.fps);
  }
}

TEST(ChanVidEncParam, SizeBitrateProfileKeyFramesAndQuantisersByFormat) {
  VidFixture f;
  auto& chan = ChanFixture::Chan<CMtVidChan>(mt::emChanSendVideo, 0);
  mt::TMTVideoEncoderParamCfg cfg = Caps(60, 60, 0, 0);
  cfg.set_h265_keyframe_interval(265);
  cfg.set_h265_qual_max_value(51);
  cfg.set_h265_qual_min_value(21);
  cfg.set_h264_keyframe_interval(264);
  cfg.set_h264_qual_max_value(45);
  cfg.set_h264_qual_min_value(20);
  cfg.set_keyframe_interval(100);
  cfg.set_qual_max_value(31);
  cfg.set_qual_min_value(3);
  const struct {
    uint32_t format;
    uint32_t interval, maxQ, minQ;
  } rows[] = {
      {mt::emVH265, 265, 51, 21}, {mt::emVH264, 264, 45, 20}, {mt::emVH263, 100, 31, 3}, {mt::emVMPEG4, 100, 31, 3}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.format);
    mt::TVidChanParam p = Vid(row.format, 96, mt::emMtHD720p1280x720, 30);
    p.set_h264_profile(mt::emHigh);
    p.set_chan_max_bitrate(1536);
    mt::TVidEncParam out;
    out.set_enc_mode(mt::emQualityFirst);
    chan.SetVidEncParam(out, p, cfg);
    EXPECT_EQ(out.vid_format(), static_cast<mt::EmVidFormat>(row.format));
    EXPECT_EQ(out.h264_profile(), static_cast<uint32_t>(mt::emHigh));
    EXPECT_EQ(out.bitrate(), 1536u);
    EXPECT_EQ(out.width(), 1280u);
    EXPECT_EQ(out.height(), 720u);
    EXPECT_EQ(out.max_key_frame_interval(), row.interval);
    EXPECT_EQ(out.max_quant(), row.maxQ);
    EXPECT_EQ(out.min_quant(), row.minQ);
    EXPECT_TRUE(out.has_enc_mode()) << "the encode mode is not touched";
  }
  // A resolution missing from the table gives 0 by 0.
  mt::TVidEncParam out;
  chan.SetVidEncParam(out, Vid(mt::emVH264, 106, mt::emMtResAuto), cfg);
  EXPECT_EQ(out.width(), 0u);
  EXPECT_EQ(out.height(), 0u);
}

TEST(ChanVidEncParam, TheEntryOfTheChannelsIndexOrTheFirstApplies) {
  auto entry = [](uint32_t index, uint32_t interval) {
    mt::TMTVideoEncoderParamCfg c;
    c.set_index(static_cast<mt::EmCodecComponentIndex>(index));
    c.set_h264_keyframe_interval(interval);
    return c;
  };
  struct Row {
    const char* name;
    const char* key;
    uint32_t chanType;
    std::vector<mt::TMTVideoEncoderParamCfg> list;
    uint32_t interval;  // of the entry that applies; 0: none
  };
  const std::vector<Row> rows = {
      {"main video, entry of index 0 second",
       "emMt_Cfg_PriVidEncParam",
       mt::emChanSendVideo,
       {entry(1, 11), entry(0, 10)},
       10},
      {"main video, no entry of index 0: the first",
       "emMt_Cfg_PriVidEncParam",
       mt::emChanSendVideo,
       {entry(2, 12), entry(1, 11)},
       12},
      {"main video, an empty list", "emMt_Cfg_PriVidEncParam", mt::emChanSendVideo, {}, 0},
      {"second video reads its own key", "emMt_Cfg_AssVidEncParam", mt::emChanSendAssVideo, {entry(0, 20)}, 20},
      {"the second video's key is not the main video's",
       "emMt_Cfg_AssVidEncParam",
       mt::emChanSendVideo,
       {entry(0, 20)},
       0},
      {"a receive channel reads none", "emMt_Cfg_PriVidEncParam", mt::emChanRecvVideo, {entry(0, 10)}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    VidFixture f;
    mt::TMTAllVideoEncoderParamCfg all;
    for (const auto& e : row.list) *all.add_param_array() = e;
    if (all.param_array_size() > 0) svctest::WriteKey(row.key, all);
    mt::TMTVideoEncoderParamCfg got;
    ChanFixture::Chan<CMtVidChan>(row.chanType, 0).GetVideoEncoderParamCfg(got);
    EXPECT_EQ(got.h264_keyframe_interval(), row.interval) << DescribeRecord(got);
  }
}

}  // namespace chanvidencparam
