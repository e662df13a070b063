// In-meeting control through the client API only, over the whole stack: the
// desktop's real client API in this process (session 1, the
// video-conference package started after the observer), the real terminal
// service, RTC service and media bridge behind it, the fake RTC server
// (conference scenario) with the second media peer (192,3) in front. Every
// step is a flat entry function called from the test's thread, as the
// desktop's adapters call them, and what comes back is read through the
// observer:
//   - the microphone's mute reaches the media bridge, the notification and
//     the answer to the mute request follow it both ways;
//   - a play of the second peer's main stream is confirmed and the bridge
//     decodes that peer's video;
//   - the chair applied for and granted by the RTC server, the second peer
//     muted by the chair, the status list with both terminals;
//   - the shared content's send status connected, then idle;
//   - the capture devices' list request reaches the media side, its list
//     comes back (2162) and the cached getter copies it whole.
// The component log of each run holds no error line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mtapi/mtapi.h"
#include "mtapi/mtapi_features.h"
#include "mtapi/mtapi_vc.h"
#include "mtmsg/msgnames.h"
#include "mtrtcmp/mtrtcmp.h"
#include "mtstacktest/api_road.h"
#include "mtstacktest/records.h"
#include "mtstacktest/road_log.h"
#include "mtstacktest/whole_stack.h"
#include "structbase.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

namespace vc_control_road {
namespace {

using namespace mtstacktest::road;
using mtbustest::Expectation;
using mtstacktest::BridgeLines;
using mtstacktest::Flag;
using mtstacktest::kLocalMcu;
using mtstacktest::kLocalTer;
using mtstacktest::kRemoteMcu;
using mtstacktest::kRemoteTer;
using mtstacktest::kWait;

// Observer events of the road.
constexpr uint32_t kEvAssSndStatus = 2040;   // TMtAssVidStatusList_Api: the content's send status
constexpr uint32_t kEvSelfLabel = 2049;      // TMtId_Api
constexpr uint32_t kEvChairToken = 2082;     // BOOL32: the chair granted
constexpr uint32_t kEvTerStatus = 2089;      // TMtEntityStatus_Api
constexpr uint32_t kEvTerStatusList = 2090;  // that many TMtEntityStatus_Api, then the count (u32)
constexpr uint32_t kEvMicMuteNtf = 2160;     // BOOL32
constexpr uint32_t kEvWaveInList = 2162;     // TDevInfoList_Api
constexpr uint32_t kEvMicMuteRsp = 2252;     // BOOL32
constexpr uint32_t kEvStreamList = 2273;     // the count (u16), then that many TRtcStreamInfo_Api
constexpr uint32_t kEvRtcPlay = 2309;        // TRtcPlayResult_Api

constexpr uint16_t kCallRate = 1024;

// Each case: the whole stack with the client API, the media bridge and the
// second media peer; the components started through the service control,
// logged in at the address server, registered at the RTC server and in the
// meeting by number (2033), the label assigned (2049). Finish() hangs up
// and stops; the log holds no error line.
class VcControlRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!mtstacktest::kMediaRuns) GTEST_SKIP() << mtstacktest::kNoMediaReason;
    mtstacktest::WholeStackOptions options;
    options.clientApi = true;
    stack_.emplace(options);
    ASSERT_TRUE(stack_->Up());
    ASSERT_NO_FATAL_FAILURE(mtstacktest::LogInAndRegisterThroughApi(*stack_));

