// Playing a PC assistant's stream against the real port pool and media RPC
// server started in the test process: the decoder's local pair is the one
// the pool reserves for the key; a pool that cannot give it, or a PC RTCP
// address the terminal may not send to, refuses the play.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chan_fixture.h"
#include "chan_rpc_fixture.h"
#include "chan_vid_fixture.h"
#include "conf/mtvidchan.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "service_test_util.h"
#include "structnet.pb.h"

namespace chanplayports {

using chantest::Addr;
using chantest::ChanFixture;
using chantest::MediaRpc;
using chantest::MediaRpcOptions;
using chanvidtest::Bool;
using chanvidtest::kNoCall;
using chanvidtest::RawAddr;
using chanvidtest::S32;
using chanvidtest::StreamStatus;
using chanvidtest::U32;
using chanvidtest::VidFixture;

const std::vector<std::string> kRoute = {"pcassist-a*1", "access*7"};

// A play of the main decoder from a client of `appType` along kRoute.
CMtMsg PlayCmd(bool open, const mt::TNetAddr& pcRtcp, uint32_t appType = mt::emClientAppOrbShare) {
  mt::TMtcBaseInfo info;
  info.set_app_type(static_cast<mt::EmClientAppType>(appType));
  return chanvidtest::PlayCmd(open, pcRtcp, mt::emVidMainDecoder, kRoute, info);
}

// The pool's fixed slice for the key: 57 UDP ports of the keys before it.
TEST(ChanPlayPorts, ThePoolInTheTestProcessHandsOutTheDisplayPair) {
  ChanFixture f;
  MediaRpc rpc;
  ASSERT_TRUE(rpc.Started());
  const mt::port::TPort ports = MediaRpc::Ports("PORTS_DisplayToRecvAss");
  EXPECT_EQ(ports.udp_start(), 60040u + 57u);
  EXPECT_EQ(ports.udp_count(), 2u);
}

// In random mode the pool draws a fresh pair: the decoder gets it, RTCP one
// above RTP.
TEST(ChanPlayPorts, APlayOnARandomPoolTakesTheDrawnPair) {
  VidFixture f(kNoCall);
  MediaRpc rpc({.random = true});
  ASSERT_TRUE(rpc.Started());
  f.Ui().Send(PlayCmd(true, Addr("192.168.1.50", 50001)));
  f.Media().Expect(ev::Ev_MT_CodecSetPrsParam_Cmd);
  auto addr = f.Media().Expect(ev::Ev_MT_CodecSetChanRcvAddr_Cmd);
  ASSERT_TRUE(addr.Found());
  const auto* rtp = addr.Msg().GetBody<mt::TNetAddr>(2);
  const auto* rtcp = addr.Msg().GetBody<mt::TNetAddr>(3);
  ASSERT_NE(rtp, nullptr);
  ASSERT_NE(rtcp, nullptr);
  EXPECT_GE(rtp->port(), 20000u);
  EXPECT_EQ(rtcp->port(), rtp->port() + 1);
  f.Media().Expect(ev::Ev_MT_CodecChanStart_Cmd);
  EXPECT_EQ(StreamStatus(), static_cast<uint32_t>(mt::emVidMainDecoder));
}

// Nothing else arrives, the stream status is 20, the channel does not
// play, and the refusal is logged.
void ExpectNothingPlays(VidFixture& f, mtlogtest::ErrorLogCapture& errors) {
  f.ExpectNothingElse();
  EXPECT_EQ(StreamStatus(), 20u);
  EXPECT_EQ(ChanFixture::Chan<CMtVidChan>(mt::emChanRecvVideo, 0).m_bIdleConfPlayStream, 0u);
  const std::string text = errors.Text();
  errors.Stop();
  EXPECT_NE(text.find("[CMtVidChan::StartPlayStream] refused"), std::string::npos) << text;
}

// A refused play starts no decoder: the PC is told along its route to stop
// encoding, the stream status stays 20, the channel does not play, and the
// refusal is logged.
void ExpectRefused(VidFixture& f, mtlogtest::ErrorLogCapture& errors) {
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_PcAssStream_StopEnc_Ntf).WithPath(kRoute).WithBodyCount(0);
  ExpectNothingPlays(f, errors);
}

