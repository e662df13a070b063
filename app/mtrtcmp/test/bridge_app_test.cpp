// The bridge application: its subscription, its one handler, its posts and
// its stop.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtcmp/mtrtcmp.h"
#include "mtrtcmp_fixture.h"
#include "mtrtcmpmsghandler.h"
#include "rtclog.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "webrtchelper.h"

namespace mtrtcmptest {
namespace {

// The bridge's names in the order it must subscribe them, as given.
const std::vector<std::string>& BridgeAppExpectedNames() {
  static const std::vector<std::string> names = {
      ev::Ev_Mtpa_CallConnected_Ntf,
      ev::Ev_Mtpa_CallDisconnected_Ntf,
      ev::Ev_MT_UnPub_Cmd,
      ev::Ev_MT_GetFingerPrint_Cmd,
      ev::Ev_MT_GetOffer_Cmd,
      ev::Ev_MT_SetOffer_Cmd,
      ev::Ev_MT_SetAnswer_Cmd,
      ev::Ev_MT_SetIceCandidate_Cmd,
      ev::Ev_MT_SetStunAddr_Cmd,
      ev::Ev_MT_CodecQuiet_Cmd,
      ev::Ev_MT_CodecMute_Cmd,
      ev::Ev_MT_Agent_RtcCodecStatistic_Req,
      ev::Ev_MT_SetMediaCollectConfig_Cmd,
      ev::Ev_MT_Agent_GetCameraList_Cmd,
      ev::Ev_MT_Agent_UpgradeVidCapDevList_Cmd,
      ev::Ev_MT_Agent_GetMicphoneList_Cmd,
      ev::Ev_MT_Agent_UpgradeAudCapDevList_Cmd,
      ev::Ev_MT_Agent_ReportDevicePerformance_Req,
      ev::Ev_MT_BLL_DiagnoseGetMTRunTime_Req,
      ev::Ev_MT_RtcFlowCtrl_Cmd,
  };
  return names;
}

mt::TSubsMsgID BridgeAppSubscription() {
  mt::TSubsMsgID ids;
  for (const std::string& name : BridgeAppExpectedNames()) ids.add_msgid(name);
  return ids;
}

CMtMsg BridgeAppOffer(const std::string& sdp) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_GetOffer_Ntf);
  mt::TU32 type;
  type.set_value(0);
  msg.AddBody(type);
  mt::TString text;
  text.set_value(sdp);
  msg.AddBody(text);
  return msg;
}

TEST(BridgeAppTest, BaseDirectoryReachesTheEnginesDiagnostics) {
  const std::string earlier = mtrtcmp::WebRTCHelper::diagnosticBaseDir();
  MtRtcMpSetBaseDir("/var/lib/stack-base");
  EXPECT_EQ(mtrtcmp::WebRTCHelper::diagnosticBaseDir(), "/var/lib/stack-base");
  MtRtcMpSetBaseDir(nullptr);
  EXPECT_EQ(mtrtcmp::WebRTCHelper::diagnosticBaseDir(), "") << "none: no diagnostic files";
  mtrtcmp::WebRTCHelper::setDiagnosticBaseDir(earlier);
}

TEST(BridgeAppTest, SubscribesItsTwentyNamesOnceInTableOrder) {
  BridgeFixture fx({.fakeDispatch = true});
  fx.Dispatch()
      .Expect(ev::Ev_MT_Subscribe_Cmd)
      .With(BridgeAppSubscription())
      .WithBodyCount(1)
      .From(mtrtcmp::kMtRtcMpInsId);
  fx.Dispatch().ExpectNothingElse();
  EXPECT_EQ(mtrtcmp::CMtRtcMpMsgHandler::MsgNames(), BridgeAppExpectedNames());
}

