// The channel manager hands key-frame requests, remote loop-back, the loop
// state queries and channel addresses to the channel they name, and turns
// the MC's encoder adjustments into the encoder's own message.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chan_fixture.h"
#include "chan_vidctl_fixture.h"
#include "conf/mtassvidchan.h"
#include "conf/mtaudchan.h"
#include "conf/mtvidchan.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "structbase.pb.h"

namespace chanvidctlroute {

using chantest::ChanFixture;
using chanvidctl::ChanCount;
using chanvidctl::ChanSpy;
using chanvidctl::S32;
using mtpbtest::Bool;
using mtpbtest::U16;
using mtpbtest::U32;
using svctest::Msg;
using Names = std::vector<std::string>;

// Which of the two receive video channels got what; both connected (as
// protocol channels 21 and 22), so that each asks the peer for the key frame.
struct RecvSpies {
  RecvSpies() {
    video.m_emChanState = mt::emChanConnected;
    video.m_tConfHandle.set_chan(21);
    ass.m_emChanState = mt::emChanConnected;
    ass.m_tConfHandle.set_chan(22);
  }
  // The peer was asked for a key frame by the channel that got the request.
  void ExpectAsked(ChanFixture& f, const Names& video, const Names& ass) {
    if (!video.empty()) f.Pa().Expect(ev::Ev_Mtpa_IFrame_Request_Cmd).With(*this->video.GetConfHandler());
    if (!ass.empty()) f.Pa().Expect(ev::Ev_Mtpa_IFrame_Request_Cmd).With(*this->ass.GetConfHandler());
    f.Pa().ExpectNone(ev::Ev_Mtpa_IFrame_Request_Cmd);
  }
  ChanSpy<CMtVidChan> video{mt::emChanRecvVideo, 0};
  ChanSpy<CMtAssVidChan> ass{mt::emChanRecvAssVideo, 0};
};

TEST(ChanVidctlKeyFrame, TheMediaSidesRequestGoesToTheDecodersChannel) {
  const struct {
    const char* what;
    int32_t component;
    int32_t index;
    Names video;
    Names ass;
  } rows[] = {
      {"main decoder", mt::emVidMainDecoder, 0, {ev::Ev_MT_CodecNeedKeyFrame_Ntf}, {}},
      {"second-video decoder", mt::emVidAssDecoder, 0, {}, {ev::Ev_MT_CodecNeedKeyFrame_Ntf}},
      {"an index beyond the count", mt::emVidMainDecoder, 1, {}, {}},
      {"a negative index", mt::emVidAssDecoder, -1, {}, {}},
      {"an encoder", mt::emVidMainEncoder, 0, {}, {}},
      {"the audio decoder", mt::emAudMainDecoder, 0, {}, {}},
  };
  ChanFixture f;
  f.InCall(mt::emsip);
  f.Pa().Subscribe({ev::Ev_Mtpa_IFrame_Request_Cmd});
  RecvSpies spies;
  mtlogtest::ErrorLogCapture errors(f.Calls().Fixture().Base() + "/keyframe_media.log");
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    spies.video.Clear();
    spies.ass.Clear();
    f.Media().Send(Msg(ev::Ev_MT_CodecNeedKeyFrame_Ntf, S32(r.component), S32(r.index)));
    f.Bus().RunUntilIdle();
    EXPECT_EQ(spies.video.Names(), r.video);
    EXPECT_EQ(spies.ass.Names(), r.ass);
    spies.ExpectAsked(f, r.video, r.ass);
  }
  // Without its two bodies the request reaches no channel.
  spies.video.Clear();
  f.Media().Send(Msg(ev::Ev_MT_CodecNeedKeyFrame_Ntf, S32(mt::emVidMainDecoder)));
  f.Media().Send(Msg(ev::Ev_MT_CodecNeedKeyFrame_Ntf, U32(mt::emVidMainDecoder), S32(0)));
  f.Bus().RunUntilIdle();
  EXPECT_TRUE(spies.video.Names().empty());
  EXPECT_EQ(errors.Text(), "");
}

