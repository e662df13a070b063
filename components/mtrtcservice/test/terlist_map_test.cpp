// The conference control's message map as the bus sees it: one
// subscription with every name of the map except the names only the adapter
// binding posts, which are bound without being subscribed.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtrtcadp.h"
#include "mtrtccommon.h"
#include "mtrtcconfctrl.h"
#include "structcommon.pb.h"

namespace {

// The conference map, in its order.
const char* const kTerMapNames[] = {
    ev::Ev_Rtc_Close_MainVid_Cmd, ev::Ev_Mtpa_CloseStream_Cmd, ev::Ev_Mtpa_OpenAssStream_Cmd, ev::Ev_MT_RtcPlay_Cmd,
    ev::Ev_Mtpa_TerGetAllTerName_Req, ev::Ev_Mtpa_TerGetRangeTer_Cmd, ev::Ev_Mtpa_Confsubscribe_Cmd,
    ev::Ev_Rtc_SetParticipantsCountSubMode_Cmd, ev::Ev_MT_GetOffer_Ntf, ev::Ev_MT_GetAnswer_Ntf,
    ev::Ev_MT_FingerPrint_Ntf, ev::Ev_MT_IceRestart_Req, ev::Ev_MT_Transport_Rsp, ev::Ev_MT_Pubanswer_Ntf,
    ev::Ev_MT_Suboffer_Ntf, ev::Ev_MT_Streamlist_Rsp, ev::Ev_MT_Streamlist_Ntf, ev::Ev_MT_Terminallist_Rsp,
    ev::Ev_MT_Terminallist_Ntf, ev::Ev_MT_TerminalAssign_Ntf, ev::Ev_MT_SubscribeError_Ntf,
    ev::Ev_Rtc_ConfPassword_Cmd, ev::Ev_Mtpa_McGetTerPwd_Rsp, ev::Ev_Rtc_MixStreamlist_Ntf,
    ev::Ev_Mtpa_MakeMeChair_Req, ev::Ev_Rtc_MakeMeChair_Rsp, ev::Ev_Rtc_ChairApply_Ntf,
    ev::Ev_Mtpa_WithdrawChair_Cmd, ev::Ev_Rtc_WithdrawChair_Ntf, ev::Ev_Mtpa_ChairTransfer_Req, ev::Ev_Rtc_Chair_Ntf,
    ev::Ev_Mtpa_Broadcast_Req, ev::Ev_Rtc_Broadcast_Rsp, ev::Ev_Mtpa_Broadcast_Cmd, ev::Ev_Mtpa_CancelBroadcast_Cmd,
    ev::Ev_Rtc_CancelSeenByAll_Ntf, ev::Ev_Mtpa_ApplyMcSpeak_Req, ev::Ev_Rtc_TerApplySpeak_Ntf,
    ev::Ev_Rtc_SeenByAll_Ntf, ev::Ev_Mtpa_ChairInviteTer_Req, ev::Ev_Rtc_ChairInviteFailed_Ntf,
    ev::Ev_Mtpa_EndConf_Cmd, ev::Ev_Mtpa_DropTer_Cmd, ev::Ev_Rtc_ConfWillEnd_Ntf, ev::Ev_Mtpa_GetConfInfo_Req,
    ev::Ev_Rtc_ConfInfo_Rsp, ev::Ev_Rtc_SimpleConfInfo_Ntf, ev::Ev_Mtpa_ModifyVmpShowAlias_Req,
    ev::Ev_Mtpa_ModifyConfName_Req, ev::Ev_Mtpa_ModifyConfOpne_Req, ev::Ev_Mtpa_ModifyConfPwd_Req,
    ev::Ev_Mtpa_ModifyConfDualMode_Req, ev::Ev_Mtpa_ModifyDuration_Req, ev::Ev_Mtpa_SetConfDumb_Req,
    ev::Ev_Mtpa_SetConfNoDisturb_Req, ev::Ev_Mtpa_SetWaterMark_Req, ev::Ev_Rtc_ModifyConf_Rsp,
    ev::Ev_Mtpa_ReqProlong_Req, ev::Ev_Rtc_ReqProlong_Rsp, ev::Ev_Rtc_ConfDelay_Ntf, ev::Ev_Rtc_McGetTerStatus_Req,
    ev::Ev_Mtpa_McGetTerStatus_Rsp, ev::Ev_Rtc_TerGetTerStatus_Ntf, ev::Ev_Mtpa_MakeTerMute_Cmd,
    ev::Ev_Mtpa_MakeTerQuiet_Cmd, ev::Ev_Rtc_MakeTerMute_Cmd, ev::Ev_Rtc_MakeTerQuiet_Cmd,
    ev::Ev_Rtc_McSetAudioVolume_Cmd, ev::Ev_Mtpa_CancelTerMute_Cmd, ev::Ev_Rtc_CancelMute_Cmd,
    ev::Ev_Mtpa_GetMtListStatus_Req, ev::Ev_MtRtc_GetConfInfo_Req, ev::Ev_Rtc_ApplyChimeIn_Ntf,
    ev::Ev_Rtc_ChimeInState_Ntf, ev::Ev_Mtpa_ApplyChiemeIn_Cmd, ev::Ev_Mtpa_ChiemeIn_Cmd,
    ev::Ev_Mtpa_MakeTerChimeIn_Cmd, ev::Ev_Mtpa_RemoveTerChimeIn_Cmd, ev::Ev_Rtc_VipList_Ntf,
    ev::Ev_Rtc_SimpleMsg_Ntf, ev::Ev_Rtc_VmpParam_Ntf, ev::Ev_Rtc_SeeBroadcast_Cmd, ev::Ev_Mtpa_FeccMsg_Cmd,
    ev::Ev_Rtc_FeccMsg_Ntf, ev::Ev_Rtc_FlowCtrl_Cmd, ev::Ev_Rtc_ChangeMeeting_Ntf, ev::Ev_Rtc_Custommsg_Rsp,
    ev::Ev_Rtc_WaterMark_Ntf, ev::Ev_Mtpa_ApplyChangeMeeting_Req, ev::Ev_Rtc_ChangeMeeting_Rsp,
    ev::Ev_MT_RtcGetTerInfo_Cmd, ev::Ev_Rtc_TermianlInfo_Rsp, ev::Ev_Rtc_VideoAlias_Req, ev::Ev_Mtpa_VideoAlias_Rsp,
    ev::Ev_Mtpa_TerGetTerAlias_Req, ev::Ev_Rtc_TerGetTerAlias_Rsp,
};
// The list has to follow the conference control's own map by hand. This count stops the build when
// a name is added or dropped here without the number being changed; whether the list agrees with
// the map is for the test to find out.
static_assert(std::size(kTerMapNames) == 96);

// BuildMsgMap is run on a control made from two null pointers, and the fake peer "dispatch"
// receives what it posts. The subscription is then compared with the bus names of the list, and
// the remaining names are looked up in the control itself.
TEST(TerMapTest, ConferenceControlSubscribesTheBusNamesOfItsMapInOneCommand) {
  // A fake bus: the subscription arrives as it is posted.
  mtbustest::BusHarness bus(mtbustest::BusHarnessOptions{.manualClock = true, .startDispatch = false});
  // The peer has to exist before BuildMsgMap posts, since the bus's own dispatcher is not started
  // and the command would otherwise find no receiver.
  mtbustest::FakePeer dispatch = bus.Fake("dispatch");
  CMtRtcConfCtrl conf(nullptr, nullptr);
  conf.BuildMsgMap();
  bus.RunUntilIdle();

  auto sub = dispatch.Expect(ev::Ev_MT_Subscribe_Cmd);
  ASSERT_TRUE(sub.Found());
  sub.WithBodyCount(1);
  const auto* ids = sub.Msg().GetBody<mt::TSubsMsgID>(0);
  ASSERT_NE(ids, nullptr);
  // Copied in the order of arrival and left unsorted, so the comparison also checks that the names
  // go out ascending.
  const std::vector<std::string> subscribed(ids->msgid().begin(), ids->msgid().end());
  dispatch.ExpectNothingElse();  // one command, nothing else

  std::vector<std::string> busNames;
  std::vector<std::string> bindingNames;
  // RtcIsBindingName decides the side: names posted by the adapter binding must be missing from
  // the subscription, yet be registered.
  for (const char* name : kTerMapNames) (RtcIsBindingName(name) ? bindingNames : busNames).push_back(name);
  std::sort(busNames.begin(), busNames.end());
  EXPECT_EQ(subscribed, busNames) << "the bus names of the map, ascending";
  // Without this check the loop below could run zero times and still pass.
  EXPECT_FALSE(bindingNames.empty());
  for (const std::string& name : bindingNames) {
    EXPECT_TRUE(conf.IsMsgRegistered(name)) << name << " is bound for the binding's own posts";
  }
  // Subscribed and binding names together must be the whole map; an extra registration that is
  // missing from the list shows up here.
  EXPECT_EQ(conf.GetMsgNames().size(), std::size(kTerMapNames));
  // A name listed twice would keep the count at 96 while another one was missing, so the set must
  // be as large as the array.
  EXPECT_EQ(std::set<std::string>(std::begin(kTerMapNames), std::end(kTerMapNames)).size(), std::size(kTerMapNames));
  // The retry timer must be bound as well by now, without any conference having been joined.
  EXPECT_TRUE(conf.IsTimerRegistered(kTimerRtcRetrySubErr));
}

}  // namespace
