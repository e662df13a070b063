// The video-conference package on the whole stack, through the client API
// only: the desktop's real client API in this process (one "mtapi5.0",
// session 1, the video-conference package started after the observer), the
// real terminal service, RTC service and media bridge behind it, the fake
// address server, the fake web API and the fake RTC server with the second
// media peer in front. The road calls the flat entry functions from the
// test's thread, as the desktop's adapters do, and reads what comes back
// through the observer; the component log of the run keeps no secret and no
// error line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apstest/fake_aps.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_features.h"
#include "mtapi/mtapi_vc.h"
#include "mtrtcmp/mtrtcmp.h"
#include "mtstacktest/api_road.h"
#include "mtstacktest/records.h"
#include "mtstacktest/road_log.h"
#include "mtstacktest/whole_stack.h"
#include "structbase.pb.h"
#include "structconf.pb.h"

namespace vc_road {

using namespace mtstacktest::road;
using mtstacktest::BridgeLines;
using mtstacktest::kLocalMcu;
using mtstacktest::kLocalTer;
using mtstacktest::kRemoteMcu;
using mtstacktest::kRemoteTer;

// Observer events of the road.
constexpr uint32_t kEvCalling = 2030;        // the call on its way: TMtCallLinkSate_Api
constexpr uint32_t kEvConfList = 2043;       // a page of a conference list: its type, its code
constexpr uint32_t kEvSelfLabel = 2049;      // TMtId_Api
constexpr uint32_t kEvConfInfo = 2059;       // the answer to the request: TMtConfInfo_Api
constexpr uint32_t kEvConfPwdAsked = 2061;   // the conference asks for its password: no payload
constexpr uint32_t kEvTerStatus = 2089;      // TMtEntityStatus_Api
constexpr uint32_t kEvMicMute = 2160;        // the microphone's state: BOOL32
constexpr uint32_t kEvRtcStreamList = 2273;  // the count (u16), then that many TRtcStreamInfo_Api
constexpr uint32_t kEvRtcPlay = 2309;        // TRtcPlayResult_Api

constexpr uint16_t kCallRate = 1024;
// The meeting's password, which the server asks for.
constexpr char kConfPassword[] = "Vc-road-conf-pwd-7373";
// The media bridge's line of a mute command it applied to the call.
constexpr char kMuteTaken[] = "mtrtcmp OnCodecMute_Cmd";

// The whole stack with the client API, the media bridge and the second
// media peer.
mtstacktest::WholeStackOptions RoadOptions() {
  mtstacktest::WholeStackOptions options;
  options.clientApi = true;
  return options;
}

// The streams a 2273 event lists, in its order.
std::vector<TRtcStreamInfo_Api> StreamsOf(const ApiEvent& e) {
  uint16_t n = 0;
  std::vector<TRtcStreamInfo_Api> out;
  if (!e.First(&n) || e.data2.size() != n * sizeof(TRtcStreamInfo_Api)) {
    ADD_FAILURE() << "a stream list of " << n << " records in " << e.data2.size() << " bytes";
    return out;
  }
  out.resize(n);
  if (n != 0) std::memcpy(out.data(), e.data2.data(), e.data2.size());
  return out;
}

// The component log holds none of the secrets of the road.
void ExpectNoSecrets(const WholeStack& stack, const std::vector<std::string>& secrets) {
  const std::string log = stack.ComponentLog();
  ASSERT_FALSE(log.empty());
  std::vector<std::string> all = secrets;
  all.emplace_back(mtstacktest::kInnerPwd);
  all.emplace_back(apstest::kFakePassword);
  for (const std::string& secret : all) {
    ASSERT_FALSE(secret.empty());
    EXPECT_EQ(log.find(secret), std::string::npos) << "in the log: " << secret;
  }
}

// The package is up on the stack's session: the set answers before the road
// starts.
TEST(VcRoad, SessionOneLogsInAndRegistersThroughThePackage) {
  WholeStack stack(RoadOptions());
  ASSERT_TRUE(stack.Up());
  EXPECT_EQ(ZrtMt_VCIsInited(), 1u);
  EXPECT_EQ(CheckVcSession(kApiSession), 0u);
  mtstacktest::LogInAndRegisterThroughApi(stack);
  if (HasFatalFailure()) return;

  EXPECT_EQ(stack.StopAll(), 0);
  stack.ExpectNoErrorLines();
  ExpectNoSecrets(stack, {});
}

// The meeting's road through the conference and audio objects: the call to
// the meeting by number is on its way (2030) and then a multipoint
// conference (2033); the terminal's label (2049) and its own status (2089)
// arrive; the stream list (2273) holds the second peer's audio and video and
// the getter copies it; the getters say the terminal is in the conference;
// the meeting asks for its password (2061) and gets the desktop's answer;
// the conference information answers its request (2059); a play of the
// second peer's video is confirmed (2309) and the bridge decodes its frames;
// the microphone's mute reaches the bridge and comes back (2160); the hang-up
// ends the conference (2028 with the normal reason) and every getter of what
// it cleared answers zero. The log holds neither password.
TEST(VcRoad, MeetingByNumberFromTheCallThroughPlayAndMuteToTheHangUp) {
  if (!mtstacktest::kMediaRuns) GTEST_SKIP() << mtstacktest::kNoMediaReason;
  WholeStack stack(RoadOptions());
  ASSERT_TRUE(stack.Up());
  mtstacktest::LogInAndRegisterThroughApi(stack);
  if (HasFatalFailure()) return;
  Json::Value set(Json::objectValue);
  set["cmd"] = "set";
  set["key"] = "conf_password";
  set["value"] = kConfPassword;
  ASSERT_TRUE(stack.Rtc().Cmd(set)["ok"].asBool());

  // The call.
  ASSERT_EQ(ZrtMt_MakeCallCmd(mtstacktest::kMeetingE164, kCallRate, kRtcProtocol, kApiSession), 0u);
  const std::optional<ApiEvent> calling = stack.AwaitEvent(kEvCalling);
  ASSERT_TRUE(calling.has_value()) << stack.Rtc().Log();
  TMtCallLinkSate_Api link{};
  ASSERT_TRUE(calling->First(&link));
  EXPECT_EQ(link.emConfProtocol, static_cast<int32_t>(kRtcProtocol));
  EXPECT_EQ(link.bIsCaller, 1);
  const std::optional<ApiEvent> started = stack.AwaitEvent(kEvConfStarted);
  ASSERT_TRUE(started.has_value()) << stack.Rtc().Log();
  ASSERT_TRUE(started->First(&link));
  EXPECT_EQ(link.emCallState, 9) << "emCallMCC";
  EXPECT_EQ(started->session, kApiSession);
  {
    const std::vector<ApiEvent> all = stack.ApiEvents();
    const auto first = [&](uint32_t id) {
      return std::find_if(all.begin(), all.end(), [id](const ApiEvent& e) { return e.id == id; }) - all.begin();
    };
    EXPECT_LT(first(kEvCalling), first(kEvConfStarted)) << "2030 before 2033";
  }
  EXPECT_TRUE(stack.PendingEvents(kEvConfEnded).empty());

  // The label and the terminal's own status.
  const std::optional<ApiEvent> label = stack.AwaitEvent(kEvSelfLabel);
  ASSERT_TRUE(label.has_value());
  TMtId_Api self{};
  ASSERT_TRUE(label->First(&self));
  EXPECT_EQ(self.dwMcuId, kLocalMcu);
  EXPECT_EQ(self.dwTerId, kLocalTer);
  const std::optional<ApiEvent> status = stack.AwaitEvent(kEvTerStatus);
  ASSERT_TRUE(status.has_value());
  TMtEntityStatus_Api own{};
  ASSERT_TRUE(status->First(&own));
  EXPECT_EQ(own.tMtId.dwMcuId, kLocalMcu);
  EXPECT_EQ(own.tMtId.dwTerId, kLocalTer);

  // The second peer's streams.
  std::vector<TRtcStreamInfo_Api> streams;
  const std::optional<ApiEvent> listed = stack.AwaitEvent(
      kEvRtcStreamList, [](const ApiEvent& e) { uint16_t n = 0; return e.First(&n) && n > 0; });
  ASSERT_TRUE(listed.has_value()) << stack.Rtc().Log();
  streams = StreamsOf(*listed);
  std::string remoteVideo;
  size_t audio = 0;
  for (const TRtcStreamInfo_Api& s : streams) {
    EXPECT_EQ(s.tMtid.dwMcuId, kRemoteMcu) << Text(s.achStreamid);
    EXPECT_EQ(s.tMtid.dwTerId, kRemoteTer) << Text(s.achStreamid);
    if (s.bIsAudio != 0) {
      ++audio;
    } else if (s.bIsAss == 0) {
      remoteVideo = Text(s.achStreamid);
    }
  }
  EXPECT_EQ(audio, 1u);
  ASSERT_FALSE(remoteVideo.empty()) << "no video among " << streams.size() << " streams";
  // The getter copies the same list, and answers 0 for it.
  std::vector<TRtcStreamInfo_Api> copied(8);
  uint16_t count = static_cast<uint16_t>(copied.size());
  EXPECT_EQ(ZrtMt_GetRtcStreamList(copied.data(), &count, kApiSession), 0u);
  ASSERT_EQ(count, streams.size());
  for (size_t i = 0; i < streams.size(); ++i) {
    EXPECT_EQ(std::memcmp(&copied[i], &streams[i], sizeof(TRtcStreamInfo_Api)), 0) << Text(streams[i].achStreamid);
  }
  uint16_t number = 0;
  EXPECT_EQ(ZrtMt_GetRtcStreamNum(&number, kApiSession), 0u);
  EXPECT_EQ(number, streams.size());

  // In the conference, as the getters tell it.
  BOOL32 in = 0;
  EXPECT_EQ(ZrtMt_IsInConf(&in, kApiSession), 0u);
  EXPECT_EQ(in, 1);
  BOOL32 mcc = 0;
  EXPECT_EQ(ZrtMt_IsMccConf(&mcc, kApiSession), 0u);
  EXPECT_EQ(mcc, 1);
  TMtId_Api known{};
  EXPECT_EQ(ZrtMt_GetSelfLabel(&known, kApiSession), 0u);
  EXPECT_EQ(known.dwMcuId, kLocalMcu);
  EXPECT_EQ(known.dwTerId, kLocalTer);
  uint32_t statuses = 0;
  EXPECT_EQ(ZrtMt_GetConfMtMemberStatusNum(&statuses, kApiSession), 0u);
  EXPECT_GE(statuses, 1u) << "the terminal's own status is kept";

  // The meeting asks for its password (2061, nothing with it); the
  // desktop's answer reaches the server.
  ASSERT_FALSE(stack.Rtc().Play("confPassword_req").empty());
  const std::optional<ApiEvent> asked = stack.AwaitEvent(kEvConfPwdAsked);
  ASSERT_TRUE(asked.has_value()) << stack.Rtc().Log();
  EXPECT_FALSE(asked->has1);
  EXPECT_FALSE(asked->has2);
  ASSERT_EQ(ZrtMt_SetConfPwdCmd(kConfPassword, kApiSession), 0u);
  ASSERT_TRUE(stack.WaitFrames("confPassword_rsp", 1)) << stack.Rtc().Log();
  EXPECT_EQ(stack.Rtc().Frames("confPassword_rsp").back()["data"]["confpwd"].asString(), kConfPassword);

  // The conference information on request.
  ASSERT_EQ(ZrtMt_GetConfInfoReq(kApiSession), 0u);
  const std::optional<ApiEvent> info = stack.AwaitEvent(kEvConfInfo);
  ASSERT_TRUE(info.has_value());
  auto conf = std::make_unique<TMtConfInfo_Api>();
  ASSERT_TRUE(info->First(conf.get()));
  EXPECT_EQ(Text(conf->achConfE164), mtstacktest::kMeetingE164);

  // The play of the second peer's video: confirmed, and its frames decoded.
  auto play = std::make_unique<TRtcPlayParam_Api>();
  *play = {};
  play->byPlaylistNum = 1;
  TRtcPlayItem_Api& item = play->atPlaylist[0];
  SetText(item.achStreamid, remoteVideo);
  item.emRes = mt::emMtHD720p1280x720;
  item.dwMpi = 30;
  item.emVidFormat = mt::emVH264;
  play->dwIndex = 1;
  ASSERT_EQ(ZrtMt_RtcPlayCmd(play.get(), kApiSession), 0u);
  const std::optional<ApiEvent> played = stack.AwaitEvent(kEvRtcPlay, [](const ApiEvent& e) {
    TRtcPlayResult_Api r{};
    return e.First(&r) && r.dwIndex == 1;
  });
  ASSERT_TRUE(played.has_value()) << stack.Rtc().Log();
  TRtcPlayResult_Api result{};
  ASSERT_TRUE(played->First(&result));
  EXPECT_EQ(result.bResult, 1);
  TMtRtcMpRecvTotals received;
  EXPECT_TRUE(stack.PumpUntil([&] { return MtRtcMpRecvTotals(1, &received, 500) && received.videoFramesDecoded >= 10; },
                              std::chrono::seconds(20), std::chrono::milliseconds(200)))
      << "video frames the bridge decoded of the second peer: " << received.videoFramesDecoded;

  // The microphone muted: the bridge applies it, the state comes back.
  const size_t logBefore = stack.ComponentLog().size();
  ASSERT_EQ(ZrtMt_MuteLocalMicCmd(1, kApiSession), 0u);
  const std::optional<ApiEvent> muted = stack.AwaitEvent(kEvMicMute);
  ASSERT_TRUE(muted.has_value());
  uint32_t on = 0;
  ASSERT_TRUE(muted->First(&on));
  EXPECT_EQ(on, 1u);
  EXPECT_TRUE(stack.PumpUntil([&] { return !BridgeLines(stack.ComponentLog(), logBefore, kMuteTaken).empty(); }))
      << "the media bridge did not take the mute";
  EXPECT_EQ(BridgeLines(stack.ComponentLog(), logBefore, kMuteTaken), std::vector<std::string>{kMuteTaken});
  EXPECT_TRUE(mtstacktest::Stored<mt::TBOOL32>("emMt_Rt_IsMute").value());

  // The hang-up ends the conference.
  ASSERT_EQ(ZrtMt_HangupConfCmd(mtstacktest::kReasonNormal, kApiSession), 0u);
  ASSERT_NO_FATAL_FAILURE(mtstacktest::ExpectEndedNormally(stack));

  // Every getter of what the conference cleared answers zero.
  struct FlagGetter {
    const char* name;
    uint32_t (*get)(BOOL32*, uint32_t);
  } const flags[] = {
      {"ZrtMt_IsP2PCall", &ZrtMt_IsP2PCall},       {"ZrtMt_IsMccConf", &ZrtMt_IsMccConf},
      {"ZrtMt_IsInConf", &ZrtMt_IsInConf},         {"ZrtMt_IsCalling", &ZrtMt_IsCalling},
      {"ZrtMt_IsEncryptConf", &ZrtMt_IsEncryptConf}, {"ZrtMt_IsChimeIn", &ZrtMt_IsChimeIn},
      {"ZrtMt_IsCustomMix", &ZrtMt_IsCustomMix},   {"ZrtMt_IsConfVmp", &ZrtMt_IsConfVmp},
      {"ZrtMt_IsCustomVmp", &ZrtMt_IsCustomVmp},   {"ZrtMt_IsInVac", &ZrtMt_IsInVac},
      {"ZrtMt_IsPolling", &ZrtMt_IsPolling},       {"ZrtMt_IsView", &ZrtMt_IsView},
      {"ZrtMt_IsDiscussMode", &ZrtMt_IsDiscussMode}, {"ZrtMt_IsSelVmp", &ZrtMt_IsSelVmp},
  };
  for (const FlagGetter& g : flags) {
    BOOL32 value = 7;
    EXPECT_EQ(g.get(&value, kApiSession), 0u) << g.name;
    EXPECT_EQ(value, 0) << g.name;
  }
  struct CountGetter {
    const char* name;
    uint32_t (*get)(uint32_t*, uint32_t);
  } const counts[] = {
      {"ZrtMt_GetTotalRoomNum", &ZrtMt_GetTotalRoomNum},
      {"ZrtMt_GetUsedRoomNum", &ZrtMt_GetUsedRoomNum},
      {"ZrtMt_GetConfRemainTime", &ZrtMt_GetConfRemainTime},
      {"ZrtMt_GetConfMtMemberNum", &ZrtMt_GetConfMtMemberNum},
      {"ZrtMt_GetConfMtMemberStatusNum", &ZrtMt_GetConfMtMemberStatusNum},
      {"ZrtMt_GetApplySpeakerNum", &ZrtMt_GetApplySpeakerNum},
      {"ZrtMt_GetApplyChairNum", &ZrtMt_GetApplyChairNum},
      {"ZrtMt_GetApplyChimeNum", &ZrtMt_GetApplyChimeNum},
      {"ZrtMt_GetApplyCancelMuteNum", &ZrtMt_GetApplyCancelMuteNum},
  };
  for (const CountGetter& g : counts) {
    uint32_t value = 7;
    EXPECT_EQ(g.get(&value, kApiSession), 0u) << g.name;
    EXPECT_EQ(value, 0u) << g.name;
  }
  known = {1, 1};
  EXPECT_EQ(ZrtMt_GetSelfLabel(&known, kApiSession), 0u);
  EXPECT_EQ(known.dwMcuId, 0u);
  EXPECT_EQ(known.dwTerId, 0u);
  std::memset(conf.get(), 0xA5, sizeof *conf);
  EXPECT_EQ(ZrtMt_GetConfInfo(conf.get(), kApiSession), 0u);
  const auto* bytes = reinterpret_cast<const unsigned char*>(conf.get());
  EXPECT_TRUE(std::all_of(bytes, bytes + sizeof *conf, [](unsigned char b) { return b == 0; }))
      << "the conference information is all zero";
  TMtCallLinkSate_Api idle{};
  idle.emCallState = 9;
  EXPECT_EQ(ZrtMt_GetConfLinkState(&idle, kApiSession), 0u);
  EXPECT_EQ(idle.emCallState, 0);
  count = static_cast<uint16_t>(copied.size());
  EXPECT_EQ(ZrtMt_GetRtcStreamList(copied.data(), &count, kApiSession), 0u);
  EXPECT_EQ(count, 0u);
  number = 1;
  EXPECT_EQ(ZrtMt_GetRtcStreamNum(&number, kApiSession), 0u);
  EXPECT_EQ(number, 0u);

  EXPECT_EQ(stack.StopAll(), 0);
  stack.ExpectNoErrorLines();
  ExpectNoSecrets(stack, {kConfPassword});
}

// The ongoing conferences of the platform through the conference object:
// after the platform login the list request (type 0) brings its pages
// (2043 with code 1) and the end of the list (2043 with code 0); the
// getters count the fake web API's five conferences and copy them whole or
// as a window.
TEST(VcRoad, ConferenceListOfThePlatformComesInPagesAndIsCopied) {
  mtstacktest::WholeStackOptions options = RoadOptions();
  options.mediaPeer = false;
  options.bridge = false;
  WholeStack stack(options);
  ASSERT_TRUE(stack.Up());
  mtstacktest::LogInAndRegisterThroughApi(stack);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(mtstacktest::LoggedInToPlatformApi(stack));

  ASSERT_EQ(ZrtMt_GetConfListReq(0, kApiSession), 0u);
  uint32_t code = 1;
  int pages = 0;
  while (code == 1) {
    const std::optional<ApiEvent> page = stack.AwaitEvent(kEvConfList);
    ASSERT_TRUE(page.has_value()) << "after " << pages << " pages";
    uint32_t type = 9;
    ASSERT_TRUE(page->First(&type));
    ASSERT_TRUE(page->Second(&code));
    EXPECT_EQ(type, 0u);
    if (code == 1) ++pages;
  }
  EXPECT_EQ(code, 0u);
  EXPECT_GE(pages, 1);
  EXPECT_TRUE(stack.PendingEvents(kEvConfList).empty());

  uint32_t total = 0;
  EXPECT_EQ(ZrtMt_GetConfListCount(&total, 0, kApiSession), 0u);
  EXPECT_EQ(total, static_cast<uint32_t>(mtstacktest::kListedConfs));
  std::vector<TMtConfNameInfo_Api> confs(8);
  uint32_t count = 0;  // the whole list
  ASSERT_EQ(ZrtMt_GetConfList(0, confs.data(), &count, 0, kApiSession), 0u);
  ASSERT_EQ(count, static_cast<uint32_t>(mtstacktest::kListedConfs));
  for (uint32_t i = 0; i < count; ++i) {
    const std::string number = std::to_string(i + 1);
    EXPECT_EQ(Text(confs[i].achConfE164), "051211999030" + number);
    EXPECT_EQ(Text(confs[i].achConfName), "Listed meeting " + number);
  }
  // A window of two from the fourth.
  std::vector<TMtConfNameInfo_Api> window(2);
  count = 2;
  ASSERT_EQ(ZrtMt_GetConfList(3, window.data(), &count, 0, kApiSession), 0u);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(Text(window[0].achConfE164), "0512119990304");
  EXPECT_EQ(Text(window[1].achConfE164), "0512119990305");

  EXPECT_EQ(stack.StopAll(), 0);
  stack.ExpectNoErrorLines();
  ExpectNoSecrets(stack, {});
}

}  // namespace vc_road