TEST(ChanVidctlKeyFrame, TheUsersRequestMakesAnEncoderSendOneOrAsksTheDecodersChannel) {
  const struct {
    const char* what;
    int32_t component;
    int32_t index;
    bool toMedia;  // Ev_MT_CodecFastUpdate_Cmd with the two bodies
    Names video;
    Names ass;
  } rows[] = {
      {"main encoder", mt::emVidMainEncoder, 0, true, {}, {}},
      {"second-video encoder", mt::emVidAssEncoder, 0, true, {}, {}},
      {"main encoder, an index without a channel", mt::emVidMainEncoder, 3, true, {}, {}},
      {"main decoder", mt::emVidMainDecoder, 0, false, {ev::Ev_MT_CodecNeedKeyFrame_Ntf}, {}},
      {"second-video decoder", mt::emVidAssDecoder, 0, false, {}, {ev::Ev_MT_CodecNeedKeyFrame_Ntf}},
      {"second-video decoder, no such channel", mt::emVidAssDecoder, 2, false, {}, {}},
      {"audio encoder", mt::emAudMainEncoder, 0, false, {}, {}},
  };
  ChanFixture f;
  f.InCall(mt::emsip);
  f.Media().Subscribe({ev::Ev_MT_CodecFastUpdate_Cmd});
  f.Pa().Subscribe({ev::Ev_Mtpa_IFrame_Request_Cmd});
  RecvSpies spies;
  mtlogtest::ErrorLogCapture errors(f.Calls().Fixture().Base() + "/keyframe_ui.log");
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    spies.video.Clear();
    spies.ass.Clear();
    f.Ui().Send(Msg(ev::Ev_MT_BLL_CodecIFramRequest_Cmd, S32(r.component), S32(r.index)));
    f.Bus().RunUntilIdle();
    if (r.toMedia) {
      f.Media().Expect(ev::Ev_MT_CodecFastUpdate_Cmd).With(S32(r.component)).With(S32(r.index)).WithBodyCount(2);
    }
    f.Media().ExpectNone(ev::Ev_MT_CodecFastUpdate_Cmd);
    EXPECT_EQ(spies.video.Names(), r.video);
    EXPECT_EQ(spies.ass.Names(), r.ass);
    spies.ExpectAsked(f, r.video, r.ass);
    if (!r.video.empty()) {
      EXPECT_EQ(spies.video.BodyCounts(), std::vector<uint32_t>{2});
    }
  }
  EXPECT_EQ(errors.Text(), "");
}

TEST(ChanVidctlKeyFrame, AnEncoderKeyFrameNeedsNoChannel) {
  ChanFixture f;
  f.InCall(mt::emsip);
  f.Media().Subscribe({ev::Ev_MT_CodecFastUpdate_Cmd});
  ChanCount noAss(mt::emChanSendAssVideo, 0);
  ASSERT_EQ(ChanFixture::Mgr().GetChan(mt::emChanSendAssVideo, 0), nullptr);
  f.Ui().Send(Msg(ev::Ev_MT_BLL_CodecIFramRequest_Cmd, S32(mt::emVidAssEncoder), S32(0)));
  f.Bus().RunUntilIdle();
  f.Media().Expect(ev::Ev_MT_CodecFastUpdate_Cmd).With(S32(mt::emVidAssEncoder)).With(S32(0));
  f.ExpectNothingElse();
}

