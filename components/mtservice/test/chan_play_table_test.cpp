// Playing a PC assistant's stream on a video decoder outside a call, against
// the port pool and media RPC server of the test process: the commands to
// the decoder, the notices to the PC client along its route, the stream
// status, and the state table of opens and closes.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chan_base_fixture.h"
#include "chan_rpc_fixture.h"
#include "chan_vid_fixture.h"
#include "conf/mtvidchan.h"
#include "mtmsg/msgnames.h"
#include "service_hook_recorder.h"
#include "service_test_util.h"
#include "structnet.pb.h"

namespace chanplaytable {

using chantest::Addr;
using chantest::ChanFixture;
using chantest::MediaRpc;
using chanvidtest::Bool;
using chanvidtest::kNoCall;
using chanvidtest::PlayCmd;
using chanvidtest::S32;
using chanvidtest::StreamStatus;
using chanvidtest::U32;
using chanvidtest::VidFixture;

constexpr uint32_t kUdpBase = 61000;
constexpr uint32_t kPairStart = kUdpBase + 57;  // the pool's slice for "PORTS_DisplayToRecvAss"
const std::vector<std::string> kRouteA = {"pcassist-a*1", "access*7"};
const std::vector<std::string> kRouteB = {"pcassist-b*2", "access*7"};

mt::TMtcBaseInfo Client(uint32_t appType, const char* user) {
  mt::TMtcBaseInfo info;
  info.set_ip("192.168.1.50");
  info.set_app_type(static_cast<mt::EmClientAppType>(appType));
  info.set_user_name(user);
  return info;
}

class ChanPlay : public ::testing::Test {
 protected:
  ChanPlay() {
    mt::TNetUsedInfo net;
    net.set_ip(chantest::Addr("192.168.1.10", 0).ip());
    svctest::WriteKey("emMt_Rt_NetUsedInfo", net);
    f_.ClearAll();
  }

  // What a start posts: the decoder's commands, then the notices along
  // `route`, then the stream status.
  void ExpectStart(uint32_t comp, const mt::TNetAddr& pc, const std::vector<std::string>& route,
                   const mt::TMtcBaseInfo& info) {
    const mt::TNetAddr rtp = Addr("192.168.1.10", kPairStart);
    const mt::TNetAddr rtcp = Addr("192.168.1.10", kPairStart + 1);
    mt::TNetAddr pcOnly;
    pcOnly.set_ip(pc.ip());
    pcOnly.set_port(pc.port());
    f_.Media().Expect(ev::Ev_MT_CodecSetPrsParam_Cmd).With(mt::TPrsParam()).WithBodyCount(1);
    f_.Media()
        .Expect(ev::Ev_MT_CodecSetChanRcvAddr_Cmd)
        .With(S32(comp))
        .With(S32(0))
        .With(rtp)
        .With(rtcp)
        .With(mt::TNetAddr())
        .With(pcOnly)
        .WithBodyCount(6);
    f_.Media().Expect(ev::Ev_MT_CodecChanStart_Cmd).With(S32(comp)).With(S32(0)).WithBodyCount(2);
    mt::TVidEncParam enc;
    enc.set_vid_format(mt::emVH264);
    enc.set_max_key_frame_interval(3000);
    enc.set_max_quant(40);
    enc.set_min_quant(20);
    enc.set_frame_rate(60);
    enc.set_bitrate(2000);
    enc.set_h264_profile(mt::emHigh);
    enc.set_width(1080);
    enc.set_height(1920);
    f_.Ui()
        .Expect(ev::Ev_MT_BLL_Conf_PcAssStream_ChanParam_Ntf)
        .WithPath(route)
        .With(rtp)
        .With(rtcp)
        .With(enc)
        .With(U32(106))
        .With(mt::TEncryptKey())
        .WithBodyCount(5);
    f_.Ui().Expect(ev::Ev_MT_BLL_Conf_PcAssStream_StartEnc_Ntf).WithPath(route).WithBodyCount(0);
    f_.Ui().Expect(ev::Ev_MT_BLL_HD_SetMtStreamStatusRt_Ntf).With(S32(comp)).With(info).WithBodyCount(2);
  }
  void ExpectStop(uint32_t comp, const std::vector<std::string>& route, const mt::TMtcBaseInfo& info) {
    f_.Ui().Expect(ev::Ev_MT_BLL_Conf_PcAssStream_StopEnc_Ntf).WithPath(route).WithBodyCount(0);
    f_.Media().Expect(ev::Ev_MT_CodecChanStop_Cmd).With(S32(comp)).With(S32(0)).WithBodyCount(2);
    f_.Ui().Expect(ev::Ev_MT_BLL_HD_SetMtStreamStatusRt_Ntf).With(U32(20)).With(info).WithBodyCount(2);
  }

