// The second-video channels connected and disconnected by the protocol
// side: the terminal's own video source on the send channel, the receive
// channel's decoding (at once, or over H.323 from the peer's active
// indication), the status reports to the manager and the store row.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chan_ass_fixture.h"
#include "chan_base_fixture.h"
#include "chan_vid_fixture.h"
#include "mtpbtest/records.h"
#include "structcfg.pb.h"
#include "structmp.pb.h"

namespace {

using chantest::ChanAddr;
using chantest::ChanAssFixture;
using chantest::ChanFixture;
using chantest::PcRtcp;
using mtpbtest::Bool;

using mtpbtest::S32;

// The receive channel's activity as the protocol side reports it.
void RecvState(ChanAssFixture& a, uint32_t chan, bool active) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_Mtpa_ChanRecvState_Ntf);
  msg.AddBody(chantest::Handle(mt::emChanRecvAssVideo, 0, chan));
  msg.AddBody(Bool(active));
  a.Pa().Send(msg);
  a.Bus().RunUntilIdle();
}

TEST(ChanAssConn, TheOwnVideoSourceStartsTheEncoderAndReportsTheSendStatus) {
  ChanAssFixture a;
  a.Media().Subscribe({ev::Ev_MT_CodecChanStart_Cmd, ev::Ev_MT_CodecChanStop_Cmd});
  mt::TCodecStatistic stat;
  stat.add_ass_vid_enc_static()->set_enc_bitrate(700);
  svctest::WriteKey("emMt_Rt_CodecStatistic", stat);
  auto& mgr = ChanFixture::Mgr();
  mgr.m_bRobDualStreamFlag = 1;
  a.Command(a.Send(), ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, "monitor", Bool(true));
  a.ClearAll();

  a.Connect(mt::emChanSendAssVideo, 0, 41, ChanAddr(60100, 40100), chantest::AssParam());
  a.Media().Expect(ev::Ev_MT_CodecChanStart_Cmd).With(S32(mt::emVidAssEncoder)).With(S32(0));
  a.Media().Expect(ev::Ev_MT_Codec_AssSndSream_Status_Ntf).With(S32(mt::emChanConnected)).WithBodyCount(1);
  EXPECT_EQ(mgr.m_bRobDualStreamFlag, 0u);
  EXPECT_TRUE(a.Send().IsConnected());
  ASSERT_EQ(mgr.m_tAssSndVidStatus.ass_vid_snd_size(), 1);
  EXPECT_EQ(mgr.m_tAssSndVidStatus.ass_vid_snd(0).vid_lab(), mt::emVideoStreamVidLab);
  EXPECT_EQ(mgr.m_tAssSndVidStatus.ass_vid_snd(0).chan_state(), mt::emChanConnected);
  EXPECT_EQ(mgr.m_tAssSndVidStatus.ass_vid_snd(0).pc_ass_src().SerializeAsString(),
            mgr.m_tPcAssSrc.SerializeAsString());
  // The store row of a connected send channel: the forward addresses, no key.
  const auto info = svctest::ReadKey<mt::TMutiChanDsInfo>("emMt_Rt_ChanInfo");
  ASSERT_GT(info.chan_info_size(), mt::emChanSendAssVideo);
  ASSERT_GT(info.chan_info(mt::emChanSendAssVideo).one_chan_info_size(), 0);
  const auto& row = info.chan_info(mt::emChanSendAssVideo).one_chan_info(0);
  EXPECT_EQ(row.chan_state(), mt::emChanConnected);
  EXPECT_EQ(row.forward_rtp().port(), 60100u);
  EXPECT_EQ(row.forward_rtcp().port(), 60101u);
  EXPECT_TRUE(row.has_pc_rtcp());
  EXPECT_FALSE(row.has_encry_key());
  EXPECT_EQ(row.vid_label(), mt::emVideoStreamVidLab);

  // A second notice for the connected channel is ignored.
  a.Media().Clear();
  a.Connect(mt::emChanSendAssVideo, 0, 41, ChanAddr(60200, 40200), chantest::AssParam());
  a.Media().ExpectNone(ev::Ev_MT_CodecChanStart_Cmd);
  EXPECT_EQ(a.Send().m_tChanAddr.local_rtp().port(), 60100u);

  a.Disconnect(mt::emChanSendAssVideo, 0, 41);
  a.Media().Expect(ev::Ev_MT_CodecChanStop_Cmd).With(S32(mt::emVidAssEncoder)).With(S32(0));
  a.Media().Expect(ev::Ev_MT_Codec_AssSndSream_Status_Ntf).With(S32(mt::emChanIdle));
  EXPECT_FALSE(a.Send().IsConnected());
  EXPECT_EQ(a.Send().m_emVidLab, 0u) << "the reset takes the label";
  EXPECT_EQ(svctest::ReadKey<mt::TCodecStatistic>("emMt_Rt_CodecStatistic").ass_vid_enc_static_size(), 0);
  ASSERT_EQ(mgr.m_tAssSndVidStatus.ass_vid_snd_size(), 1);
  EXPECT_EQ(mgr.m_tAssSndVidStatus.ass_vid_snd(0).chan_state(), mt::emChanIdle);
  const auto idle = svctest::ReadKey<mt::TMutiChanDsInfo>("emMt_Rt_ChanInfo");
  const auto& idleRow = idle.chan_info(mt::emChanSendAssVideo).one_chan_info(0);
  EXPECT_EQ(idleRow.chan_state(), mt::emChanIdle);
  EXPECT_FALSE(idleRow.has_forward_rtp());
}

