// The media-processing bridge on the real bus, between two desktop sessions
// logged in at the access gateway and a fake media-processing side: the
// table (the renaming rule and the rows that break it), the subscription in
// its order, every rule row with its route, header and entry line, and the
// rows with handlers of their own: render window, zoom, clear window,
// key-frame-only decoding, the device queries and notifications, the video
// capture device, camera parameters, the volume answer, the video signal.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "bridge_mp_env.h"
#include "modules/mtservicemphandler.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservicehandlermgr.h"
#include "service_test_util.h"
#include "structbase.pb.h"
#include "structmp.pb.h"

namespace {

using bridgemptest::ExpectMpEntryLine;
using bridgemptest::MpEnv;
using bridgemptest::MpFromDesktop;
using bridgemptest::MpRow;
using bridgetest::RuleRenamed;
using mtbustest::FakePeer;
using mtpbtest::S32;
using mtpbtest::Str;
using mtpbtest::U32;
using mtpbtest::U64;

// The subscription, in its order.
const std::vector<std::string> kBridgeMpSubscription = {
    ev::Ev_MT_BLL_CodecQuiet_Cmd,
    ev::Ev_MT_BLL_CodecAudioEnc_Cmd,
    ev::Ev_MT_BLL_AgentReportAudQuitestatus_Cmd,
    ev::Ev_MT_BLL_CodecAudioSetSoftVol_Cmd,
    ev::Ev_MT_BLL_CodecResetAudioRecord_Cmd,
    ev::Ev_MT_BLL_CodecResetAudioPlay_Cmd,
    ev::Ev_MT_BLL_CodecMute_Cmd,
    ev::Ev_MT_BLL_CodecGetAudOutPower_Cmd,
    ev::Ev_MT_BLL_CodecGetAudInPower_Cmd,
    ev::Ev_MT_BLL_CodecSetDecFrameCallBack_Cmd,
    ev::Ev_MT_BLL_CodecSetHWND_Cmd,
    ev::Ev_MT_BLL_CodecSetDecZoom_Cmd,
    ev::Ev_MT_BLL_CodecClearWindow_Cmd,
    ev::Ev_MT_BLL_CodecVidCapCtrl_Cmd,
    ev::Ev_MT_BLL_CodecDecOnlyKeyFrame_Cmd,
    ev::Ev_MT_BLL_CodecGetWaveInDevList_Cmd,
    ev::Ev_MT_BLL_CodecSetWaveInDev_Cmd,
    ev::Ev_MT_BLL_CodecGetCurWaveInDev_Cmd,
    ev::Ev_MT_BLL_CodecSetWaveOutDev_Cmd,
    ev::Ev_MT_BLL_CodecGetWaveOutDevList_Cmd,
    ev::Ev_MT_BLL_CodecGetCurWaveOutDev_Cmd,
    ev::Ev_MT_BLL_CodecGetVidCapDevList_Cmd,
    ev::Ev_MT_BLL_CodecSetVidCapDev_Cmd,
    ev::Ev_MT_BLL_CodecGetCurVidCapDev_Cmd,
    ev::Ev_MT_BLL_CodecAudCapTest_Cmd,
    ev::Ev_MT_BLL_CodecAudPlayTest_Cmd,
    ev::Ev_MT_BLL_CodecMonitorStart_Cmd,
    ev::Ev_MT_BLL_CodecMonitorStop_Cmd,
    ev::Ev_MT_BLL_CodecGrabPic_Cmd,
    ev::Ev_MT_BLL_CodecSavePic_Cmd,
    ev::Ev_MT_BLL_CodecStartRec_Cmd,
    ev::Ev_MT_BLL_CodecStopRec_Cmd,
    ev::Ev_MT_BLL_CodecPauseRec_Cmd,
    ev::Ev_MT_BLL_CodecResumeRec_Cmd,
    ev::Ev_MT_BLL_CodecSetRecAlarmLevel_Cmd,
    ev::Ev_MT_BLL_CodecSetCameraParam_Cmd,
    ev::Ev_MT_BLL_CodecGetCameraParam_Req,
    ev::Ev_MT_BLL_CodecGetDefaultCameraParam_Req,
    ev::Ev_MT_BLL_CodecSetAddLogoIntoEncStream_Cmd,
    ev::Ev_MT_BLL_CodecSetMobilAddLogoIntoEncStream_Cmd,
    ev::Ev_MT_BLL_CodecSetPlayRing_Cmd,
    ev::Ev_MT_CodecRecDiskAlarm_Ntf,
    ev::Ev_MT_CodecStartVidCapFailed_Ntf,
    ev::Ev_MT_CodecAudOutPower_Ntf,
    ev::Ev_MT_CodecAudInPower_Ntf,
    ev::Ev_MT_CodecWaveInDevList_Ntf,
    ev::Ev_MT_CodecCurWaveInDev_Ntf,
    ev::Ev_MT_CodecMonitorParam_Ntf,
    ev::Ev_MT_CodecLostPack_Ntf,
    ev::Ev_MT_CodecWaveOutDevList_Ntf,
    ev::Ev_MT_CodecCurWaveOutDev_Ntf,
    ev::Ev_MT_RecvRemoteStream_Ntf,
    ev::Ev_MT_CodecSetVidCapDev_Ntf,
    ev::Ev_MT_CodecSetWaveInDev_Ntf,
    ev::Ev_MT_CodecSetWaveOutDev_Ntf,
    ev::Ev_MT_CodecVidCapDevList_Ntf,
    ev::Ev_MT_CodecCurVidCapDev_Ntf,
    ev::Ev_MT_CodecEvent_Ntf,
    ev::Ev_MT_CodecAudCapDevChange_Ntf,
    ev::Ev_MT_VoiceDetectedResult_Ntf,
    ev::Ev_MT_CodecVidCapDevChange_Ntf,
    ev::Ev_MT_CodecSavePic_Ntf,
    ev::Ev_MT_CodecVideoSignal_Ntf,
    ev::Ev_MT_CodecStartRec_Ntf,
    ev::Ev_MT_CodecAudHowl_Ntf,
    ev::Ev_MT_CodecAudPlayDeviceChange_Ntf,
    ev::Ev_MT_BLL_CodecGetLocalSpkQuite_Req,
    ev::Ev_MT_BLL_CodecGetLocalMicMute_Req,
    ev::Ev_MT_BLL_CodecGetAudOutVol_Req,
};

// Mapped, not subscribed: they reach the service only by its session.
const std::set<std::string> kBridgeMpUnsubscribed = {
    ev::Ev_MT_BLL_CodecVidEncAddBlackBorder_Cmd, ev::Ev_MT_BLL_CodecVodStreamStart_Cmd,
    ev::Ev_MT_BLL_CodecRecordStart_Cmd,          ev::Ev_MT_BLL_CodecRecordStop_Cmd,
    ev::Ev_MT_BLL_CodecGetMonitorParam_Cmd,      ev::Ev_MT_BLL_CodecMonitorFastUpdate_Cmd,
    ev::Ev_MT_BLL_CodecSetAECParam_Cmd,          ev::Ev_MT_BLL_CodecStartVidCap_Cmd,
    ev::Ev_MT_CodecGetCameraParam_Rsp,           ev::Ev_MT_CodecGetDefaultCameraParam_Rsp,
    ev::Ev_MT_CodecGetAudOutVol_Rsp,
};

// Subscribed, not mapped.
const std::set<std::string> kBridgeMpUnmapped = {ev::Ev_MT_BLL_CodecGetLocalSpkQuite_Req,
                                                 ev::Ev_MT_BLL_CodecGetLocalMicMute_Req,
                                                 ev::Ev_MT_BLL_CodecGetAudOutVol_Req};

// The rows that break the rule: what they post first (null: the handler
// chooses, or posts nothing), how, and whether a handler of their own runs.
struct TBridgeMpException {
  const char* incoming;
  const char* outgoing;
  EmBridgePost post;
  uint32_t mode;
  bool ownHandler;
};
const TBridgeMpException kBridgeMpExceptions[] = {
    {ev::Ev_MT_BLL_CodecQuiet_Cmd, ev::Ev_MT_CodecQuiet_Cmd, EmBridgePost::kPostTo, emRouteNotify, true},
    {ev::Ev_MT_BLL_CodecMute_Cmd, ev::Ev_MT_CodecMute_Cmd, EmBridgePost::kPostTo, emRouteNotify, true},
    {ev::Ev_MT_BLL_AgentReportAudQuitestatus_Cmd, ev::Ev_MT_Agent_Report_OperateInfo_Ntf, EmBridgePost::kDispatch,
     emRouteNotify, true},
    {ev::Ev_MT_BLL_CodecSetHWND_Cmd, nullptr, EmBridgePost::kPostTo, emRouteNotify, true},
    {ev::Ev_MT_BLL_CodecSetDecZoom_Cmd, ev::Ev_MT_CodecSetDecZoom_Cmd, EmBridgePost::kPostTo, emRouteNotify, true},
    {ev::Ev_MT_BLL_CodecClearWindow_Cmd, ev::Ev_MT_CodecClearWindow_Cmd, EmBridgePost::kPostTo, emRouteNotify, true},
    {ev::Ev_MT_BLL_CodecDecOnlyKeyFrame_Cmd, ev::Ev_MT_CodecDecOnlyKeyFrame_Cmd, EmBridgePost::kPostTo, emRouteNotify,
     true},
    {ev::Ev_MT_BLL_CodecGetWaveInDevList_Cmd, ev::Ev_MT_CodecGetWaveInDevList_Cmd, EmBridgePost::kPostTo,
     emRouteNotify, true},
    {ev::Ev_MT_BLL_CodecGetCurWaveInDev_Cmd, ev::Ev_MT_CodecGetCurWaveInDev_Cmd, EmBridgePost::kPostTo, emRouteNotify,
     true},
    {ev::Ev_MT_BLL_CodecGetWaveOutDevList_Cmd, ev::Ev_MT_CodecGetWaveOutDevList_Cmd, EmBridgePost::kPostTo,
     emRouteNotify, true},
    {ev::Ev_MT_BLL_CodecGetCurWaveOutDev_Cmd, ev::Ev_MT_CodecGetCurWaveOutDev_Cmd, EmBridgePost::kPostTo,
     emRouteNotify, true},
    {ev::Ev_MT_BLL_CodecGetVidCapDevList_Cmd, ev::Ev_MT_CodecGetVidCapDevList_Cmd, EmBridgePost::kPostTo,
     emRouteNotify, true},
    {ev::Ev_MT_BLL_CodecGetCurVidCapDev_Cmd, ev::Ev_MT_CodecGetCurVidCapDev_Cmd, EmBridgePost::kPostTo, emRouteNotify,
     true},
    {ev::Ev_MT_BLL_CodecSetWaveInDev_Cmd, ev::Ev_MT_CodecSetWaveInDev_Cmd, EmBridgePost::kPostTo, emRouteNotify, true},
    {ev::Ev_MT_BLL_CodecSetVidCapDev_Cmd, ev::Ev_MT_CodecSetVidCapDev_Cmd, EmBridgePost::kPostToNoSession,
     emRouteNotify, true},
    {ev::Ev_MT_BLL_CodecGetCameraParam_Req, ev::Ev_MT_CodecGetCameraParam_Req, EmBridgePost::kPostTo, emRouteNotify,
     true},
    {ev::Ev_MT_BLL_CodecGetDefaultCameraParam_Req, ev::Ev_MT_CodecGetDefaultCameraParam_Req, EmBridgePost::kPostTo,
     emRouteNotify, true},
    {ev::Ev_MT_BLL_CodecSetMobilAddLogoIntoEncStream_Cmd, ev::Ev_MT_CodecSetAddMobilLogoIntoEncStream_Cmd,
     EmBridgePost::kPostToNoSession, emRouteNotify, false},
    {ev::Ev_MT_CodecWaveInDevList_Ntf, ev::Ev_MT_BLL_CodecWaveInDevList_Ntf, EmBridgePost::kPostTo, emRouteNotify,
     true},
    {ev::Ev_MT_CodecCurWaveInDev_Ntf, ev::Ev_MT_BLL_CodecCurWaveInDev_Ntf, EmBridgePost::kPostTo, emRouteNotify, true},
    {ev::Ev_MT_CodecGetCameraParam_Rsp, ev::Ev_MT_BLL_CodecGetCameraParam_Rsp, EmBridgePost::kPostTo, emRouteNotify,
     true},
    {ev::Ev_MT_CodecGetDefaultCameraParam_Rsp, ev::Ev_MT_BLL_CodecGetDefaultCameraParam_Rsp, EmBridgePost::kPostTo,
     emRouteNotify, true},
    {ev::Ev_MT_CodecGetAudOutVol_Rsp, ev::Ev_MT_BLL_CodecGetAudOutVol_Rsp, EmBridgePost::kPostTo, emRouteReply, false},
    {ev::Ev_MT_CodecVideoSignal_Ntf, nullptr, EmBridgePost::kPostTo, emRouteNotify, true},
};

// Entry lines other than the usual INFO one.
const std::map<std::string, EmBridgeLog> kBridgeMpLogKinds = {
    {ev::Ev_MT_BLL_CodecAudioEnc_Cmd, EmBridgeLog::kNone},
    {ev::Ev_MT_VoiceDetectedResult_Ntf, EmBridgeLog::kNone},
    {ev::Ev_MT_BLL_CodecSetDecZoom_Cmd, EmBridgeLog::kNone},
    {ev::Ev_MT_BLL_CodecGetAudOutPower_Cmd, EmBridgeLog::kDebug},
    {ev::Ev_MT_BLL_CodecGetAudInPower_Cmd, EmBridgeLog::kDebug},
    {ev::Ev_MT_CodecAudOutPower_Ntf, EmBridgeLog::kDebug},
    {ev::Ev_MT_CodecAudInPower_Ntf, EmBridgeLog::kDebug},
};
const std::map<std::string, std::string> kBridgeMpTexts = {
    {ev::Ev_MT_BLL_CodecSetPlayRing_Cmd, "[CMtServiceMpHandler::OnSetPlayRingCmd]... "},
    {ev::Ev_MT_CodecSetWaveInDev_Ntf, "[CMtServiceMpHandler::OnCodecSetWaveInDev_Ntf] ... "},
    {ev::Ev_MT_CodecAudPlayDeviceChange_Ntf, "[CMtServiceMpHandler::OnCodecAudPlayDeviceChange_Ntf] ... "},
    {ev::Ev_MT_CodecStartRec_Ntf, "[OnCodecStartRec_Ntf]...\n"},
    {ev::Ev_MT_CodecAudHowl_Ntf, "[OnCodecAudHowl_Ntf]...\n"},
};

const TBridgeMpException* BridgeMpException(std::string_view in) {
  for (const TBridgeMpException& e : kBridgeMpExceptions) {
    if (in == e.incoming) return &e;
  }
  return nullptr;
}

TEST(BridgeMpRows, TableRenamesByTheRuleButForItsExceptions) {
  const auto rows = CMtServiceMpHandler::Rows();
  ASSERT_EQ(rows.size(), 77u);
  std::set<std::string> mapped;
  size_t toMedia = 0;
  for (const TBridgeRow& row : rows) {
    SCOPED_TRACE(row.incoming);
    EXPECT_TRUE(mapped.insert(row.incoming).second) << "twice";
    toMedia += MpFromDesktop(row) ? 1 : 0;
    const TBridgeMpException* e = BridgeMpException(row.incoming);
    const std::string want = e != nullptr ? (e->outgoing != nullptr ? e->outgoing : "") : RuleRenamed(row.incoming);
    EXPECT_EQ(row.outgoing != nullptr ? row.outgoing : "", want);
    EXPECT_EQ(row.post, e != nullptr ? e->post : EmBridgePost::kPostToNoSession);
    EXPECT_EQ(row.mode, e != nullptr ? e->mode : static_cast<uint32_t>(emRouteNotify));
    EXPECT_EQ(row.fn != nullptr, e != nullptr && e->ownHandler);
    const auto kind = kBridgeMpLogKinds.find(row.incoming);
    EXPECT_EQ(row.log, kind != kBridgeMpLogKinds.end() ? kind->second : EmBridgeLog::kInfo);
    const auto text = kBridgeMpTexts.find(row.incoming);
    EXPECT_EQ(row.text != nullptr ? row.text : "", text != kBridgeMpTexts.end() ? text->second : "");
  }
  EXPECT_EQ(toMedia, 49u);
  // Both logo rows write the same entry line.
  EXPECT_STREQ(MpRow(ev::Ev_MT_BLL_CodecSetMobilAddLogoIntoEncStream_Cmd)->method, "OnSetAddLogoIntoStreamParamCmd");
  EXPECT_STREQ(MpRow(ev::Ev_MT_BLL_CodecSetAddLogoIntoEncStream_Cmd)->method, "OnSetAddLogoIntoStreamParamCmd");

  // The subscription: the rows but eleven, and three names without a row.
  ASSERT_EQ(kBridgeMpSubscription.size(), 69u);
  const auto subs = CMtServiceMpHandler::Subscription();
  EXPECT_EQ(std::vector<std::string>(subs.begin(), subs.end()), kBridgeMpSubscription);
  std::set<std::string> subscribed(kBridgeMpSubscription.begin(), kBridgeMpSubscription.end());
  for (const std::string& name : kBridgeMpUnmapped) EXPECT_EQ(mapped.count(name), 0u) << name;
  for (const std::string& name : kBridgeMpUnmapped) EXPECT_EQ(subscribed.erase(name), 1u) << name;
  for (const std::string& name : kBridgeMpUnsubscribed) EXPECT_EQ(mapped.erase(name), 1u) << name;
  EXPECT_EQ(mapped, subscribed);
}

// The module's own Init on a bus that is a fake: one subscription command,
// the names in the list's order.
TEST(BridgeMpRows, InitSubscribesTheListInItsOrder) {
  mtbustest::BusHarness bus(mtbustest::BusHarnessOptions{true, false});
  FakePeer dispatch = bus.Fake(kMtDispatchApp);
  CMtServiceMpHandler* mp = CMtServiceMpHandler::GetInstance();
  mp->Init();
  bus.RunUntilIdle();
  mt::TSubsMsgID want;
  for (const std::string& name : kBridgeMpSubscription) want.add_msgid(name);
  dispatch.Expect(ev::Ev_MT_Subscribe_Cmd).WithSession("").WithBodyCount(1).With(want);
  dispatch.ExpectNothingElse();
  mp->Exit();
}

class BridgeMpRoadTest : public testing::Test {
 protected:
  BridgeMpRoadTest() {
    ui_ = env_.Bus().Fake("ui");
    desk_ = env_.Bus().Fake("desk");
  }

