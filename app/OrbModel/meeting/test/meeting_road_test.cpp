// The meeting models on the whole road: the real stack with the adapter
// owner, the media bridge as a child process with the desktop's facade
// (RtcHelper) bound to it, the fake RTC server's conference whose terminal
// 192,3 sends the quadrants pattern from a media peer of its own, the real
// MeetingListModel and MeetingModel, and views as the window's tiles make
// them: each attaches a frame ring through the facade. The list model joins
// by number, the conference starts and arms the meeting model, the member
// and stream lists come, the meeting model asks for the peer's video, the
// bridge reports the track and the view reads the peer's frames from its
// ring; the hang-up ends the meeting and clears the call's record.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <signal.h>

#include "framering/framering.h"
#include "mtabstractinstance/mtapps.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structconf.h"
#include "mtmsg/msgnames.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/dispatch.h"
#include "mtrtcmphost/bridge_process.h"
#include "mtrtcmphost/rtchelper.h"
#include "mtstacktest/api_road.h"
#include "mtstacktest/records.h"
#include "mtstacktest/whole_stack.h"
#include "orb/meeting/meetinglistmodel.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"
#include "structconf.pb.h"
#include "zurtest/threads.h"

// The media library is not instrumented for the thread sanitizer: the road
// is left out of such a build (the models' own tests run there).
#if !defined(__SANITIZE_THREAD__)

namespace orbmeetingroad {
namespace {

using namespace std::chrono_literals;
using mtstacktest::ApiNote;
using mtstacktest::kWait;
using mtstacktest::WholeStack;

// The room's terminal and its media peer's pattern.
constexpr char kRoomTerminal[] = "192,3";
constexpr uint32_t kRoomMcu = 192;
constexpr uint32_t kRoomTer = 3;
// What a tile asks of a track.
constexpr int kTileWidth = 640;
constexpr int kTileHeight = 360;
// The colours of the pattern may differ this much a channel after coding,
// decoding and conversion.
constexpr int kTolerance = 40;

// ---------------------------------------------------------------- the window's tiles

// A tile: attached to a track, it reads the track's frames from a ring the
// facade asks the bridge for.
class RingView : public orb::VideoView {
 public:
  void attach(mtrtcmphost::RtcTrackPtr track) override {
    std::shared_ptr<framering::FrameRingReader> reader =
        mtrtcmphost::RtcHelper::sharedInstance().attachRenderer(track, kTileWidth, kTileHeight);
    std::lock_guard<std::mutex> guard(lock_);
    track_ = std::move(track);
    reader_ = std::move(reader);
  }
  void renderNil() override {}
  void detach() override {
    std::lock_guard<std::mutex> guard(lock_);
    reader_.reset();
    track_.reset();
  }
  std::shared_ptr<framering::FrameRingReader> Reader() const {
    std::lock_guard<std::mutex> guard(lock_);
    return reader_;
  }
  mtrtcmphost::RtcTrackPtr Track() const {
    std::lock_guard<std::mutex> guard(lock_);
    return track_;
  }

 private:
  mutable std::mutex lock_;
  mtrtcmphost::RtcTrackPtr track_;
  std::shared_ptr<framering::FrameRingReader> reader_;
};

class RingViewFactory : public orb::VideoViewFactory {
 public:
  orb::VideoViewPtr makeVideoView(Renderer) override {
    auto view = std::make_shared<RingView>();
    std::lock_guard<std::mutex> guard(lock_);
    views_.push_back(view);
    return view;
  }
  std::vector<std::shared_ptr<RingView>> Views() const {
    std::lock_guard<std::mutex> guard(lock_);
    return views_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::shared_ptr<RingView>> views_;
};

// ---------------------------------------------------------------- the pattern

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
};

// The average of a 5x5 block around (x, y) (bytes B, G, R, A).
Rgb Sample(const framering::FrameView& view, int x, int y) {
  Rgb sum;
  int n = 0;
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      const int px = std::clamp(x + dx, 0, view.width - 1);
      const int py = std::clamp(y + dy, 0, view.height - 1);
      const uint8_t* p = view.pixels + static_cast<size_t>(py) * size_t(view.stride) + static_cast<size_t>(px) * 4;
      sum.b += p[0];
      sum.g += p[1];
      sum.r += p[2];
      ++n;
    }
  }
  return {sum.r / n, sum.g / n, sum.b / n};
}

