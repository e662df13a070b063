// The two second-video streams on the one send channel: a request for the
// other stream closes the one sent and opens the new one when the channel
// reports the close (a PC's stream 500 ms later, on the manager's timer);
// an own-make SIP peer's content is closed first; RTC calls go to the RTC
// service only; stops reach every receive channel.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "call_out_fixture.h"
#include "chan_fixture.h"
#include "chan_mgr_fixture.h"
#include "conf/mtassvidchan.h"
#include "conf/mtconfctrl.h"
#include "mtmsg/msgnames.h"
#include "service_test_util.h"

namespace chanassctlstreams {

using chantest::ChanFixture;
using chantest::Handle;
using chanmgrtest::OnServiceTask;
using chanmgrtest::Pc;
using chanmgrtest::PcRequest;
using chanmgrtest::Probe;
using mtpbtest::Bool;
using mtpbtest::U32;
using namespace std::chrono_literals;

const std::vector<std::string> kPath = {"33619969*0", "ui*0"};

// A call with the protocol side taking the stream commands.
void InCall(ChanFixture& f, uint32_t protocol = mt::emsip, uint32_t vendor = 2) {
  f.Pa().Subscribe({ev::Ev_Mtpa_CloseStream_Cmd, ev::Ev_Mtpa_OpenAssStream_Cmd});
  f.InCall(protocol, vendor);
}

// The channel reports its stream closed: idle, then the waiting open.
void ChannelClosed(ChanFixture& f, Probe<CMtAssVidChan>& chan) {
  OnServiceTask(f, [&chan] {
    chan.Idle();
    ChanFixture::Mgr().OpenAssStream();
  });
}

TEST(ChanAssCtlStreams, PcStreamReplacingTheVideoStreamOpensWhenTheTimerFires) {
  ChanFixture f;
  InCall(f);
  Probe<CMtAssVidChan> send(mt::emChanSendAssVideo, 0);
  send.Connect(11, mt::emVideoStreamVidLab);
  f.Ui().Send(PcRequest(true, kPath));
  f.Bus().RunUntilIdle();
  f.Pa().Expect(ev::Ev_Mtpa_CloseStream_Cmd).With(Handle(mt::emChanSendAssVideo, 0, 11)).WithUserData(kMtpaUserId);
  EXPECT_TRUE(send.msgs.empty()) << "the channel gets nothing before the close";
  CMtChanMgr& mgr = ChanFixture::Mgr();
  EXPECT_EQ(mgr.m_emToOpenVidLabel, static_cast<uint32_t>(mt::emPcStreamVidLab));
  EXPECT_EQ(mgr.m_tToOpenPcAssSrc.ip(), "10.0.0.20");
  EXPECT_EQ(mgr.m_vecToOpenPcAssPath, kPath);

  ChannelClosed(f, send);
  f.Bus().AdvanceBy(400ms);
  EXPECT_TRUE(send.msgs.empty()) << "opened before the wait was over";
  f.Bus().AdvanceBy(100ms + callouttest::kTimerSlack);
  ASSERT_EQ(send.Names(), std::vector<std::string>{ev::Ev_MT_BLL_Conf_PcAssStream_Cmd});
  ASSERT_EQ(send.msgs[0].bodies.size(), 2u);
  EXPECT_TRUE(send.msgs[0].Body<mt::TBOOL32>(0)->value());
  const auto* rtcp = send.msgs[0].Body<mt::TNetAddr>(1);
  ASSERT_NE(rtcp, nullptr);
  EXPECT_EQ(rtcp->port(), 5001u);
  EXPECT_EQ(mgr.m_tPcAssSrc.ip(), "10.0.0.20");
  EXPECT_EQ(mgr.m_tPcAssSrc.app_type(), mt::emClientAppOrbWindows);
  EXPECT_EQ(mgr.m_vecPcAssPath, kPath);
  EXPECT_EQ(mgr.m_emToOpenVidLabel, 0u);
  f.Bus().AdvanceBy(1s);
  EXPECT_EQ(send.msgs.size(), 1u) << "opened once";
  f.ExpectNothingElse();
}

TEST(ChanAssCtlStreams, VideoStreamReplacingThePcStreamOpensAtTheClose) {
  ChanFixture f;
  InCall(f);
  Probe<CMtAssVidChan> send(mt::emChanSendAssVideo, 0);
  send.Connect(11, mt::emPcStreamVidLab);
  f.Ui().Send(svctest::Msg(ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, Bool(true)));
  f.Bus().RunUntilIdle();
  f.Pa().Expect(ev::Ev_Mtpa_CloseStream_Cmd).With(Handle(mt::emChanSendAssVideo, 0, 11));
  EXPECT_TRUE(send.msgs.empty());
  EXPECT_EQ(ChanFixture::Mgr().m_emToOpenVidLabel, static_cast<uint32_t>(mt::emVideoStreamVidLab));
  ChannelClosed(f, send);
  ASSERT_EQ(send.Names(), std::vector<std::string>{ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd});
  ASSERT_EQ(send.msgs[0].bodies.size(), 1u);
  EXPECT_TRUE(send.msgs[0].Body<mt::TBOOL32>(0)->value());
  EXPECT_EQ(ChanFixture::Mgr().m_emToOpenVidLabel, 0u);
  // The video stream sent already: nothing.
  send.Clear();
  send.Connect(11, mt::emVideoStreamVidLab);
  f.Ui().Send(svctest::Msg(ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, Bool(true)));
  f.Bus().RunUntilIdle();
  EXPECT_TRUE(send.msgs.empty());
  f.ExpectNothingElse();
}

// A PC's stream sent: the same kind of PC again changes nothing; another
// kind closes it and waits; a request without the PC's address closes
// nothing.
TEST(ChanAssCtlStreams, PcStreamSentByTheSameKindOfPcStays) {
  ChanFixture f;
  InCall(f);
  Probe<CMtAssVidChan> send(mt::emChanSendAssVideo, 0);
  send.Connect(11, mt::emPcStreamVidLab);
  CMtChanMgr& mgr = ChanFixture::Mgr();
  mgr.m_tPcAssSrc = Pc();
  f.Ui().Send(PcRequest(true, kPath));
  f.Bus().RunUntilIdle();
  EXPECT_TRUE(send.msgs.empty());
  EXPECT_EQ(mgr.m_emToOpenVidLabel, 0u);
  EXPECT_FALSE(mgr.m_tToOpenPcAssSrc.has_ip()) << "nothing stored";
  f.ExpectNothingElse();

  f.Ui().Send(PcRequest(true, kPath, mt::emClientAppOrbAndroid, false));
  f.Bus().RunUntilIdle();
  EXPECT_EQ(mgr.m_emToOpenVidLabel, 0u) << "without an address nothing waits";
  f.ExpectNothingElse();

  f.Ui().Send(PcRequest(true, kPath, mt::emClientAppOrbAndroid));
  f.Bus().RunUntilIdle();
  f.Pa().Expect(ev::Ev_Mtpa_CloseStream_Cmd).With(Handle(mt::emChanSendAssVideo, 0, 11));
  EXPECT_EQ(mgr.m_emToOpenVidLabel, static_cast<uint32_t>(mt::emPcStreamVidLab));
  EXPECT_EQ(mgr.m_tToOpenPcAssSrc.app_type(), mt::emClientAppOrbAndroid);
  EXPECT_TRUE(send.msgs.empty());
  f.ExpectNothingElse();
}

// An own-make SIP peer sends content: a PC's request closes the received
// stream and waits; a video request closes it and opens at once. Another
// make, or a receive channel without a protocol channel, closes nothing.
TEST(ChanAssCtlStreams, OwnMakeSipContentIsClosedBeforeTheOwnOpens) {
  const struct {
    const char* what;
    uint32_t vendor;
    uint32_t recvChan;  // 0: connected without a protocol channel
    bool closes;
  } rows[] = {
      {"own make", 2, 21, true},
      {"another make", 5, 21, false},
      {"no protocol channel", 2, 0, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    ChanFixture f;
    InCall(f, mt::emsip, r.vendor);
    Probe<CMtAssVidChan> send(mt::emChanSendAssVideo, 0);
    Probe<CMtAssVidChan> recv(mt::emChanRecvAssVideo, 0);
    recv.Connect(r.recvChan);
    CMtChanMgr& mgr = ChanFixture::Mgr();
    f.Ui().Send(PcRequest(true, kPath));
    f.Bus().RunUntilIdle();
    if (r.closes) {
      f.Pa().Expect(ev::Ev_Mtpa_CloseStream_Cmd).With(Handle(mt::emChanRecvAssVideo, 0, 21));
      EXPECT_TRUE(send.msgs.empty());
      EXPECT_EQ(mgr.m_bRobDualStreamFlag, 1u);
      EXPECT_EQ(mgr.m_emToOpenVidLabel, static_cast<uint32_t>(mt::emPcStreamVidLab));
    } else {
      EXPECT_EQ(send.Names(), std::vector<std::string>{ev::Ev_MT_BLL_Conf_PcAssStream_Cmd});
      EXPECT_EQ(mgr.m_bRobDualStreamFlag, 0u);
    }
    f.ExpectNothingElse();

    send.Clear();
    mgr.m_emToOpenVidLabel = 0;
    f.Ui().Send(svctest::Msg(ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, Bool(true)));
    f.Bus().RunUntilIdle();
    if (r.closes) f.Pa().Expect(ev::Ev_Mtpa_CloseStream_Cmd).With(Handle(mt::emChanRecvAssVideo, 0, 21));
    EXPECT_EQ(send.Names(), std::vector<std::string>{ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd});
    EXPECT_EQ(mgr.m_bRobDualStreamFlag, r.closes ? 1u : 0u);
    EXPECT_EQ(mgr.m_emToOpenVidLabel, 0u);
    f.ExpectNothingElse();
  }
}

// In an RTC call both streams open as the PC's (20) and close without a
// body, for the RTC service by subscription; no channel, no admission.
TEST(ChanAssCtlStreams, RtcCallGoesToTheRtcServiceOnly) {
  ChanFixture f;
  InCall(f, mt::emrtc);
  Probe<CMtAssVidChan> send(mt::emChanSendAssVideo, 0);
  ChanFixture::Call().m_pcConfCtrl->m_bNeedEnterPwd = 1;
  for (const bool connected : {false, true}) {
    SCOPED_TRACE(connected ? "channel connected" : "channel idle");
    if (connected) send.Connect(11, mt::emPcStreamVidLab);
    for (const bool video : {false, true}) {
      SCOPED_TRACE(video ? "video stream" : "PC stream");
      f.Ui().Send(video ? svctest::Msg(ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, Bool(true)) : PcRequest(true, kPath));
      f.Bus().RunUntilIdle();
      f.Pa().Expect(ev::Ev_Mtpa_OpenAssStream_Cmd).With(U32(mt::emPcStreamVidLab)).WithBodyCount(1).WithUserData("");
      f.Ui().Send(video ? svctest::Msg(ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, Bool(false)) : PcRequest(false, kPath));
      f.Bus().RunUntilIdle();
      f.Pa().Expect(ev::Ev_Mtpa_CloseStream_Cmd).WithBodyCount(0).WithUserData("");
    }
  }
  EXPECT_TRUE(send.msgs.empty());
  f.ExpectNothingElse();
}

// A close reaches the channel only when it may have something to close.
TEST(ChanAssCtlStreams, CloseReachesTheChannelOnlyWhenSomethingIsSent) {
  const struct {
    const char* what;
    bool video;
    bool connected;
    bool pcRecorded;
    bool delivered;
  } rows[] = {
      {"PC close, idle, no PC", false, false, false, false},
      {"PC close, idle, a PC recorded", false, false, true, true},
      {"PC close, connected", false, true, false, true},
      {"video close, idle", true, false, true, false},
      {"video close, connected", true, true, false, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    ChanFixture f;
    InCall(f);
    Probe<CMtAssVidChan> send(mt::emChanSendAssVideo, 0);
    if (r.connected) send.Connect(11, r.video ? mt::emVideoStreamVidLab : mt::emPcStreamVidLab);
    if (r.pcRecorded) ChanFixture::Mgr().m_tPcAssSrc = Pc();
    f.Ui().Send(r.video ? svctest::Msg(ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, Bool(false)) : PcRequest(false, kPath));
    f.Bus().RunUntilIdle();
    EXPECT_EQ(send.msgs.size(), r.delivered ? 1u : 0u);
    f.ExpectNothingElse();
  }
}

// A PC stream waiting for its timer: a close leaves nothing to open; a new
// open keeps the wait (the protocol side is still closing the previous
// stream) and the timer opens the newest values.
TEST(ChanAssCtlStreams, NewRequestReplacesTheWaitingPcStream) {
  for (const bool reopen : {false, true}) {
    SCOPED_TRACE(reopen ? "open again" : "close");
    ChanFixture f;
    InCall(f);
    Probe<CMtAssVidChan> send(mt::emChanSendAssVideo, 0);
    send.Connect(11, mt::emVideoStreamVidLab);
    f.Ui().Send(PcRequest(true, kPath));
    f.Bus().RunUntilIdle();
    f.Pa().Expect(ev::Ev_Mtpa_CloseStream_Cmd);
    ChannelClosed(f, send);
    CMtChanMgr& mgr = ChanFixture::Mgr();
    ASSERT_EQ(mgr.m_bOpenPcAssWait, 1u);
    CMtMsg request = PcRequest(reopen, kPath, mt::emClientAppOrbAndroid);
    request.GetMutableBody<mt::TNetAddr>(1)->set_port(5003);
    f.Ui().Send(request);
    f.Bus().RunUntilIdle();
    EXPECT_TRUE(send.msgs.empty()) << "the channel got the request before the wait was over";
    EXPECT_EQ(mgr.m_bOpenPcAssWait, reopen ? 1u : 0u);
    EXPECT_EQ(mgr.m_emToOpenVidLabel, reopen ? static_cast<uint32_t>(mt::emPcStreamVidLab) : 0u);
    f.Bus().AdvanceBy(500ms + callouttest::kTimerSlack);
    if (reopen) {
      ASSERT_EQ(send.Names(), std::vector<std::string>{ev::Ev_MT_BLL_Conf_PcAssStream_Cmd});
      const auto* rtcp = send.msgs[0].Body<mt::TNetAddr>(1);
      ASSERT_NE(rtcp, nullptr);
      EXPECT_EQ(rtcp->port(), 5003u) << "the newest address";
      EXPECT_EQ(mgr.m_tPcAssSrc.app_type(), mt::emClientAppOrbAndroid);
      EXPECT_EQ(mgr.m_emToOpenVidLabel, 0u);
    }
    f.Bus().AdvanceBy(1s);
    EXPECT_EQ(send.msgs.size(), reopen ? 1u : 0u) << "opened once, or the replaced stream opened";
    f.ExpectNothingElse();
  }
}

// A new call stops the playing on every receive second-video channel.
TEST(ChanAssCtlStreams, CallStopsPlayingOnEveryReceiveSecondVideoChannel) {
  ChanFixture f;
  Probe<CMtAssVidChan> first(mt::emChanRecvAssVideo, 0);
  Probe<CMtAssVidChan> second(mt::emChanRecvAssVideo, 1, 2);
  f.InCall(mt::emsip);
  for (const auto* chan : {&first, &second}) {
    ASSERT_EQ(chan->Names(), std::vector<std::string>{ev::Ev_MT_BLL_Conf_PlayStream_Cmd});
    ASSERT_EQ(chan->msgs[0].bodies.size(), 1u);
    EXPECT_FALSE(chan->msgs[0].Body<mt::TBOOL32>(0)->value());
  }
}

// Playing without a call: the decoder names the receive channel.
TEST(ChanAssCtlStreams, PlayGoesToTheChannelOfTheDecoder) {
  ChanFixture f;
  Probe<CMtVidChan> video(mt::emChanRecvVideo, 0);
  Probe<CMtAssVidChan> content(mt::emChanRecvAssVideo, 0);
  const struct {
    const char* what;
    bool inCall;
    bool open;
    uint32_t comp;
    uint32_t index;
    int to;  // 0 none, 1 the video channel, 2 the content channel
  } rows[] = {
      {"main decoder", false, true, mt::emVidMainDecoder, 0, 1},
      {"second-video decoder", false, true, mt::emVidAssDecoder, 0, 2},
      {"second-video decoder 1: none", false, true, mt::emVidAssDecoder, 1, 0},
      {"another component", false, true, mt::emVidMainEncoder, 0, 0},
      {"open in a call", true, true, mt::emVidAssDecoder, 0, 0},
      {"stop in a call", true, false, mt::emVidAssDecoder, 0, 2},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    video.Clear();
    content.Clear();
    if (r.inCall && ChanFixture::Call().IsCallState(mt::emCallIdle)) f.InCall(mt::emsip);
    video.Clear();
    content.Clear();
    f.Ui().Send(svctest::Msg(ev::Ev_MT_BLL_Conf_PlayStream_Cmd, Bool(r.open), chantest::Addr("10.0.0.30", 6001),
                             U32(r.comp), U32(r.index)));
    f.Bus().RunUntilIdle();
    EXPECT_EQ(video.msgs.size(), r.to == 1 ? 1u : 0u);
    EXPECT_EQ(content.msgs.size(), r.to == 2 ? 1u : 0u);
  }
  // A body missing: nothing.
  video.Clear();
  f.Ui().Send(svctest::Msg(ev::Ev_MT_BLL_Conf_PlayStream_Cmd, Bool(false), chantest::Addr("10.0.0.30", 6001),
                           U32(mt::emVidMainDecoder)));
  f.Bus().RunUntilIdle();
  EXPECT_TRUE(video.msgs.empty());
}

// A main video channel's close arms the 2000 ms primary-video-off notice
// only when both main video channels of index 0 are idle.
TEST(ChanAssCtlStreams, PrimaryVideoOffWaitsForBothMainVideoChannels) {
  const struct {
    const char* what;
    bool sendConnected;
    bool recvConnected;
    bool notice;
  } rows[] = {
      {"both idle", false, false, true},
      {"receive still connected", false, true, false},
      {"send still connected", true, false, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    ChanFixture f;
    InCall(f);
    Probe<CMtVidChan> send(mt::emChanSendVideo, 0);
    Probe<CMtVidChan> recv(mt::emChanRecvVideo, 0);
    if (r.sendConnected) send.Connect(5);
    if (r.recvConnected) recv.Connect(6);
    // The play stop reaches the receive channel, which reports a close.
    recv.onMsg = [](const CMtMsg&) { ChanFixture::Mgr().NotifyUIPrimVidChanOff(); };
    f.Ui().Send(svctest::Msg(ev::Ev_MT_BLL_Conf_PlayStream_Cmd, Bool(false), mt::TNetAddr(),
                             U32(mt::emVidMainDecoder), U32(0)));
    f.Bus().RunUntilIdle();
    ASSERT_EQ(recv.msgs.size(), 1u);
    f.Bus().AdvanceBy(1900ms);
    f.Ui().ExpectNone(ev::Ev_MT_BLL_Conf_PrimoVideoOff_Ntf);
    f.Bus().AdvanceBy(100ms + callouttest::kTimerSlack);
    if (r.notice) f.Ui().Expect(ev::Ev_MT_BLL_Conf_PrimoVideoOff_Ntf);
    f.ExpectNothingElse();
  }
}

}  // namespace chanassctlstreams