TEST(BridgeAppTest, SecondInitKeepsTheOneHandlerAndSubscription) {
  BridgeFixture fx({.startBridge = false, .fakeDispatch = true});
  mtLogRegModule(mtrtcmp::kMdlMtRtcMp, "MtRtcMp", 0);  // as the start does
  BridgeLog log;
  mtrtcmp::CMtRtcMp ins;
  EXPECT_EQ(ins.InsInit(0), 1u);
  mtrtcmp::CMtRtcMpMsgHandler* first = ins.Handler();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ins.InsInit(0), 1u);
  EXPECT_EQ(ins.Handler(), first);
  EXPECT_EQ(mtrtcmp::CMtRtcMpMsgHandler::GetInstance(), first);
  ASSERT_NE(mtrtcmp::CMtRtcMpMsgHandler::Engine(), nullptr);
  EXPECT_EQ(mtrtcmp::CMtRtcMpMsgHandler::Engine()->mtRtcMpMsgHandler.load(), first);

  fx.Dispatch().Expect(ev::Ev_MT_Subscribe_Cmd).With(BridgeAppSubscription());
  fx.Dispatch().ExpectNothingElse();
  EXPECT_EQ(log.CountLines("[CMtRtcMpMsgHandler::SubscribeMsg] post the subscribe msg success"), 1u)
      << "one line, under the bridge's module: " << log.Text();

  // An unbound name and every platform event are not the bridge's.
  CMtMsg other;
  other.SetMsgId(ev::Ev_MT_GetOffer_Ntf);
  EXPECT_EQ(ins.MessageProc(&other, 0, 0), 0u);
  CMessage raw{};
  raw.event = 4242;
  EXPECT_EQ(ins.MessageProc(&raw), 0u);

  ins.InsExit();
  EXPECT_EQ(ins.Handler(), nullptr);
  EXPECT_EQ(mtrtcmp::CMtRtcMpMsgHandler::GetInstance(), nullptr);
  EXPECT_EQ(mtrtcmp::CMtRtcMpMsgHandler::Engine(), nullptr);
  EXPECT_EQ(mtrtcmp::WebRTCHelper::existingInstance(), nullptr) << "the engine is gone";
}

TEST(BridgeAppTest, SubscriptionThatCannotBePostedIsLogged) {
  // No bus in this process: the subscription has nowhere to go.
  rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kTest);
  mtrtcmp::WebRTCHelper::resetForTesting();
  {
    mtbustest::BusHarness bus({.manualClock = false, .startDispatch = false});
    BridgeLog log;
    mtrtcmp::CMtRtcMp ins;
    EXPECT_EQ(ins.InsInit(0), 1u);
    EXPECT_TRUE(log.HasLine("[CMtRtcMpMsgHandler::SubscribeMsg] post msg failed")) << log.Text();
    EXPECT_FALSE(log.Has("post the subscribe msg success"));
    ins.InsExit();
  }
  mtrtcmp::WebRTCHelper::resetForTesting();
}

TEST(BridgeAppTest, MessageTooLargeIsNotPostedAndSaysSo) {
  BridgeFixture fx;
  // One that fits arrives whole.
  EXPECT_EQ(MtRtcMpPostMsg(BridgeAppOffer("v=0\r\n")), 0u);
  auto small = fx.AwaitGetOffer(5s);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->sdp, "v=0\r\n");

  // A very large SDP does not encode into one message: not posted, and
  // reported as not posted.
  const std::string huge(70000, 'a');
  EXPECT_NE(MtRtcMpPostMsg(BridgeAppOffer(huge)), 0u);
  EXPECT_NE(MtRtcMpPostToGuard(BridgeAppOffer(huge)), 0u);
  fx.Bus().RunUntilIdle();
  fx.Service().ExpectNone(ev::Ev_MT_GetOffer_Ntf);
}

TEST(BridgeAppTest, GuardPostsGoToTheGuardApplication) {
  BridgeFixture fx;
  auto guard = fx.Bus().Fake(kMtGuardApp);
  EXPECT_EQ(MtRtcMpPostToGuard(BridgeAppOffer("x")), 0u);
  auto got = guard.Await(ev::Ev_MT_GetOffer_Ntf, 5s);
  ASSERT_TRUE(got.Found());
  EXPECT_EQ(got.Got().srcId, mtrtcmp::kMtRtcMpInsId);
  fx.Service().ExpectNone(ev::Ev_MT_GetOffer_Ntf);
}

