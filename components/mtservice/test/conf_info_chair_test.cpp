// The conference information and its chair: a chair gained asks every other
// terminal's status, a chair lost stops polling, and the apply-speak wait.

#include <chrono>

#include <gtest/gtest.h>

#include "conf_ctrl_fixture.h"

namespace {

using namespace std::chrono_literals;
using confctrltest::ConfCtrlFixture;
using confctrltest::Id;
using confctrltest::Info;

TEST(ConfInfoChair, GainedChairAsksEveryOtherStatus) {
  ConfCtrlFixture f;
  f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_ConfInfo_Ntf});
  f.Pa().Subscribe({ev::Ev_Mtpa_TerGetTerStatus_Req});
  f.InConference(mt::emsip);
  f.Label(192, 2);
  CMtConfCtrl& ctrl = ConfCtrlFixture::Ctrl();
  ctrl.AddTerInfo(Info(192, 4));
  ctrl.AddTerInfo(Info(192, 2));
  ctrl.AddTerInfo(Info(192, 3));
  *ctrl.m_tConfInfo.mutable_chairman() = Id(192, 5);
  mt::TMtConfInfo info;
  *info.mutable_chairman() = Id(192, 2);
  f.Pa().Send(ev::Ev_Mtpa_GetConfInfo_Rsp, info);
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_ConfInfo_Ntf);
  f.Pa().Expect(ev::Ev_Mtpa_TerGetTerStatus_Req).With(Id(192, 3));
  f.ExpectNothingElse();
  f.Bus().AdvanceBy(100ms);  // the next one a 3 ms timer later
  f.Pa().Expect(ev::Ev_Mtpa_TerGetTerStatus_Req).With(Id(192, 4));
  f.ExpectNothingElse();
}

TEST(ConfInfoChair, LostChairStopsAPausedPoll) {
  ConfCtrlFixture f;
  f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_SimpleConfInfo_Ntf, ev::Ev_MT_BLL_Conf_PollState_Ntf});
  f.Pa().Subscribe({ev::Ev_Mtpa_CancelSendThisTer_Cmd});
  f.InConference(mt::emrtc);
  f.Label(192, 2);
  CMtConfCtrl& ctrl = ConfCtrlFixture::Ctrl();
  *ctrl.m_tConfInfo.mutable_chairman() = Id(192, 2);
  ctrl.m_tPollInfo.set_action(mt::emPause);
  mt::TMtSimpConfInfo simple;
  *simple.mutable_chairman() = Id(192, 5);
  f.Pa().Send(ev::Ev_Mtpa_SimpleConfInfo_Ntf, simple);
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_SimpleConfInfo_Ntf);
  auto state = f.Ui().Expect(ev::Ev_MT_BLL_Conf_PollState_Ntf);
  const auto* poll = state.Found() ? state.Msg().GetBody<mt::TMtPollInfo>(0) : nullptr;
  ASSERT_NE(poll, nullptr);
  EXPECT_EQ(poll->action(), mt::emStop);
  f.Pa().Expect(ev::Ev_Mtpa_CancelSendThisTer_Cmd).WithBodyCount(0);
  f.ExpectNothingElse();
}

TEST(ConfInfoChair, ApplySpeakTimesOutUnlessLocalSpeaks) {
  for (const bool local : {false, true}) {
    SCOPED_TRACE(local);
    ConfCtrlFixture f;
    f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_ApplySpeakTimerOut_Ntf});
    f.InConference(mt::emsip);
    f.Label(192, 2);
    f.Ui().Send(ev::Ev_MT_BLL_Conf_ApplySpeak_Cmd);  // the wait for the floor begins
    mt::TMtConfInfo info;
    *info.mutable_speaker() = local ? Id(192, 2) : Id(192, 5);
    f.Pa().Send(ev::Ev_Mtpa_GetConfInfo_Rsp, info);
    f.ClearAll();
    f.Bus().AdvanceBy(30200ms);
    if (local) {
      f.Ui().ExpectNone(ev::Ev_MT_BLL_Conf_ApplySpeakTimerOut_Ntf);
    } else {
      f.Ui().Expect(ev::Ev_MT_BLL_Conf_ApplySpeakTimerOut_Ntf).WithBodyCount(0);
    }
    f.ExpectNothingElse();
  }
}

}  // namespace
