// The conference adapter's requests on the whole stack, through the adapter
// owner only: the owner starts the stack, the client API and session 1, the
// road's modules start and the login registers at the RTC server; then the
// meeting by number, joined through CConfCtrl's forwarders as the meeting
// model drives it, and what comes back read as the notifications the
// adapters post. Behind them the real terminal service, RTC service and
// media bridge, and the fake RTC server (conference scenario) with the
// second media peer. The play of the other terminal's main video is
// confirmed ("2309") and the bridge decodes its frames; the microphone's
// mute comes back as "2160" with the state, on and off; the shared content
// reports its send status ("2040") connected, then idle. The component log
// keeps no secret and no ERROR line.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apstest/fake_aps.h"
#include "mtapi/apistruct_structconf.h"
#include "mtapi/mtapi.h"
#include "mtc/ctrl/confctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtrtcmp/mtrtcmp.h"
#include "mtstacktest/api_road.h"
#include "mtstacktest/records.h"
#include "mtstacktest/road_log.h"
#include "mtstacktest/whole_stack.h"
#include "structbase.pb.h"
#include "structconf.pb.h"

namespace ctrl_conf_road {

using mtstacktest::ApiNote;
using mtstacktest::kRemoteMcu;
using mtstacktest::kRemoteTer;
using mtstacktest::Text;
using mtstacktest::WholeStack;

constexpr uint16_t kCallRate = 1024;
// The play's window index, as the meeting model numbers them.
constexpr uint32_t kPlayIndex = 1;
// A send status' channel states (EmMtChanState as the API gives them).
constexpr int32_t kChanIdle = 0;
constexpr int32_t kChanConnected = 1;

// The streams a "2273" lists (its count, then the records).
std::vector<TRtcStreamInfo_Api> StreamsOf(const ApiNote& note) {
  std::vector<TRtcStreamInfo_Api> out;
  uint32_t count = 0;
  if (!note.Get("u32", &count) || note.info->size() != 2) {
    ADD_FAILURE() << "a stream list without its count";
    return out;
  }
  const mtc::platform::Box& entries = (note.info->begin() + 1)->second;
  if (entries.size() != count * sizeof(TRtcStreamInfo_Api)) {
    ADD_FAILURE() << count << " streams in " << entries.size() << " bytes";
    return out;
  }
  out.resize(count);
  if (count != 0) std::memcpy(out.data(), entries.data(), entries.size());
  return out;
}

// Takes every "name" that came so far, so that the next AwaitNote sees only
// what a later request brings.
void TakePending(WholeStack& stack, const std::string& name) {
  const size_t pending = stack.PendingNotes(name).size();
  for (size_t i = 0; i < pending; ++i) (void)stack.AwaitNote(name, std::chrono::milliseconds(0));
}

// The microphone's state of a "2160" (the API's 32-bit flag); -1 without one.
int32_t MicState(const ApiNote& note) {
  int32_t on = -1;
  return note.Get("int", &on) ? on : -1;
}

// The shared content's send status of a "2040": its one entry's channel
// state; -1 when the record holds no single entry.
int32_t SendState(const ApiNote& note) {
  TMtAssVidStatusList_Api status{};
  if (!note.Get("TMtAssVidStatusList_Api", &status) || status.byAssVidStatusNum != 1) return -1;
  return status.atAssVidStatus[0].emChanState;
}

// The media library is not instrumented for the thread sanitizer: the road
// carries media, so it is not built there.
#if !defined(__SANITIZE_THREAD__)

TEST(CtrlConfRoad, PlayMuteAndContentThroughTheConferenceAdapterComeBackAsTheirNotifications) {
  mtstacktest::WholeStackOptions options;
  options.adapterOwner = true;
  WholeStack stack(options);
  ASSERT_TRUE(stack.Up());
  stack.LogInThroughOwner();
  if (HasFatalFailure()) return;

  // The meeting by number.
  CConfCtrl* conf = MtEntityPtr()->GetConfCtrl();
  ASSERT_EQ(conf->MakeCallCmd(mtstacktest::kMeetingE164, kCallRate, mtstacktest::kRtcProtocol), 0u);
  const std::optional<ApiNote> started = stack.AwaitNote("2033");
  ASSERT_TRUE(started.has_value()) << stack.Rtc().Log();
  EXPECT_EQ(conf->IsMccCall(), 1u);

  // The other terminal's main video, as its stream list names it.
  const std::optional<ApiNote> listed = stack.AwaitNote("2273", [](const ApiNote& n) {
    uint32_t count = 0;
    return n.Get("u32", &count) && count > 0;
  });
  ASSERT_TRUE(listed.has_value()) << stack.Rtc().Log();
  std::string remoteVideo;
  for (const TRtcStreamInfo_Api& s : StreamsOf(*listed)) {
    EXPECT_EQ(s.tMtid.dwMcuId, kRemoteMcu) << Text(s.achStreamid);
    EXPECT_EQ(s.tMtid.dwTerId, kRemoteTer) << Text(s.achStreamid);
    if (s.bIsAudio == 0 && s.bIsAss == 0 && remoteVideo.empty()) remoteVideo = Text(s.achStreamid);
  }
  ASSERT_FALSE(remoteVideo.empty()) << "no main video in the stream list";

  // Its play: confirmed for the window, and the bridge decodes its frames.
  auto play = std::make_unique<TRtcPlayParam_Api>();
  std::memset(play.get(), 0, sizeof *play);
  play->dwIndex = kPlayIndex;
  play->byPlaylistNum = 1;
  TRtcPlayItem_Api& item = play->atPlaylist[0];
  mtstacktest::SetText(item.achStreamid, remoteVideo);
  item.emRes = mt::emMtHD720p1280x720;
  item.dwMpi = 30;
  item.emVidFormat = mt::emVH264;
  ASSERT_EQ(conf->RtcPlayCmd(play.get()), 0u);
  const std::optional<ApiNote> played = stack.AwaitNote("2309", [](const ApiNote& n) {
    TRtcPlayResult_Api r{};
    return n.Get("TRtcPlayResult_Api", &r) && r.dwIndex == kPlayIndex;
  });
  ASSERT_TRUE(played.has_value()) << stack.Rtc().Log();
  EXPECT_EQ(played->Keys(), std::vector<std::string>{"TRtcPlayResult_Api"});
  TRtcPlayResult_Api result{};
  ASSERT_TRUE(played->Get("TRtcPlayResult_Api", &result));
  EXPECT_EQ(result.bResult, 1);
  TMtRtcMpRecvTotals received;
  EXPECT_TRUE(stack.PumpUntil([&] { return MtRtcMpRecvTotals(1, &received, 500) && received.videoFramesDecoded >= 10; },
                              std::chrono::seconds(20), std::chrono::milliseconds(200)))
      << "video frames the bridge decoded of the other terminal: " << received.videoFramesDecoded;

  // The microphone muted, then open again: each state comes back, and the
  // data store keeps the last.
  TakePending(stack, "2160");
  const struct {
    BOOL32 mute;
    int32_t state;
  } mics[] = {{1, 1}, {0, 0}};
  for (const auto& m : mics) {
    SCOPED_TRACE(m.mute);
    ASSERT_EQ(conf->MuteLocalMicCmd(m.mute), 0u);
    const std::optional<ApiNote> state = stack.AwaitNote("2160");
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->Keys(), std::vector<std::string>{"int"});
    EXPECT_EQ(MicState(*state), m.state);
    EXPECT_TRUE(stack.PumpUntil(
        [&] { return mtstacktest::Stored<mt::TBOOL32>("emMt_Rt_IsMute").value() == (m.mute != 0); }))
        << "the data store's mute state";
  }