    ASSERT_EQ(ZrtMt_MakeCallCmd(mtstacktest::kMeetingE164, kCallRate, kRtcProtocol, kApiSession), 0u);
    ASSERT_TRUE(stack_->AwaitEvent(kEvConfStarted).has_value()) << stack_->Rtc().Log();
    const std::optional<ApiEvent> label = stack_->AwaitEvent(kEvSelfLabel);
    TMtId_Api self{};
    ASSERT_TRUE(label.has_value() && label->First(&self));
    ASSERT_EQ(self.dwMcuId, kLocalMcu);
    ASSERT_EQ(self.dwTerId, kLocalTer);
  }

  WholeStack& Stack() { return *stack_; }

  // The hang-up (2028 with the normal reason), the stop, and a log without
  // an error line.
  void Finish() {
    ASSERT_EQ(ZrtMt_HangupConfCmd(mtstacktest::kReasonNormal, kApiSession), 0u);
    ASSERT_NO_FATAL_FAILURE(mtstacktest::ExpectEndedNormally(*stack_));
    EXPECT_EQ(stack_->StopAll(), 0);
    stack_->ExpectNoErrorLines();
  }

  // The second peer's main (not assistant) video stream as the stream list
  // (2273) names it; "" (with a failure) when none came.
  std::string RemoteMainVideo() {
    const std::optional<ApiEvent> listed = stack_->AwaitEvent(
        kEvStreamList, [](const ApiEvent& e) { uint16_t n = 0; return e.First(&n) && n > 0; });
    if (!listed) {
      ADD_FAILURE() << "no stream list: " << stack_->Rtc().Log();
      return "";
    }
    uint16_t n = 0;
    (void)listed->First(&n);
    if (listed->data2.size() != n * sizeof(TRtcStreamInfo_Api)) {
      ADD_FAILURE() << "a stream list of " << n << " records in " << listed->data2.size() << " bytes";
      return "";
    }
    std::vector<TRtcStreamInfo_Api> streams(n);
    std::memcpy(streams.data(), listed->data2.data(), listed->data2.size());
    for (const TRtcStreamInfo_Api& s : streams) {
      if (s.tMtid.dwMcuId == kRemoteMcu && s.tMtid.dwTerId == kRemoteTer && s.bIsAudio == 0 && s.bIsAss == 0) {
        return Text(s.achStreamid);
      }
    }
    ADD_FAILURE() << "no main video of the second peer among " << n << " streams";
    return "";
  }

 private:
  std::optional<WholeStack> stack_;
};

// The microphone muted, then unmuted: each command reaches the media bridge,
// which carries it out in the call; the notification (2160) carries the new
// state, the kept flag answers it, and the mute request is answered (2252)
// with the same state.
TEST_F(VcControlRoad, MicrophoneMuteReachesTheBridgeAndTheNotificationAndTheAnswerFollowIt) {
  WholeStack& stack = Stack();
  for (const BOOL32 on : {BOOL32(1), BOOL32(0)}) {
    SCOPED_TRACE(on ? "mute" : "unmute");
    const size_t logBefore = stack.ComponentLog().size();
    ASSERT_EQ(ZrtMt_MuteLocalMicCmd(on, kApiSession), 0u);
    const std::optional<ApiEvent> ntf = stack.AwaitEvent(kEvMicMuteNtf);
    ASSERT_TRUE(ntf.has_value()) << "no 2160";
    EXPECT_EQ(ntf->session, kApiSession);
    EXPECT_EQ(ntf->len1, sizeof(BOOL32));
    EXPECT_EQ(Flag(ntf), uint32_t(on));
    EXPECT_TRUE(stack.PumpUntil(
        [&] { return !BridgeLines(stack.ComponentLog(), logBefore, "mtrtcmp OnCodecMute_Cmd").empty(); }))
        << "the media bridge did not take the mute";
    EXPECT_EQ(BridgeLines(stack.ComponentLog(), logBefore, "mtrtcmp OnCodecMute_Cmd"),
              std::vector<std::string>{"mtrtcmp OnCodecMute_Cmd"})
        << "carried out in the call";
    BOOL32 kept = 7;
    ASSERT_EQ(ZrtMt_IsLocalMicMute(&kept, kApiSession), 0u);
    EXPECT_EQ(kept, on);

    ASSERT_EQ(ZrtMt_GetLocalMicMute(kApiSession), 0u);
    const std::optional<ApiEvent> rsp = stack.AwaitEvent(kEvMicMuteRsp);
    ASSERT_TRUE(rsp.has_value()) << "no 2252";
    EXPECT_EQ(rsp->session, kApiSession);
    EXPECT_EQ(Flag(rsp), uint32_t(on));
    ASSERT_EQ(ZrtMt_IsLocalMicMute(&kept, kApiSession), 0u);
    EXPECT_EQ(kept, on);
  }
  EXPECT_TRUE(stack.PendingEvents(kEvMicMuteRsp).empty()) << "one answer per request";
  Finish();
}

