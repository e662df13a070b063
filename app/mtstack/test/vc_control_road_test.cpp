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
//   - the capture devices' list request reaches the media side, its list
//     comes back (2162) and the cached getter copies it whole.
// The component log of each run holds no error line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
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
#include "mtstacktest/whole_stack.h"
#include "structbase.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

namespace vc_control_road {
namespace {

using namespace mtstacktest::road;
using mtbustest::Expectation;
using mtstacktest::kWait;

// Observer events of the road.
constexpr uint32_t kEvSelfLabel = 2049;    // TMtId_Api
constexpr uint32_t kEvMicMuteNtf = 2160;   // BOOL32
constexpr uint32_t kEvWaveInList = 2162;   // TDevInfoList_Api
constexpr uint32_t kEvMicMuteRsp = 2252;   // BOOL32
constexpr uint32_t kEvStreamList = 2273;   // the count (u16), then that many TRtcStreamInfo_Api
constexpr uint32_t kEvRtcPlay = 2309;      // TRtcPlayResult_Api

// The labels the fake RTC server assigns: the terminal's own and the second
// media peer's.
constexpr uint32_t kLocalMcu = 192;
constexpr uint32_t kLocalTer = 2;
constexpr uint32_t kRemoteMcu = 192;
constexpr uint32_t kRemoteTer = 3;
constexpr uint16_t kCallRate = 1024;

// The texts of the media bridge's own lines (module MDL_MTRTCMP) after the
// first `from` characters of the component log that begin with `handler`.
std::vector<std::string> ControlBridgeLines(const std::string& log, size_t from, const std::string& handler) {
  std::vector<std::string> texts;
  std::istringstream lines(log.substr(std::min(from, log.size())));
  for (std::string line; std::getline(lines, line);) {
    if (line.find("[MDL_MTRTCMP") == std::string::npos) continue;
    const size_t text = line.find(" - ");
    if (text != std::string::npos && line.compare(text + 3, handler.size(), handler) == 0) {
      texts.push_back(line.substr(text + 3));
    }
  }
  return texts;
}

// The 32-bit flag of an event, or 99 when it carries none.
uint32_t ControlFlag(const std::optional<ApiEvent>& e) {
  uint32_t v = 99;
  if (!e || !e->First(&v)) return 99;
  return v;
}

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
    ASSERT_TRUE(StartComponent(*stack_, "rest"));
    ASSERT_TRUE(StartComponent(*stack_, "mtrtcservice"));
    ASSERT_TRUE(mtstacktest::LoggedInAtAddressServer(*stack_));
    ASSERT_NO_FATAL_FAILURE(mtstacktest::ExpectRtcRegistered(*stack_));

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
    EXPECT_EQ(ControlFlag(ntf), uint32_t(on));
    EXPECT_TRUE(stack.PumpUntil(
        [&] { return !ControlBridgeLines(stack.ComponentLog(), logBefore, "mtrtcmp OnCodecMute_Cmd").empty(); }))
        << "the media bridge did not take the mute";
    EXPECT_EQ(ControlBridgeLines(stack.ComponentLog(), logBefore, "mtrtcmp OnCodecMute_Cmd"),
              std::vector<std::string>{"mtrtcmp OnCodecMute_Cmd"})
        << "carried out in the call";
    BOOL32 kept = 7;
    ASSERT_EQ(ZrtMt_IsLocalMicMute(&kept, kApiSession), 0u);
    EXPECT_EQ(kept, on);

    ASSERT_EQ(ZrtMt_GetLocalMicMute(kApiSession), 0u);
    const std::optional<ApiEvent> rsp = stack.AwaitEvent(kEvMicMuteRsp);
    ASSERT_TRUE(rsp.has_value()) << "no 2252";
    EXPECT_EQ(rsp->session, kApiSession);
    EXPECT_EQ(ControlFlag(rsp), uint32_t(on));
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
