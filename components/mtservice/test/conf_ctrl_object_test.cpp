// The conference control object: one object, its map of 184 names with the
// five timers in one subscription, the chairman test by labels, and the reset
// of a call's end (keys and timers outlive it).

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "call_core_env.h"
#include "conf_ctrl_fixture.h"
#include "mtabstractinstance/mtapps.h"

namespace {

using namespace std::chrono_literals;
using confctrltest::ConfCtrlFixture;
using confctrltest::Id;
using confctrltest::Info;

TEST(ConfCtrlObject, SecondGetInstanceReturnsTheFirst) {
  callcoretest::CallObject call;
  CAbstractIns other;
  CMtConfCtrl* first = CMtConfCtrl::GetInstance(nullptr, &*call);
  EXPECT_EQ(CMtConfCtrl::GetInstance(&other, nullptr), first);
  EXPECT_EQ(first->m_pcMtCall, &*call);
  EXPECT_EQ(first->GetOwner(), nullptr);
  CMtConfCtrl::DestroyInstance();
  CMtConfCtrl::DestroyInstance();  // nothing left: nothing happens
}

// 184 names, each its own, and the five timers; one Ev_MT_Subscribe_Cmd
// holds every name.
TEST(ConfCtrlObject, MapHoldsEveryNameInOneSubscription) {
  mtbustest::BusHarness bus(mtbustest::BusHarnessOptions{true, false});
  mtbustest::FakePeer dispatch = bus.Fake(kMtDispatchApp);
  callcoretest::CallObject call;
  CMtConfCtrl* ctrl = CMtConfCtrl::GetInstance(nullptr, &*call);
  ASSERT_EQ(ctrl->Create(), 1u);
  bus.RunUntilIdle();
  auto sub = dispatch.Expect(ev::Ev_MT_Subscribe_Cmd);
  const auto* ids = sub.Found() ? sub.Msg().GetBody<mt::TSubsMsgID>(0) : nullptr;
  ASSERT_NE(ids, nullptr);
  dispatch.ExpectNothingElse();
  const std::vector<std::string> names = ctrl->GetMsgNames();
  EXPECT_EQ(names.size(), 184u);
  EXPECT_EQ(std::vector<std::string>(ids->msgid().begin(), ids->msgid().end()), names);
  for (const char* shared : {ev::Ev_MT_BLL_Conf_StartCustomVMP_Cmd, ev::Ev_Mtpa_SetCustomVMPParamResult_Rsp,
                             ev::Ev_Mtpa_MeetingType_Ntf, ev::Ev_Mtpa_ChangeMeeting_Rsp}) {
    EXPECT_TRUE(ctrl->IsMsgRegistered(shared)) << shared;
  }
  for (uint32_t timer : {CMtConfCtrl::kTimerPoll, CMtConfCtrl::kTimerApplyChair, CMtConfCtrl::kTimerApplySpeak,
                         CMtConfCtrl::kTimerApplyChimeIn, CMtConfCtrl::kTimerCancelMute}) {
    EXPECT_TRUE(ctrl->IsTimerRegistered(timer)) << timer;
  }
  CMtConfCtrl::DestroyInstance();
}

// The chairman test compares the local label with the conference's
// chairman: both unset reads as chairman, a flag alone decides nothing.
TEST(ConfCtrlObject, ChairmanIsTheLabelsNotAFlag) {
  callcoretest::CallObject call;
  CMtConfCtrl* ctrl = CMtConfCtrl::GetInstance(nullptr, &*call);
  EXPECT_TRUE(ctrl->IsChairman());
  *ctrl->m_tConfInfo.mutable_chairman() = Id(192, 3);
  EXPECT_FALSE(ctrl->IsChairman());
  ctrl->m_bIsChair = 1;
  EXPECT_FALSE(ctrl->IsChairman());
  ctrl->m_tLocalId = Id(192, 3);
  EXPECT_TRUE(ctrl->IsChairman());
  ctrl->m_tLocalId = Id(193, 3);
  EXPECT_FALSE(ctrl->IsChairman());
  CMtConfCtrl::DestroyInstance();
}

// The terminal lists come out in label order, whatever the order of arrival;
// incomplete labels never enter; a label alone replaces a named entry.
TEST(ConfCtrlObject, ListsAreOrderedByMcuThenTerminal) {
  callcoretest::CallObject call;
  CMtConfCtrl* ctrl = CMtConfCtrl::GetInstance(nullptr, &*call);
  ctrl->AddTerInfo(Info(193, 1, "c"));
  ctrl->AddTerInfo(Info(192, 7, "b"));
  ctrl->AddTerInfo(Info(192, 2, "a"));
  ctrl->AddTerInfo(Info(0, 4, "no mcu"));
  ctrl->AddTerLabel(Id(192, 0));
  ctrl->AddTerLabel(Id(0xFFFFFFFF, 1));
  mt::TRpMtInfo list;
  ctrl->GetOnLineTerList(list);
  ASSERT_EQ(list.mt_info_size(), 4);
  EXPECT_EQ(list.mt_info(0).alias(), "a");
  EXPECT_EQ(list.mt_info(1).alias(), "b");
  EXPECT_EQ(list.mt_info(2).alias(), "c");
  EXPECT_EQ(list.mt_info(3).label().mcu_id(), 0xFFFFFFFFu);
  ctrl->AddTerLabel(Id(192, 7));
  list.Clear();
  ctrl->GetOnLineTerList(list);
  EXPECT_FALSE(list.mt_info(1).has_alias());

  ctrl->SetTerLeftTimes(Id(192, 7), 1);
  ctrl->SetTerLeftTimes(Id(192, 7), -1);
  EXPECT_EQ(ctrl->m_vecTerLeftTimes.size(), 1u);
  EXPECT_EQ(ctrl->QueryTerLeftTimes(Id(192, 7)), -1);
  EXPECT_EQ(ctrl->QueryTerLeftTimes(Id(192, 8)), 0);
  CMtConfCtrl::DestroyInstance();
}

// After a call's end every per-conference field is empty; the conference
// information key keeps the last conference's, and an apply-chair timer
// armed before the end still fires.
TEST(ConfCtrlObject, CallEndClearsTheConferenceButNotTheKeyOrTheTimers) {
  ConfCtrlFixture f;
  f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_ApplyChairTimerOut_Ntf});
  f.InConference(mt::emrtc);
  f.Label(192, 2);
  f.Ui().Send(ev::Ev_MT_BLL_Conf_ApplyChair_Cmd);
  f.Bus().RunUntilIdle();
  CMtConfCtrl& ctrl = ConfCtrlFixture::Ctrl();
  EXPECT_TRUE(ctrl.IsLocal(Id(192, 2)));
  ctrl.m_tConfInfo.set_conf_name("weekly");
  ASSERT_TRUE(ctrl.SetConfInfoKey());

  f.Ui().Send(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, mtpbtest::U32(1));
  f.Pa().Send(svctest::Msg(ev::Ev_Mtpa_CallDisconnected_Ntf, mtpbtest::U32(mt::emDisconnect_Normal),
                           mtpbtest::U32(mt::emrtc)));
  f.Bus().RunUntilIdle();
  ASSERT_EQ(ConfCtrlFixture::Call().GetCallState(), mt::emCallIdle);
  EXPECT_FALSE(ctrl.m_tLocalId.has_mcu_id());
  EXPECT_TRUE(ctrl.m_mapYouAreSeeing.empty());
  EXPECT_TRUE(ctrl.m_mapTerStatus.empty());
  EXPECT_EQ(ctrl.m_tConfInfo.ByteSizeLong(), 0u);
  mt::TMtConfInfo kept;
  ASSERT_EQ(mtDscGetData("emMt_Rt_TConfinfo", &kept), 0);
  EXPECT_EQ(kept.conf_name(), "weekly");

  f.Bus().AdvanceBy(CMtConfCtrl::kApplyWaitMs * 1ms + callouttest::kTimerSlack);
  EXPECT_TRUE(f.Ui().Prepone(ev::Ev_MT_BLL_Conf_ApplyChairTimerOut_Ntf).Found());
}

