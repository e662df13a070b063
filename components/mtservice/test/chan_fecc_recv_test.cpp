// The peer's camera requests for the local camera: the commands handed to
// the device-message hook, the timers that stop a movement when the peer's
// repeats stop, video sources, presets, auto focus, and the far-end camera
// control setting.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "chan_fecc_fixture.h"
#include "chan_vid_fixture.h"
#include "chan_vidctl_fixture.h"
#include "conf/mtvidchan.h"
#include "mtlogtest/log_capture.h"
#include "structdevice.pb.h"

namespace chanfeccrecvtest {

using namespace std::chrono_literals;
using chanfecctest::Bright;
using chanfecctest::Cmd;
using chanfecctest::Cmds;
using chanfecctest::FeccFixture;
using chanfecctest::FeccMsg;
using chanfecctest::Focus;
using chanfecctest::PanTilt;
using chanfecctest::U8;
using chanfecctest::Zoom;
using chantest::ChanFixture;
using mtpbtest::Bool;
using mtpbtest::U32;

CMtVidChan& SendVideo() { return ChanFixture::Chan<CMtVidChan>(mt::emChanSendVideo, 0); }

// Every movement: its start command, the timer that guards it and the
// command when that timer fires.
TEST(ChanFeccRecv, EachRequestStartsItsCommandAndItsTimerStopsIt) {
  FeccFixture f;
  const struct {
    uint32_t request;
    std::string start;
    uint32_t timer;
    std::string atExpiry;
  } rows[] = {
      {mt::emFeccTiltUp, PanTilt(0, mt::emUP, mt::emStart), 29447, PanTilt(0, mt::emUP, mt::emStop)},
      {mt::emFeccTiltDown, PanTilt(0, mt::emDown, mt::emStart), 29448, PanTilt(0, mt::emDown, mt::emStop)},
      {mt::emFeccPanLeft, PanTilt(0, mt::emLeft, mt::emStart), 29449, PanTilt(0, mt::emLeft, mt::emStop)},
      {mt::emFeccPanRight, PanTilt(0, mt::emRight, mt::emStart), 29450, PanTilt(0, mt::emRight, mt::emStop)},
      {mt::emFeccFocusIn, Focus(0, false, mt::emStart), 29451, Focus(0, true, mt::emStop)},
      {mt::emFeccFocusOut, Focus(0, true, mt::emStart), 29452, Focus(0, false, mt::emStop)},
      {mt::emFeccZoomIn, Zoom(0, true, mt::emStart), 29453, Zoom(0, true, mt::emStop)},
      {mt::emFeccZoomOut, Zoom(0, false, mt::emStart), 29454, Zoom(0, false, mt::emStop)},
      {mt::emFeccBrightnessUp, Bright(0, true, mt::emStart), 29455, Bright(0, true, mt::emStop)},
      {mt::emFeccBrightnessDown, Bright(0, false, mt::emStart), 29456, Bright(0, false, mt::emStop)},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.request);
    f.PeerAsks(FeccMsg(mt::emFeccActionStart, r.request));
    EXPECT_EQ(f.TakeDeviceCmds(), Cmds{r.start});
    EXPECT_EQ(SendVideo().m_dwFeccTimerId, r.timer);
    EXPECT_EQ(SendVideo().m_tFeccMsg.request(), r.request);
    f.Bus().AdvanceBy(700ms);
    EXPECT_EQ(f.TakeDeviceCmds(), Cmds{}) << "the timer runs 800 ms";
    f.Bus().AdvanceBy(200ms);
    EXPECT_EQ(f.TakeDeviceCmds(), Cmds{r.atExpiry});
    EXPECT_FALSE(SendVideo().m_tFeccMsg.has_request()) << "the movement ended";
  }
  f.ExpectNothingElse();
}

