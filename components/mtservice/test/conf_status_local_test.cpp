// Conference control's local status towards the conference and the desktop
// side by call state, the volume the MC sets, the local IP change, the local
// switch queries, the four request time-outs, the lookups of unlisted
// terminals with the list notices, and the debug prints.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conf_ctrl_fixture.h"
#include "service_test_util.h"
#include "structcfg.pb.h"
#include "zurtest/telnet_capture.h"

namespace {

using namespace std::chrono_literals;
using confctrltest::Bool;
using confctrltest::ConfCtrlFixture;
using confctrltest::Id;
using confctrltest::Info;
using confctrltest::Str;
using confctrltest::U32;
using svctest::FromText;
using svctest::WriteKey;

constexpr char kConfStatusLocalPaUser[] = "mtpa*0*0";
constexpr char kConfStatusMac[] = "00-1a-2b-3c-4d-5e";

// The keys the local status is built from; the status they make.
void ConfStatusLocalKeys() {
  WriteKey("emMt_Rt_TerlInfo", FromText<mt::TTerminalInfo>("model: emOrbWindows"));
  WriteKey("emMt_Cfg_AudVolIn", U32(11));
  WriteKey("emMt_Cfg_AudVolOut", U32(22));
  WriteKey("emMt_Rt_IsMute", Bool(true));
  WriteKey("emMt_Rt_IsQuite", Bool(false));
  WriteKey("emMt_Cfg_FECC", Bool(false));
  WriteKey("emMt_Rt_DeviceMacInfo", Str(kConfStatusMac));
}
const char kConfStatusBuilt[] =
    "mt_model: emOrbWindows enc_vol: 11 dec_vol: 22 bmute: true bquiet: false "
    "videoinfo { id: 0 bfecc_enable: false has_video: true video_src: 0 }";

// A status as last built long ago (the keys say otherwise).
mt::TTerStatus ConfStatusStale() { return FromText<mt::TTerStatus>("enc_vol: 99 dec_vol: 98"); }

mt::TMtEntityStatus ConfStatusEntity(const mt::TMtId& id, const mt::TTerStatus& status) {
  mt::TMtEntityStatus entity;
  *entity.mutable_label() = id;
  *entity.mutable_ter_status() = status;
  return entity;
}

// A conference labelled 192/2 with the status traffic subscribed and the
// keys written.
void ConfStatusLocalConference(ConfCtrlFixture& f) {
  f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf});
  f.Pa().Subscribe({ev::Ev_Mtpa_McGetTerStatus_Rsp});
  f.InConference(mt::emrtc);
  ConfStatusLocalKeys();
  f.Label(192, 2);
}

