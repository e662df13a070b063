// The channel manager's map and table: the 38 names and three timers in one
// subscription, the data-switch record with one entry per type, and the end
// of a call, which returns every channel to idle and the manager to its
// values after construction.

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "call_core_env.h"
#include "chan_fixture.h"
#include "chan_mgr_fixture.h"
#include "conf/mtassvidchan.h"
#include "mtabstractinstance/mtapps.h"
#include "mtmsg/msgnames.h"

namespace chanmgrtable {

using chantest::ChanFixture;
using chanmgrtest::Probe;
using mtpbtest::Bool;
using mtpbtest::U32;
using namespace std::chrono_literals;

TEST(ChanMgrTable, MapHoldsThe38NamesInOneSubscription) {
  mtbustest::BusHarness bus(mtbustest::BusHarnessOptions{true, false});
  mtbustest::FakePeer dispatch = bus.Fake(kMtDispatchApp);
  callcoretest::CallObject call;  // no channel counts: no channel subscribes
  CMtChanMgr* mgr = CMtChanMgr::GetInstance(nullptr, &*call);
  ASSERT_EQ(mgr->Create(), 1u);
  bus.RunUntilIdle();
  auto sub = dispatch.Expect(ev::Ev_MT_Subscribe_Cmd);
  const auto* ids = sub.Found() ? sub.Msg().GetBody<mt::TSubsMsgID>(0) : nullptr;
  ASSERT_NE(ids, nullptr);
  dispatch.ExpectNothingElse();
  std::vector<std::string> want = {
      ev::Ev_MT_BLL_Conf_PlayStream_Cmd,          ev::Ev_MT_BLL_Conf_MtRePortPCEncStatis_Cmd,
      ev::Ev_MT_BLL_Conf_PcAssStream_Cmd,         ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd,
      ev::Ev_MT_BLL_Conf_GetDualStreamSender_Req, ev::Ev_MT_CodecNeedKeyFrame_Ntf,
      ev::Ev_MT_BLL_CodecIFramRequest_Cmd,        ev::Ev_MT_BLL_Conf_GetCloseMainVid_Req,
      ev::Ev_MT_BLL_Conf_AssSndSream_Status_Req,  ev::Ev_MT_BLL_Conf_AssRcvSream_Status_Req,
      ev::Ev_MT_BLL_Conf_RemoteLoop_Cmd,          ev::Ev_MT_BLL_GetRemoteLoopState_Req,
      ev::Ev_Mtpa_DualStreamSender_Ntf,           ev::Ev_Mtpa_McAdjustRes_Ntf,
      ev::Ev_Mtpa_McAdjustFps_Ntf,                ev::Ev_Mtpa_McReqTerSendAss_Cmd,
      ev::Ev_Mtpa_ConfSetChanRcvAddr_Cmd,         ev::Ev_Mtpa_ConfSetChanSndAddr_Cmd,
      ev::Ev_MT_BLL_Conf_ChanActive_Cmd,          ev::Ev_MT_BLL_Conf_MainVideoOff_Cmd,
      ev::Ev_MT_CodecBweStatus_Ntf,               ev::Ev_Mtpa_PeerBandWidth_Ntf,
      ev::Ev_MT_BLL_Conf_FeccCameraAutoFocus_Cmd, ev::Ev_MT_BLL_Conf_FeccCameraSelect_Cmd,
      ev::Ev_MT_BLL_Conf_FeccCameraFocus_Cmd,     ev::Ev_MT_BLL_Conf_FeccCameraZoom_Cmd,
      ev::Ev_MT_BLL_Conf_FeccCameraBright_Cmd,    ev::Ev_MT_BLL_Conf_FeccCameraPreset_Cmd,
      ev::Ev_MT_BLL_Conf_FeccCameraPantilt_Cmd,   ev::Ev_MT_BLL_Conf_FeccVideoSourceSel_Cmd,
      ev::Ev_Mtpa_FeccMsg_Ntf,                    ev::Ev_Mtpa_PrimoVideoOff_Ntf,
      ev::Ev_Mtpa_ChanMultiCastAddr_Ntf,          ev::Ev_Mtpa_ChanConnectedEnd_Ntf,
      ev::Ev_MT_BLL_OsdCtrlPcAssStream_Cmd,       ev::Ev_MT_BLL_GetAudRmtLoopState_Req,
      ev::Ev_Rtc_SendAssState_Ntf,                ev::Ev_Rtc_RecvAssState_Ntf,
  };
  ASSERT_EQ(want.size(), 38u);
  std::sort(want.begin(), want.end());
  EXPECT_EQ(mgr->GetMsgNames(), want);
  EXPECT_EQ(std::vector<std::string>(ids->msgid().begin(), ids->msgid().end()), want);
  for (uint32_t timer : {CMtChanMgr::kTimerGetBweStatus, CMtChanMgr::kTimerPrimoVideoOff, CMtChanMgr::kTimerOpenPcAss}) {
    EXPECT_TRUE(mgr->IsTimerRegistered(timer)) << timer;
  }
  CMtChanMgr::DestroyInstance();
}

// Entry t of the data-switch record is type t's, for the ten types that can
// have channels, with one empty row per channel of the type.
TEST(ChanMgrTable, DataSwitchRecordHasTenEntriesInTypeOrder) {
  ChanFixture f;
  const mt::TMutiChanDsInfo& info = ChanFixture::Mgr().m_tMutiChanDsInfo;
  ASSERT_EQ(info.chan_info_size(), 10);
  const int rows[10] = {1, 1, 1, 1, 0, 0, 1, 1, 1, 1};  // no second audio
  for (int t = 0; t < 10; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(static_cast<int>(info.chan_info(t).chan_type()), t);
    EXPECT_EQ(info.chan_info(t).one_chan_info_size(), rows[t]);
  }
}

// The end of a call: the manager's values after construction, the channel
// objects kept and idle, and a PC stream that waited for its timer is not
// opened any more.
TEST(ChanMgrTable, ReleaseResetsTheManagerAndIdlesTheChannels) {
  ChanFixture f;
  f.InCall(mt::emsip);
  CMtChanMgr& mgr = ChanFixture::Mgr();
  std::vector<CMtChan*> objects;
  for (uint32_t type : {0u, 1u, 2u, 3u, 7u, 8u, 9u}) objects.push_back(mgr.GetChan(type, 0));
  for (CMtChan* chan : objects) {
    ASSERT_NE(chan, nullptr);
    chan->m_emChanState = mt::emChanConnected;
  }
  Probe<CMtAssVidChan> send(mt::emChanSendAssVideo, 0);
  send.Connect(11, mt::emPcStreamVidLab);
  mgr.m_wLocalPhyBand = 512;
  mgr.m_wPeerPhyBand = 256;
  mgr.m_wSndTotolBit = 1000;
  mgr.m_bRemoteLoop = 1;
  mgr.m_bUIVidOffCmd = 1;
  mgr.m_bRobDualStreamFlag = 1;
  mgr.m_bPrimoVideoOff = 1;
  mgr.m_tPcAssSrc.set_ip("10.0.0.20");
  mgr.m_tPcAssSrc.set_app_type(mt::emClientAppOrbWindows);
  mgr.m_vecPcAssPath = {"x*0"};
  mgr.m_tDualStreamSender.set_mcu_id(1);
  mgr.m_tDualStreamSender.set_ter_id(2);
  mgr.m_tAssSndVidStatus.add_ass_vid_snd()->set_vid_lab(mt::emPcStreamVidLab);
  // A PC stream waits for its timer (the channel reports a close).
  mgr.m_emToOpenVidLabel = mt::emPcStreamVidLab;
  mgr.m_tToOpenPcRtcp = chantest::Addr("10.0.0.20", 5001);
  send.onMsg = [&mgr](const CMtMsg&) { mgr.OpenAssStream(); };
  f.Ui().Send(ev::Ev_MT_BLL_Conf_ChanActive_Cmd, Bool(true));  // handed to the PC's channel
  f.Bus().RunUntilIdle();
  ASSERT_EQ(send.Names(), std::vector<std::string>{ev::Ev_MT_BLL_Conf_ChanActive_Cmd});
  ASSERT_EQ(mgr.m_bOpenPcAssWait, 1u);
  send.Clear();
  send.onMsg = nullptr;
  send.Idle();

  f.Pa().Send(svctest::Msg(ev::Ev_Mtpa_CallDisconnected_Ntf, U32(mt::emDisconnect_Normal), U32(mt::emsip)));
  f.Bus().RunUntilIdle();
  ASSERT_EQ(ChanFixture::Call().GetCallState(), mt::emCallIdle);
  EXPECT_EQ(mgr.m_wLocalPhyBand, 8192);
  EXPECT_EQ(mgr.m_wPeerPhyBand, 8192);
  EXPECT_EQ(mgr.m_wSndTotolBit, 0);
  EXPECT_EQ(mgr.m_bRemoteLoop, 0u);
  EXPECT_EQ(mgr.m_bUIVidOffCmd, 0u);
  EXPECT_EQ(mgr.m_bRobDualStreamFlag, 0u);
  EXPECT_EQ(mgr.m_bPrimoVideoOff, 0u);
  EXPECT_EQ(mgr.m_tPcAssSrc.app_type(), mt::emClientAppMTCEnd);
  EXPECT_TRUE(mgr.m_tPcAssSrc.ip().empty());
  EXPECT_TRUE(mgr.m_vecPcAssPath.empty());
  EXPECT_FALSE(mgr.m_tDualStreamSender.has_mcu_id());
  EXPECT_EQ(mgr.m_tAssSndVidStatus.ass_vid_snd_size(), 0);
  EXPECT_EQ(mgr.m_emToOpenVidLabel, 0u);
  EXPECT_EQ(mgr.m_bOpenPcAssWait, 0u);
  for (size_t i = 0; i < objects.size(); ++i) {
    EXPECT_EQ(objects[i]->m_emChanState, static_cast<uint32_t>(mt::emChanIdle)) << i;
  }
  EXPECT_EQ(mgr.m_tMutiChanDsInfo.chan_info_size(), 10);
  f.Bus().AdvanceBy(1s);
  EXPECT_TRUE(send.msgs.empty()) << "the waiting PC stream opened after the call";
}

}  // namespace chanmgrtable
