// The conference object of the video-conference package on the whole stack,
// through the client API only: the desktop's real client API in this
// process (session 1), the real terminal service with the RTC service behind
// it and the fake RTC server. After the login at the address server and the
// RTC registration it brings, the make-call entry function places the call
// to the meeting; the link-state events and the getters follow it to the
// conference and, after the hang-up, back to an empty cache.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "apstest/fake_aps.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_features.h"
#include "mtapi/mtapi_vc.h"
#include "mtstacktest/api_road.h"
#include "mtstacktest/records.h"
#include "mtstacktest/whole_stack.h"

namespace vc_conf_stack_road {

using mtstacktest::ApiEvent;
using mtstacktest::kApiSession;
using mtstacktest::StartComponent;
using mtstacktest::WholeStack;

constexpr uint32_t kEvApsLoginResult = 1379;
constexpr uint32_t kEvCalling = 2030;
constexpr uint32_t kEvMultipoint = 2033;
constexpr uint32_t kEvEndedMultipoint = 2028;
constexpr uint32_t kEvLabel = 2049;
constexpr uint32_t kEvConfInfo = 2059;
constexpr uint32_t kProtocolRtc = 5;

BOOL32 Flag(uint32_t (*get)(BOOL32*, uint32_t)) {
  BOOL32 v = -1;
  EXPECT_EQ(get(&v, kApiSession), 0u);
  return v;
}

TEST(VcConfStackRoad, MakeCallReachesTheMeetingAndTheHangUpEmptiesTheCache) {
  mtstacktest::WholeStackOptions options;
  options.clientApi = true;
  options.mediaPeer = false;
  options.bridge = false;
  WholeStack stack(options);
  ASSERT_TRUE(stack.Up());

  // The road's services, as the desktop starts them.
  ASSERT_TRUE(StartComponent(stack, "rest"));
  ASSERT_TRUE(StartComponent(stack, "mtrtcservice"));

  TMtApsLoginParam_Api login{};
  std::snprintf(login.achUsername, sizeof login.achUsername, "%s", apstest::kFakeUser);
  std::snprintf(login.achPassword, sizeof login.achPassword, "%s", apstest::kFakePassword);
  std::snprintf(login.achSoftwareVer, sizeof login.achSoftwareVer, "%s", "7.0.0.1");
  std::snprintf(login.achModelName, sizeof login.achModelName, "%s", "OrbDesk");
  ASSERT_EQ(ZrtMt_LoginApsSvrCmd(kApiSession, login), 0u);
  const std::optional<ApiEvent> aps = stack.AwaitEvent(kEvApsLoginResult);
  ASSERT_TRUE(aps.has_value()) << "the address server's login result";
  ASSERT_TRUE(stack.PumpUntil(mtstacktest::RtcRegistered)) << "the RTC registration";

  EXPECT_EQ(Flag(ZrtMt_IsInConf), 0);
  ASSERT_EQ(ZrtMt_MakeCallCmd(mtstacktest::kMeetingE164, 1024, kProtocolRtc, kApiSession), 0u);
  ASSERT_TRUE(stack.AwaitEvent(kEvCalling).has_value()) << stack.Rtc().Log();
  const std::optional<ApiEvent> mcc = stack.AwaitEvent(kEvMultipoint);
  ASSERT_TRUE(mcc.has_value()) << stack.Rtc().Log();
  TMtCallLinkSate_Api link{};
  ASSERT_TRUE(mcc->First(&link));
  EXPECT_EQ(link.emCallState, 9) << "emCallMCC";
  EXPECT_EQ(link.emConfProtocol, 5) << "emrtc";
  EXPECT_EQ(Flag(ZrtMt_IsInConf), 1);
  EXPECT_EQ(Flag(ZrtMt_IsMccConf), 1);
  EXPECT_EQ(Flag(ZrtMt_IsCalling), 0);
  TMtCallLinkSate_Api stored{};
  ASSERT_EQ(ZrtMt_GetConfLinkState(&stored, kApiSession), 0u);
  EXPECT_EQ(stored.emCallState, 9);
  // The label the meeting gives this terminal, kept for the getter.
  const std::optional<ApiEvent> label = stack.AwaitEvent(kEvLabel);
  ASSERT_TRUE(label.has_value()) << stack.Rtc().Log();
  TMtId_Api self{};
  ASSERT_EQ(ZrtMt_GetSelfLabel(&self, kApiSession), 0u);
  EXPECT_NE(self.dwTerId, 0u);
  // The conference information on request.
  ASSERT_EQ(ZrtMt_GetConfInfoReq(kApiSession), 0u);
  ASSERT_TRUE(stack.AwaitEvent(kEvConfInfo).has_value()) << stack.Rtc().Log();

  ASSERT_EQ(ZrtMt_HangupConfCmd(1, kApiSession), 0u);
  ASSERT_TRUE(stack.AwaitEvent(kEvEndedMultipoint).has_value()) << stack.Rtc().Log();
  EXPECT_EQ(Flag(ZrtMt_IsInConf), 0);
  EXPECT_EQ(Flag(ZrtMt_IsCalling), 0);
  ASSERT_EQ(ZrtMt_GetConfLinkState(&stored, kApiSession), 0u);
  EXPECT_EQ(stored.emCallState, 0);
  uint32_t members = 9;
  ASSERT_EQ(ZrtMt_GetConfMtMemberNum(&members, kApiSession), 0u);
  EXPECT_EQ(members, 0u);
  auto info = std::make_unique<TMtConfInfo_Api>();
  std::memset(static_cast<void*>(info.get()), 0xAB, sizeof *info);
  ASSERT_EQ(ZrtMt_GetConfInfo(info.get(), kApiSession), 0u);
  EXPECT_EQ(info->tChairman.dwTerId, 0u);
  EXPECT_EQ(info->achConfE164[0], '\0');

  EXPECT_EQ(stack.StopAll(), 0);
  stack.ExpectNoErrorLines();
}

}  // namespace vc_conf_stack_road