// A play of the second peer's main stream: the result (2309) confirms it
// under the play's index, and the bridge decodes that peer's video frames.
TEST_F(VcControlRoad, PlayOfTheSecondPeersMainStreamIsConfirmedAndItsVideoDecoded) {
  WholeStack& stack = Stack();
  const std::string remoteVideo = RemoteMainVideo();
  ASSERT_FALSE(remoteVideo.empty());

  auto play = std::make_unique<TRtcPlayParam_Api>();
  *play = {};
  play->byPlaylistNum = 1;
  play->dwIndex = 1;
  TRtcPlayItem_Api& item = play->atPlaylist[0];
  SetText(item.achStreamid, remoteVideo);
  item.emRes = mt::emMtHD720p1280x720;
  item.dwMpi = 30;
  item.emVidFormat = mt::emVH264;
  ASSERT_EQ(ZrtMt_RtcPlayCmd(play.get(), kApiSession), 0u);
  const std::optional<ApiEvent> played = stack.AwaitEvent(kEvRtcPlay, [](const ApiEvent& e) {
    TRtcPlayResult_Api r{};
    return e.First(&r) && r.dwIndex == 1;
  });
  ASSERT_TRUE(played.has_value()) << stack.Rtc().Log();
  TRtcPlayResult_Api result{};
  ASSERT_TRUE(played->First(&result));
  EXPECT_EQ(result.bResult, 1);
  EXPECT_EQ(played->session, kApiSession);
  TMtRtcMpRecvTotals received;
  EXPECT_TRUE(stack.PumpUntil([&] { return MtRtcMpRecvTotals(1, &received, 500) && received.videoFramesDecoded >= 10; },
                              std::chrono::seconds(20), std::chrono::milliseconds(200)))
      << "video frames the bridge decoded of the second peer: " << received.videoFramesDecoded;
  Finish();
}