// The stop request of the running movement: the stop command with the
// start's direction or flag, and the timer no longer fires.
TEST(ChanFeccRecv, StopOfTheRunningRequestStopsAtOnce) {
  FeccFixture f;
  const struct {
    uint32_t request;
    std::string stop;
  } rows[] = {
      {mt::emFeccPanRight, PanTilt(0, mt::emRight, mt::emStop)},
      {mt::emFeccFocusIn, Focus(0, false, mt::emStop)},
      {mt::emFeccZoomOut, Zoom(0, false, mt::emStop)},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.request);
    f.PeerAsks(FeccMsg(mt::emFeccActionStart, r.request));
    (void)f.TakeDeviceCmds();
    f.Bus().AdvanceBy(300ms);
    f.PeerAsks(FeccMsg(mt::emFeccActionStop, r.request));
    EXPECT_EQ(f.TakeDeviceCmds(), Cmds{r.stop});
    EXPECT_FALSE(SendVideo().m_tFeccMsg.has_request());
    f.Bus().AdvanceBy(2s);
    EXPECT_EQ(f.TakeDeviceCmds(), Cmds{}) << "the timer was stopped";
  }
}

// A continue of the running request repeats the start and re-arms the
// timer; a continue or a stop of another request is ignored.
TEST(ChanFeccRecv, RepeatsExtendTheMovementOtherRequestsAreIgnored) {
  FeccFixture f;
  f.PeerAsks(FeccMsg(mt::emFeccActionStart, mt::emFeccPanLeft));
  EXPECT_EQ(f.TakeDeviceCmds(), Cmds{PanTilt(0, mt::emLeft, mt::emStart)});
  f.Bus().AdvanceBy(600ms);
  f.PeerAsks(FeccMsg(mt::emFeccActionContinue, mt::emFeccPanLeft));
  EXPECT_EQ(f.TakeDeviceCmds(), Cmds{PanTilt(0, mt::emLeft, mt::emStart)});
  f.PeerAsks(FeccMsg(mt::emFeccActionContinue, mt::emFeccZoomIn));
  f.PeerAsks(FeccMsg(mt::emFeccActionStop, mt::emFeccTiltUp));
  EXPECT_EQ(f.TakeDeviceCmds(), Cmds{}) << "not the running request";
  f.Bus().AdvanceBy(700ms);
  EXPECT_EQ(f.TakeDeviceCmds(), Cmds{}) << "1300 ms after the start, 700 ms after the continue";
  f.Bus().AdvanceBy(200ms);
  EXPECT_EQ(f.TakeDeviceCmds(), Cmds{PanTilt(0, mt::emLeft, mt::emStop)});
  f.Bus().AdvanceBy(2s);
  EXPECT_EQ(f.TakeDeviceCmds(), Cmds{}) << "a timer fires once";
  f.PeerAsks(FeccMsg(mt::emFeccActionContinue, mt::emFeccPanLeft));
  EXPECT_EQ(f.TakeDeviceCmds(), Cmds{}) << "no movement runs any more";
}

// A start of another request while one runs stops the old one first; only
// the new one's timer is left.
TEST(ChanFeccRecv, AnotherStartStopsTheRunningMovementFirst) {
  FeccFixture f;
  f.PeerAsks(FeccMsg(mt::emFeccActionStart, mt::emFeccPanLeft));
  (void)f.TakeDeviceCmds();
  f.Bus().AdvanceBy(500ms);
  f.PeerAsks(FeccMsg(mt::emFeccActionStart, mt::emFeccZoomIn));
  EXPECT_EQ(f.TakeDeviceCmds(), (Cmds{PanTilt(0, mt::emLeft, mt::emStop), Zoom(0, true, mt::emStart)}));
  EXPECT_EQ(SendVideo().m_dwFeccTimerId, 29453u);
  f.Bus().AdvanceBy(700ms);
  EXPECT_EQ(f.TakeDeviceCmds(), Cmds{}) << "the pan's timer does not fire";
  f.Bus().AdvanceBy(200ms);
  EXPECT_EQ(f.TakeDeviceCmds(), Cmds{Zoom(0, true, mt::emStop)});
  // The same request again is no change of request: no stop before it.
  f.PeerAsks(FeccMsg(mt::emFeccActionStart, mt::emFeccTiltDown));
  f.PeerAsks(FeccMsg(mt::emFeccActionStart, mt::emFeccTiltDown));
  EXPECT_EQ(f.TakeDeviceCmds(), (Cmds{PanTilt(0, mt::emDown, mt::emStart), PanTilt(0, mt::emDown, mt::emStart)}));
}

