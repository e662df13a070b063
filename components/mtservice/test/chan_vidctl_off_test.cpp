// Main video off by the user (the RTC service's own command, or the
// connected main video channels), the query of it, and the peer's primary
// video off: the desktop's notice and the call record as an audio call.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chan_fixture.h"
#include "chan_vidctl_fixture.h"
#include "conf/mtassvidchan.h"
#include "conf/mtvidchan.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "structbase.pb.h"
#include "structcontacts.pb.h"

namespace chanvidctloff {

using chantest::ChanFixture;
using chanvidctl::ChanSpy;
using mtpbtest::Bool;
using mtpbtest::U32;
using svctest::Msg;
using Names = std::vector<std::string>;

// The desktop's query: the answer's value (a failure when none came). The
// answer goes back to the asking session (the desktop peer does not
// subscribe to it).
bool CloseMainVidAnswer(ChanFixture& f) {
  f.Ui().Send(ev::Ev_MT_BLL_Conf_GetCloseMainVid_Req);
  auto rsp = f.Ui().Expect(ev::Ev_MT_BLL_Conf_GetCloseMainVid_Rsp);
  if (!rsp.Found()) return false;
  rsp.WithBodyCount(1);
  const auto* off = rsp.Msg().GetBody<mt::TBOOL32>(0);
  EXPECT_NE(off, nullptr);
  return off != nullptr && off->value();
}

TEST(ChanVidctlMainVideoOff, WithRtcRegisteredTheRtcServiceGetsTheCommandAndNoChannelIsTold) {
  ChanFixture f;
  f.InCall(mt::emsip);
  f.Pa().Subscribe({ev::Ev_Mtpa_CloseStream_Cmd});
  mtbustest::FakePeer rtc = f.Bus().Fake("rtcsvc");
  rtc.Subscribe({ev::Ev_Rtc_Close_MainVid_Cmd});
  ChanSpy<CMtVidChan> send(mt::emChanSendVideo, 0);
  ChanSpy<CMtVidChan> recv(mt::emChanRecvVideo, 0);
  send.m_emChanState = mt::emChanConnected;
  recv.m_emChanState = mt::emChanConnected;
  svctest::WriteKey("emMt_Rt_IsRtcRigisted", Bool(true));
  EXPECT_FALSE(CloseMainVidAnswer(f));

  f.Ui().Send(Msg(ev::Ev_MT_BLL_Conf_MainVideoOff_Cmd, Bool(true), U32(3)));
  f.Bus().RunUntilIdle();
  rtc.Expect(ev::Ev_Rtc_Close_MainVid_Cmd).With(Bool(true)).With(U32(3)).WithBodyCount(2);
  rtc.ExpectNothingElse();
  EXPECT_TRUE(send.Names().empty());
  EXPECT_TRUE(recv.Names().empty());
  f.Pa().ExpectNothingElse();
  EXPECT_EQ(ChanFixture::Mgr().m_bUIVidOffCmd, 1u);
  f.Ui().Allow(ev::Ev_Rtc_Close_MainVid_Cmd);  // the session's own copy, if the bus sends one back
  EXPECT_TRUE(CloseMainVidAnswer(f));
}

TEST(ChanVidctlMainVideoOff, WithoutRtcEveryConnectedMainVideoChannelIsTold) {
  ChanFixture f;
  f.InCall(mt::emsip);
  mtbustest::FakePeer rtc = f.Bus().Fake("rtcsvc");
  rtc.Subscribe({ev::Ev_Rtc_Close_MainVid_Cmd});
  svctest::WriteKey("emMt_Rt_IsRtcRigisted", Bool(false));
  const struct {
    const char* what;
    uint32_t send;
    uint32_t recv;
  } rows[] = {
      {"both connected", mt::emChanConnected, mt::emChanConnected},
      {"only the receive channel", mt::emChanIdle, mt::emChanConnected},
      {"neither", mt::emChanIdle, mt::emChanIdle},
  };
  f.Pa().Subscribe({ev::Ev_Mtpa_CloseStream_Cmd});
  mtlogtest::ErrorLogCapture errors(f.Calls().Fixture().Base() + "/mainvideo_off.log");
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    ChanSpy<CMtVidChan> send(mt::emChanSendVideo, 0);
    ChanSpy<CMtVidChan> recv(mt::emChanRecvVideo, 0);
    ChanSpy<CMtAssVidChan> ass(mt::emChanSendAssVideo, 0);  // not a main video channel
    send.m_emChanState = r.send;
    send.m_tConfHandle.set_chan(31);
    recv.m_emChanState = r.recv;
    recv.m_tConfHandle.set_chan(32);
    ass.m_emChanState = mt::emChanConnected;
    f.Ui().Send(ev::Ev_MT_BLL_Conf_MainVideoOff_Cmd);
    f.Bus().RunUntilIdle();
    const Names off{ev::Ev_MT_BLL_Conf_MainVideoOff_Cmd};
    EXPECT_EQ(send.Names(), r.send == mt::emChanConnected ? off : Names{});
    EXPECT_EQ(recv.Names(), r.recv == mt::emChanConnected ? off : Names{});
    EXPECT_TRUE(ass.Names().empty());
    // The channels close their streams, send channels first.
    if (r.send == mt::emChanConnected) f.Pa().Expect(ev::Ev_Mtpa_CloseStream_Cmd).With(*send.GetConfHandler());
    if (r.recv == mt::emChanConnected) f.Pa().Expect(ev::Ev_Mtpa_CloseStream_Cmd).With(*recv.GetConfHandler());
    f.Pa().ExpectNothingElse();
    EXPECT_EQ(ChanFixture::Mgr().m_bUIVidOffCmd, 1u);
    EXPECT_TRUE(CloseMainVidAnswer(f));
    rtc.ExpectNothingElse();
  }
  EXPECT_EQ(errors.Text(), "");
}

