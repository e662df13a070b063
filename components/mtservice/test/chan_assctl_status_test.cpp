// What the manager tells about the second video: the conference's current
// sender (relayed once per change), the send and receive status the RTC
// service reports (with the PC encoder's start or stop and the agent's
// conference status), the answers to the desktop's queries, and the
// messages it hands to the PC's channel or relays.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chan_fixture.h"
#include "chan_mgr_fixture.h"
#include "conf/mtassvidchan.h"
#include "conf/mtconfctrl.h"
#include "mtmsg/msgnames.h"
#include "service_test_util.h"

namespace chanassctlstatus {

using chantest::ChanFixture;
using chanmgrtest::OnServiceTask;
using chanmgrtest::Probe;
using mtpbtest::Bool;
using mtpbtest::U32;

mt::TMtId Label(uint32_t mcu, uint32_t ter) {
  mt::TMtId id;
  id.set_mcu_id(mcu);
  id.set_ter_id(ter);
  return id;
}

mt::TAssVidStatus Status(uint32_t label, uint32_t state) {
  mt::TAssVidStatus status;
  status.set_vid_lab(static_cast<mt::EmMtVidLabel>(label));
  status.set_chan_state(static_cast<mt::EmMtChanState>(state));
  return status;
}

TEST(ChanAssCtlStatus, SameSenderTwiceIsRelayedOnce) {
  ChanFixture f;
  f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_DualStreamSender_Ntf});
  f.InCall(mt::emsip);
  for (const mt::TMtId& id : {Label(1, 2), Label(1, 2), Label(1, 3)}) {
    CMtMsg ntf = svctest::Msg(ev::Ev_Mtpa_DualStreamSender_Ntf, id);
    f.Pa().Send(ntf);
  }
  f.Bus().RunUntilIdle();
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_DualStreamSender_Ntf).With(Label(1, 2)).WithBodyCount(1);
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_DualStreamSender_Ntf).With(Label(1, 3)).WithBodyCount(1);
  f.ExpectNothingElse();
  EXPECT_EQ(ChanFixture::Mgr().m_tDualStreamSender.ter_id(), 3u);
  // Without a label the notice is conference control's.
  CMtMsg other = svctest::Msg(ev::Ev_Mtpa_DualStreamSender_Ntf, U32(1));
  EXPECT_EQ(ChanFixture::Mgr().HandleMsg(&other, 0, 0), 0u);

  // The desktop asks: the sender, to the asking session (the desktop side
  // takes no answers by subscription).
  f.Ui().Send(ev::Ev_MT_BLL_Conf_GetDualStreamSender_Req);
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_GetDualStreamSender_Rsp).With(Label(1, 3));
  f.ExpectNothingElse();
}

// The channels report the own sending and its end: the local label, then a
// cleared one, each with a flag without value.
TEST(ChanAssCtlStatus, OwnSenderAndItsEndAreNotified) {
  ChanFixture f;
  f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_DualStreamSender_Ntf});
  f.InCall(mt::emsip);
  ChanFixture::Call().m_pcConfCtrl->m_tLocalId = Label(1, 4);
  OnServiceTask(f, [] { ChanFixture::Mgr().NotifyUISelfAssSender(); });
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_DualStreamSender_Ntf).With(Label(1, 4)).With(mt::TBOOL32()).WithBodyCount(2);
  EXPECT_EQ(ChanFixture::Mgr().m_tDualStreamSender.ter_id(), 4u);
  OnServiceTask(f, [] { ChanFixture::Mgr().ClearAssSender(); });
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_DualStreamSender_Ntf).With(mt::TMtId()).With(mt::TBOOL32());
  f.ExpectNothingElse();
}