// A movement that runs when its channel goes back to idle (the peer closed
// the channel, the call ended) stops at once with its own direction; its
// timer is gone and fires nothing later.
TEST(ChanFeccRecv, ChannelResetStopsTheRunningMovement) {
  const struct {
    const char* how;
    bool disconnect;  // else the channel's Release
  } rows[] = {{"disconnect", true}, {"release", false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.how);
    FeccFixture f;
    f.Connect(mt::emChanSendVideo, 0, 7, chantest::ChanAddr(),
                      chanvidtest::VideoParam({chanvidtest::H264(106)}));
    ASSERT_TRUE(SendVideo().IsConnected());
    f.PeerAsks(FeccMsg(mt::emFeccActionStart, mt::emFeccPanLeft));
    EXPECT_EQ(f.TakeDeviceCmds(), Cmds{PanTilt(0, mt::emLeft, mt::emStart)});
    if (r.disconnect) {
      f.Disconnect(mt::emChanSendVideo, 0, 7);
    } else {
      SendVideo().Release();
      f.Bus().RunUntilIdle();
    }
    EXPECT_FALSE(SendVideo().IsConnected());
    EXPECT_EQ(f.TakeDeviceCmds(), Cmds{PanTilt(0, mt::emLeft, mt::emStop)});
    EXPECT_EQ(SendVideo().m_dwFeccTimerId, 0u);
    f.Bus().AdvanceBy(2s);
    EXPECT_EQ(f.TakeDeviceCmds(), Cmds{}) << "no stop without a movement";
  }
}

// A start of a request outside the table stops the running movement and
// arms no timer: nothing fires later.
TEST(ChanFeccRecv, UnknownStartAfterAMovementLeavesNoTimer) {
  FeccFixture f;
  f.PeerAsks(FeccMsg(mt::emFeccActionStart, mt::emFeccPanLeft));
  (void)f.TakeDeviceCmds();
  f.PeerAsks(FeccMsg(mt::emFeccActionStart, 77));
  EXPECT_EQ(f.TakeDeviceCmds(), Cmds{PanTilt(0, mt::emLeft, mt::emStop)});
  EXPECT_EQ(SendVideo().m_dwFeccTimerId, 0u);
  f.Bus().AdvanceBy(2s);
  EXPECT_EQ(f.TakeDeviceCmds(), Cmds{}) << "the old timer fires nothing";
}

// Two send-video channels (two cameras) share the timer of a request: a
// start on one stops the same movement on the other first, so no camera is
// left moving without its timer.
TEST(ChanFeccRecv, SameRequestOnTheOtherCameraStopsTheFirstOne) {
  FeccFixture f;
  chanvidctl::ChanSpy<CMtVidChan> second(mt::emChanSendVideo, 1, true);
  f.PeerAsks(FeccMsg(mt::emFeccActionStart, mt::emFeccPanLeft, 0, 0));
  EXPECT_EQ(f.TakeDeviceCmds(), Cmds{PanTilt(0, mt::emLeft, mt::emStart)});
  f.Bus().AdvanceBy(300ms);
  f.PeerAsks(FeccMsg(mt::emFeccActionStart, mt::emFeccPanLeft, 0, 1));
  EXPECT_EQ(f.TakeDeviceCmds(), (Cmds{PanTilt(0, mt::emLeft, mt::emStop), PanTilt(1, mt::emLeft, mt::emStart)}));
  EXPECT_EQ(SendVideo().m_tFeccMsg.request(), 0u);
  f.PeerAsks(FeccMsg(mt::emFeccActionContinue, mt::emFeccPanLeft, 0, 0));
  EXPECT_EQ(f.TakeDeviceCmds(), Cmds{}) << "the first camera no longer moves";
  f.Bus().AdvanceBy(900ms);
  EXPECT_EQ(f.TakeDeviceCmds(), Cmds{PanTilt(1, mt::emLeft, mt::emStop)});
  // Another request on the other camera leaves the first one's timer alone.
  f.PeerAsks(FeccMsg(mt::emFeccActionStart, mt::emFeccTiltUp, 0, 0));
  f.PeerAsks(FeccMsg(mt::emFeccActionStart, mt::emFeccZoomIn, 0, 1));
  EXPECT_EQ(f.TakeDeviceCmds(), (Cmds{PanTilt(0, mt::emUP, mt::emStart), Zoom(1, true, mt::emStart)}));
  f.Bus().AdvanceBy(900ms);
  const Cmds both = f.TakeDeviceCmds();
  EXPECT_EQ(both.size(), 2u);
  EXPECT_NE(std::find(both.begin(), both.end(), PanTilt(0, mt::emUP, mt::emStop)), both.end());
  EXPECT_NE(std::find(both.begin(), both.end(), Zoom(1, true, mt::emStop)), both.end());
}