TEST(BridgeAppTest, RemoteNodeModeTakesThePeerFromTheFirstMessage) {
  BridgeFixture fx({.startBridge = false, .fakeDispatch = true});
  ASSERT_EQ(MtRtcMpConfig(1, 0, 0), 1);
  EXPECT_TRUE(mtrtcmp::MtRtcMpGetSettings().bRemoteNode);
  // No peer yet: nowhere to post (never to the local instance or the bus).
  EXPECT_NE(MtRtcMpPostMsg(BridgeAppOffer("v=0\r\n")), 0u);

  mtrtcmp::CMtRtcMp ins;
  ASSERT_EQ(ins.InsInit(0), 1u);
  fx.Dispatch().Expect(ev::Ev_MT_Subscribe_Cmd);
  CMtMsg stun;
  stun.SetMsgId(ev::Ev_MT_SetStunAddr_Cmd);
  EXPECT_EQ(ins.MessageProc(&stun, mtrtcmp::kMtRtcMpInsId, 7), 1u);
  EXPECT_EQ(mtrtcmp::MtRtcMpPeerNode(), 7u);
  EXPECT_EQ(ins.MessageProc(&stun, mtrtcmp::kMtRtcMpInsId, 9), 1u);
  EXPECT_EQ(mtrtcmp::MtRtcMpPeerNode(), 7u) << "the peer is the first message's node";
  // Node 7 is no connection of this process: the post is refused, and the
  // bus saw nothing of it.
  EXPECT_NE(MtRtcMpPostMsg(BridgeAppOffer("v=0\r\n")), 0u);
  fx.Dispatch().ExpectNothingElse();
  ins.InsExit();
}

TEST(BridgeAppTest, StopDestroysTheEngine) {
  BridgeFixture fx;
  ASSERT_NE(fx.Engine(), nullptr);
  EXPECT_EQ(fx.StopBridge(), 1);
  EXPECT_EQ(fx.Engine(), nullptr);
  EXPECT_EQ(mtrtcmp::WebRTCHelper::existingInstance(), nullptr);
  // A second stop has nothing left to end.
  EXPECT_EQ(MtRtcMpStop(), 1);
}

// A bridge started again in the same process drives an engine of its own
// and answers as the first one did.
TEST(BridgeAppTest, SecondBridgeInTheProcessGetsAnEngine) {
  BridgeFixture fx;
  ASSERT_NE(fx.Engine(), nullptr);
  ASSERT_EQ(fx.StopBridge(), 1);
  ASSERT_EQ(fx.Engine(), nullptr);

  fx.StartBridge();
  ASSERT_NE(fx.Engine(), nullptr) << "the second bridge has no engine";
  EXPECT_EQ(fx.Engine()->mtRtcMpMsgHandler.load(), mtrtcmp::CMtRtcMpMsgHandler::GetInstance());
  fx.SendCallConnected(1024);
  ASSERT_TRUE(fx.WaitCallConnected());
  fx.SendGetOffer(0, 0);
  auto offer = fx.AwaitGetOffer();
  ASSERT_TRUE(offer);
  EXPECT_NE(offer->sdp.find("m=video"), std::string::npos) << offer->sdp;
}

TEST(BridgeAppTest, SecondStartWhileRunningKeepsTheBridge) {
  BridgeFixture fx;
  auto engine = fx.Engine();
  EXPECT_EQ(fx.Bus().Call([] { return MtRtcMpStart(); }), 1);
  EXPECT_EQ(fx.Engine(), engine);
  // Still served by the one handler.
  BridgeLog log;
  fx.SendGetOffer(0, 1);
  fx.Bus().RunUntilIdle();
  EXPECT_EQ(log.CountLines("mtrtcmp OnGetOffer_Cmd isWebRTCCallDisconnected"), 1u) << log.Text();
}

}  // namespace
}  // namespace mtrtcmptest