TEST(ChanVidctlRemoteLoop, AChangeReachesTheConnectedSendChannelsAndTheSameRequestAgainNothing) {
  ChanFixture f;
  f.InCall(mt::emsip);
  f.Pa().Subscribe({ev::Ev_Mtpa_RemoteLoop_Cmd});
  ChanSpy<CMtVidChan> video(mt::emChanSendVideo, 0);
  ChanSpy<CMtAudChan> audio(mt::emChanSendAudio, 0);
  const Names loop{ev::Ev_MT_BLL_Conf_RemoteLoop_Cmd};
  const struct {
    const char* what;
    bool connected;
    bool start;
    uint32_t flagAfter;
    Names reached;  // by each of the two channels
  } rows[] = {
      {"start", true, true, 1, loop},
      {"start while on", true, true, 1, {}},
      {"stop", true, false, 0, loop},
      {"stop while off", true, false, 0, {}},
      {"start, neither channel connected", false, true, 1, {}},
      {"stop, neither channel connected", false, false, 0, {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    video.Clear();
    audio.Clear();
    const uint32_t state = r.connected ? mt::emChanConnected : mt::emChanIdle;
    video.m_emChanState = state;
    audio.m_emChanState = state;
    f.Ui().Send(ev::Ev_MT_BLL_Conf_RemoteLoop_Cmd, Bool(r.start));
    f.Bus().RunUntilIdle();
    EXPECT_EQ(ChanFixture::Mgr().m_bRemoteLoop, r.flagAfter);
    EXPECT_EQ(video.Names(), r.reached);
    EXPECT_EQ(audio.Names(), r.reached);
    if (!r.reached.empty()) {
      // The channels ask the protocol side, the video channel first.
      for (const CMtChan* chan : {static_cast<CMtChan*>(&video), static_cast<CMtChan*>(&audio)}) {
        f.Pa().Expect(ev::Ev_Mtpa_RemoteLoop_Cmd).With(*chan->GetConfHandler()).With(Bool(r.start));
      }
    }
    f.ExpectNothingElse();
  }
  // Without its body the command changes nothing.
  video.m_emChanState = mt::emChanConnected;
  f.Ui().Send(ev::Ev_MT_BLL_Conf_RemoteLoop_Cmd, U32(1));
  f.Bus().RunUntilIdle();
  EXPECT_EQ(ChanFixture::Mgr().m_bRemoteLoop, 0u);
  EXPECT_TRUE(video.Names().empty());
}

TEST(ChanVidctlRemoteLoop, OnlyTheConnectedOneOfTheTwoChannelsIsTold) {
  ChanFixture f;
  f.InCall(mt::emsip);
  ChanSpy<CMtVidChan> video(mt::emChanSendVideo, 0);
  ChanSpy<CMtAudChan> audio(mt::emChanSendAudio, 0);
  audio.m_emChanState = mt::emChanConnected;
  f.Ui().Send(ev::Ev_MT_BLL_Conf_RemoteLoop_Cmd, Bool(true));
  f.Bus().RunUntilIdle();
  EXPECT_TRUE(video.Names().empty());
  EXPECT_EQ(audio.Names(), Names{ev::Ev_MT_BLL_Conf_RemoteLoop_Cmd});
  EXPECT_EQ(ChanFixture::Mgr().m_bRemoteLoop, 1u);
}

TEST(ChanVidctlRemoteLoop, TheStateQueriesGoToTheSendChannelWhateverItsState) {
  const struct {
    const char* name;
    bool video;  // else the send audio channel
  } rows[] = {
      {ev::Ev_MT_BLL_GetRemoteLoopState_Req, true},
      {ev::Ev_MT_BLL_GetAudRmtLoopState_Req, false},
  };
  ChanFixture f;
  f.InCall(mt::emsip);
  f.Ui().Subscribe({ev::Ev_MT_BLL_GetRemoteLoopState_Rsp, ev::Ev_MT_BLL_GetAudRmtLoopState_Rsp});
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    {
      ChanSpy<CMtVidChan> video(mt::emChanSendVideo, 0);
      ChanSpy<CMtAudChan> audio(mt::emChanSendAudio, 0);
      f.Ui().Send(r.name);
      f.Bus().RunUntilIdle();
      EXPECT_EQ(video.Names(), r.video ? Names{r.name} : Names{});
      EXPECT_EQ(audio.Names(), r.video ? Names{} : Names{r.name});
      // The channel answers: no loop.
      f.Ui().Expect(r.video ? ev::Ev_MT_BLL_GetRemoteLoopState_Rsp : ev::Ev_MT_BLL_GetAudRmtLoopState_Rsp)
          .WithBody(2, Bool(false));
    }
    // Without the channel the query is consumed and goes nowhere.
    ChanCount none(r.video ? mt::emChanSendVideo : mt::emChanSendAudio, 0);
    f.ClearAll();
    f.Ui().Send(r.name);
    f.ExpectNothingElse();
  }
}

TEST(ChanVidctlAddr, TheProtocolSidesAddressesGoToTheNamedChannel) {
  const struct {
    const char* name;
    int32_t type;
    int32_t index;
    Names recvVideo;
    Names sendAudio;
  } rows[] = {
      {ev::Ev_Mtpa_ConfSetChanRcvAddr_Cmd, mt::emChanRecvVideo, 0, {ev::Ev_Mtpa_ConfSetChanRcvAddr_Cmd}, {}},
      {ev::Ev_Mtpa_ConfSetChanSndAddr_Cmd, mt::emChanSendAudio, 0, {}, {ev::Ev_Mtpa_ConfSetChanSndAddr_Cmd}},
      {ev::Ev_Mtpa_ConfSetChanRcvAddr_Cmd, mt::emChanRecvVideo, 1, {}, {}},
      {ev::Ev_Mtpa_ConfSetChanSndAddr_Cmd, mt::emChanSendT120, 0, {}, {}},
      {ev::Ev_Mtpa_ConfSetChanSndAddr_Cmd, 99, 0, {}, {}},
  };
  ChanFixture f;
  f.InCall(mt::emsip);
  ChanSpy<CMtVidChan> recvVideo(mt::emChanRecvVideo, 0);
  ChanSpy<CMtAudChan> sendAudio(mt::emChanSendAudio, 0);
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.name) + " type " + std::to_string(r.type) + " index " + std::to_string(r.index));
    recvVideo.Clear();
    sendAudio.Clear();
    const mt::TMtChanAddr addr = chantest::ChanAddr(61000 + 10 * static_cast<uint32_t>(r.index), 41000);
    f.Pa().Send(Msg(r.name, S32(r.type), S32(r.index), addr.local_rtp(), addr.local_rtcp(), addr.peer_rtp(),
                    addr.peer_rtcp()));
    f.Bus().RunUntilIdle();
    EXPECT_EQ(recvVideo.Names(), r.recvVideo);
    EXPECT_EQ(sendAudio.Names(), r.sendAudio);
    if (!r.recvVideo.empty()) {
      EXPECT_EQ(recvVideo.BodyCounts(), std::vector<uint32_t>{6}) << "as it came";
      EXPECT_EQ(recvVideo.m_tChanAddr.peer_rtp().port(), 41000u);
    }
    if (!r.sendAudio.empty()) {
      EXPECT_EQ(sendAudio.m_tChanAddr.local_rtp().port(), 61000u);
    }
  }
}