// The RTC service's reports: kept, announced, the PC encoder started or
// stopped (send side), the agent's conference status again; a report
// without both values of their kinds is dropped.
TEST(ChanAssCtlStatus, RtcStateReportsAreKeptAndAnnounced) {
  ChanFixture f;
  f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_AssSndSream_Status_Ntf, ev::Ev_MT_BLL_Conf_AssRcvSream_Status_Ntf,
                    ev::Ev_MT_BLL_Conf_PcAssStream_StartEnc_Ntf, ev::Ev_MT_BLL_Conf_PcAssStream_StopEnc_Ntf});
  f.Media().Subscribe({ev::Ev_MT_Agent_ConfStatus_Cmd});
  f.InCall(mt::emrtc);
  const struct {
    const char* what;
    bool send;
    uint32_t label;
    uint32_t state;
    const char* enc;  // the PC encoder notice, or null
  } rows[] = {
      {"send connected", true, mt::emPcStreamVidLab, mt::emChanConnected, ev::Ev_MT_BLL_Conf_PcAssStream_StartEnc_Ntf},
      {"send idle", true, mt::emPcStreamVidLab, mt::emChanIdle, ev::Ev_MT_BLL_Conf_PcAssStream_StopEnc_Ntf},
      {"receive connected", false, mt::emVideoStreamVidLab, mt::emChanConnected, nullptr},
  };
  mt::TAgentConfStatus agent;
  mt::TBOOL32 noFlag;
  noFlag.set_value(false);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    f.Pa().Send(svctest::Msg(r.send ? ev::Ev_Rtc_SendAssState_Ntf : ev::Ev_Rtc_RecvAssState_Ntf, U32(r.label),
                             U32(r.state)));
    f.Bus().RunUntilIdle();
    mt::TMtAssSndVidStatus snd;
    mt::TMtAssRcvVidStatus rcv;
    *snd.add_ass_vid_snd() = Status(r.label, r.state);
    *rcv.add_ass_vid_rcv() = Status(r.label, r.state);
    if (r.send) {
      f.Ui().Expect(ev::Ev_MT_BLL_Conf_AssSndSream_Status_Ntf).With(snd);
    } else {
      f.Ui().Expect(ev::Ev_MT_BLL_Conf_AssRcvSream_Status_Ntf).With(rcv);
    }
    f.Media().Expect(ev::Ev_MT_Agent_ConfStatus_Cmd).With(agent).With(noFlag);
    if (r.enc != nullptr) f.Ui().Expect(r.enc).WithBodyCount(0);
    f.ExpectNothingElse();
  }
  EXPECT_EQ(ChanFixture::Mgr().m_tAssSndVidStatus.ass_vid_snd_size(), 1);

  // Not both values of their kinds: dropped, the status kept.
  for (const char* name : {ev::Ev_Rtc_SendAssState_Ntf, ev::Ev_Rtc_RecvAssState_Ntf}) {
    SCOPED_TRACE(name);
    f.Pa().Send(svctest::Msg(name, U32(mt::emPcStreamVidLab)));
    f.Pa().Send(svctest::Msg(name, U32(7), U32(mt::emChanConnected)));
    f.Pa().Send(svctest::Msg(name, U32(mt::emPcStreamVidLab), U32(5)));
    f.Pa().Send(svctest::Msg(name, Bool(true), U32(mt::emChanConnected)));
    f.Pa().Send(svctest::Msg(name, U32(mt::emPcStreamVidLab), mt::TU32()));
    f.Bus().RunUntilIdle();
    f.ExpectNothingElse();
    f.Media().ExpectNothingElse();
  }
  EXPECT_EQ(ChanFixture::Mgr().m_tAssSndVidStatus.ass_vid_snd(0).chan_state(), mt::emChanIdle);
  EXPECT_EQ(ChanFixture::Mgr().m_tAssRcvVidStatus.ass_vid_rcv(0).vid_lab(), mt::emVideoStreamVidLab);

  // The desktop asks: the kept status, to the asking session.
  mt::TMtAssSndVidStatus snd;
  *snd.add_ass_vid_snd() = Status(mt::emPcStreamVidLab, mt::emChanIdle);
  mt::TMtAssRcvVidStatus rcv;
  *rcv.add_ass_vid_rcv() = Status(mt::emVideoStreamVidLab, mt::emChanConnected);
  f.Ui().Send(ev::Ev_MT_BLL_Conf_AssSndSream_Status_Req);
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_AssSndSream_Status_Rsp).With(snd);
  f.Ui().Send(ev::Ev_MT_BLL_Conf_AssRcvSream_Status_Req);
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_AssRcvSream_Status_Rsp).With(rcv);
  f.ExpectNothingElse();
}

// The PC's channel gets the encoder statistics while it sends the PC's
// stream, the activity while it carries the PC's label; the on-screen
// control is relayed to the desktop side.
TEST(ChanAssCtlStatus, PcMessagesGoToThePcChannelOrAreRelayed) {
  ChanFixture f;
  f.Ui().Subscribe({ev::Ev_MT_BLL_OsdCtrlPcAssStream_Ntf});
  f.InCall(mt::emsip);
  Probe<CMtAssVidChan> send(mt::emChanSendAssVideo, 0);
  const struct {
    const char* what;
    uint32_t label;
    bool connected;
    bool stats;   // the statistics reach the channel
    bool active;  // the activity reaches it
  } rows[] = {
      {"PC stream sent", mt::emPcStreamVidLab, true, true, true},
      {"PC label, not connected", mt::emPcStreamVidLab, false, false, true},
      {"video stream sent", mt::emVideoStreamVidLab, true, false, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    send.Clear();
    send.Idle();
    if (r.connected) {
      send.Connect(11, r.label);
    } else {
      send.m_emVidLab = r.label;
    }
    f.Ui().Send(svctest::Msg(ev::Ev_MT_BLL_Conf_MtRePortPCEncStatis_Cmd, U32(9)));
    f.Bus().RunUntilIdle();
    EXPECT_EQ(send.msgs.size(), r.stats ? 1u : 0u);
    send.Clear();
    f.Ui().Send(svctest::Msg(ev::Ev_MT_BLL_Conf_ChanActive_Cmd, Bool(true)));
    f.Ui().Send(ev::Ev_MT_BLL_Conf_ChanActive_Cmd);  // no flag: nothing
    f.Bus().RunUntilIdle();
    EXPECT_EQ(send.msgs.size(), r.active ? 1u : 0u);
  }
  CMtMsg osd = svctest::Msg(ev::Ev_MT_BLL_OsdCtrlPcAssStream_Cmd, U32(3), Bool(true));
  f.Ui().Send(osd);
  f.Ui().Expect(ev::Ev_MT_BLL_OsdCtrlPcAssStream_Ntf).With(U32(3)).With(Bool(true));
  f.ExpectNothingElse();
}

}  // namespace chanassctlstatus