// The terminal's own video source (label 21) on the send channel: the media
// commands of the assistant encoder in order, as a video send channel has
// them (addresses, encoder parameters, payload, the key or SRTP, start),
// and the stop with the key and SRTP taken back.
TEST(ChanAssConn, TheOwnVideoSourcesConnectAndDisconnectPostTheEncoderCommandsInOrder) {
  using chanbasetest::B;
  using chanbasetest::Key;
  using chanbasetest::Step;
  const mt::TMtChanAddr addr = ChanAddr();
  const mt::TMtAVChanParam keyed = chantest::AssParam();
  const mt::TMtAVChanParam srtp = chantest::AssParam(/*srtp=*/true);
  const mt::TSrtpCrypto& crypto = srtp.vid_chan_param().srtp_param().srtp_crypto_param(0);
  // 1080p at 30 under the assistant configuration's 1080p cap of 30, the
  // encode mode of an unset emMt_Cfg_VidEncQcMode; payload 106 as itself.
  mt::TVidEncParam enc = chanvidtest::EncOf(keyed.vid_chan_param().vid_param(0), 30, 1920, 1080);
  enc.set_enc_mode(mt::emQualityFirst);
  mt::TDynamicPayload payload;
  payload.set_mtkeyrmtactivept(106);
  payload.set_mtkeyrealpt(106);
  const std::vector<Step> encoder = {{ev::Ev_MT_CodecSetVidEncParam_Cmd, {B(enc)}},
                                     {ev::Ev_MT_CodecSetDynamicPayload_Cmd, {B(payload)}}};
  struct Row {
    const char* name;
    mt::TMtAVChanParam param;
    std::vector<Step> connect;  // after the addresses, the encoder parameters and the payload
    std::vector<Step> disconnect;
  };
  const Row rows[] = {
      {"with a key, no SRTP",
       keyed,
       {{ev::Ev_MT_CodecSetEncryptKey_Cmd, {B(Key("0123456789abcdef"))}}, {ev::Ev_MT_CodecChanStart_Cmd, {}}},
       {{ev::Ev_MT_CodecChanStop_Cmd, {}}, {ev::Ev_MT_CodecSetEncryptKey_Cmd, {B(Key(""))}}}},
      {"with SRTP: the crypto, no key",
       srtp,
       {{ev::Ev_MT_CodecSetSrtpCrypto_Cmd, {B(crypto)}}, {ev::Ev_MT_CodecChanStart_Cmd, {}}},
       {{ev::Ev_MT_CodecChanStop_Cmd, {}},
        {ev::Ev_MT_CodecSetEncryptKey_Cmd, {B(Key(""))}},
        {ev::Ev_MT_CodecSetSrtpCrypto_Cmd, {B(mt::TSrtpCrypto())}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ChanAssFixture a;
    chanvidtest::SubscribeVideoSides(a);
    auto errors = a.Errors("chan_ass_encoder.log");
    mt::TMTAllVideoEncoderParamCfg cap;
    cap.add_param_array()->set_framerate_1080p(30);
    svctest::WriteKey("emMt_Cfg_AssVidEncParam", cap);
    a.Command(a.Send(), ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, "monitor", Bool(true));
    a.ClearAll();

    a.Connect(mt::emChanSendAssVideo, 0, 41, addr, row.param);
    chanbasetest::ExpectSteps(a.Media(), mt::emVidAssEncoder, 0,
                              chanbasetest::Join(chanbasetest::Join(chanbasetest::AddrSteps(true, addr), encoder),
                                                 row.connect));
    a.Media().Expect(ev::Ev_MT_Codec_AssSndSream_Status_Ntf).With(S32(mt::emChanConnected));
    a.ExpectNothingElse();
    EXPECT_TRUE(a.Send().IsConnected());

    a.Disconnect(mt::emChanSendAssVideo, 0, 41);
    chanbasetest::ExpectSteps(a.Media(), mt::emVidAssEncoder, 0, row.disconnect);
    a.Media().Expect(ev::Ev_MT_Codec_AssSndSream_Status_Ntf).With(S32(mt::emChanIdle));
    a.ExpectNothingElse();
    EXPECT_FALSE(a.Send().IsConnected());
    EXPECT_EQ(errors.Text(), "");
  }
}

TEST(ChanAssConn, AReceiveChannelDecodesAtOnceOrOverH323FromTheActiveIndication) {
  struct Case {
    const char* name;
    uint32_t protocol;
    bool decodesAtConnect;
  };
  const Case cases[] = {{"sip", mt::emsip, true}, {"h323", mt::em323, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChanAssFixture a(c.protocol);
    a.Media().Subscribe({ev::Ev_MT_CodecChanStart_Cmd, ev::Ev_MT_CodecChanStop_Cmd});
    auto& mgr = ChanFixture::Mgr();
    a.Connect(mt::emChanRecvAssVideo, 0, 52, ChanAddr(60300, 40300), chantest::AssParam());
    EXPECT_TRUE(a.Recv().IsConnected());
    EXPECT_EQ(a.Recv().m_bRecvStarted, c.decodesAtConnect ? 1u : 0u);
    ASSERT_EQ(mgr.m_tAssRcvVidStatus.ass_vid_rcv_size(), 1);
    EXPECT_EQ(mgr.m_tAssRcvVidStatus.ass_vid_rcv(0).chan_state(), mt::emChanConnected);
    if (c.decodesAtConnect) {
      a.Media().Expect(ev::Ev_MT_CodecChanStart_Cmd).With(S32(mt::emVidAssDecoder)).With(S32(0));
      continue;
    }
    a.Media().ExpectNone(ev::Ev_MT_CodecChanStart_Cmd);
    EXPECT_FALSE(mgr.m_tAssRcvVidStatus.ass_vid_rcv(0).bactive());

    RecvState(a, 52, true);
    a.Media().Expect(ev::Ev_MT_CodecChanStart_Cmd).With(S32(mt::emVidAssDecoder)).With(S32(0));
    EXPECT_EQ(a.Recv().m_bRecvStarted, 1u);
    EXPECT_EQ(a.Recv().m_bActive, 1u);
    EXPECT_TRUE(mgr.m_tAssRcvVidStatus.ass_vid_rcv(0).bactive());

    {
      auto errors = a.Errors("chan_ass_recvstate.log");
      RecvState(a, 52, true);  // the same again: logged and ignored
      EXPECT_NE(errors.Text().find("[CMtAssVidChan::OnChanRecvState] recv inactive msg, not handle this msg"),
                std::string::npos)
          << errors.Text();
      a.Media().ExpectNone(ev::Ev_MT_CodecChanStart_Cmd);
    }

    RecvState(a, 52, false);
    a.Media().Expect(ev::Ev_MT_CodecChanStop_Cmd).With(S32(mt::emVidAssDecoder)).With(S32(0));
    EXPECT_EQ(a.Recv().m_bRecvStarted, 0u);
    EXPECT_TRUE(a.Recv().IsConnected());
    EXPECT_FALSE(mgr.m_tAssRcvVidStatus.ass_vid_rcv(0).bactive());

    a.Disconnect(mt::emChanRecvAssVideo, 0, 52);
    a.Media().ExpectNone(ev::Ev_MT_CodecChanStop_Cmd);  // decoding was stopped already
    EXPECT_FALSE(a.Recv().IsConnected());
    EXPECT_EQ(mgr.m_tAssRcvVidStatus.ass_vid_rcv(0).chan_state(), mt::emChanIdle);
  }
}

TEST(ChanAssConn, AnIdleSendChannelsDisconnectReportsTheStatusUnlessTheDualStreamIsBeingTaken) {
  struct Case {
    const char* name;
    uint32_t robFlag;
    bool reported;
  };
  const Case cases[] = {{"flag 0", 0, true}, {"flag 1", 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChanAssFixture a;
    auto& mgr = ChanFixture::Mgr();
    mgr.m_bRobDualStreamFlag = c.robFlag;
    mgr.m_tAssSndVidStatus.Clear();
    auto* mark = mgr.m_tAssSndVidStatus.add_ass_vid_snd();
    mark->set_vid_lab(mt::emQkStreamVidLab);  // a mark the report would overwrite
    mgr.m_tAssSndVidStatus.add_ass_vid_snd();
    a.Disconnect(mt::emChanSendAssVideo, 0, 41);
    if (c.reported) {
      ASSERT_EQ(mgr.m_tAssSndVidStatus.ass_vid_snd_size(), 1);
      EXPECT_EQ(mgr.m_tAssSndVidStatus.ass_vid_snd(0).vid_lab(), mt::emVidLabBegin);
      EXPECT_EQ(mgr.m_tAssSndVidStatus.ass_vid_snd(0).chan_state(), mt::emChanIdle);
    } else {
      ASSERT_EQ(mgr.m_tAssSndVidStatus.ass_vid_snd_size(), 2);
      EXPECT_EQ(mgr.m_tAssSndVidStatus.ass_vid_snd(0).vid_lab(), mt::emQkStreamVidLab);
    }
    EXPECT_EQ(mgr.m_bRobDualStreamFlag, c.robFlag);
    a.ExpectNothingElse();
  }
}

TEST(ChanAssConn, AConnectionNoticeWithoutItsBodiesChangesNothing) {
  ChanAssFixture a;
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_Mtpa_ChanConnected_Ntf);
  msg.AddBody(chantest::Handle(mt::emChanRecvAssVideo, 0, 52));
  msg.AddBody(ChanAddr());
  a.Pa().Send(msg);
  a.Bus().RunUntilIdle();
  EXPECT_FALSE(a.Recv().IsConnected());
  a.ExpectNothingElse();
}

}  // namespace
