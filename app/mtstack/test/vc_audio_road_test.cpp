// The video-conference package's audio object over the whole stack: the
// desktop's real client API in this process (session 1 logged in at the
// access gateway) with the package started, the real terminal service and
// media bridge behind it. The microphone's mute and the speaker's quiet go
// from the flat entry functions through the terminal service's
// media-processing bridge to the media bridge; the state comes back as the
// observer's events 2160 and 2161, the kept flags answer it, and the two
// flag requests are answered by the terminal service (2252, 2253) from the
// run-time keys. The component log keeps no error line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "apstest/fake_aps.h"
#include "mtapi/mtapi_features.h"
#include "mtapi/mtapi_imtobject.h"  // QueryBsSessionIF
#include "mtapi/mtapi_vc.h"
#include "mtmsg/msgnames.h"
#include "mtstacktest/records.h"
#include "mtstacktest/road_log.h"
#include "mtstacktest/whole_stack.h"
#include "structbase.pb.h"
#include "structconf.pb.h"

namespace vc_audio_road {
namespace {

using mtstacktest::ApiEvent;
using mtstacktest::BridgeLines;
using mtstacktest::Flag;
using mtstacktest::kApiSession;
using mtstacktest::kWait;
using mtstacktest::Stored;
using mtstacktest::WholeStack;

constexpr uint32_t kEvMicMuteNtf = 2160;
constexpr uint32_t kEvSpeakerQuietNtf = 2161;
constexpr uint32_t kEvMicMuteRsp = 2252;
constexpr uint32_t kEvSpeakerQuietRsp = 2253;
constexpr uint32_t kEvApsLoginResult = 1379;
constexpr uint32_t kEvSrvStartResult = 1175;

TEST(VcAudioRoad, MuteAndQuietGoThroughTheTerminalServiceToTheMediaBridgeAndComeBack) {
  mtstacktest::WholeStackOptions options;
  options.clientApi = true;
  options.mediaPeer = false;
  options.bridge = true;
  WholeStack stack(options);
  ASSERT_TRUE(stack.Up());
  ASSERT_EQ(ZrtMt_VCIsInited(), 1u) << "the stack starts the package as the desktop does";

  BOOL32 flag = 7;
  ASSERT_EQ(ZrtMt_IsLocalMicMute(&flag, kApiSession), 0u);
  EXPECT_EQ(flag, 0);

  struct Case {
    const char* name;
    uint32_t (*command)(BOOL32, uint32_t);
    uint32_t (*kept)(BOOL32*, uint32_t);
    uint32_t (*request)(uint32_t);
    const char* key;
    uint32_t ntf;
    uint32_t rsp;
    const char* bridge;
    BOOL32 on;
  } const cases[] = {
      {"mute", ZrtMt_MuteLocalMicCmd, ZrtMt_IsLocalMicMute, ZrtMt_GetLocalMicMute, "emMt_Rt_IsMute", kEvMicMuteNtf,
       kEvMicMuteRsp, "mtrtcmp OnCodecMute_Cmd", 1},
      {"quiet", ZrtMt_QuiteLocalSpeakerCmd, ZrtMt_IsLocalSpkQuite, ZrtMt_GetLocalSpkQuite, "emMt_Rt_IsQuite",
       kEvSpeakerQuietNtf, kEvSpeakerQuietRsp, "mtrtcmp OnCodecQuiet_Cmd", 1},
      {"unmute", ZrtMt_MuteLocalMicCmd, ZrtMt_IsLocalMicMute, ZrtMt_GetLocalMicMute, "emMt_Rt_IsMute", kEvMicMuteNtf,
       kEvMicMuteRsp, "mtrtcmp OnCodecMute_Cmd", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t logBefore = stack.ComponentLog().size();
    ASSERT_EQ(c.command(c.on, kApiSession), 0u);
    const std::optional<ApiEvent> ntf = stack.AwaitEvent(c.ntf);
    ASSERT_TRUE(ntf.has_value()) << "no event " << c.ntf;
    EXPECT_EQ(ntf->session, kApiSession);
    EXPECT_EQ(ntf->len1, 4u);
    EXPECT_EQ(Flag(ntf), uint32_t(c.on));
    EXPECT_TRUE(stack.PumpUntil([&] { return !BridgeLines(stack.ComponentLog(), logBefore, c.bridge).empty(); }))
        << "the media bridge did not take the command";
    ASSERT_EQ(c.kept(&flag, kApiSession), 0u);
    EXPECT_EQ(flag, c.on);
    EXPECT_EQ(Stored<mt::TBOOL32>(c.key).value(), c.on != 0);

    ASSERT_EQ(c.request(kApiSession), 0u);
    EXPECT_EQ(Flag(stack.AwaitEvent(c.rsp)), uint32_t(c.on));
  }

  EXPECT_EQ(stack.StopAll(), 0);
  stack.ExpectNoErrorLines();
}

// In a meeting of the RTC server the media bridge carries the mute out (its
// line without "isWebRTCCallDisconnected"). The login and the call go
// through the base package's login entry and the session's binding: the
// conference object's own commands are not what this road is about.
TEST(VcAudioRoad, InAMeetingTheMediaBridgeCarriesTheMuteOut) {
  mtstacktest::WholeStackOptions options;
  options.clientApi = true;
  options.mediaPeer = false;
  options.bridge = true;
  WholeStack stack(options);
  ASSERT_TRUE(stack.Up());
  ASSERT_EQ(ZrtMt_VCIsInited(), 1u);

  // The RTC service registers after the login: started as the desktop
  // starts it.
  ASSERT_EQ(ZrtMt_SrvStartCmd("mtrtcservice", kApiSession), 0u);
  ASSERT_TRUE(stack.AwaitEvent(kEvSrvStartResult).has_value()) << "the RTC service's start result";
  TMtApsLoginParam_Api login{};
  std::snprintf(login.achUsername, sizeof login.achUsername, "%s", apstest::kFakeUser);
  std::snprintf(login.achPassword, sizeof login.achPassword, "%s", apstest::kFakePassword);
  std::snprintf(login.achSoftwareVer, sizeof login.achSoftwareVer, "%s", "7.0.0.1");
  std::snprintf(login.achModelName, sizeof login.achModelName, "%s", "OrbDesk");
  ASSERT_EQ(ZrtMt_LoginApsSvrCmd(kApiSession, login), 0u);
  ASSERT_TRUE(stack.AwaitEvent(kEvApsLoginResult).has_value()) << "the address server's login result";
  ASSERT_TRUE(stack.PumpUntil(mtstacktest::RtcRegistered)) << "the RTC registration";

  stack.Watch().Subscribe({ev::Ev_MT_BLL_Conf_CallLinkState_Ntf, ev::Ev_MT_CodecMute_Cmd});
  stack.Watch().Clear();
  IMtApiIF* poster = nullptr;
  ASSERT_EQ(QueryBsSessionIF(kApiSession, IID_IMtCommon, reinterpret_cast<void**>(&poster)), 0u);
  const mt::TMtCallParam call = WholeStack::CallParam();
  EXPECT_EQ(poster->PostBodies(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, &call), 0u);
  bool inMeeting = false;
  while (!inMeeting) {
    mtbustest::Expectation got = stack.Watch().Await(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf, kWait);
    const auto* ls = got.Found() ? got.Msg().GetBody<mt::TMtCallLinkSate>(0) : nullptr;
    ASSERT_NE(ls, nullptr) << "no meeting: " << stack.Rtc().Log();
    inMeeting = ls->call_state() == mt::emCallMCC;
  }

  const size_t logBefore = stack.ComponentLog().size();
  ASSERT_EQ(ZrtMt_MuteLocalMicCmd(1, kApiSession), 0u);
  EXPECT_EQ(Flag(stack.AwaitEvent(kEvMicMuteNtf)), 1u);
  mtbustest::Expectation toMedia = stack.Watch().Await(ev::Ev_MT_CodecMute_Cmd, kWait);
  ASSERT_TRUE(toMedia.Found()) << "no mute command to the media side";
  EXPECT_TRUE(stack.PumpUntil(
      [&] { return !BridgeLines(stack.ComponentLog(), logBefore, "mtrtcmp OnCodecMute_Cmd").empty(); }));
  const std::vector<std::string> lines = BridgeLines(stack.ComponentLog(), logBefore, "mtrtcmp OnCodecMute_Cmd");
  EXPECT_EQ(lines, std::vector<std::string>{"mtrtcmp OnCodecMute_Cmd"}) << "carried out in the meeting";
  BOOL32 mute = 0;
  ASSERT_EQ(ZrtMt_IsLocalMicMute(&mute, kApiSession), 0u);
  EXPECT_EQ(mute, 1);

  stack.Watch().Clear();
  const mt::TU32 reason = [] {
    mt::TU32 r;
    r.set_value(mt::emDisconnect_Normal);
    return r;
  }();
  EXPECT_EQ(poster->PostBodies(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, &reason), 0u);
  bool idle = false;
  while (!idle) {
    mtbustest::Expectation got = stack.Watch().Await(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf, kWait);
    const auto* ls = got.Found() ? got.Msg().GetBody<mt::TMtCallLinkSate>(0) : nullptr;
    ASSERT_NE(ls, nullptr) << "the meeting did not end";
    idle = ls->call_state() == mt::emCallIdle;
  }
  poster->Release();
  EXPECT_EQ(stack.StopAll(), 0);
  stack.ExpectNoErrorLines();
}

}  // namespace
}  // namespace vc_audio_road