// The timer's length: 800 ms below 5 units of 50 ms, else the peer's timeout.
TEST(ChanFeccRecv, TimerLengthFollowsThePeersTimeout) {
  FeccFixture f;
  const struct {
    uint32_t timeout;
    std::chrono::milliseconds length;
  } rows[] = {{0, 800ms}, {4, 800ms}, {5, 250ms}, {10, 500ms}, {40, 2000ms}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.timeout);
    f.PeerAsks(FeccMsg(mt::emFeccActionStart, mt::emFeccTiltUp, r.timeout));
    EXPECT_EQ(f.TakeDeviceCmds(), Cmds{PanTilt(0, mt::emUP, mt::emStart)});
    f.Bus().AdvanceBy(r.length - 100ms);
    EXPECT_EQ(f.TakeDeviceCmds(), Cmds{});
    f.Bus().AdvanceBy(200ms);
    EXPECT_EQ(f.TakeDeviceCmds(), Cmds{PanTilt(0, mt::emUP, mt::emStop)});
  }
}

// A request code outside the table moves nothing and keeps the timer id.
TEST(ChanFeccRecv, UnknownRequestMovesNothing) {
  FeccFixture f;
  f.PeerAsks(FeccMsg(mt::emFeccActionStart, 77));
  EXPECT_EQ(f.TakeDeviceCmds(), Cmds{});
  EXPECT_EQ(SendVideo().m_dwFeccTimerId, 0u);
  f.Bus().AdvanceBy(2s);
  EXPECT_EQ(f.TakeDeviceCmds(), Cmds{}) << "no timer without a movement";
  f.ExpectNothingElse();
}