TEST(ChanVidctlMainVideoOff, TheReleaseOfTheCallClearsIt) {
  ChanFixture f;
  f.InCall(mt::emsip);
  f.Ui().Send(ev::Ev_MT_BLL_Conf_MainVideoOff_Cmd);
  f.Bus().RunUntilIdle();
  EXPECT_TRUE(CloseMainVidAnswer(f));
  f.Pa().Send(ev::Ev_Mtpa_CallDisconnected_Ntf, U32(mt::emDisconnect_Normal));
  f.ClearAll();
  EXPECT_FALSE(CloseMainVidAnswer(f));
}

// The peer's primary video off: in a point-to-point call with both main
// video channels idle the desktop learns it and the call becomes an audio
// call in the records; otherwise only the flag changes.
TEST(ChanVidctlPrimoVideoOff, TheNoticeAndTheAudioRecordOnlyWithBothMainChannelsIdle) {
  const struct {
    const char* what;
    uint32_t send;
    uint32_t recv;
    bool userOff;       // the user switched the main video off before
    bool mcc;           // the call is a conference
    uint32_t flag;      // m_bPrimoVideoOff after
    bool notice;
  } rows[] = {
      {"both idle", mt::emChanIdle, mt::emChanIdle, false, false, 1, true},
      {"send connected", mt::emChanConnected, mt::emChanIdle, false, false, 1, false},
      {"receive connected", mt::emChanIdle, mt::emChanConnected, false, false, 1, false},
      {"after the user's own main video off", mt::emChanIdle, mt::emChanIdle, true, false, 0, false},
      {"in a conference", mt::emChanIdle, mt::emChanIdle, false, true, 1, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    ChanFixture f;
    f.InCall(mt::emsip);
    svctest::WriteKey("emMt_Rt_IsRtcRigisted", Bool(false));
    if (r.userOff) {
      f.Ui().Send(ev::Ev_MT_BLL_Conf_MainVideoOff_Cmd);
      f.ClearAll();
    }
    ChanFixture::Chan(mt::emChanSendVideo, 0).m_emChanState = r.send;
    ChanFixture::Chan(mt::emChanRecvVideo, 0).m_emChanState = r.recv;
    if (r.mcc) ChanFixture::Call().EnterCallState(mt::emCallMCC);
    const mt::TMTCallRecord before = ChanFixture::Call().m_tCallRecord;
    ASSERT_EQ(before.calltype(), mt::emVideo);

    f.Pa().Send(ev::Ev_Mtpa_PrimoVideoOff_Ntf);
    f.Bus().RunUntilIdle();
    EXPECT_EQ(ChanFixture::Mgr().m_bPrimoVideoOff, r.flag);
    if (r.notice) {
      f.Ui().Expect(ev::Ev_MT_BLL_Conf_PrimoVideoOff_Ntf).WithBodyCount(0);
      mt::TMTCallRecord audio = before;
      audio.set_calltype(mt::emAudio);
      f.Record().Expect(ev::Ev_MT_RecordModify_Req).With(audio).WithBodyCount(1);
    }
    f.Record().ExpectNothingElse();
    ChanFixture::Chan(mt::emChanSendVideo, 0).m_emChanState = mt::emChanIdle;
    ChanFixture::Chan(mt::emChanRecvVideo, 0).m_emChanState = mt::emChanIdle;
    f.ExpectNothingElse();
  }
}

// The notice 2 s after both main video channels closed: only while the call
// is point to point.
TEST(ChanVidctlPrimoVideoOff, TheTimerTellsTheDesktopInAPointToPointCall) {
  const struct {
    const char* what;
    bool mcc;
    bool notice;
  } rows[] = {
      {"point to point", false, true},
      {"conference", true, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    ChanFixture f;
    f.InCall(mt::emsip);
    mtbustest::FakePeer timer = f.Bus().Fake("timer");
    if (r.mcc) ChanFixture::Call().EnterCallState(mt::emCallMCC);
    chanvidctl::FireServiceTimer(f.Bus(), timer, CMtChanMgr::kTimerPrimoVideoOff);
    if (r.notice) f.Ui().Expect(ev::Ev_MT_BLL_Conf_PrimoVideoOff_Ntf).WithBodyCount(0);
    f.Record().ExpectNothingElse();
    f.ExpectNothingElse();
  }
}

// The whole road: both main video channels close, and 2 s later the
// desktop learns that the call has no main video.
TEST(ChanVidctlPrimoVideoOff, TwoSecondsAfterBothMainVideoChannelsClosedTheDesktopIsTold) {
  using namespace std::chrono_literals;
  ChanFixture f;
  f.InCall(mt::emsip);
  const struct {
    uint32_t type;
    uint32_t chan;
  } chans[] = {{mt::emChanSendVideo, 41}, {mt::emChanRecvVideo, 42}};
  for (const auto& c : chans) {
    CMtChan& chan = ChanFixture::Chan(c.type, 0);
    chan.m_emChanState = mt::emChanConnected;
    chan.m_tConfHandle.set_chan(c.chan);
  }
  mtlogtest::ErrorLogCapture errors(f.Calls().Fixture().Base() + "/primo_road.log");
  for (const auto& c : chans) f.Disconnect(c.type, 0, c.chan);
  EXPECT_EQ(errors.Text(), "");
  f.Bus().AdvanceBy(1800ms);
  f.Ui().ExpectNone(ev::Ev_MT_BLL_Conf_PrimoVideoOff_Ntf);
  EXPECT_TRUE(callouttest::AdvanceUntilArrived(f.Bus(), f.Ui(), ev::Ev_MT_BLL_Conf_PrimoVideoOff_Ntf, 400ms));
  f.Ui().Prepone(ev::Ev_MT_BLL_Conf_PrimoVideoOff_Ntf).WithBodyCount(0);
  f.Bus().AdvanceBy(3000ms);
  f.Ui().ExpectNone(ev::Ev_MT_BLL_Conf_PrimoVideoOff_Ntf);
}

}  // namespace chanvidctloff