  // The module as the service runs it.
  static CMtServiceAbstractHandler& Module() { return *CMtServiceModulesMgr::GetModule(emMtModuleMp); }

  MpEnv env_;
  FakePeer ui_;    // a subscriber of the desktop side
  FakePeer desk_;  // a peer of the desktop side that subscribes nothing
};

// Every rule row: the new name, the bodies, path and user data as they
// came, no session id (the sender gets no copy), the entry line. A
// subscribed name comes from any peer; the eight unsubscribed commands only
// by the service's session.
TEST_F(BridgeMpRoadTest, EveryRuleRowWithItsRouteHeaderAndEntryLine) {
  std::vector<const TBridgeRow*> ruleRows;
  for (const TBridgeRow& row : CMtServiceMpHandler::Rows()) {
    if (row.fn == nullptr && row.mode == emRouteNotify) ruleRows.push_back(&row);
  }
  ASSERT_EQ(ruleRows.size(), 54u);
  for (const TBridgeRow* row : ruleRows) {
    if (MpFromDesktop(*row)) {
      env_.media.Subscribe({row->outgoing});
    } else {
      ui_.Subscribe({row->outgoing});
      env_.A().Subscribe({row->outgoing});
    }
  }
  env_.Bus().RunUntilIdle();
  svctest::LevelLogCapture log(env_.Fixture().Base() + "/bridge_mp_rows.log");

  uint32_t i = 0;
  for (const TBridgeRow* row : ruleRows) {
    SCOPED_TRACE(row->incoming);
    const mt::TString body0 = Str(std::string("body of ") + row->incoming);
    const mt::TU32 body1 = U32(++i);
    CMtMsg msg = svctest::Msg(row->incoming, body0, body1);
    msg.SetUserData("ud" + std::to_string(i));
    msg.SetReqPath({"12*0"});
    const bool subscribed = kBridgeMpUnsubscribed.count(row->incoming) == 0;
    if (MpFromDesktop(*row) && subscribed) {
      // From session A through the gateway (which keeps no path on a command).
      CMtMsg fromA = svctest::Msg(row->incoming, body0, body1);
      env_.A().Send(fromA);
      env_.media.Expect(row->outgoing).From(svctest::kServiceIid).WithPath({}).WithBodyCount(2).With(body0).With(body1);
      // And from another peer with a path and user data.
      desk_.Send(msg);
      env_.media.Expect(row->outgoing)
          .From(svctest::kServiceIid)
          .WithPath({"12*0"})
          .WithUserData("ud" + std::to_string(i))
          .WithBodyCount(2)
          .With(body0)
          .With(body1);
    } else if (MpFromDesktop(*row)) {
      // Not subscribed: nobody takes it, unless it comes by the service's session.
      desk_.Send(msg);
      env_.Bus().RunUntilIdle();
      env_.media.ExpectNothingElse();
      msg.SetSessionId(svctest::kServiceKey);
      desk_.Send(msg);
      env_.media.Expect(row->outgoing)
          .From(svctest::kServiceIid)
          .WithPath({"12*0"})
          .WithUserData("ud" + std::to_string(i))
          .WithBodyCount(2)
          .With(body0)
          .With(body1);
    } else {
      env_.media.Send(msg);
      ui_.Expect(row->outgoing)
          .From(svctest::kServiceIid)
          .WithPath({"12*0"})
          .WithUserData("ud" + std::to_string(i))
          .WithBodyCount(2)
          .With(body0)
          .With(body1);
      // Without a path (a path leads the gateway's copy to its last hop),
      // the desktop session that subscribed it.
      env_.media.Send(svctest::Msg(row->incoming, body0, body1));
      ui_.Expect(row->outgoing).WithPath({}).WithBodyCount(2);
      env_.A().Expect(row->outgoing).WithBodyCount(2).With(body0).With(body1);
    }
    env_.Bus().RunUntilIdle();
    env_.media.ExpectNothingElse();
    desk_.ExpectNothingElse();
    ui_.ExpectNothingElse();
    env_.A().ExpectNothingElse();
    env_.B().ExpectNothingElse();
  }

  log.Stop();
  const std::string all = log.All();
  const std::string infoUp = log.InfoUp();
  for (const TBridgeRow* row : ruleRows) ExpectMpEntryLine(*row, all, infoUp);
  EXPECT_EQ(infoUp.find("ERROR"), std::string::npos) << infoUp;
}

// The three subscribed names without a row are offered to the module and
// declined; the conference module answers the two local switch queries,
// nobody the volume query.
TEST_F(BridgeMpRoadTest, SubscribedNamesWithoutARowAreDeclined) {
  for (const std::string& name : kBridgeMpUnmapped) {
    SCOPED_TRACE(name);
    CMtMsg direct = svctest::Msg(name);
    EXPECT_EQ(Module().HandleMsg(&direct, 0, 0), 0u);
    EXPECT_EQ(direct.GetMsgId(), name);
  }
  svctest::WriteKey("emMt_Rt_IsMute", mtpbtest::Bool(true));
  svctest::WriteKey("emMt_Rt_IsQuite", mtpbtest::Bool(false));
  env_.A().Send(ev::Ev_MT_BLL_CodecGetLocalMicMute_Req);
  env_.A().Expect(ev::Ev_MT_BLL_CodecMute_Rsp).With(mtpbtest::Bool(true));
  env_.A().Send(ev::Ev_MT_BLL_CodecGetLocalSpkQuite_Req);
  env_.A().Expect(ev::Ev_MT_BLL_CodecQuiet_Rsp).With(mtpbtest::Bool(false));
  env_.A().Send(ev::Ev_MT_BLL_CodecGetAudOutVol_Req);
  env_.Bus().RunUntilIdle();
  env_.A().ExpectNothingElse();
  env_.media.ExpectNothingElse();
}

// ---- rows with handlers of their own

// Render window: an encoder's window to the preview, a decoder's to the
// playback, any other component nowhere; the handle whole; the detail line
// every time.
TEST_F(BridgeMpRoadTest, RenderWindowGoesToThePreviewOrThePlaybackByComponent) {
  env_.media.Subscribe({ev::Ev_MT_CodecSetPreviewHWND_Cmd, ev::Ev_MT_CodecSetPlayHWND_Cmd});
  env_.Bus().RunUntilIdle();
  struct Case {
    const char* name;
    int32_t component;
    const char* out;  // null: nothing posted
  } const cases[] = {
      {"main encoder", 0, ev::Ev_MT_CodecSetPreviewHWND_Cmd}, {"second encoder", 6, ev::Ev_MT_CodecSetPreviewHWND_Cmd},
      {"main decoder", 1, ev::Ev_MT_CodecSetPlayHWND_Cmd},    {"second decoder", 7, ev::Ev_MT_CodecSetPlayHWND_Cmd},
      {"audio encoder", 2, nullptr},                          {"video mixer", 5, nullptr},
  };
  svctest::ServiceLogCapture log(env_.Fixture().Base() + "/bridge_mp_hwnd.log", log4cplus::INFO_LOG_LEVEL);
  const mt::TU64 hwnd = U64(0x0000123400005678ull);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMtMsg msg = svctest::Msg(ev::Ev_MT_BLL_CodecSetHWND_Cmd, S32(c.component), S32(1), hwnd);
    msg.SetReqPath({"12*0"});
    msg.SetUserData("window");
    desk_.Send(msg);
    env_.Bus().RunUntilIdle();
    if (c.out != nullptr) {
      // A new message: the three bodies, nothing of the header.
      env_.media.Expect(c.out).WithPath({}).WithUserData("").WithBodyCount(3).With(S32(c.component)).With(S32(1)).With(
          hwnd);
    }
    env_.media.ExpectNothingElse();
    desk_.ExpectNothingElse();
    const std::string line = "[CMtServiceMpHandler::OnSetHWNDCmd] codectype=" + std::to_string(c.component) +
                             ", codecid=1, hwnd=" + std::to_string(0x5678);
    EXPECT_NE(log.Text().find(line), std::string::npos) << line;
  }
  log.Stop();
  ExpectMpEntryLine(*MpRow(ev::Ev_MT_BLL_CodecSetHWND_Cmd), log.Text(), log.Text());
}