// Video sources through emHD_Rt_VidSrc2FarCtrlId (the group of codec
// component 0, index 0): channel 0 sets the first video input, channel 1
// the second, others nothing; an unknown source number does nothing.
TEST(ChanFeccRecv, VideoSourceSelectsTheMappedInput) {
  FeccFixture f;
  svctest::WriteKey("emHD_Rt_VidSrc2FarCtrlId",
                    svctest::FromText<mt::TMTVidSrc2FarCtrlIdList>(
                        "video_list { video_type: emVidAssEncoder video_id: em1st"
                        "  video_list { inner_video_src: emMtVidDVI1 video_src_id: 3 } }"
                        "video_list { video_type: emVidMainEncoder video_id: em1st"
                        "  video_list { inner_video_src: emMtVidHDMI2 video_src_id: 1 }"
                        "  video_list { inner_video_src: emMtVidHDMI1 video_src_id: 3 } }"));
  auto input = [](const char* type, const char* port) {
    return svctest::FromText<mt::TMTHDVidInPort>(std::string("emVideoType: ") + type + " emVideoInPort: " + port);
  };
  const struct {
    uint32_t index;  // the channel's own index
    uint32_t action;
    uint32_t source;
    Cmds want;
  } rows[] = {
      {0, mt::emFeccActionSelectVideoSource, 3,
       {Cmd(ev::Ev_MT_BLL_HD_SetPri1stVidInPortCfg_Cmd, input("em1stPriomVideo", "emMtVidHDMI1"))}},
      {0, mt::emFeccActionVideoSourceSwitched, 1,
       {Cmd(ev::Ev_MT_BLL_HD_SetPri1stVidInPortCfg_Cmd, input("em1stPriomVideo", "emMtVidHDMI2"))}},
      {1, mt::emFeccActionSelectVideoSource, 3,
       {Cmd(ev::Ev_MT_BLL_HD_SetPri2ndVidInPortCfg_Cmd, input("em2ndPriomVideo", "emMtVidHDMI1"))}},
      {2, mt::emFeccActionSelectVideoSource, 3, {}},
      {0, mt::emFeccActionSelectVideoSource, 9, {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "index " << r.index << " source " << r.source);
    SendVideo().m_dwChanIndex = r.index;  // the call has one send-video channel
    mt::TMtFeccMsg fecc = FeccMsg(r.action);
    fecc.set_sourceno(r.source);
    f.PeerAsks(fecc);
    EXPECT_EQ(f.TakeDeviceCmds(), r.want);
  }
  SendVideo().m_dwChanIndex = 0;
  f.ExpectNothingElse();
}

// Store and recall of a preset, auto focus: for the camera the peer names;
// they leave a running movement alone. Other actions do nothing.
TEST(ChanFeccRecv, PresetAndAutoFocusLeaveTheMovementAlone) {
  FeccFixture f;
  f.PeerAsks(FeccMsg(mt::emFeccActionStart, mt::emFeccPanRight));
  (void)f.TakeDeviceCmds();
  mt::TMtFeccMsg store = FeccMsg(mt::emFeccActionStoreAsPreset);
  store.set_presetno(3);
  mt::TMtFeccMsg recall = FeccMsg(mt::emFeccActionActivatePreset);
  recall.set_presetno(12);
  f.PeerAsks(store);
  f.PeerAsks(recall);
  f.PeerAsks(FeccMsg(mt::emFeccActionAutoFocus));
  f.PeerAsks(FeccMsg(9));
  EXPECT_EQ(f.TakeDeviceCmds(), (Cmds{Cmd(ev::Ev_MT_BLL_DeviceCameraPreset_Req, U32(0), Bool(true), U8(3)),
                                      Cmd(ev::Ev_MT_BLL_DeviceCameraPreset_Req, U32(0), Bool(false), U8(12)),
                                      Cmd(ev::Ev_MT_BLL_DeviceCameraAutoFocus_Cmd, U32(0))}));
  EXPECT_EQ(SendVideo().m_tFeccMsg.request(), static_cast<uint32_t>(mt::emFeccPanRight));
  f.Bus().AdvanceBy(900ms);
  EXPECT_EQ(f.TakeDeviceCmds(), Cmds{PanTilt(0, mt::emRight, mt::emStop)});
}

// The manager hands the peer's request to the send-video channel of its
// com_idx; without that channel, or without the three bodies, nothing moves.
TEST(ChanFeccRecv, RequestsWithoutTheirChannelOrBodiesMoveNothing) {
  FeccFixture f;
  f.PeerAsks(FeccMsg(mt::emFeccActionStart, mt::emFeccPanLeft, 0, 1));
  f.Pa().Send(svctest::Msg(ev::Ev_Mtpa_FeccMsg_Ntf, FeccMsg(mt::emFeccActionStart, mt::emFeccPanLeft)));
  f.Pa().Send(svctest::Msg(ev::Ev_Mtpa_FeccMsg_Ntf, FeccMsg(mt::emFeccActionStart, mt::emFeccPanLeft),
                           chanfecctest::Ter(1, 2)));
  f.Pa().Send(svctest::Msg(ev::Ev_Mtpa_FeccMsg_Ntf, U32(1), chanfecctest::Ter(1, 2), chanfecctest::Ter(1, 3)));
  f.Bus().AdvanceBy(2s);
  EXPECT_EQ(f.TakeDeviceCmds(), Cmds{});
  EXPECT_FALSE(SendVideo().m_tFeccMsg.has_request());
  f.ExpectNothingElse();
}

// The channel's own handler takes only a TMtFeccMsg as body 0.
TEST(ChanFeccRecv, ChannelHandlerLeavesAMessageWithoutTheRecord) {
  FeccFixture f;
  CMtMsg wrong = svctest::Msg(ev::Ev_Mtpa_FeccMsg_Ntf, U32(1));
  EXPECT_EQ(SendVideo().RecvFeccMsgNtf(&wrong, 0, 0), 0u);
  CMtMsg none = svctest::Msg(ev::Ev_Mtpa_FeccMsg_Ntf);
  EXPECT_EQ(SendVideo().RecvFeccMsgNtf(&none, 0, 0), 0u);
  EXPECT_EQ(f.TakeDeviceCmds(), Cmds{});
}

// Without a hook nothing is handed on, and the request state runs the same.
TEST(ChanFeccRecv, WithoutAHookTheRequestStateRunsTheSame) {
  FeccFixture f;
  MtServiceSetDeviceMsgHook(nullptr);
  f.PeerAsks(FeccMsg(mt::emFeccActionStart, mt::emFeccZoomOut));
  EXPECT_EQ(SendVideo().m_dwFeccTimerId, 29454u);
  EXPECT_EQ(SendVideo().m_tFeccMsg.request(), static_cast<uint32_t>(mt::emFeccZoomOut));
  f.Bus().AdvanceBy(900ms);
  EXPECT_FALSE(SendVideo().m_tFeccMsg.has_request());
  EXPECT_EQ(f.TakeDeviceCmds(), Cmds{});
}

// With emMt_Cfg_FECC off the peer's requests are dropped (no command, no
// timer, no state); capability queries are still answered; on again, the
// requests act.
TEST(ChanFeccRecv, FarEndCameraControlOffDropsThePeersRequests) {
  FeccFixture f;
  svctest::WriteKey("emMt_Cfg_FECC", Bool(false));
  mt::TMtFeccMsg preset = FeccMsg(mt::emFeccActionStoreAsPreset);
  preset.set_presetno(2);
  f.PeerAsks(FeccMsg(mt::emFeccActionStart, mt::emFeccPanLeft));
  f.PeerAsks(preset);
  f.PeerAsks(FeccMsg(mt::emFeccActionAutoFocus));
  EXPECT_EQ(SendVideo().m_dwFeccTimerId, 0u);
  EXPECT_FALSE(SendVideo().m_tFeccMsg.has_request());
  f.Bus().AdvanceBy(2s);
  EXPECT_EQ(f.TakeDeviceCmds(), Cmds{});

  mt::TMtFeccMsg query;
  query.set_is_cme_msg(1);
  query.set_cme_msg_type(mt::emFeccCMEClientListCommond);
  f.PeerAsks(query);
  f.Pa().Expect(ev::Ev_Mtpa_FeccMsg_Cmd)
      .With(svctest::FromText<mt::TMtFeccMsg>("is_cme_msg: 1 cme_msg_type: emFeccCMEClientListInfo"));
  f.ExpectNothingElse();

  svctest::WriteKey("emMt_Cfg_FECC", Bool(true));
  f.PeerAsks(FeccMsg(mt::emFeccActionStart, mt::emFeccPanLeft));
  EXPECT_EQ(f.TakeDeviceCmds(), Cmds{PanTilt(0, mt::emLeft, mt::emStart)});
}

}  // namespace chanfeccrecvtest