// The chair applied for through the conference object: the request reaches
// the RTC server and its grant arrives (2082 with 1), the conference
// information names this terminal chair; the chair mutes the second peer:
// the server gets its mute command for that label and tells the chair the
// terminal's new status (2089); the status list asked for (2090) holds both
// terminals, the second peer muted, and refills the member-status count.
TEST_F(VcControlRoad, ChairGrantedMutesTheSecondPeerAndTheStatusListHoldsBothTerminals) {
  WholeStack& stack = Stack();
  ASSERT_EQ(ZrtMt_ApplyChairmanCmd(kApiSession), 0u);
  ASSERT_TRUE(stack.WaitFrames("applyChair_req", 1)) << stack.Rtc().Log();
  const std::optional<ApiEvent> granted = stack.AwaitEvent(kEvChairToken);
  ASSERT_TRUE(granted.has_value()) << "no 2082: " << stack.Rtc().Log();
  EXPECT_EQ(granted->session, kApiSession);
  EXPECT_EQ(Flag(granted), 1u);
  auto info = std::make_unique<TMtConfInfo_Api>();
  ASSERT_EQ(ZrtMt_GetConfInfo(info.get(), kApiSession), 0u);
  EXPECT_EQ(info->tChairman.dwMcuId, kLocalMcu);
  EXPECT_EQ(info->tChairman.dwTerId, kLocalTer);

  TMtId_Api other{};
  other.dwMcuId = kRemoteMcu;
  other.dwTerId = kRemoteTer;
  ASSERT_EQ(ZrtMt_SetTerMuteCmd(&other, 1, 0, kApiSession), 0u);
  ASSERT_TRUE(stack.WaitFrames("makeTerMute_cmd", 1)) << stack.Rtc().Log();
  const std::vector<Json::Value> mutes = stack.Rtc().Messages("makeTerMute_cmd");
  ASSERT_EQ(mutes.size(), 1u);
  const Json::Value& data = mutes[0]["data"];
  EXPECT_EQ(data["label"]["mcu"].asUInt(), kRemoteMcu) << data;
  EXPECT_EQ(data["label"]["mt"].asUInt(), kRemoteTer) << data;
  EXPECT_TRUE(data["bturnon"].asBool()) << data;
  EXPECT_FALSE(data["bforbid"].asBool()) << data;
  EXPECT_TRUE(data["bchaircmd"].asBool()) << data;
  const auto isOther = [](const TMtEntityStatus_Api& e) {
    return e.tMtId.dwMcuId == kRemoteMcu && e.tMtId.dwTerId == kRemoteTer;
  };
  const std::optional<ApiEvent> status = stack.AwaitEvent(kEvTerStatus, [&](const ApiEvent& e) {
    TMtEntityStatus_Api s{};
    return e.First(&s) && isOther(s) && s.tStatus.bBmute == 1;
  });
  ASSERT_TRUE(status.has_value()) << "the second peer's muted status: " << stack.Rtc().Log();

  ASSERT_EQ(ZrtMt_GetTerListStatusReq(kApiSession), 0u);
  const std::optional<ApiEvent> list = stack.AwaitEvent(kEvTerStatusList);
  ASSERT_TRUE(list.has_value()) << "no 2090";
  EXPECT_EQ(list->session, kApiSession);
  uint32_t count = 0;
  ASSERT_TRUE(list->Second(&count));
  ASSERT_EQ(count, 2u);
  ASSERT_EQ(list->data1.size(), count * sizeof(TMtEntityStatus_Api));
  std::vector<TMtEntityStatus_Api> entries(count);
  std::memcpy(entries.data(), list->data1.data(), list->data1.size());
  const auto own = std::find_if(entries.begin(), entries.end(), [](const TMtEntityStatus_Api& e) {
    return e.tMtId.dwMcuId == kLocalMcu && e.tMtId.dwTerId == kLocalTer;
  });
  const auto remote = std::find_if(entries.begin(), entries.end(), isOther);
  ASSERT_NE(own, entries.end()) << "the terminal's own status";
  ASSERT_NE(remote, entries.end()) << "the second peer's status";
  EXPECT_EQ(own->tStatus.bBmute, 0);
  EXPECT_EQ(remote->tStatus.bBmute, 1);
  EXPECT_EQ(remote->tStatus.bBquiet, 0);
  EXPECT_EQ(remote->tStatus.byEncVol, 180);
  EXPECT_EQ(remote->tStatus.byDecVol, 200);
  uint32_t statuses = 0;
  EXPECT_EQ(ZrtMt_GetConfMtMemberStatusNum(&statuses, kApiSession), 0u);
  EXPECT_EQ(statuses, 2u);
  Finish();
}