// Bodies a handler copies that are missing or of another record: the
// message is dropped with a WARN line (the sender's fault); clear window
// and the capture device decline it instead (0), the message unchanged.
TEST_F(BridgeMpRoadTest, MessagesWithoutTheBodiesTheirHandlerNeedsAreDropped) {
  struct Case {
    const char* name;
    CMtMsg (*msg)();
    uint32_t result;
    const char* warn;  // the line after the message's name; null: no line
  };
  const Case cases[] = {
      {"window, two bodies", [] { return svctest::Msg(ev::Ev_MT_BLL_CodecSetHWND_Cmd, S32(1), S32(0)); }, 1,
       " without body 2: dropped"},
      {"window, handle as a number of 32 bits",
       [] { return svctest::Msg(ev::Ev_MT_BLL_CodecSetHWND_Cmd, S32(1), S32(0), U32(5)); }, 1,
       " body 2 is mt.TU32, not mt.TU64: dropped"},
      {"zoom, three bodies", [] { return svctest::Msg(ev::Ev_MT_BLL_CodecSetDecZoom_Cmd, S32(1), S32(0), S32(2)); }, 1,
       " without body 3: dropped"},
      {"key frame, two bodies", [] { return svctest::Msg(ev::Ev_MT_BLL_CodecDecOnlyKeyFrame_Cmd, S32(1), S32(0)); }, 1,
       " without body 2: dropped"},
      {"wave-in device, none", [] { return svctest::Msg(ev::Ev_MT_BLL_CodecSetWaveInDev_Cmd); }, 1,
       " without body 0: dropped"},
      {"wave-in list, none", [] { return svctest::Msg(ev::Ev_MT_CodecWaveInDevList_Ntf); }, 1,
       " without body 0: dropped"},
      {"current wave-in, none", [] { return svctest::Msg(ev::Ev_MT_CodecCurWaveInDev_Ntf); }, 1,
       " without body 0: dropped"},
      {"camera request, none", [] { return svctest::Msg(ev::Ev_MT_BLL_CodecGetCameraParam_Req); }, 1,
       " without body 0: dropped"},
      {"camera answer, none", [] { return svctest::Msg(ev::Ev_MT_CodecGetDefaultCameraParam_Rsp); }, 1,
       " without body 0: dropped"},
      {"clear window, one body", [] { return svctest::Msg(ev::Ev_MT_BLL_CodecClearWindow_Cmd, S32(1)); }, 0, nullptr},
      {"clear window, index as unsigned",
       [] { return svctest::Msg(ev::Ev_MT_BLL_CodecClearWindow_Cmd, S32(1), U32(0)); }, 0, nullptr},
      {"capture device, none", [] { return svctest::Msg(ev::Ev_MT_BLL_CodecSetVidCapDev_Cmd); }, 0, nullptr},
      {"capture device, a text", [] { return svctest::Msg(ev::Ev_MT_BLL_CodecSetVidCapDev_Cmd, Str("cam")); }, 0,
       nullptr},
  };
  for (const TBridgeRow& row : CMtServiceMpHandler::Rows()) {
    if (row.outgoing != nullptr) env_.media.Subscribe({row.outgoing});
    if (row.outgoing != nullptr) ui_.Subscribe({row.outgoing});
  }
  env_.media.Subscribe({ev::Ev_MT_CodecSetPreviewHWND_Cmd, ev::Ev_MT_CodecSetPlayHWND_Cmd,
                        ev::Ev_MT_SetCurVidCapDevCfg_Cmd});
  env_.Bus().RunUntilIdle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    svctest::ServiceLogCapture log(env_.Fixture().Base() + "/bridge_mp_missing.log", log4cplus::WARN_LOG_LEVEL);
    CMtMsg direct = c.msg();
    EXPECT_EQ(Module().HandleMsg(&direct, 0, 0), c.result);
    CMtMsg original = c.msg();
    EXPECT_EQ(direct.GetMsgId(), original.GetMsgId());
    env_.Bus().RunUntilIdle();
    log.Stop();
    if (c.warn != nullptr) {
      EXPECT_NE(log.Text().find(original.GetMsgId() + c.warn), std::string::npos) << log.Text();
    } else {
      EXPECT_EQ(log.Text(), "");
    }
    EXPECT_EQ(log.Text().find("ERROR"), std::string::npos) << log.Text();
    env_.media.ExpectNothingElse();
    ui_.ExpectNothingElse();
  }
  mt::TDevInfo stored;
  EXPECT_FALSE(svctest::ReadKey("emMt_Cfg_CurVidCapDev", &stored));
}

