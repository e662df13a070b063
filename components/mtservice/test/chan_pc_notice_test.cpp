// What the PC is told when its stream's send channel connects: packet
// resend and header stripping by the peer's vendor, FEC by the FEC setting,
// SRTP and the call, the key, where to send, and the two notices along its
// route; and the local display of its stream on the receive channel.

#include <gtest/gtest.h>

#include <string>

#include "chan_pc_fixture.h"
#include "mtpbtest/records.h"
#include "structcommon.pb.h"
#include "structmp.pb.h"

namespace {

using chantest::ChanFixture;
using chantest::ChanPcFixture;
using chantest::kPcPath;
using chantest::Loop;
using chantest::UdpPortFree;
using mtpbtest::Bool;

mt::TS32 Comp(int32_t v) {
  mt::TS32 r;
  r.set_value(v);
  return r;
}

TEST(ChanPcNotice, APeerOfTheOwnFamilyGetsTheConfiguredResendAnyOtherTheDefaultsAndStripping) {
  struct Case {
    const char* name;
    uint32_t vendor;
    bool configured;  // the stored settings go to the PC
  };
  const Case cases[] = {{"vendor 2", 2, true}, {"vendor 5", 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChanPcFixture p(mt::emsip, c.vendor);
    mt::TPrsParam prs;
    prs.set_enable(true);
    prs.set_first_time_span(33);
    prs.set_reject_time_span(250);
    svctest::WriteKey("emMt_Cfg_LostPktResend", prs);
    svctest::WriteKey("emMt_Cfg_TForceRtpExStrip", Bool(false));
    p.OpenAndConnect(p.ChanAddr(false));
    p.A()
        .Pc()
        .Expect(ev::Ev_MT_BLL_Conf_Pc_SetPrsParam_Cmd)
        .With(c.configured ? prs : mt::TPrsParam())
        .WithBodyCount(1);
    p.A().Pc().Expect(ev::Ev_MT_BLL_Conf_Pc_SetBEnableRtpExStrip_Cmd).With(Bool(!c.configured));
    p.A().Disconnect(mt::emChanSendAssVideo, 0, 41);
  }
}

TEST(ChanPcNotice, FecFollowsTheSettingSrtpAndTheCallAndTheKeyGoesBySrtp) {
  struct Case {
    const char* name;
    bool fecOn;
    bool srtp;
    bool multipoint;
    uint32_t peerFec;
    bool fec;
  };
  const Case cases[] = {
      {"fec off", false, false, false, 1, false},
      {"fec on with srtp", true, true, false, 1, false},
      {"fec on, point to point", true, false, false, 0, true},
      {"fec on, multipoint, peer without fec", true, false, true, 0, false},
      {"fec on, multipoint, peer with fec", true, false, true, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChanPcFixture p;
    mt::TMTFecInfo fec;
    fec.set_is_enable(c.fecOn);
    svctest::WriteKey("emMt_Cfg_FEC", fec);
    if (c.multipoint) ChanFixture::Call().EnterCallState(mt::emCallMCC);
    ChanFixture::Call().m_pcConfCtrl->m_bPeerSupportFec = c.peerFec;
    const mt::TMtAVChanParam param = chantest::AssParam(c.srtp);
    const mt::TMtChanAddr addr = p.ChanAddr(false);
    p.OpenAndConnect(addr, param);
    auto& pc = p.A().Pc();
    pc.Expect(ev::Ev_MT_BLL_Conf_Pc_SetPrsParam_Cmd);
    pc.Expect(ev::Ev_MT_BLL_Conf_Pc_SetBEnableRtpExStrip_Cmd);
    pc.Expect(ev::Ev_MT_BLL_Conf_Pc_EnableFec_Cmd).With(Bool(c.fec));
    if (c.srtp)
      pc.Expect(ev::Ev_MT_BLL_Conf_SrtpCrypto_Ntf).With(param.vid_chan_param().srtp_param().srtp_crypto_param(0));
    mt::TU32 payload;
    payload.set_value(106);
    const mt::TEncryptKey key = c.srtp ? mt::TEncryptKey() : param.vid_chan_param().vid_param(0).encry_key();
    auto chanParam = pc.Expect(ev::Ev_MT_BLL_Conf_PcAssStream_ChanParam_Ntf)
                         .With(addr.local_rtp())
                         .With(addr.local_rtcp())
                         .WithBody(3, payload)
                         .WithBody(4, key)
                         .WithBodyCount(5);
    if (chanParam.Found()) {
      const auto* enc = chanParam.Msg().GetBody<mt::TVidEncParam>(2);
      ASSERT_NE(enc, nullptr);
      EXPECT_EQ(enc->vid_format(), mt::emVH264);
      EXPECT_EQ(enc->bitrate(), 2048u);
      EXPECT_EQ(enc->width(), 1920u);
    }
    pc.Expect(ev::Ev_MT_BLL_Conf_IsNatTraversal_Cmd)
        .With(Bool(false))
        .With(mt::TNetAddr())
        .With(p.PcRtcpAddr())
        .With(mt::TNetAddr())
        .With(addr.local_rtcp())
        .WithPath(kPcPath);
    pc.Expect(ev::Ev_MT_BLL_Conf_PcAssStream_StartEnc_Ntf).WithPath(kPcPath).WithBodyCount(0);
    pc.ExpectNothingElse();
    p.A().Disconnect(mt::emChanSendAssVideo, 0, 41);
  }
}

// The display of the PC's stream on the receive channel: the port pool's
// pair for it, the display rules beside the relay, the receive decoder set
// up on the pair with the PC's parameters and its own addresses kept; the
// send channel's disconnection takes the display rules away and stops the
// decoder.
TEST(ChanPcNotice, TheDisplayToReceiveUsesThePoolsPairAndGoesWithTheSendChannel) {
  ChanPcFixture p;
  mt::TNetUsedInfo used;
  used.set_ip(callouttest::PeerIp("127.0.0.1"));
  svctest::WriteKey("emMt_Rt_NetUsedInfo", used);
  p.A().Media().Subscribe({ev::Ev_MT_CodecChanStart_Cmd, ev::Ev_MT_CodecChanStop_Cmd});
  const mt::TMtChanAddr addr = p.ChanAddr(false);
  p.OpenAndConnect(addr);
  p.A().ClearAll();
  mtporttest::RuleCalls calls;
  const mt::port::TPort pair = chantest::MediaRpc::Ports("PORTS_DisplayToRecvAss");
  ASSERT_GT(pair.udp_count(), 1u);

  auto& send = p.A().Send();
  auto& recv = p.A().Recv();
  const std::string recvAddrBefore = recv.m_tChanAddr.SerializeAsString();
  send.StartDisplayToRcv();
  p.A().Bus().RunUntilIdle();
  EXPECT_EQ(send.m_bDisplayToRecv, 1u);
  EXPECT_EQ(recv.m_bDisplayToRecv, 1u);
  EXPECT_EQ(recv.m_bRecvStarted, 1u);
  EXPECT_EQ(send.m_bRecvWasConnected, 0u);
  EXPECT_EQ(send.m_tDisToRecvRtpAddr.port(), pair.udp_start());
  EXPECT_EQ(send.m_tDisToRecvRtcpAddr.port(), pair.udp_start() + 1);
  EXPECT_EQ(recv.m_tChanAddr.SerializeAsString(), recvAddrBefore) << "the receive channel's own addresses stay";
  p.A().Media().Expect(ev::Ev_MT_CodecChanStart_Cmd).With(Comp(mt::emVidAssDecoder));
  const auto added = calls.Take();
  ASSERT_EQ(added.size(), 3u);
  for (const auto& c : added) {
    EXPECT_TRUE(c.add);
    EXPECT_EQ(c.result, 1u);
  }

  p.A().Disconnect(mt::emChanSendAssVideo, 0, 41);
  const auto removed = calls.Take();
  // The relay's three rules, then the display's. The server's table keeps
  // destinations by address: the relay's third rule (to the PC's RTCP) takes
  // the display's third along, and the forward RTCP switch goes with the
  // display's second, so the display's third finds no switch and does not
  // reach the data switch.
  ASSERT_EQ(removed.size(), 5u);
  for (const auto& c : removed) EXPECT_FALSE(c.add);
  EXPECT_TRUE(UdpPortFree(static_cast<uint16_t>(addr.local_rtp().port())));
  EXPECT_TRUE(UdpPortFree(static_cast<uint16_t>(addr.local_rtcp().port())));
  p.A().Media().Prepone(ev::Ev_MT_CodecChanStop_Cmd).With(Comp(mt::emVidAssDecoder));
  EXPECT_EQ(recv.m_bDisplayToRecv, 0u);
  EXPECT_EQ(send.m_bDisplayToRecv, 0u);
}

}  // namespace