// The conference hears of the local status, rebuilt from the keys, only in
// the three connected states; the desktop side hears of it whenever the
// terminal has its label, outside those states as it was last built.
TEST(ConfStatusLocal, StatusToPeerByCallState) {
  struct StateCase {
    const char* name;
    mt::EmMtCallState state;
    mt::TMtId local;
    bool toMc;
    bool toDesktop;
  };
  const StateCase cases[] = {
      {"connected", mt::emCallConnected, Id(192, 2), true, true},
      {"point to point", mt::emCallP2P, Id(192, 2), true, true},
      {"in the conference", mt::emCallMCC, Id(192, 2), true, true},
      {"hanging up", mt::emCallHanging, Id(192, 2), false, true},
      {"calling out", mt::emCallOuting, Id(192, 2), false, true},
      {"idle", mt::emCallIdle, Id(192, 2), false, true},
      {"in the conference, terminal id missing", mt::emCallMCC, Id(192, 0), true, false},
      {"in the conference, mcu id missing", mt::emCallMCC, Id(0, 2), true, false},
      {"idle, no label", mt::emCallIdle, Id(0, 0), false, false},
  };
  for (const StateCase& sc : cases) {
    SCOPED_TRACE(sc.name);
    ConfCtrlFixture f;
    ConfStatusLocalConference(f);
    CMtConfCtrl& c = ConfCtrlFixture::Ctrl();
    ConfCtrlFixture::Call().EnterCallState(sc.state);
    c.m_tLocalId = sc.local;
    c.m_tLocalStatus = ConfStatusStale();
    c.m_mapTerStatus.clear();
    svctest::ServiceLogCapture log(::testing::TempDir() + "conf_status_peer.log", log4cplus::WARN_LOG_LEVEL);
    c.OnSendStatusToPeer();
    f.Bus().RunUntilIdle();
    log.Stop();
    // An incomplete label is told as a warning: a normal moment (the call
    // connects before the label arrives), no error.
    EXPECT_EQ(log.Text().find("[CMtConfCtrl::OnSendStatusToPeer] m_tLocalId error!") != std::string::npos,
              !sc.toDesktop)
        << log.Text();
    EXPECT_EQ(log.Text().find("ERROR"), std::string::npos) << log.Text();
    const mt::TTerStatus want = sc.toMc ? FromText<mt::TTerStatus>(kConfStatusBuilt) : ConfStatusStale();
    if (sc.toMc) {
      f.Pa().Expect(ev::Ev_Mtpa_McGetTerStatus_Rsp)
          .With(want)
          .With(Str(kConfStatusMac))
          .WithBodyCount(2)
          .WithUserData(kConfStatusLocalPaUser);
    }
    if (sc.toDesktop) {
      f.Ui().Expect(ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf).With(ConfStatusEntity(sc.local, want)).WithBodyCount(1);
      mt::TMtEntityStatus saved;
      ASSERT_TRUE(c.GetSpecTerInfo(sc.local, saved));
      EXPECT_EQ(saved.SerializeAsString(), ConfStatusEntity(sc.local, want).SerializeAsString());
    } else {
      EXPECT_TRUE(c.m_mapTerStatus.empty());
    }
    f.ExpectNothingElse();
    EXPECT_EQ(c.m_tLocalStatus.SerializeAsString(), want.SerializeAsString());
  }
}

// An H.323 call to an MCU tells the conference the local status as it
// connects (before any label: the desktop side hears nothing yet); a SIP
// call waits for the conference's own request.
TEST(ConfStatusLocal, H323ConnectionSendsTheLocalStatus) {
  for (const char* protocol : {"em323", "emsip"}) {
    SCOPED_TRACE(protocol);
    ConfCtrlFixture f;
    f.Pa().Subscribe({ev::Ev_Mtpa_McGetTerStatus_Rsp});
    f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf});
    ConfStatusLocalKeys();
    f.ClearAll();
    f.Ui().Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, FromText<mt::TMtCallParam>(callouttest::ByAddress(protocol)));
    f.Bus().RunUntilIdle();
    f.Pa().Allow(ev::Ev_Mtpa_MakeCall_Cmd);
    mt::TMtCallParam peer;
    peer.set_conf_protocol(std::string(protocol) == "em323" ? mt::em323 : mt::emsip);
    peer.set_call_rate(1024);
    peer.set_endpoint_type(mt::emEndpointTypeMCU);
    peer.set_callid("conf-call-1");
    f.Pa().Send(ev::Ev_Mtpa_CallConnected_Ntf, peer);
    f.Bus().RunUntilIdle();
    ASSERT_EQ(ConfCtrlFixture::Call().GetCallState(), mt::emCallConnected);
    if (std::string(protocol) == "em323") {
      f.Pa().Expect(ev::Ev_Mtpa_McGetTerStatus_Rsp)
          .With(FromText<mt::TTerStatus>(kConfStatusBuilt))
          .With(Str(kConfStatusMac))
          .WithUserData(kConfStatusLocalPaUser);
    }
    f.Pa().ExpectNone(ev::Ev_Mtpa_McGetTerStatus_Rsp);
    f.Ui().ExpectNone(ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf);
  }
}

// Keys that cannot be read leave the record's defaults; the video entry is
// always there.
TEST(ConfStatusLocal, UnreadKeysLeaveDefaults) {
  ConfCtrlFixture f;
  CMtConfCtrl& c = ConfCtrlFixture::Ctrl();
  c.m_tLocalStatus = ConfStatusStale();
  c.UpdateLocalStatus();
  EXPECT_FALSE(c.m_tLocalStatus.has_bmute());
  EXPECT_FALSE(c.m_tLocalStatus.has_bquiet());
  EXPECT_FALSE(c.m_tLocalStatus.has_enc_vol());
  ASSERT_EQ(c.m_tLocalStatus.videoinfo_size(), 1);
  EXPECT_TRUE(c.m_tLocalStatus.videoinfo(0).has_video());
  EXPECT_EQ(c.m_tLocalStatus.videoinfo(0).id(), 0u);
}