// Zoom: four bodies as they came, no entry line, the detail line after the
// post. Clear window: a decoder's window only, the detail line every time.
TEST_F(BridgeMpRoadTest, ZoomAndClearWindow) {
  env_.media.Subscribe({ev::Ev_MT_CodecSetDecZoom_Cmd, ev::Ev_MT_CodecClearWindow_Cmd});
  env_.Bus().RunUntilIdle();
  svctest::LevelLogCapture log(env_.Fixture().Base() + "/bridge_mp_zoom.log");
  CMtMsg zoom = svctest::Msg(ev::Ev_MT_BLL_CodecSetDecZoom_Cmd, S32(7), S32(1), S32(2), S32(150));
  zoom.SetReqPath({"12*0"});
  desk_.Send(zoom);
  env_.media.Expect(ev::Ev_MT_CodecSetDecZoom_Cmd)
      .WithPath({})
      .WithBodyCount(4)
      .With(S32(7))
      .With(S32(1))
      .With(S32(2))
      .With(S32(150));

  struct Case {
    int32_t component;
    bool posted;
  } const cases[] = {{1, true}, {7, true}, {0, false}, {6, false}, {3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component);
    CMtMsg clear = svctest::Msg(ev::Ev_MT_BLL_CodecClearWindow_Cmd, S32(c.component), S32(2));
    EXPECT_EQ(Module().HandleMsg(&clear, 0, 0), 1u);
    env_.Bus().RunUntilIdle();
    if (c.posted) {
      env_.media.Expect(ev::Ev_MT_CodecClearWindow_Cmd).WithBodyCount(2).With(S32(c.component)).With(S32(2));
    }
    env_.media.ExpectNothingElse();
  }
  log.Stop();
  const std::string all = log.All();
  EXPECT_NE(all.find("[CMtServiceMpHandler::OnSetDecZoomCmd] codectype=7, codecid=1, dwType=2, ptPercent=150"),
            std::string::npos)
      << all;
  for (const Case& c : cases) {
    EXPECT_NE(all.find("[CMtServiceMpHandler::OnClearWindowCmd] codectype=" + std::to_string(c.component) +
                       ", codecid=2"),
              std::string::npos);
  }
  ExpectMpEntryLine(*MpRow(ev::Ev_MT_BLL_CodecSetDecZoom_Cmd), all, log.InfoUp());
  ExpectMpEntryLine(*MpRow(ev::Ev_MT_BLL_CodecClearWindow_Cmd), all, log.InfoUp());
}