// The shared content through the monitor object: switched on, the send
// status (2040) names the PC stream connected and the server took the slides
// publish; switched off at once, the status turns idle and the server gets
// the publish's stop.
TEST_F(VcControlRoad, ContentSendStatusIsConnectedThenIdle) {
  WholeStack& stack = Stack();
  struct Step {
    BOOL32 start;
    int32_t state;
    const char* frame;  // what the server receives of the slides publish
  } const steps[] = {{1, mt::emChanConnected, "sdp_puboffer"}, {0, mt::emChanIdle, "publish_stop"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.start ? "on" : "off");
    ASSERT_EQ(ZrtMt_VideoAssStreamCmd(step.start, kApiSession), 0u);
    const std::optional<ApiEvent> sent = stack.AwaitEvent(kEvAssSndStatus);
    ASSERT_TRUE(sent.has_value()) << "no 2040: " << stack.Rtc().Log();
    EXPECT_EQ(sent->session, kApiSession);
    TMtAssVidStatusList_Api status{};
    ASSERT_TRUE(sent->First(&status));
    ASSERT_EQ(status.byAssVidStatusNum, 1);
    EXPECT_EQ(status.atAssVidStatus[0].emVidLab, mt::emPcStreamVidLab);
    EXPECT_EQ(status.atAssVidStatus[0].emChanState, step.state);
    const auto slides = [&] {
      size_t n = 0;
      for (const Json::Value& f : stack.Rtc().Messages(step.frame)) n += f["data"].get("bSlides", false).asBool();
      return n;
    };
    EXPECT_TRUE(stack.PumpUntil([&] { return slides() == 1; })) << step.frame << ": " << stack.Rtc().Log();
  }
  EXPECT_TRUE(stack.PendingEvents(kEvAssSndStatus).empty());
  Finish();
}

// The capture devices' list: the request goes through the terminal
// service's media-processing bridge to the media side (without a body); the
// media side's list, a notification, comes back as 2162, its
// devices in order, and the cached getter copies the same 24,705 bytes. (The
// media bridge process answers only the device agent's list requests: the
// media side's answer is a stand-in's, as the media side sends it.)
TEST_F(VcControlRoad, CaptureDeviceListComesBackAndTheCachedGetterCopiesItWhole) {
  WholeStack& stack = Stack();
  mtbustest::FakePeer& media = stack.StandIn("media devices", {ev::Ev_MT_CodecGetWaveInDevList_Cmd});
  mt::TDevInfoList devices;
  const std::vector<std::pair<std::string, std::string>> listed = {
      {"Built-in Audio Analog Stereo", "alsa_input.pci-0000_00_1f.3.analog-stereo"},
      {"USB Conference Speakerphone", "alsa_input.usb-conf-speaker-00.mono-fallback"},
      {"Monitor of Null Output", "null.monitor"},
  };
  for (const auto& [name, guid] : listed) {
    mt::TDevInfo* d = devices.add_dev_list();
    d->set_dev_name(name);
    d->set_dev_guid(guid);
  }

  ASSERT_EQ(ZrtMt_GetWaveInDevListCmd(kApiSession), 0u);
  Expectation asked = media.Await(ev::Ev_MT_CodecGetWaveInDevList_Cmd, kWait);
  ASSERT_TRUE(asked.Found()) << "the list request did not reach the media side";
  asked.WithBodyCount(0);
  media.Send(ev::Ev_MT_CodecWaveInDevList_Ntf, devices);  // a notification, as the media side posts

  const std::optional<ApiEvent> got = stack.AwaitEvent(kEvWaveInList);
  ASSERT_TRUE(got.has_value()) << "no 2162";
  EXPECT_EQ(got->session, kApiSession);
  ASSERT_EQ(got->len1, 24705u);
  ASSERT_EQ(got->data1.size(), sizeof(TDevInfoList_Api));
  auto posted = std::make_unique<TDevInfoList_Api>();
  ASSERT_TRUE(got->First(posted.get()));
  ASSERT_EQ(posted->byDevListCount, listed.size());
  for (size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(Text(posted->atDevList[i].achDevName), listed[i].first) << i;
    EXPECT_EQ(Text(posted->atDevList[i].achDevGuid), listed[i].second) << i;
  }

  auto cached = std::make_unique<TDevInfoList_Api>();
  std::memset(cached.get(), 0xA5, sizeof *cached);
  ASSERT_EQ(ZrtMt_GetWaveInDevList(cached.get(), kApiSession), 0u);
  EXPECT_EQ(std::memcmp(cached.get(), posted.get(), sizeof *cached), 0) << "the getter copies the list whole";
  EXPECT_TRUE(stack.PendingEvents(kEvWaveInList).empty()) << "one list per answer";
  Finish();
}

}  // namespace
}  // namespace vc_control_road