// A conference call over each protocol reaches conference control with
// the call's protocol and the peer's flags.
TEST(ConfCtrlObject, ConferenceCallOverEachProtocolKnowsItsPeer) {
  for (const uint32_t protocol : {mt::emrtc, mt::emsip, mt::em323}) {
    SCOPED_TRACE(protocol);
    ConfCtrlFixture f;
    f.InConference(protocol, false, true);
    EXPECT_EQ(ConfCtrlFixture::Ctrl().m_pcMtCall->m_emCallProtocol, protocol);
    EXPECT_EQ(ConfCtrlFixture::Call().m_bPeerStackAfter5p0, 0u);
    EXPECT_EQ(ConfCtrlFixture::Call().m_bPeerSptConfSub, 1u);
  }
}

// A name outside the map is not conference control's: 0, passed on.
TEST(ConfCtrlObject, NameOutsideTheMapIsPassedOn) {
  callcoretest::CallObject call;
  CMtConfCtrl* ctrl = CMtConfCtrl::GetInstance(nullptr, &*call);
  ctrl->BuildMsgMap();
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_Conf_MakeCall_Cmd);
  EXPECT_EQ(ctrl->HandleMsg(&msg, 0, 0), 0u);
  CMtConfCtrl::DestroyInstance();
}

}  // namespace