// The handlers that post new messages: the first bodies only (three for
// the key frames, none for the device queries, one for the wave-in device
// and the two wave-in notifications), nothing of the received header.
TEST_F(BridgeMpRoadTest, NewMessagesCarryTheirBodiesAndNothingOfTheHeader) {
  struct Case {
    const char* in;
    uint32_t bodies;  // of the four sent
  } const cases[] = {
      {ev::Ev_MT_BLL_CodecDecOnlyKeyFrame_Cmd, 3},   {ev::Ev_MT_BLL_CodecGetWaveInDevList_Cmd, 0},
      {ev::Ev_MT_BLL_CodecGetCurWaveInDev_Cmd, 0},   {ev::Ev_MT_BLL_CodecGetWaveOutDevList_Cmd, 0},
      {ev::Ev_MT_BLL_CodecGetCurWaveOutDev_Cmd, 0},  {ev::Ev_MT_BLL_CodecGetVidCapDevList_Cmd, 0},
      {ev::Ev_MT_BLL_CodecGetCurVidCapDev_Cmd, 0},   {ev::Ev_MT_BLL_CodecSetWaveInDev_Cmd, 1},
      {ev::Ev_MT_CodecWaveInDevList_Ntf, 1},         {ev::Ev_MT_CodecCurWaveInDev_Ntf, 1},
  };
  const google::protobuf::Message* bodies[] = {nullptr, nullptr, nullptr, nullptr};
  const mt::TS32 b0 = S32(1);
  const mt::TString b1 = Str("device \"USB\" 2");
  const mt::TU32 b2 = U32(3);
  const mt::TU64 b3 = U64(4);
  bodies[0] = &b0;
  bodies[1] = &b1;
  bodies[2] = &b2;
  bodies[3] = &b3;
  svctest::LevelLogCapture log(env_.Fixture().Base() + "/bridge_mp_new.log");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const TBridgeRow* row = MpRow(c.in);
    ASSERT_NE(row, nullptr);
    FakePeer& from = MpFromDesktop(*row) ? desk_ : env_.media;
    FakePeer& to = MpFromDesktop(*row) ? env_.media : ui_;
    to.Subscribe({row->outgoing});
    env_.Bus().RunUntilIdle();
    CMtMsg msg = svctest::Msg(c.in, b0, b1, b2, b3);
    msg.SetReqPath({"12*0", "13*0"});
    msg.SetUserData("header");
    msg.SetSeqId(99);
    from.Send(msg);
    auto got = to.Expect(row->outgoing).WithPath({}).WithUserData("").WithBodyCount(c.bodies);
    for (uint32_t i = 0; i < c.bodies; ++i) got.With(*bodies[i]);
    if (got.Found()) {
      EXPECT_EQ(got.Msg().GetSeqId(), 0u);
    }
    env_.Bus().RunUntilIdle();
    from.ExpectNothingElse();
    to.ExpectNothingElse();
    env_.A().ExpectNothingElse();
  }
  log.Stop();
  for (const Case& c : cases) ExpectMpEntryLine(*MpRow(c.in), log.All(), log.InfoUp());
}