// The MC sets the output or the input volume: the key, the codec and the
// configuration hear of it, then the conference and the desktop side.
TEST(ConfStatusLocal, VolumeSetByTheMcReachesCodecConfigurationAndPeers) {
  struct VolumeCase {
    bool output;
    const char* key;
    const char* codec;
    const char* cfg;
    uint32_t bodies;  // of the codec and configuration commands
  };
  const VolumeCase cases[] = {
      {true, "emMt_Cfg_AudVolOut", ev::Ev_MT_CodecSetAudOutVol_Cmd, ev::Ev_MT_SetAudVolOutCfg_Cmd, 2},
      {false, "emMt_Cfg_AudVolIn", ev::Ev_MT_CodecSetAudInVol_Cmd, ev::Ev_MT_SetAudVolInCfg_Cmd, 1},
  };
  for (const VolumeCase& vc : cases) {
    SCOPED_TRACE(vc.key);
    ConfCtrlFixture f;
    f.Media().Subscribe({ev::Ev_MT_CodecSetAudOutVol_Cmd, ev::Ev_MT_CodecSetAudInVol_Cmd,
                         ev::Ev_MT_SetAudVolOutCfg_Cmd, ev::Ev_MT_SetAudVolInCfg_Cmd});
    ConfStatusLocalConference(f);
    f.Pa().Send(svctest::Msg(ev::Ev_Mtpa_McSetAudioVolume_Cmd, Bool(vc.output), U32(25)));
    f.Bus().RunUntilIdle();
    EXPECT_EQ(svctest::ReadKey<mt::TU32>(vc.key).value(), 25u);
    for (const char* name : {vc.codec, vc.cfg}) {
      auto cmd = f.Media().Expect(name).WithBody(0, U32(25)).WithBodyCount(vc.bodies);
      if (vc.bodies == 2) cmd.WithBody(1, Bool(false));
    }
    mt::TTerStatus want = FromText<mt::TTerStatus>(kConfStatusBuilt);
    if (vc.output) want.set_dec_vol(25);
    else want.set_enc_vol(25);
    f.Pa().Expect(ev::Ev_Mtpa_McGetTerStatus_Rsp).With(want).With(Str(kConfStatusMac));
    f.Ui().Expect(ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf).With(ConfStatusEntity(Id(192, 2), want));
    f.ExpectNothingElse();
  }
}

// A volume command without both bodies of their types is dropped.
TEST(ConfStatusLocal, VolumeWithoutBothBodiesIsDropped) {
  struct BadCase {
    const char* name;
    CMtMsg (*make)();
  };
  const BadCase cases[] = {
      {"no bodies", [] { return svctest::Msg(ev::Ev_Mtpa_McSetAudioVolume_Cmd); }},
      {"no volume", [] { return svctest::Msg(ev::Ev_Mtpa_McSetAudioVolume_Cmd, Bool(true)); }},
      {"swapped", [] { return svctest::Msg(ev::Ev_Mtpa_McSetAudioVolume_Cmd, U32(25), Bool(true)); }},
      {"volume as text", [] { return svctest::Msg(ev::Ev_Mtpa_McSetAudioVolume_Cmd, Bool(true), Str("25")); }},
  };
  ConfCtrlFixture f;
  f.Media().Subscribe({ev::Ev_MT_CodecSetAudOutVol_Cmd, ev::Ev_MT_CodecSetAudInVol_Cmd,
                       ev::Ev_MT_SetAudVolOutCfg_Cmd, ev::Ev_MT_SetAudVolInCfg_Cmd});
  ConfStatusLocalConference(f);
  for (const BadCase& bc : cases) {
    SCOPED_TRACE(bc.name);
    CMtMsg msg = bc.make();
    EXPECT_EQ(ConfCtrlFixture::Ctrl().OnMcSetAudioVolume_Cmd(&msg, 0, 0), 1u);
    f.Pa().Send(bc.make());
    f.ExpectNothingElse();
    EXPECT_EQ(svctest::ReadKey<mt::TU32>("emMt_Cfg_AudVolOut").value(), 22u);
  }
}

