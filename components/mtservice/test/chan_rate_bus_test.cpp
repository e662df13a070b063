// The send bitrates as the peers see them: a channel's state change or the
// peer's flow control on the bus, the new bitrates to the media side and the
// protocol side, main video first.

#include <cstdint>

#include <gtest/gtest.h>

#include "chan_rate_fixture.h"
#include "conf/mtvidchan.h"
#include "mtcommon/mthelpers.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtpbtest/records.h"
#include "mtservicelog.h"
#include "structbase.pb.h"

namespace {

using chantest::kRateAss;
using chantest::kRateMain;
using chantest::RateFixture;

using mtpbtest::S32;

// The media side's new bitrate of send channel [type][0].
void ExpectCodecBitrate(mtbustest::FakePeer& media, uint32_t type, uint32_t bitrate) {
  media.Expect(ev::Ev_MT_CodecSetBitrate_Cmd)
      .With(S32(static_cast<int32_t>(MtMapCodecIndex8(type))))
      .With(S32(0))
      .With(mtpbtest::U16(bitrate))
      .WithBodyCount(3);
}

// Bound to the protocol side's channel `chan`, open, with these values.
void OpenVid(uint32_t type, uint32_t chan, const chantest::VidState& s) {
  RateFixture::Vid(type, 0, s);
  RateFixture::Chan(type, 0).GetConfHandler()->set_chan(chan);
}

// The peer's flow control on the main video of an H.323 conference with the
// second video open: the main video gets the peer's rate, the second video
// what is left of the allocation within its maximum.
TEST(ChanRateBus, H323ConferenceFlowControlSetsBothStreams) {
  RateFixture f(mt::em323);
  RateFixture::Call().EnterCallState(mt::emCallMCC);
  chantest::WriteKey("emMt_Cfg_TEnableVidBitRateCtrl", chantest::Bool(true));
  f.Media().Subscribe({ev::Ev_MT_CodecSetBitrate_Cmd});
  f.Pa().Subscribe({ev::Ev_Mtpa_FlowControlIndition_Cmd});
  f.ClearAll();
  RateFixture::Mgr().m_wSndTotolBit = 1500;  // no audio open: all for video
  OpenVid(kRateMain, 7, {.open = true, .ration = 50, .cur = 512, .peer = 8192, .max = 2048});
  OpenVid(kRateAss, 8, {.open = true, .ration = 50, .cur = 333, .peer = 8192, .max = 2048});

  mtlogtest::DebugLogCapture log(::testing::TempDir() + "chan_rate_bus_h323.log", {{kMdlMtConf, "mtservice"}},
                                 [&f] { f.Bus().RunUntilIdle(); });
  f.Pa().Send(svctest::Msg(ev::Ev_Mtpa_FlowControl_Ntf, chantest::Handle(kRateMain, 0, 7), mtpbtest::U16(1024)));
  f.Bus().RunUntilIdle();
  ExpectCodecBitrate(f.Media(), kRateMain, 1024);
  ExpectCodecBitrate(f.Media(), kRateAss, 476);
  f.Pa()
      .Expect(ev::Ev_Mtpa_FlowControlIndition_Cmd)
      .With(chantest::Handle(kRateMain, 0, 7))
      .With(mtpbtest::U16(1024));
  f.Pa()
      .Expect(ev::Ev_Mtpa_FlowControlIndition_Cmd)
      .With(chantest::Handle(kRateAss, 0, 8))
      .With(mtpbtest::U16(476));
  f.ExpectNothingElse();
  log.Stop();
  EXPECT_EQ(log.Errors(), "");
  EXPECT_EQ(RateFixture::Mgr().m_emVidBitrateAdjustReason, 4u);
  EXPECT_EQ(RateFixture::Chan(kRateMain, 0).m_wPeerBitrate, 1024);
}

// The send audio channel connecting shares the send total anew: audio's
// part off, the rest half and half (second video first, above 256), each
// video stream told its bitrate, main video first.
TEST(ChanRateBus, AudioConnectingResharesTheVideo) {
  RateFixture f;
  RateFixture::SetRation(mt::EmAssVidPri);
  f.Media().Subscribe({ev::Ev_MT_CodecSetBitrate_Cmd});
  f.ClearAll();
  RateFixture::Mgr().m_wSndTotolBit = 1024;
  OpenVid(kRateMain, 7, {.open = true, .ration = 0, .cur = 8192, .peer = 8192, .max = 2048});
  OpenVid(kRateAss, 8, {.open = true, .ration = 0, .cur = 8192, .peer = 8192, .max = 2048});

  f.Connect(mt::emChanSendAudio, 0, 5, chantest::ChanAddr());
  ASSERT_TRUE(RateFixture::Chan(mt::emChanSendAudio, 0).IsConnected());
  EXPECT_EQ(RateFixture::Mgr().m_wSndAudAllocBit, 192);
  EXPECT_EQ(RateFixture::Mgr().m_wSndVidAllocBit, 832);
  EXPECT_EQ(RateFixture::Ration(kRateMain, 0), 50u);
  EXPECT_EQ(RateFixture::Ration(kRateAss, 0), 50u);
  for (uint32_t type : {kRateMain, kRateAss}) {
    f.Media()
        .Prepone(ev::Ev_MT_CodecSetBitrate_Cmd)
        .With(S32(static_cast<int32_t>(MtMapCodecIndex8(type))))
        .WithBody(2, mtpbtest::U16(416));
  }
  EXPECT_EQ(RateFixture::Cur(kRateMain, 0), 416);
  EXPECT_EQ(RateFixture::Cur(kRateAss, 0), 416);
}

}  // namespace