  VidFixture f_{kNoCall};
  MediaRpc rpc_{{.udpBase = kUdpBase}};
};

TEST_F(ChanPlay, OpenThenCloseOnTheMainVideoDecoder) {
  ASSERT_TRUE(rpc_.Started());
  svctest::ServiceLogCapture errors(::testing::TempDir() + "chan_play_open.log", log4cplus::ERROR_LOG_LEVEL);
  const mt::TNetAddr pc = Addr("192.168.1.50", 50001);
  const mt::TMtcBaseInfo client = Client(mt::emClientAppOrbShare, "pc-1");
  f_.Ui().Send(PlayCmd(true, pc, mt::emVidMainDecoder, kRouteA, client));
  ExpectStart(mt::emVidMainDecoder, pc, kRouteA, client);
  f_.ExpectNothingElse();
  EXPECT_EQ(StreamStatus(), static_cast<uint32_t>(mt::emVidMainDecoder));
  auto& chan = ChanFixture::Chan<CMtVidChan>(mt::emChanRecvVideo, 0);
  EXPECT_EQ(chan.m_bIdleConfPlayStream, 1u);

  // A decoder need while playing asks the PC of the play, along its route.
  f_.Ui().Send(svctest::Msg(ev::Ev_MT_BLL_CodecIFramRequest_Cmd, S32(mt::emVidMainDecoder), S32(0)));
  f_.Ui().Expect(ev::Ev_MT_BLL_Conf_PcAssStream_IFrameRequest_Ntf).WithPath(kRouteA).WithBodyCount(0);
  f_.ExpectNothingElse();

  f_.Ui().Send(PlayCmd(false, pc, mt::emVidMainDecoder, kRouteA, client));
  ExpectStop(mt::emVidMainDecoder, kRouteA, client);
  f_.ExpectNothingElse();
  EXPECT_EQ(StreamStatus(), 20u);
  EXPECT_EQ(chan.m_bIdleConfPlayStream, 0u);
  errors.Stop();
  EXPECT_EQ(errors.Text(), "") << "a play and its stop log no ERROR";
}

TEST_F(ChanPlay, StateTable) {
  ASSERT_TRUE(rpc_.Started());
  const mt::TNetAddr pc1 = Addr("192.168.1.50", 50001);
  const mt::TNetAddr pc2 = Addr("192.168.1.51", 50003);
  const mt::TMtcBaseInfo first = Client(mt::emClientAppOrbShare, "pc-1");
  const mt::TMtcBaseInfo sameKind = Client(mt::emClientAppOrbShare, "pc-2");
  const mt::TMtcBaseInfo otherKind = Client(mt::emClientAppOrbMTC, "pc-3");

  // Not playing, close: only logged.
  f_.Ui().Send(PlayCmd(false, pc1, mt::emVidAssDecoder, kRouteA, first));
  f_.ExpectNothingElse();

  // Not playing, open on the second-video decoder.
  f_.Ui().Send(PlayCmd(true, pc1, mt::emVidAssDecoder, kRouteA, first));
  ExpectStart(mt::emVidAssDecoder, pc1, kRouteA, first);
  f_.ExpectNothingElse();
  EXPECT_EQ(StreamStatus(), 7u);

  // Playing, open from the same kind of client: started again without a
  // stop, the first client's route and identity kept.
  f_.Ui().Send(PlayCmd(true, pc2, mt::emVidAssDecoder, kRouteB, sameKind));
  ExpectStart(mt::emVidAssDecoder, pc2, kRouteA, first);
  f_.ExpectNothingElse();

  // Playing, open from another kind: stopped along the old route, started
  // along the new one.
  f_.Ui().Send(PlayCmd(true, pc2, mt::emVidAssDecoder, kRouteB, otherKind));
  ExpectStop(mt::emVidAssDecoder, kRouteA, first);
  ExpectStart(mt::emVidAssDecoder, pc2, kRouteB, otherKind);
  f_.ExpectNothingElse();
  EXPECT_EQ(StreamStatus(), 7u);

  // Playing, close.
  f_.Ui().Send(PlayCmd(false, pc2, mt::emVidAssDecoder, kRouteB, otherKind));
  ExpectStop(mt::emVidAssDecoder, kRouteB, otherKind);
  f_.ExpectNothingElse();
  EXPECT_EQ(StreamStatus(), 20u);
}

// With a host's event hook installed: every open is reported by the channel
// manager (kind 2, no data) and the first play of a stream by the channel
// (service event 1, no data); a restart of the play and a close report
// nothing more.
TEST_F(ChanPlay, OpensAndTheFirstPlayReachTheEventHook) {
  ASSERT_TRUE(rpc_.Started());
  svchooktest::ServiceHookRecorder hook;
  const mt::TNetAddr pc = Addr("192.168.1.50", 50001);
  const mt::TMtcBaseInfo client = Client(mt::emClientAppOrbShare, "pc-1");
  f_.Ui().Send(PlayCmd(true, pc, mt::emVidMainDecoder, kRouteA, client));
  ExpectStart(mt::emVidMainDecoder, pc, kRouteA, client);
  EXPECT_EQ(svchooktest::ServiceHookRecorder::Take(), (std::vector<std::string>{"2", "1"}));
  f_.Ui().Send(PlayCmd(true, pc, mt::emVidMainDecoder, kRouteA, client));
  ExpectStart(mt::emVidMainDecoder, pc, kRouteA, client);
  EXPECT_EQ(svchooktest::ServiceHookRecorder::Take(), (std::vector<std::string>{"2"}));
  f_.Ui().Send(PlayCmd(false, pc, mt::emVidMainDecoder, kRouteA, client));
  ExpectStop(mt::emVidMainDecoder, kRouteA, client);
  f_.ExpectNothingElse();
  EXPECT_EQ(svchooktest::ServiceHookRecorder::Take(), std::vector<std::string>{});
}

TEST_F(ChanPlay, VideoOnDemandPlayingRefusesWithHint60) {
  ASSERT_TRUE(rpc_.Started());
  svctest::WriteKey("emMt_Rt_VodPlaying", Bool(true));
  const mt::TNetAddr pc = Addr("192.168.1.50", 50001);
  for (bool open : {true, false}) {
    SCOPED_TRACE(open);
    f_.Ui().Send(PlayCmd(open, pc, mt::emVidMainDecoder, kRouteA, Client(mt::emClientAppOrbShare, "pc-1")));
    mt::TSysHint hint;
    hint.set_hint_code(mt::emHintNoSendAssOnVodPlayStatus);
    f_.Ui().Expect(ev::Ev_MT_BLL_SysHint_Ntf).WithPath(kRouteA).With(hint).WithBodyCount(1);
    f_.ExpectNothingElse();
  }
  EXPECT_EQ(StreamStatus(), 20u);
  EXPECT_EQ(ChanFixture::Chan<CMtVidChan>(mt::emChanRecvVideo, 0).m_bIdleConfPlayStream, 0u);
}

}  // namespace chanplaytable