// A local IP change in a connected call tells the conference the status and
// asks the lists again; outside one it is not conference control's.
TEST(ConfStatusLocal, LocalIpChangeOnlyInAConnectedCall) {
  struct IpCase {
    mt::EmMtCallState state;
    uint32_t handled;
  };
  for (const IpCase ic : {IpCase{mt::emCallMCC, 1}, IpCase{mt::emCallP2P, 1}, IpCase{mt::emCallConnected, 1},
                          IpCase{mt::emCallIdle, 0}, IpCase{mt::emCallOuting, 0}, IpCase{mt::emCallHanging, 0}}) {
    SCOPED_TRACE(ic.state);
    ConfCtrlFixture f;
    f.Pa().Subscribe({ev::Ev_Mtpa_GetMtListStatus_Req, ev::Ev_MtRtc_GetConfInfo_Req});
    ConfStatusLocalConference(f);
    ConfCtrlFixture::Call().EnterCallState(ic.state);
    CMtMsg ntf = svctest::Msg(ev::Ev_MT_UIChangeLocalIP_Ntf);
    EXPECT_EQ(ConfCtrlFixture::Ctrl().HandleMsg(&ntf, 0, 0), ic.handled);
    f.Bus().RunUntilIdle();
    if (ic.handled == 1) {
      f.Pa().Expect(ev::Ev_Mtpa_McGetTerStatus_Rsp)
          .With(FromText<mt::TTerStatus>(kConfStatusBuilt))
          .WithUserData(kConfStatusLocalPaUser);
      // Notices, not commands for the protocol side: no protocol user.
      f.Pa().Expect(ev::Ev_Mtpa_GetMtListStatus_Req)
          .With(FromText<mt::TRtcGetMtStatusParam>("dwstatus: 1 dwstart: 0 dwend: 0"))
          .WithBodyCount(1)
          .WithUserData("");
      f.Pa().Expect(ev::Ev_MtRtc_GetConfInfo_Req).WithBodyCount(0).WithUserData("");
    }
    f.ExpectNothingElse();
  }
}

// The local mute and quiet switches, answered to the asker from the keys
// (false when unread).
TEST(ConfStatusLocal, SwitchQueriesAnswerTheKeyToTheAsker) {
  struct SwitchCase {
    const char* req;
    const char* key;
    const char* rsp;
  };
  const SwitchCase cases[] = {
      {ev::Ev_MT_BLL_CodecGetLocalMicMute_Req, "emMt_Rt_IsMute", ev::Ev_MT_BLL_CodecMute_Rsp},
      {ev::Ev_MT_BLL_CodecGetLocalSpkQuite_Req, "emMt_Rt_IsQuite", ev::Ev_MT_BLL_CodecQuiet_Rsp},
  };
  for (const SwitchCase& sc : cases) {
    SCOPED_TRACE(sc.req);
    ConfCtrlFixture f;
    f.Ui().Send(sc.req);
    f.Bus().RunUntilIdle();
    f.Ui().Expect(sc.rsp).With(Bool(false)).WithBodyCount(1);
    WriteKey(sc.key, Bool(true));
    f.Ui().Send(sc.req);
    f.Bus().RunUntilIdle();
    f.Ui().Expect(sc.rsp).With(Bool(true)).WithBodyCount(1);
    f.ExpectNothingElse();
  }
}

// Each request timer tells the desktop side of its time-out 30 s later,
// without a body.
TEST(ConfStatusLocal, RequestTimeoutsNotifyAfterThirtySeconds) {
  struct TimeoutCase {
    uint32_t timer;
    const char* ntf;
  };
  const TimeoutCase cases[] = {
      {CMtConfCtrl::kTimerApplyChair, ev::Ev_MT_BLL_Conf_ApplyChairTimerOut_Ntf},
      {CMtConfCtrl::kTimerApplySpeak, ev::Ev_MT_BLL_Conf_ApplySpeakTimerOut_Ntf},
      {CMtConfCtrl::kTimerApplyChimeIn, ev::Ev_MT_BLL_Conf_ApplyChiemeTimerOut_Ntf},
      {CMtConfCtrl::kTimerCancelMute, ev::Ev_MT_BLL_Conf_ApplyCancelMuteTimerOut_Ntf},
  };
  ConfCtrlFixture f;
  for (const TimeoutCase& tc : cases) f.Ui().Subscribe({tc.ntf});
  f.InConference(mt::emrtc);
  for (const TimeoutCase& tc : cases) {
    SCOPED_TRACE(tc.ntf);
    ConfCtrlFixture::Ctrl().SetTimer(tc.timer, CMtConfCtrl::kApplyWaitMs);
    f.Bus().AdvanceBy(29900ms);
    f.ExpectNothingElse();
    f.Bus().AdvanceBy(200ms);
    f.Ui().Expect(tc.ntf).WithBodyCount(0);
    f.ExpectNothingElse();
  }
}