// The capture device: stored, then the same message twice without a
// session id: to the configuration service, then to the media side.
TEST_F(BridgeMpRoadTest, CaptureDeviceIsStoredAndGoesToTheConfigurationThenTheMediaSide) {
  mt::TDevInfo device;
  device.set_dev_name("USB camera \"front\"");
  device.set_dev_guid("usb-0001:02");
  ui_.Subscribe({ev::Ev_MT_SetCurVidCapDevCfg_Cmd, ev::Ev_MT_CodecSetVidCapDev_Cmd});
  env_.Bus().RunUntilIdle();
  CMtMsg msg = svctest::Msg(ev::Ev_MT_BLL_CodecSetVidCapDev_Cmd, device);
  msg.SetReqPath({"12*0"});
  msg.SetUserData("dev");
  desk_.Send(msg);
  ui_.Expect(ev::Ev_MT_SetCurVidCapDevCfg_Cmd).WithPath({"12*0"}).WithUserData("dev").WithBodyCount(1).With(device);
  ui_.Expect(ev::Ev_MT_CodecSetVidCapDev_Cmd).WithPath({"12*0"}).WithUserData("dev").WithBodyCount(1).With(device);
  env_.Bus().RunUntilIdle();
  ui_.ExpectNothingElse();
  desk_.ExpectNothingElse();
  const auto stored = svctest::ReadKey<mt::TDevInfo>("emMt_Cfg_CurVidCapDev");
  EXPECT_EQ(stored.SerializeAsString(), device.SerializeAsString());
}