// The MC's encoder adjustments by the two keys.
TEST(ChanVidctlMcAdjust, ResolutionAndFrameRateGoWhereTheKeysSay) {
  enum To { kNone, kUi, kMedia };
  struct Row {
    const char* what;
    bool ipw;
    bool ipc;
    bool fps;  // else a resolution
    uint32_t type;
    uint32_t index;  // resolution only
    To to;
    const char* name;
    int32_t component;
    int32_t codecIndex;
  };
  const Row rows[] = {
      {"main resolution, media side", false, false, false, 1, 0, kMedia, ev::Ev_MT_CodecSetEncRes_Cmd,
       mt::emVidMainEncoder, 0},
      {"main resolution, second encoder", false, false, false, 1, 1, kMedia, ev::Ev_MT_CodecSetEncRes_Cmd,
       mt::emVidMainEncoder, 1},
      {"second-video resolution", false, false, false, 3, 2, kMedia, ev::Ev_MT_CodecSetEncRes_Cmd,
       mt::emVidAssEncoder, 0},
      {"resolution of type 2", false, false, false, 2, 0, kNone, nullptr, 0, 0},
      {"resolution of type 0", false, false, false, 0, 0, kNone, nullptr, 0, 0},
      {"resolution, desktop encoder", true, false, false, 1, 0, kUi, ev::Ev_MT_BLL_Conf_SetEncRes_Ntf,
       mt::emVidMainEncoder, 0},
      {"resolution, desktop encoder before IPC", true, true, false, 3, 0, kUi, ev::Ev_MT_BLL_Conf_SetEncRes_Ntf,
       mt::emVidAssEncoder, 0},
      {"resolution, IPC", false, true, false, 1, 0, kUi, ev::Ev_MT_BLL_Conf_PeerAdjustRes_Ntf, mt::emVidMainEncoder,
       0},
      {"main frame rate, media side", false, false, true, 1, 0, kMedia, ev::Ev_MT_CodecSetEncFps_Cmd,
       mt::emVidMainEncoder, 0},
      {"second-video frame rate", false, false, true, 3, 0, kMedia, ev::Ev_MT_CodecSetEncFps_Cmd, mt::emVidAssEncoder,
       0},
      {"frame rate of type 2", false, false, true, 2, 0, kNone, nullptr, 0, 0},
      {"frame rate, desktop encoder", true, false, true, 1, 0, kUi, ev::Ev_MT_BLL_Conf_SetEncFps_Ntf,
       mt::emVidMainEncoder, 0},
      {"frame rate, IPC", false, true, true, 3, 0, kUi, ev::Ev_MT_BLL_Conf_PeerAdjustFps_Ntf, mt::emVidAssEncoder, 0},
  };
  ChanFixture f;
  f.InCall(mt::emsip);
  f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_SetEncRes_Ntf, ev::Ev_MT_BLL_Conf_PeerAdjustRes_Ntf,
                    ev::Ev_MT_BLL_Conf_SetEncFps_Ntf, ev::Ev_MT_BLL_Conf_PeerAdjustFps_Ntf});
  f.Media().Subscribe({ev::Ev_MT_CodecSetEncRes_Cmd, ev::Ev_MT_CodecSetEncFps_Cmd});
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    svctest::WriteKey("emMt_Cfg_TEnableIpwType", Bool(r.ipw));
    svctest::WriteKey("emMt_Cfg_IsUseIpc", Bool(r.ipc));
    if (r.fps) {
      f.Pa().Send(Msg(ev::Ev_Mtpa_McAdjustFps_Ntf, U32(r.type), U32(25)));
    } else {
      f.Pa().Send(Msg(ev::Ev_Mtpa_McAdjustRes_Ntf, U32(r.type), U32(1280), U32(720), U32(r.index)));
    }
    f.Bus().RunUntilIdle();
    if (r.to != kNone) {
      mtbustest::FakePeer& to = r.to == kUi ? f.Ui() : f.Media();
      auto got = to.Expect(r.name);
      got.With(S32(r.component)).With(S32(r.codecIndex));
      if (r.fps) {
        mt::TU8 rate;
        rate.set_value(25);
        got.With(rate).WithBodyCount(3);
      } else {
        got.With(U16(1280)).With(U16(720)).WithBodyCount(4);
      }
    }
    f.ExpectNothingElse();
  }
  // Without all of their bodies the adjustments are dropped.
  svctest::WriteKey("emMt_Cfg_TEnableIpwType", Bool(false));
  svctest::WriteKey("emMt_Cfg_IsUseIpc", Bool(false));
  f.Pa().Send(Msg(ev::Ev_Mtpa_McAdjustRes_Ntf, U32(1), U32(1280), U32(720)));
  f.Pa().Send(Msg(ev::Ev_Mtpa_McAdjustFps_Ntf, U32(1)));
  f.ExpectNothingElse();
}

}  // namespace chanvidctlroute