bool Near(const Rgb& got, const Rgb& want) {
  return std::abs(got.r - want.r) <= kTolerance && std::abs(got.g - want.g) <= kTolerance &&
         std::abs(got.b - want.b) <= kTolerance;
}

// The lower half of the pattern lies below the moving bar: blue on the
// left, white on the right (and the upper half's left quarter red where the
// bar is not).
::testing::AssertionResult HasPattern(const framering::FrameView& view) {
  const int y = view.height * 3 / 4;
  const Rgb left = Sample(view, view.width / 4, y);
  const Rgb right = Sample(view, view.width * 3 / 4, y);
  if (!Near(left, {0, 0, 255}) || !Near(right, {255, 255, 255})) {
    return ::testing::AssertionFailure() << "lower quarters (" << left.r << "," << left.g << "," << left.b << ") and ("
                                         << right.r << "," << right.g << "," << right.b << ")";
  }
  int redSeen = 0;
  for (const int x : {view.width / 16, view.width / 8, view.width * 3 / 16, view.width / 4, view.width * 3 / 8}) {
    if (Near(Sample(view, x, view.height / 4), {255, 0, 0})) ++redSeen;
  }
  if (redSeen == 0) return ::testing::AssertionFailure() << "no red in the top left quarter";
  return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------- the road

class MeetingRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    orb::OrbModel::resetProcessStateForTest();
    orb::OrbModel::getOngoingMeetingDetailData()->resetForTest();
    stack_ = std::make_unique<WholeStack>(mtstacktest::WholeStackOptions::RoomRoad(kRoomTerminal));
    ASSERT_TRUE(stack_->Up());
    ASSERT_TRUE(stack_->SetRoomPeerPattern(kRoomTerminal, "quadrants"));
    ASSERT_NE(stack_->BridgeProc(), nullptr);
    mtrtcmphost::RtcHelper::sharedInstance().bind(*stack_->BridgeProc());
  }

  void TearDown() override {
    list_.reset();
    meeting_.reset();
    mtrtcmphost::RtcHelper::sharedInstance().unbind();
    if (stack_) {
      EXPECT_EQ(stack_->StopAll(), 0);
    }
    orb::OrbModel::getOngoingMeetingDetailData()->resetForTest();
    orb::OrbModel::resetProcessStateForTest();
  }

  // The modules of the road and the login at the address server with the
  // RTC registration it brings (as the login model drives them).
  void StartAndLogIn() {
    ASSERT_NO_FATAL_FAILURE(stack_->LogInThroughOwner());
    orb::OrbModel::setRegisterProtocol(2);  // what the login model records for an RTC registration
    orb::OrbModel::setRegisterMeetingServerSuccess(true);
  }

  // Pumps the bus (and the main queue) until done() holds, bounded.
  bool Until(const std::function<bool()>& done, std::chrono::milliseconds limit = kWait) {
    return stack_->PumpUntil(
        [&] {
          (void)mtc::platform::MainQueue::drain();
          return done();
        },
        limit, 5ms);
  }

  // The window's part when the played list changes: a tile for each played
  // video that has its track.
  void ShowPlayedVideo() {
    for (const orb::RtcStreamDataPtr& played : meeting_->playedRtcStreamsArray()) {
      orb::RtcStreamVideoDataPtr video = played ? played->videoData() : nullptr;
      if (video && video->videoTrack() && !video->rtcGLVideoView()) video->setRtcGLVideoView();
    }
  }

  std::unique_ptr<WholeStack> stack_;
  std::shared_ptr<RingViewFactory> views_ = std::make_shared<RingViewFactory>();
  std::shared_ptr<orb::MeetingModel> meeting_;
  std::shared_ptr<orb::MeetingListModel> list_;

  // The meeting model over the real bridge and the meeting list that drives it.
  void MakeMeetingModels() {
    orb::MeetingModel::Deps deps;
    deps.videoViewFactory = views_;
    deps.rtcHelper = &mtrtcmphost::RtcHelper::sharedInstance();
    meeting_ = std::make_shared<orb::MeetingModel>(deps);
    list_ = orb::MeetingListModel::create();
    list_->initMeetingModel(meeting_, {});
  }
};