// Camera parameters: the request goes out with the asking session as the
// path's last hop and no session id; the answer along that path reaches
// the asking session alone, with the request's own path.
TEST_F(BridgeMpRoadTest, CameraParametersAreAnsweredToTheAskingSession) {
  struct Case {
    const char* req;
    const char* out;
    const char* rsp;
    const char* back;
  } const cases[] = {
      {ev::Ev_MT_BLL_CodecGetCameraParam_Req, ev::Ev_MT_CodecGetCameraParam_Req, ev::Ev_MT_CodecGetCameraParam_Rsp,
       ev::Ev_MT_BLL_CodecGetCameraParam_Rsp},
      {ev::Ev_MT_BLL_CodecGetDefaultCameraParam_Req, ev::Ev_MT_CodecGetDefaultCameraParam_Req,
       ev::Ev_MT_CodecGetDefaultCameraParam_Rsp, ev::Ev_MT_BLL_CodecGetDefaultCameraParam_Rsp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.req);
    env_.media.Subscribe({c.out});
    env_.Bus().RunUntilIdle();
    // The parameters are passed on unread, whatever record they are.
    const mt::TBytes asked = mtpbtest::Bytes(std::string("\x01\x00\xff" "camera 1", 11));
    env_.A().Send(c.req, asked);
    auto req = env_.media.Expect(c.out).WithSession(svctest::kServiceKey).WithBodyCount(1).With(asked);
    req.WithPath({env_.AHop(), MpEnv::GatewayKey()});
    ASSERT_TRUE(req.Found());
    // The media side answers along the path, addressed to the service (the
    // answers are not subscribed).
    const mt::TString params = Str("brightness=5;contrast=7");
    CMtMsg rsp = svctest::Msg(c.rsp, params);
    rsp.SetSessionId(svctest::kServiceKey);
    rsp.SetReqPath(req.Msg().GetReqPath());
    env_.media.Send(rsp);
    env_.A().Expect(c.back).WithBodyCount(1).With(params);
    env_.Bus().RunUntilIdle();
    env_.A().ExpectNothingElse();
    env_.B().ExpectNothingElse();
    env_.media.ExpectNothingElse();
  }
  // A request without a session id (not through the gateway) keeps its path.
  env_.media.Subscribe({ev::Ev_MT_CodecGetCameraParam_Req});
  env_.Bus().RunUntilIdle();
  CMtMsg fromService = svctest::Msg(ev::Ev_MT_BLL_CodecGetCameraParam_Req, Str("p"));
  fromService.SetReqPath({"12*0"});
  EXPECT_EQ(Module().HandleMsg(&fromService, 0, 0), 1u);
  env_.media.Expect(ev::Ev_MT_CodecGetCameraParam_Req).WithPath({"12*0"}).With(Str("p"));
  // An answer with an empty path has nobody to go back to: every subscriber.
  env_.A().Subscribe({ev::Ev_MT_BLL_CodecGetCameraParam_Rsp});
  env_.B().Subscribe({ev::Ev_MT_BLL_CodecGetCameraParam_Rsp});
  env_.Bus().RunUntilIdle();
  CMtMsg lost = svctest::Msg(ev::Ev_MT_CodecGetCameraParam_Rsp, Str("lost"));
  EXPECT_EQ(Module().HandleMsg(&lost, 0, 0), 1u);
  env_.A().Expect(ev::Ev_MT_BLL_CodecGetCameraParam_Rsp).WithPath({}).With(Str("lost"));
  env_.B().Expect(ev::Ev_MT_BLL_CodecGetCameraParam_Rsp).WithPath({}).With(Str("lost"));
  env_.Bus().RunUntilIdle();
  env_.A().ExpectNothingElse();
  env_.B().ExpectNothingElse();
  env_.media.ExpectNothingElse();
}

