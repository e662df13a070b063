// The send and receive totals of a call, the audio part of the send total
// and what is left of it for video.

#include <algorithm>
#include <cstdint>

#include <gtest/gtest.h>

#include "chan_rate_fixture.h"
#include "conf/mtaudchan.h"
#include "structbase.pb.h"

namespace {

using chantest::RateFixture;

uint16_t StoredU16(const char* key) {
  mt::TU16 value;
  EXPECT_TRUE(svctest::ReadKey(key, &value)) << key << " is not written";
  return static_cast<uint16_t>(value.value());
}

TEST(ChanRateTotals, SendTotalIsTheSmallestOfUpLocalAndPeerAndIsStored) {
  RateFixture f;
  const struct {
    uint16_t up, local, peer, total;
  } cases[] = {
      {1024, 8192, 768, 768},
      {512, 8192, 8192, 512},
      {2048, 1000, 4000, 1000},
      {0, 8192, 8192, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.up << " " << c.local << " " << c.peer);
    RateFixture::Call().m_wUpBitrate = c.up;
    RateFixture::Mgr().m_wLocalPhyBand = c.local;
    RateFixture::Mgr().m_wPeerPhyBand = c.peer;
    RateFixture::Mgr().SetSndTotalMaxBitrate();
    EXPECT_EQ(RateFixture::Mgr().m_wSndTotolBit, c.total);
    EXPECT_EQ(StoredU16("emMt_Rt_TotalSndBitrate"), c.total);
  }
}

// The call's connection settles the send total: the up rate under the
// default ceilings.
TEST(ChanRateTotals, ConnectedCallStoresItsSendTotal) {
  RateFixture f;
  const uint16_t up = RateFixture::Call().m_wUpBitrate;
  ASSERT_NE(up, 0);
  EXPECT_EQ(RateFixture::Mgr().m_wSndTotolBit, std::min<uint16_t>(up, 8192));
  EXPECT_EQ(StoredU16("emMt_Rt_TotalSndBitrate"), std::min<uint16_t>(up, 8192));
}

TEST(ChanRateTotals, ReceiveTotalIsTheSmallestOfDownLocalAndPeerStoredAndReturned) {
  RateFixture f;
  const struct {
    uint16_t down, local, peer, total;
  } cases[] = {
      {2048, 1500, 768, 768},   // the peer's bandwidth
      {2048, 1500, 8192, 1500}, // the local bandwidth
      {640, 8192, 8192, 640},   // the call's down rate
  };
  RateFixture::Call().m_wUpBitrate = 100;  // the send side plays no part
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.down << " " << c.local << " " << c.peer);
    RateFixture::Call().m_wDownBitrate = c.down;
    RateFixture::Mgr().m_wLocalPhyBand = c.local;
    RateFixture::Mgr().m_wPeerPhyBand = c.peer;
    EXPECT_EQ(RateFixture::Mgr().SetRcvTotalMaxBitrate(), c.total);
    EXPECT_EQ(StoredU16("emMt_Rt_TotalRcvBitrate"), c.total);
  }
}

// One open audio send channel takes a part of the total by band; a second
// audio channel counts double; idle channels count nothing.
TEST(ChanRateTotals, AudioPartByTotalAndOpenChannels) {
  RateFixture f;
  f.AddChan<CMtAssAudChan>(mt::emChanSendAssAudio, 0);
  f.AddChan<CMtAudChan>(mt::emChanSendAudio, 1);
  const struct {
    uint16_t total;
    bool aud0, aud1, ass;
    uint16_t audio;
  } cases[] = {
      {0, true, false, false, 0},       {1, true, false, false, 64},     {384, true, false, false, 64},
      {385, true, false, false, 128},   {768, true, false, false, 128},  {769, true, false, false, 192},
      {8192, true, false, false, 192},  {1024, false, false, false, 0},  {512, true, false, true, 384},
      {200, false, false, true, 128},   {100, true, true, false, 128},   {1024, true, true, true, 768},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "T " << c.total << " " << c.aud0 << c.aud1 << c.ass);
    RateFixture::SetOpen(mt::emChanSendAudio, 0, c.aud0);
    RateFixture::SetOpen(mt::emChanSendAudio, 1, c.aud1);
    RateFixture::SetOpen(mt::emChanSendAssAudio, 0, c.ass);
    RateFixture::Mgr().m_wSndTotolBit = c.total;
    uint16_t snd = 1;
    uint16_t rcv = 1;
    RateFixture::Mgr().GetAudTotalBitrate(snd, rcv);
    EXPECT_EQ(snd, c.audio);
    EXPECT_EQ(rcv, 0);
  }
}

// What audio leaves of the total goes to video; when audio takes it all the
// video part keeps its value; below 64 it is 0. A reason outside 1 to 5
// changes nothing else.
TEST(ChanRateTotals, VideoAllocationIsTheRestOfTheTotal) {
  RateFixture f;
  f.AddChan<CMtAssAudChan>(mt::emChanSendAssAudio, 0);
  f.AddChan<CMtAudChan>(mt::emChanSendAudio, 1);
  const struct {
    const char* name;
    uint16_t total;
    bool aud0, aud1, ass;
    uint16_t before, audio, video;
  } cases[] = {
      {"audio and second audio", 512, true, false, true, 0, 384, 128},
      {"one audio", 400, true, false, false, 0, 128, 272},
      {"audio takes it all, previous kept", 100, true, true, false, 300, 128, 300},
      {"audio takes it all, previous below 64", 100, true, true, false, 50, 128, 0},
      {"rest below 64", 100, true, false, false, 500, 64, 0},
      {"no audio open", 1024, false, false, false, 0, 0, 1024},
  };
  RateFixture::Vid(mt::emChanSendVideo, 0, {.open = true, .ration = 100, .cur = 700, .peer = 8192});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RateFixture::SetOpen(mt::emChanSendAudio, 0, c.aud0);
    RateFixture::SetOpen(mt::emChanSendAudio, 1, c.aud1);
    RateFixture::SetOpen(mt::emChanSendAssAudio, 0, c.ass);
    RateFixture::Mgr().m_wSndTotolBit = c.total;
    RateFixture::Mgr().m_wSndVidAllocBit = c.before;
    RateFixture::Mgr().VidSndChanBitrateAdjust(6, 0);
    EXPECT_EQ(RateFixture::Mgr().m_wSndAudAllocBit, c.audio);
    EXPECT_EQ(RateFixture::Mgr().m_wSndVidAllocBit, c.video);
    EXPECT_EQ(RateFixture::Mgr().m_emVidBitrateAdjustReason, 6u);
    EXPECT_EQ(RateFixture::Cur(mt::emChanSendVideo, 0), 700) << "reason 6 sets no bitrate";
  }
}

}  // namespace