TEST_F(MeetingRoad, JoinByNumberPlaysThePeersVideoIntoTheTilesRingAndTheHangUpClearsTheCall) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  const std::multiset<std::string> threadsBefore = zurtest::ThreadNames();

  MakeMeetingModels();
  std::mutex lock;
  std::vector<int32_t> states;
  std::vector<std::pair<bool, int32_t>> joins;
  list_->setMeetingStateChangeBlock(
      [&](int32_t state, int32_t, int32_t, std::optional<std::string>, std::shared_ptr<const orb::Bytes>) {
        std::lock_guard<std::mutex> g(lock);
        states.push_back(state);
      });
  list_->setJoinMeetingResultBlock([&](bool ok, int32_t code) {
    std::lock_guard<std::mutex> g(lock);
    joins.emplace_back(ok, code);
  });
  auto statesSeen = [&] {
    std::lock_guard<std::mutex> g(lock);
    return states;
  };

  // 1. The join by number: calling, then the conference; the meeting model
  // armed (the facade's delegate).
  stack_->Watch().Subscribe({ev::Ev_MT_BLL_RtcPlay_Cmd});
  list_->joinMeetingByE164(std::string(mtstacktest::kMeetingE164), 0, 0, false);
  ASSERT_TRUE(stack_->AwaitNote("2030").has_value()) << stack_->Rtc().Log();
  ASSERT_TRUE(stack_->AwaitNote("2033").has_value()) << stack_->Rtc().Log();
  // Calling (the stack may tell of the calling state more than once), then
  // started.
  auto callingThenStarted = [&] {
    const std::vector<int32_t> s = statesSeen();
    return s.size() >= 2 && s.back() == 1 && std::all_of(s.begin(), s.end() - 1, [](int32_t v) { return v == 0; });
  };
  ASSERT_TRUE(Until(callingThenStarted)) << "states " << statesSeen().size();
  EXPECT_TRUE(orb::OrbModel::getIsInMeeting());
  ASSERT_TRUE(Until([&] { return mtrtcmphost::RtcHelper::sharedInstance().delegate() == meeting_.get(); }))
      << "the meeting model is not the facade's delegate";

  // 2. The members and the streams (the room terminal's video among them),
  // and the play request the bridge confirms.
  ASSERT_TRUE(stack_->AwaitNote("2051").has_value()) << stack_->Rtc().Log();
  const std::optional<ApiNote> listed = stack_->AwaitNote("2273", [](const ApiNote& n) {
    uint32_t count = 0;
    return n.Get("u32", &count) && count > 0;
  });
  ASSERT_TRUE(listed.has_value()) << stack_->Rtc().Log();
  std::set<std::string> roomVideo;  // the room terminal's video streams
  {
    uint32_t count = 0;
    ASSERT_TRUE(listed->Get("u32", &count));
    ASSERT_EQ(listed->info->size(), 2u);
    const mtc::platform::Box& entries = (listed->info->begin() + 1)->second;
    ASSERT_EQ(entries.size(), count * sizeof(TRtcStreamInfo_Api));
    for (uint32_t i = 0; i < count; ++i) {
      TRtcStreamInfo_Api entry{};
      std::memcpy(&entry, entries.data() + i * sizeof entry, sizeof entry);
      if (entry.bIsAudio == 0 && entry.tMtid.dwMcuId == kRoomMcu && entry.tMtid.dwTerId == kRoomTer) {
        roomVideo.insert(std::string(entry.achStreamid, strnlen(entry.achStreamid, sizeof entry.achStreamid)));
      }
    }
  }
  ASSERT_FALSE(roomVideo.empty()) << "no video of the room's terminal in the stream list";
  // A play request of the meeting model names the room's video (an empty
  // one may come first).
  std::string requests;
  bool named = false;
  while (!named) {
    const mtbustest::Expectation play = stack_->Watch().Await(ev::Ev_MT_BLL_RtcPlay_Cmd, kWait);
    ASSERT_TRUE(play.Found()) << "no play request of the room's video; requests: " << requests;
    const auto* param = play.Msg().GetBody<mt::TRtcPlayParam>(0);
    ASSERT_NE(param, nullptr);
    requests += param->ShortDebugString() + "; ";
    for (const mt::TRtcPlayItem& item : param->playlist()) named = named || roomVideo.count(item.streamid()) != 0;
  }
  ASSERT_TRUE(stack_->AwaitNote("2309").has_value()) << "no play confirmation\n" << stack_->Rtc().Log();

  // 3. The bridge's remote video track: the window makes its tile, whose
  // ring fills with the peer's frames.
  std::shared_ptr<RingView> tile;
  ASSERT_TRUE(Until([&] {
    ShowPlayedVideo();
    for (const auto& v : views_->Views()) {
      if (v->Reader()) tile = v;
    }
    return tile != nullptr;
  })) << "no tile with a ring; played " << meeting_->playedRtcStreamsArray().size();
  const std::shared_ptr<framering::FrameRingReader> reader = tile->Reader();
  std::string seen;
  uint64_t frames = 0;
  const bool patterned = Until([&] {
    if (auto client = stack_->BridgeProc()->FrameClient()) (void)client->waitDoorbell(0);
    std::optional<framering::FrameView> view = reader->acquire();
    bool good = false;
    if (view && view->counter != 0) {
      ++frames;
      EXPECT_LE(view->width, kTileWidth);
      EXPECT_LE(view->height, kTileHeight);
      const ::testing::AssertionResult pattern = HasPattern(*view);
      seen = pattern ? "" : pattern.message();
      good = static_cast<bool>(pattern);
    }
    return reader->release() == framering::FrameRingReader::Release::kIntact && good;
  });
  EXPECT_TRUE(patterned) << "the peer's pattern in the tile's ring; frames read " << frames << ", last: " << seen;
  {
    const orb::RtcStreamDataPtr played = meeting_->playedRtcStreamsArray().empty()
                                             ? nullptr
                                             : meeting_->playedRtcStreamsArray().front();
    ASSERT_TRUE(played);
    EXPECT_EQ(played->mcuId(), kRoomMcu);
    EXPECT_EQ(played->terminalId(), kRoomTer);
  }

  // 4. The hang-up: the conference ends, the call's record is cleared and
  // the user is out of the meeting; the window clears its model.
  list_->quitMeeting();
  ASSERT_TRUE(stack_->AwaitNote("2028").has_value()) << stack_->Rtc().Log();
  ASSERT_TRUE(Until([&] {
    return !orb::OrbModel::getIsInMeeting() && orb::OrbModel::getOngoingMeetingDetailData()->e164Text().empty();
  }));
  EXPECT_TRUE(callingThenStarted());  // over RTC only a closed meeting is reported
  {
    std::lock_guard<std::mutex> g(lock);
    EXPECT_TRUE(joins.empty());
  }
  meeting_->clearMeetingModel();
  ASSERT_TRUE(Until([&] { return meeting_->playedRtcStreamsArray().empty(); }));

  // 5. No model thread is left once the models have gone.
  list_.reset();
  meeting_.reset();
  (void)mtc::platform::MainQueue::drain();
  std::multiset<std::string> left = zurtest::ThreadNames();
  std::vector<std::string> added;
  std::set_difference(left.begin(), left.end(), threadsBefore.begin(), threadsBefore.end(), std::back_inserter(added));
  // The stack's own applications may start their tasks meanwhile.