TEST(ChanPlayPorts, APcRtcpAddressTheTerminalMayNotSendToIsRefused) {
  const struct {
    const char* name;
    mt::TNetAddr addr;
  } rows[] = {
      {"address 0", RawAddr(0, 50001)},
      {"broadcast", RawAddr(0xFFFFFFFF, 50001)},
      {"multicast 224.0.0.5", Addr("224.0.0.5", 50001)},
      {"multicast 239.1.2.3", Addr("239.1.2.3", 50001)},
      {"port 0", Addr("192.168.1.50", 0)},
      {"port above 65535", Addr("192.168.1.50", 70000)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    VidFixture f(kNoCall);
    MediaRpc rpc;
    ASSERT_TRUE(rpc.Started());
    mtlogtest::ErrorLogCapture errors(f.Calls().Fixture().Base() + "/play_errors.log");
    f.Ui().Send(PlayCmd(true, row.addr));
    ExpectRefused(f, errors);
  }
}

TEST(ChanPlayPorts, APoolThatCannotGiveTheKeysPairRefusesThePlay) {
  // Fixed ranges from 65500: the key's slice would pass 65535.
  VidFixture f(kNoCall);
  MediaRpc rpc({.udpBase = 65500});
  ASSERT_TRUE(rpc.Started());
  EXPECT_EQ(MediaRpc::Ports("PORTS_DisplayToRecvAss").ByteSizeLong(), 0u);
  mtlogtest::ErrorLogCapture errors(f.Calls().Fixture().Base() + "/play_errors.log");
  f.Ui().Send(PlayCmd(true, Addr("192.168.1.50", 50001)));
  ExpectRefused(f, errors);
}

TEST(ChanPlayPorts, AServerWithoutThePoolRefusesThePlay) {
  // No port configuration: the server offers no "GetPort" (it logs so).
  VidFixture f(kNoCall);
  MediaRpc rpc({.portCfg = false});
  ASSERT_TRUE(rpc.Started());
  mtlogtest::ErrorLogCapture errors(f.Calls().Fixture().Base() + "/play_errors.log");
  f.Ui().Send(PlayCmd(true, Addr("192.168.1.50", 50001)));
  ExpectRefused(f, errors);
}

TEST(ChanPlayPorts, ARefusedRestartOfTheSameKindStopsTheRunningPlay) {
  VidFixture f(kNoCall);
  MediaRpc rpc;
  ASSERT_TRUE(rpc.Started());
  f.Ui().Send(PlayCmd(true, Addr("192.168.1.50", 50001)));
  f.Media().Prepone(ev::Ev_MT_CodecChanStart_Cmd);
  f.ClearAll();
  ASSERT_EQ(StreamStatus(), static_cast<uint32_t>(mt::emVidMainDecoder));

  mtlogtest::ErrorLogCapture errors(f.Calls().Fixture().Base() + "/play_errors.log");
  f.Ui().Send(PlayCmd(true, Addr("224.0.0.5", 50001)));
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_PcAssStream_StopEnc_Ntf).WithPath(kRoute).WithBodyCount(0);
  f.Media().Expect(ev::Ev_MT_CodecChanStop_Cmd).With(S32(mt::emVidMainDecoder)).With(S32(0)).WithBodyCount(2);
  f.Ui().Expect(ev::Ev_MT_BLL_HD_SetMtStreamStatusRt_Ntf).With(U32(20));
  ExpectNothingPlays(f, errors);

  // A later close only logs: nothing plays.
  f.Ui().Send(PlayCmd(false, Addr("192.168.1.50", 50001)));
  f.ExpectNothingElse();
}

}  // namespace chanplayports