// ---- the lists the status work reads

// Lookups of a terminal that is not listed keep the output and log; deletes
// of one log for the online list only; the lists go to the desktop side.
TEST(ConfStatusLists, MissingTerminalsAndTheListNotices) {
  ConfCtrlFixture f;
  f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_OnLineTerList_Ntf, ev::Ev_MT_BLL_Conf_OffLineTerList_Ntf});
  f.InConference(mt::emrtc);
  CMtConfCtrl& c = ConfCtrlFixture::Ctrl();
  c.m_mapTerList.clear();
  c.m_mapTerStatus.clear();
  c.AddTerInfo(Info(192, 3, "three"));
  c.AddTerInfo(Info(192, 5, "phone", "5005", mt::EmMt_Type_PHONE));
  const mt::TMtEntityStatus three = ConfStatusEntity(Id(192, 3), FromText<mt::TTerStatus>("enc_vol: 3"));
  c.SaveTerStatus(&three);

  svctest::ServiceLogCapture errors(::testing::TempDir() + "conf_status_lists.log", log4cplus::ERROR_LOG_LEVEL);
  mt::TMtInfo info = Info(9, 9, "kept");
  EXPECT_FALSE(c.GetSpecTerInfo(Id(192, 4), info));
  EXPECT_EQ(info.alias(), "kept");
  mt::TMtEntityStatus status = ConfStatusEntity(Id(9, 9), FromText<mt::TTerStatus>("dec_vol: 9"));
  EXPECT_FALSE(c.GetSpecTerInfo(Id(192, 5), status));
  EXPECT_EQ(status.ter_status().dec_vol(), 9u);
  EXPECT_TRUE(c.GetSpecTerInfo(Id(192, 3), status));
  EXPECT_EQ(status.ter_status().enc_vol(), 3u);

  EXPECT_TRUE(c.IsPhone(Id(192, 5)));
  EXPECT_FALSE(c.IsPhone(Id(192, 3)));
  EXPECT_FALSE(c.IsPhone(Id(192, 4)));

  const mt::TMtId missing = Id(192, 4);
  c.DeleteTerFromList(&missing);
  c.DeleteTerFromList(nullptr);
  c.DeleteTerStatus(&missing);
  c.DeleteTerStatus(nullptr);
  EXPECT_EQ(c.m_mapTerList.size(), 2u);
  EXPECT_EQ(c.m_mapTerStatus.size(), 1u);
  errors.Stop();
  EXPECT_EQ(errors.Text(),
            "MDL_MTCONF [CMtConfCtrl::GetSpecTerInfo] Get specific terminal information failed!\n"
            "MDL_MTCONF [CMtConfCtrl::GetSpecTerInfo] Get specific terminal information failed!\n"
            "MDL_MTCONF [CMtConfCtrl::DeleteTerFromList] not find the pos \n"
            "MDL_MTCONF [CMtConfCtrl::DeleteTerFromList] not find the pos \n");

  const mt::TMtId phone = Id(192, 5);
  c.DeleteTerFromList(&phone);
  c.m_tOffLineTerList = FromText<mt::TRpMtInfo>("mt_info { label { mcu_id: 192 ter_id: 8 } alias: \"eight\" }");
  c.SendTerListToUI(true);
  c.SendTerListToUI(false);
  f.Bus().RunUntilIdle();
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_OnLineTerList_Ntf)
      .With(FromText<mt::TRpMtInfo>("mt_info { label { mcu_id: 192 ter_id: 3 } alias: \"three\" type: EmMt_Type_Mt }"))
      .WithBodyCount(1);
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_OffLineTerList_Ntf).With(c.m_tOffLineTerList).WithBodyCount(1);
  f.ExpectNothingElse();
}

// ---- debug prints