namespace chanfeccrecvtest {

// The drop is logged; a whole movement, a query and a dropped request log
// nothing at WARN or above.
TEST(ChanFeccRecv, TheDropIsLoggedAndNothingWarns) {
  FeccFixture f;
  svctest::ServiceLogCapture info(::testing::TempDir() + "chan_fecc_recv.log", log4cplus::INFO_LOG_LEVEL);
  auto* warn = new mtlogtest::LogCapture(log4cplus::WARN_LOG_LEVEL);
  log4cplus::SharedAppenderPtr warnRef(warn);
  log4cplus::Logger::getRoot().addAppender(warnRef);
  f.PeerAsks(FeccMsg(mt::emFeccActionStart, mt::emFeccPanLeft));
  f.Bus().AdvanceBy(900ms);
  mt::TMtFeccMsg query;
  query.set_is_cme_msg(1);
  query.set_cme_msg_type(mt::emFeccCMEExtraCapCommond);
  f.PeerAsks(query);
  svctest::WriteKey("emMt_Cfg_FECC", Bool(false));
  f.PeerAsks(FeccMsg(mt::emFeccActionStart, mt::emFeccZoomIn));
  log4cplus::Logger::getRoot().removeAppender(warnRef);
  info.Stop();
  const std::string text = info.Text();
  EXPECT_NE(text.find("[CMtVidChan::RecvFeccMsgNtf] comIdx=0, action=emFeccActionStart, request=emFeccPanLeft"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[CMtVidChan::OnFeccTimerInd] comIdx=0, timeId=29449"), std::string::npos) << text;
  EXPECT_NE(text.find("[CMtVidChan::RecvFeccMsgNtf] far-end camera control is off, request dropped"),
            std::string::npos)
      << text;
  EXPECT_EQ(warn->Text(), "");
}

}  // namespace chanfeccrecvtest