// The volume answer goes back renamed in reply mode: along its path to the
// asking session, or, without a path, to every subscriber.
TEST_F(BridgeMpRoadTest, VolumeAnswerGoesBackInReplyMode) {
  const mt::TU32 volume = U32(180);
  CMtMsg rsp = svctest::Msg(ev::Ev_MT_CodecGetAudOutVol_Rsp, volume);
  rsp.SetSessionId(svctest::kServiceKey);  // not subscribed: it comes addressed
  rsp.SetReqPath({env_.AHop(), MpEnv::GatewayKey()});
  rsp.SetUserData("vol");
  env_.media.Send(rsp);
  env_.A().Expect(ev::Ev_MT_BLL_CodecGetAudOutVol_Rsp).WithBodyCount(1).With(volume);
  env_.Bus().RunUntilIdle();
  env_.A().ExpectNothingElse();
  env_.B().ExpectNothingElse();

  env_.A().Subscribe({ev::Ev_MT_BLL_CodecGetAudOutVol_Rsp});
  env_.B().Subscribe({ev::Ev_MT_BLL_CodecGetAudOutVol_Rsp});
  env_.Bus().RunUntilIdle();
  CMtMsg bare = svctest::Msg(ev::Ev_MT_CodecGetAudOutVol_Rsp, volume);
  bare.SetSessionId(svctest::kServiceKey);
  env_.media.Send(bare);
  env_.A().Expect(ev::Ev_MT_BLL_CodecGetAudOutVol_Rsp).With(volume);
  env_.B().Expect(ev::Ev_MT_BLL_CodecGetAudOutVol_Rsp).With(volume);
  env_.Bus().RunUntilIdle();
  env_.A().ExpectNothingElse();
  env_.B().ExpectNothingElse();
  env_.media.ExpectNothingElse();
}

}  // namespace