class ConfStatusPrintTest : public zurtest::TelnetFixture {};

// Each expected text in the printed output, in this order.
void ConfStatusExpectInOrder(const std::string& out, const std::vector<std::string>& texts) {
  size_t at = 0;
  for (const std::string& text : texts) {
    const size_t found = out.find(text, at);
    ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << text << "\nin:\n" << out;
    at = found + text.size();
  }
}

TEST_F(ConfStatusPrintTest, ConfInfoPrintsTheStateWithoutThePassword) {
  ConfCtrlFixture f;
  f.InConference(mt::emrtc);
  f.Label(192, 2);
  CMtConfCtrl& c = ConfCtrlFixture::Ctrl();
  c.m_mapTerList.clear();
  c.m_mapTerStatus.clear();
  c.AddTerInfo(Info(192, 3, "three", "1003"));
  c.AddTerInfo(Info(192, 2, "local", "1002"));
  const mt::TMtEntityStatus other = ConfStatusEntity(Id(192, 3), FromText<mt::TTerStatus>("enc_vol: 7"));
  c.SaveTerStatus(&other);
  c.m_tConfInfo = FromText<mt::TMtConfInfo>(
      "duration: 120 bitrate: 1024 conf_pwd: \"s3cret-pw\" conf_name: \"weekly\" conf_e164: \"7001\" "
      "chairman { mcu_id: 192 ter_id: 2 } speaker { mcu_id: 192 ter_id: 3 } audience_num: 5 "
      "is_all_init_dumb: true is_enc_pwd: true");
  c.m_bEncPwd = 1;
  c.m_bConfVmp = 1;
  c.m_tLocalStatus = FromText<mt::TTerStatus>("dec_vol: 31");
  c.m_tPollInfo = FromText<mt::TMtPollInfo>("action: emStart keep_time: 9 mtlist { mcu_id: 192 ter_id: 3 }");
  c.m_dwPollIdx = 1;
  c.m_tPollingMt = Id(192, 3);
  c.m_mapYouAreSeeing.clear();
  c.m_mapYouAreSeeing[1] = Id(192, 3);
  TakeTelnet();
  c.PrintConfInfo();
  const std::string out = TakeTelnet();
  ConfStatusExpectInOrder(out, {
                                   "LocalInfo: mcu_id=192, ter_id=2, mtlistnum=2, mtstatusnum=1\n",
                                   "Speaker: mcu_id=192, ter_id=3\n",
                                   "Chair: mcu_id=192, ter_id=2\n",
                                   "MtListInfo: terid=2, mcuid=192, local, 1002\n",
                                   "MtListInfo: terid=3, mcuid=192, three, 1003\n",
                                   "MtStatusList: status=label { mcu_id: 192 ter_id: 3 } ter_status { enc_vol: 7 }",
                                   "duration=120, bitrate=1024",
                                   "confname=weekly, audiencenum=5, e164=7001",
                                   "allinitdumb=1, nodisturb=0",
                                   "bEncPwd=1\n",
                                   "VmpParam: bConfVmp=1, bCustomVmp=0\n",
                                   "MixParam:",
                                   "StartTime:",
                                   "MtStatus:dec_vol: 31",
                                   "PollParam:action: emStart keep_time: 9 mtlist { mcu_id: 192 ter_id: 3 }",
                                   "dwPollIdx=1, bPollingReq=0, PollingMtTerid=3, PollingMtMcuId=192\n",
                                   "codecIdx=1, mcuid=192, terid=3\n",
                               });
  EXPECT_EQ(out.find("s3cret-pw"), std::string::npos);
}

TEST_F(ConfStatusPrintTest, VidSrcInfoPrintsTheFiveKeys) {
  ConfCtrlFixture f;
  WriteKey("emHD_Cfg_Pri2ndVidInPort", FromText<mt::TMTHDVidInPort>("emVideoInPort: emMtVidDVI2"));
  TakeTelnet();
  ConfCtrlFixture::Ctrl().PrintVidSrcInfo();
  ConfStatusExpectInOrder(TakeTelnet(), {"VideoSrcTag:", "VideoSrc2FarCtrList:", "HDVidInPort1:",
                                         "HDVidInPort2:emVideoInPort: emMtVidDVI2", "HDVidInPort3:"});
}

}  // namespace
