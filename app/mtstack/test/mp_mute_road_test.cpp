// The microphone's mute switch over the whole stack, in a meeting of the
// RTC server (fake, conference scenario): the desktop's mute command goes
// through the terminal service's media-processing bridge to the real media
// bridge (MtRtcMp), the session hears the new state, the run-time key holds
// it and the local query answers it, and the device-management agent gets
// the operation report ("dumbness" when muted, "dumbness_cancel" when not)
// with the account's niid and the terminal's model.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtstacktest/records.h"
#include "mtstacktest/road_log.h"
#include "mtstacktest/whole_stack.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

namespace mpmutestack {
namespace {

using mtbustest::Expectation;
using mtpbtest::Bool;
using mtpbtest::U32;
using mtstacktest::Body;
using mtstacktest::BridgeLines;
using mtstacktest::kWait;
using mtstacktest::OneLine;
using mtstacktest::Stored;
using mtstacktest::WholeStack;

// The media bridge's line (module MDL_MTRTCMP) of a mute command it
// carried out; without a call to apply it to the same text is followed by
// " isWebRTCCallDisconnected", without the state by " ptOn==null".
constexpr char kMuteTaken[] = "mtrtcmp OnCodecMute_Cmd";

constexpr char kMpMuteNiid[] = "niid-road-2231";

TEST(MpMuteRoad, MuteInTheMeetingReachesTheMediaBridgeIsStoredAnsweredAndReported) {
  mtstacktest::WholeStackOptions options{.mediaPeer = false, .bridge = true};
  options.apsMtInfo = std::string(R"({"m_szNiid": ")") + kMpMuteNiid + "\"}";
  WholeStack stack(options);
  ASSERT_TRUE(stack.Up());
  mtapitest::ApiSession& session = stack.Session();
  stack.LogInAndRegister();
  if (HasFatalFailure()) return;

  session.Subscribe({ev::Ev_MT_BLL_CodecMute_Ntf});
  stack.Watch().Subscribe({ev::Ev_MT_CodecMute_Cmd, ev::Ev_MT_Agent_Report_OperateInfo_Ntf});
  stack.Watch().Clear();
  session.Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, WholeStack::CallParam());
  ASSERT_TRUE(stack.ArrivedInOrder(stack.Watch(), {ev::Ev_Mtpa_MakeCall_Cmd, ev::Ev_Mtpa_CallConnected_Ntf}))
      << stack.Rtc().Log();
  ASSERT_EQ(stack.LinkStatesUntil(mt::emCallMCC).back(), static_cast<uint32_t>(mt::emCallMCC));

  // Who the reports name: the account the address server gave, the
  // terminal's model.
  const auto account = Stored<mt::TMTUserInfoFromAps>("emMt_Rt_UserInfoFromAps");
  const auto terminal = Stored<mt::TTerminalInfo>("emMt_Rt_TerlInfo");
  EXPECT_EQ(account.niid(), kMpMuteNiid);

  struct Case {
    const char* name;
    bool on;
    const char* operate;
  } const cases[] = {{"mute", true, "dumbness"}, {"unmute", false, "dumbness_cancel"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t logBefore = stack.ComponentLog().size();
    stack.Watch().Clear();
    session.Send(ev::Ev_MT_BLL_CodecMute_Cmd, Bool(c.on));

    // The command on the bus, then carried out by the media bridge in the
    // call.
    Expectation toMedia = stack.Watch().Await(ev::Ev_MT_CodecMute_Cmd, kWait);
    ASSERT_TRUE(toMedia.Found()) << "no mute command to the media side";
    toMedia.WithBodyCount(1).With(Bool(c.on));
    EXPECT_TRUE(stack.PumpUntil([&] { return !BridgeLines(stack.ComponentLog(), logBefore, kMuteTaken).empty(); }))
        << "the media bridge did not take the command";
    EXPECT_EQ(BridgeLines(stack.ComponentLog(), logBefore, kMuteTaken), std::vector<std::string>{kMuteTaken});

    // The session hears the state; the key holds it and the query answers it.
    Expectation ntf = session.Await(ev::Ev_MT_BLL_CodecMute_Ntf, kWait);
    ASSERT_TRUE(ntf.Found()) << "no mute notice";
    ntf.WithBodyCount(1).With(Bool(c.on));
    EXPECT_EQ(Stored<mt::TBOOL32>("emMt_Rt_IsMute").value(), c.on);
    session.Send(ev::Ev_MT_BLL_CodecGetLocalMicMute_Req);
    Expectation answer = session.Await(ev::Ev_MT_BLL_CodecMute_Rsp, kWait);
    ASSERT_TRUE(answer.Found()) << "no answer to the microphone query";
    answer.WithBodyCount(1).With(Bool(c.on));

    // The operation report.
    Expectation report = stack.Watch().Await(ev::Ev_MT_Agent_Report_OperateInfo_Ntf, kWait);
    const auto* info = Body<mt::TMTAgentOperateInfo>(report, 0);
    ASSERT_NE(info, nullptr) << "no operation report";
    EXPECT_EQ(info->operate(), c.operate) << OneLine(*info);
    EXPECT_EQ(info->dev_id(), account.niid()) << OneLine(*info);
    EXPECT_EQ(info->model(), terminal.model()) << OneLine(*info);
    EXPECT_FALSE(info->rpt_time().empty());
  }

  stack.Watch().Clear();
  session.Send(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, U32(mt::emDisconnect_Normal));
  EXPECT_TRUE(stack.ArrivedInOrder(stack.Watch(), {ev::Ev_Mtpa_Hangup_Cmd, ev::Ev_Mtpa_CallDisconnected_Ntf}));
  EXPECT_EQ(stack.LinkStatesUntil(mt::emCallIdle).back(), static_cast<uint32_t>(mt::emCallIdle));
  EXPECT_EQ(stack.StopAll(), 0);
  stack.ExpectNoErrorLines();
}

}  // namespace
}  // namespace mpmutestack
