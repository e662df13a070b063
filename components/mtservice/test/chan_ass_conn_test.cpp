// The second-video channels connected and disconnected by the protocol
// side: the terminal's own video source on the send channel, the receive
// channel's decoding (at once, or over H.323 from the peer's active
// indication), the status reports to the manager and the store row.

#include <gtest/gtest.h>

#include <string>

#include "chan_ass_fixture.h"
#include "mtpbtest/records.h"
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
  a.F().Pa().Send(msg);
  a.F().Bus().RunUntilIdle();
}

TEST(ChanAssConn, TheOwnVideoSourceStartsTheEncoderAndReportsTheSendStatus) {
  ChanAssFixture a;
  a.F().Media().Subscribe({ev::Ev_MT_CodecChanStart_Cmd, ev::Ev_MT_CodecChanStop_Cmd});
  mt::TCodecStatistic stat;
  stat.add_ass_vid_enc_static()->set_enc_bitrate(700);
  svctest::WriteKey("emMt_Rt_CodecStatistic", stat);
  auto& mgr = ChanFixture::Mgr();
  mgr.m_bRobDualStreamFlag = 1;
  a.Command(a.Send(), ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, "monitor", Bool(true));
  a.F().ClearAll();

  a.F().Connect(mt::emChanSendAssVideo, 0, 41, ChanAddr(60100, 40100), chantest::AssParam());
  a.F().Media().Expect(ev::Ev_MT_CodecChanStart_Cmd).With(S32(mt::emVidAssEncoder)).With(S32(0));
  a.F().Media().Expect(ev::Ev_MT_Codec_AssSndSream_Status_Ntf).With(S32(mt::emChanConnected)).WithBodyCount(1);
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
  a.F().Media().Clear();
  a.F().Connect(mt::emChanSendAssVideo, 0, 41, ChanAddr(60200, 40200), chantest::AssParam());
  a.F().Media().ExpectNone(ev::Ev_MT_CodecChanStart_Cmd);
  EXPECT_EQ(a.Send().m_tChanAddr.local_rtp().port(), 60100u);

  a.F().Disconnect(mt::emChanSendAssVideo, 0, 41);
  a.F().Media().Expect(ev::Ev_MT_CodecChanStop_Cmd).With(S32(mt::emVidAssEncoder)).With(S32(0));
  a.F().Media().Expect(ev::Ev_MT_Codec_AssSndSream_Status_Ntf).With(S32(mt::emChanIdle));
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
    a.F().Media().Subscribe({ev::Ev_MT_CodecChanStart_Cmd, ev::Ev_MT_CodecChanStop_Cmd});
    auto& mgr = ChanFixture::Mgr();
    a.F().Connect(mt::emChanRecvAssVideo, 0, 52, ChanAddr(60300, 40300), chantest::AssParam());
    EXPECT_TRUE(a.Recv().IsConnected());
    EXPECT_EQ(a.Recv().m_bRecvStarted, c.decodesAtConnect ? 1u : 0u);
    ASSERT_EQ(mgr.m_tAssRcvVidStatus.ass_vid_rcv_size(), 1);
    EXPECT_EQ(mgr.m_tAssRcvVidStatus.ass_vid_rcv(0).chan_state(), mt::emChanConnected);
    if (c.decodesAtConnect) {
      a.F().Media().Expect(ev::Ev_MT_CodecChanStart_Cmd).With(S32(mt::emVidAssDecoder)).With(S32(0));
      continue;
    }
    a.F().Media().ExpectNone(ev::Ev_MT_CodecChanStart_Cmd);
    EXPECT_FALSE(mgr.m_tAssRcvVidStatus.ass_vid_rcv(0).bactive());

    RecvState(a, 52, true);
    a.F().Media().Expect(ev::Ev_MT_CodecChanStart_Cmd).With(S32(mt::emVidAssDecoder)).With(S32(0));
    EXPECT_EQ(a.Recv().m_bRecvStarted, 1u);
    EXPECT_EQ(a.Recv().m_bActive, 1u);
    EXPECT_TRUE(mgr.m_tAssRcvVidStatus.ass_vid_rcv(0).bactive());

    {
      svctest::ServiceLogCapture errors(a.F().Calls().Fixture().Base() + "/chan_ass_recvstate.log",
                                        log4cplus::ERROR_LOG_LEVEL);
      RecvState(a, 52, true);  // the same again: logged and ignored
      errors.Stop();
      EXPECT_NE(errors.Text().find("[CMtAssVidChan::OnChanRecvState] recv inactive msg, not handle this msg"),
                std::string::npos)
          << errors.Text();
      a.F().Media().ExpectNone(ev::Ev_MT_CodecChanStart_Cmd);
    }

    RecvState(a, 52, false);
    a.F().Media().Expect(ev::Ev_MT_CodecChanStop_Cmd).With(S32(mt::emVidAssDecoder)).With(S32(0));
    EXPECT_EQ(a.Recv().m_bRecvStarted, 0u);
    EXPECT_TRUE(a.Recv().IsConnected());
    EXPECT_FALSE(mgr.m_tAssRcvVidStatus.ass_vid_rcv(0).bactive());

    a.F().Disconnect(mt::emChanRecvAssVideo, 0, 52);
    a.F().Media().ExpectNone(ev::Ev_MT_CodecChanStop_Cmd);  // decoding was stopped already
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
    a.F().Disconnect(mt::emChanSendAssVideo, 0, 41);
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
  a.F().Pa().Send(msg);
  a.F().Bus().RunUntilIdle();
  EXPECT_FALSE(a.Recv().IsConnected());
  a.ExpectNothingElse();
}

}  // namespace