  // The shared content: sent, its status connected; stopped, idle.
  TakePending(stack, "2040");
  const struct {
    BOOL32 start;
    int32_t state;
  } contents[] = {{1, kChanConnected}, {0, kChanIdle}};
  for (const auto& c : contents) {
    SCOPED_TRACE(c.start);
    ASSERT_EQ(conf->VideoAssStreamCmd(c.start), 0u);
    const std::optional<ApiNote> status =
        stack.AwaitNote("2040", [&](const ApiNote& n) { return SendState(n) == c.state; });
    ASSERT_TRUE(status.has_value()) << stack.Rtc().Log();
    EXPECT_EQ(status->Keys(), std::vector<std::string>{"TMtAssVidStatusList_Api"});
  }
  EXPECT_TRUE(stack.WaitFrames("publish_stop", 1)) << "the server hears the content's stop";

  ASSERT_EQ(conf->HangupConfCmd(mtstacktest::kReasonNormal), 0u);
  const std::optional<ApiNote> ended = stack.AwaitNote("2028");
  ASSERT_TRUE(ended.has_value()) << stack.Rtc().Log();
  int32_t reason = 0;
  ASSERT_TRUE(ended->Get("EmMtCallDisReason_Api", &reason));
  EXPECT_EQ(reason, static_cast<int32_t>(mtstacktest::kReasonNormal));
  EXPECT_EQ(conf->IsMccCall(), 0u);

  EXPECT_EQ(stack.StopAll(), 0);
  mtstacktest::ExpectCleanLog(stack);
}

#endif  // !__SANITIZE_THREAD__

}  // namespace ctrl_conf_road