#define ORB_ROAD_APP_NAME(constant, name, ...) name,
  const std::set<std::string> stackApps{MT_APPLICATIONS(ORB_ROAD_APP_NAME)};
#undef ORB_ROAD_APP_NAME
  std::erase_if(added, [&](const std::string& name) { return stackApps.count(name) != 0; });
  EXPECT_TRUE(added.empty()) << "threads left: " << added.size() << (added.empty() ? "" : ", first " + added[0]);
  stack_->ExpectNoErrorLines();
}

// The media bridge aborts in the middle of the meeting (as when one of the
// media library's checks fails): the call ends as a failed meeting, with the
// result the window shows to the user, and not as the user's own hang-up;
// the next bridge is up for the next call.
TEST_F(MeetingRoad, ABridgeThatAbortsMidMeetingEndsItAsAFailureTheUserIsTold) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  MakeMeetingModels();
  std::mutex lock;
  std::vector<std::pair<bool, int32_t>> joins;
  list_->setJoinMeetingResultBlock([&](bool ok, int32_t code) {
    std::lock_guard<std::mutex> g(lock);
    joins.emplace_back(ok, code);
  });
  auto joinsSeen = [&] {
    std::lock_guard<std::mutex> g(lock);
    return joins;
  };

  list_->joinMeetingByE164(std::string(mtstacktest::kMeetingE164), 0, 0, false);
  ASSERT_TRUE(stack_->AwaitNote("2033").has_value()) << stack_->Rtc().Log();
  ASSERT_TRUE(Until([] { return orb::OrbModel::getIsInMeeting(); }));
  ASSERT_TRUE(stack_->AwaitNote("2051").has_value()) << stack_->Rtc().Log();

  mtrtcmphost::BridgeProcess& bridge = *stack_->BridgeProc();
  const uint32_t starts = bridge.Starts();
  const pid_t pid = bridge.Pid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGABRT), 0);

  const std::optional<ApiNote> ended = stack_->AwaitNote("2028");
  ASSERT_TRUE(ended.has_value()) << stack_->Rtc().Log();
  int32_t reason = 0;
  ASSERT_TRUE(ended->Get("EmMtCallDisReason_Api", &reason));
  EXPECT_EQ(reason, static_cast<int32_t>(mt::emDisconnect_Nomediaresource)) << "not the user's hang-up";
  ASSERT_TRUE(Until([&] { return !joinsSeen().empty() && !orb::OrbModel::getIsInMeeting(); }));
  EXPECT_EQ(joinsSeen().front(), std::make_pair(false, int32_t{1022}));
  EXPECT_TRUE(orb::OrbModel::getOngoingMeetingDetailData()->e164Text().empty());
  EXPECT_TRUE(Until([&] { return bridge.Starts() == starts + 1; })) << "no bridge after the abort";
  EXPECT_EQ(bridge.Ends(), 1u);
  meeting_->clearMeetingModel();
  // The end of the call reaches none of the gone bridge's subscriptions. The
  // one post that may fail is the room's own offer crossing the abort on its
  // way (sent before the bridge's end was known): the call's end is not that.
  for (const std::string& line : stack_->ErrorLines()) {
    if (line.find("mt msg Ev_MT_SetOffer_Cmd post is Failed") != std::string::npos) continue;
    ADD_FAILURE() << line;
  }
}

}  // namespace
}  // namespace orbmeetingroad

#endif  // !defined(__SANITIZE_THREAD__)
