// The window's tiles on the whole road: the real stack with the adapter
// owner, the media bridge as a child process with the desktop's facade
// bound to it, the fake RTC server's conference whose terminal 192,3 sends
// the quadrants pattern from a media peer of its own, the real
// MeetingListModel and MeetingModel with the window's tile factory over the
// facade. The join by number plays the room's video; the model makes its
// tile, which asks the bridge for a ring through the facade, reads the
// bridge's answer on its channel and paints the peer's frames: the grabbed
// tile shows the pattern, and its bar moves between two grabs.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/dispatch.h"
#include "mtmsg/msgnames.h"
#include "mtrtcmphost/bridge_process.h"
#include "mtrtcmphost/rtchelper.h"
#include "mtstacktest/api_road.h"
#include "mtstacktest/records.h"
#include "mtstacktest/whole_stack.h"
#include "orb/meeting/meetinglistmodel.h"
#include "orb/meeting/meetingmodel.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "orb/modelqueue.h"
#include "orb/orbmodel.h"
#include "quadrants_check.h"
#include "video/videotile.h"
#include "video_ring_fixture.h"

// The media library is not instrumented for the thread sanitizer.
#if !defined(__SANITIZE_THREAD__)

namespace videoroadtest {
namespace {

using namespace std::chrono_literals;
using mtstacktest::kWait;
using mtstacktest::WholeStack;

constexpr char kVideoRoadTerminal[] = "192,3";
constexpr uint32_t kVideoRoadMcu = 192;
constexpr uint32_t kVideoRoadTer = 3;
constexpr int kVideoRoadTolerance = 40;  // coding, decoding and conversion

class VideoRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // The view tests keep their windows and pages from test to test, and
    // with them live models (the login page's, the meeting list's, a
    // meeting view with its clock) observing the process's notification
    // centre. This stack posts real events there: they would answer its
    // login and its meeting as if they had started them (a second login
    // against the web API, requests after the call ended). The road starts
    // from a program without windows, as the real one does.
    orbui::OrbMacWindowController::releaseAllInstances();
    orbui::OrbViewController::releaseAllInstances();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    orb::OrbModel::resetProcessStateForTest();
    orb::OrbModel::getOngoingMeetingDetailData()->resetForTest();
    stack_ = std::make_unique<WholeStack>(mtstacktest::WholeStackOptions::RoomRoad(kVideoRoadTerminal));
    ASSERT_TRUE(stack_->Up());
    ASSERT_TRUE(stack_->SetRoomPeerPattern(kVideoRoadTerminal, "quadrants"));
    ASSERT_NE(stack_->BridgeProc(), nullptr);
    mtrtcmphost::RtcHelper::sharedInstance().setFrameSource(nullptr);
    mtrtcmphost::RtcHelper::sharedInstance().bind(*stack_->BridgeProc());
  }

  void TearDown() override {
    orb::Clock::install(nullptr);
    window_.reset();
    orbui::OrbMacWindowController::releaseInstance<orbui::MeetingWindowController>();
    orbui::OrbViewController::releaseInstance<orbui::MeetingViewController>();
    list_.reset();
    meeting_.reset();
    (void)mtc::platform::MainQueue::drain();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    mtrtcmphost::RtcHelper::sharedInstance().unbind();
    if (stack_) {
      EXPECT_EQ(stack_->StopAll(), 0);
    }
    orb::OrbModel::getOngoingMeetingDetailData()->resetForTest();
    orb::OrbModel::resetProcessStateForTest();
  }

  void StartAndLogIn() {
    ASSERT_NO_FATAL_FAILURE(stack_->LogInThroughOwner());
    orb::OrbModel::setRegisterProtocol(2);
    orb::OrbModel::setRegisterMeetingServerSuccess(true);
  }

  // Pumps the bus, the main queue and the window's events until done().
  bool Until(const std::function<bool()>& done, std::chrono::milliseconds limit = kWait) {
    return stack_->PumpUntil(
        [&] {
          (void)mtc::platform::MainQueue::drain();
          QCoreApplication::processEvents();
          return done();
        },
        limit, 5ms);
  }

  // The room's played video with its tile (null while none).
  orbui::VideoTile* RoomTile() {
    for (const orb::RtcStreamDataPtr& played : meeting_->playedRtcStreamsArray()) {
      if (!played || !played->hasId(kVideoRoadMcu, kVideoRoadTer)) continue;
      orb::RtcStreamVideoDataPtr video = played->videoData();
      if (video && video->rtcGLVideoView()) return orbui::QtVideoViewFactory::tileOf(video->rtcGLVideoView());
    }
    return nullptr;
  }

  std::unique_ptr<WholeStack> stack_;
  std::shared_ptr<orbui::QtVideoViewFactory> views_ = std::make_shared<orbui::QtVideoViewFactory>();
  std::shared_ptr<orb::MeetingModel> meeting_;
  std::shared_ptr<orb::MeetingListModel> list_;
  std::unique_ptr<QWidget> window_;
  orb::ManualClock clock_;  // the window's timers, where a test installs it
};

// The column of the pattern's moving bar in the upper half (-1: none).
int BarColumn(const QImage& image) {
  return quadtest::BarColumn(image.width(), image.height(), [&](int x, int y) {
    const QColor c = videotest::ColourAt(image, x, y);
    return quadtest::Rgb{c.red(), c.green(), c.blue()};
  });
}

// The lower quarters lie below the bar: blue on the left, white on the right.
bool LowerQuarters(const QImage& image) {
  const int y = image.height() * 3 / 4;
  return videotest::Near(videotest::ColourAt(image, image.width() / 4, y), QColor(0, 0, 255), kVideoRoadTolerance) &&
         videotest::Near(videotest::ColourAt(image, image.width() * 3 / 4, y), QColor(255, 255, 255),
                         kVideoRoadTolerance);
}

TEST_F(VideoRoad, TheRoomsTilePaintsThePeersMovingPictureThroughTheFacade) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  orb::MeetingModel::Deps deps;
  deps.videoViewFactory = views_;
  deps.rtcHelper = &mtrtcmphost::RtcHelper::sharedInstance();
  meeting_ = std::make_shared<orb::MeetingModel>(deps);
  list_ = orb::MeetingListModel::create();
  list_->initMeetingModel(meeting_, {});
  list_->joinMeetingByE164(std::string(mtstacktest::kMeetingE164), 0, 0, false);
  ASSERT_TRUE(Until([] { return orb::OrbModel::getIsInMeeting(); })) << stack_->Rtc().Log();

  // The model makes the room's tile when the bridge reports its track.
  orbui::VideoTile* tile = nullptr;
  ASSERT_TRUE(Until([&] { return (tile = RoomTile()) != nullptr; }))
      << "no tile of the room; played " << meeting_->playedRtcStreamsArray().size();
  window_ = std::make_unique<QWidget>();
  window_->resize(640, 360);
  tile->setParent(window_.get());
  tile->setGeometry(0, 0, 640, 360);
  window_->show();
  ASSERT_TRUE(Until([&] { return tile->reader() && tile->reader()->live() && tile->shownCounter() != 0; }))
      << "the tile shows no frame of the bridge";
  EXPECT_EQ(tile->ringSize(), QSize(640, 360));

  QImage first;
  ASSERT_TRUE(Until([&] {
    first = tile->grab().toImage();
    return LowerQuarters(first) && BarColumn(first) >= 0;
  })) << "the pattern in the tile";
  const int firstBar = BarColumn(first);
  const uint64_t firstCounter = tile->shownCounter();
  QImage second;
  EXPECT_TRUE(Until([&] {
    second = tile->grab().toImage();
    return LowerQuarters(second) && BarColumn(second) >= 0 && BarColumn(second) != firstBar;
  })) << "the bar did not move";
  EXPECT_GT(tile->shownCounter(), firstCounter);
  EXPECT_GT(tile->frameSourceSize().width(), 0);
  const orb::RtcStreamVideoDataPtr video = [&] {
    for (const orb::RtcStreamDataPtr& played : meeting_->playedRtcStreamsArray()) {
      if (played && played->hasId(kVideoRoadMcu, kVideoRoadTer) && played->videoData()) return played->videoData();
    }
    return orb::RtcStreamVideoDataPtr();
  }();
  ASSERT_TRUE(video);
  EXPECT_TRUE(Until([&] { return video->videoSize().width > 0; })) << "the tile reported the frame's size";

  // The hang-up: the meeting ends and the model lets the tile go.
  list_->quitMeeting();
  ASSERT_TRUE(Until([] { return !orb::OrbModel::getIsInMeeting(); }));
  meeting_->clearMeetingModel();
  ASSERT_TRUE(Until([&] { return meeting_->playedRtcStreamsArray().empty(); }));
  stack_->ExpectNoErrorLines();
}

TEST_F(VideoRoad, TheMeetingWindowsBigTileShowsTheRoom) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  orb::MeetingModel::Deps deps;
  deps.videoViewFactory = views_;
  deps.rtcHelper = &mtrtcmphost::RtcHelper::sharedInstance();
  meeting_ = std::make_shared<orb::MeetingModel>(deps);
  // The meeting window over this model, as the application makes it.
  std::shared_ptr<orb::MeetingModel> model = meeting_;
  orbui::MeetingViewController::setModelFactory([model] { return model; });
  auto* view = orbui::OrbViewController::newInstance<orbui::MeetingViewController>();
  auto* window = orbui::OrbMacWindowController::newInstance<orbui::MeetingWindowController>();
  orbui::MeetingViewController::setModelFactory(nullptr);
  ASSERT_EQ(view->meetingModel(), meeting_);
  list_ = orb::MeetingListModel::create();
  list_->initMeetingModel(meeting_, {});
  list_->joinMeetingByE164(std::string(mtstacktest::kMeetingE164), 0, 0, false);
  ASSERT_TRUE(Until([] { return orb::OrbModel::getIsInMeeting(); })) << stack_->Rtc().Log();
  window->setGeometry(100, 100, orbui::kMeetingWindowWidth, orbui::kMeetingWindowHeight);
  window->showWindow();
  // The view's own start, as the meeting list opens it, on a manual clock:
  // half a second later it asks the conference for its members again (a
  // slow answer can bring the online list before this terminal's own
  // information, and the model waits for that), half a second after that
  // it lays the streams out.
  orb::Clock::install(&clock_);
  view->initMeetingViewWithType(0);
  clock_.advance(1000);

  // The played room's tile goes into the big view, named after the room.
  orbui::VideoTile* tile = nullptr;
  ASSERT_TRUE(Until([&] {
    tile = RoomTile();
    return tile != nullptr && tile->parentWidget() == view->bigVideoView && tile->isVisible() &&
           tile->shownCounter() != 0;
  })) << "the room's tile is not in the big view";
  const orb::RtcStreamDataPtr room = view->bigVideoViewData;
  ASSERT_TRUE(room);
  EXPECT_TRUE(room->hasId(kVideoRoadMcu, kVideoRoadTer));
  // The member's name can come after the stream: the label follows it.
  EXPECT_TRUE(Until([&] { return view->bigVideoLogoNameLabel->text() == QStringLiteral("terminal 3"); }))
      << "the big video's label: \"" << view->bigVideoLogoNameLabel->text().toStdString() << "\"";
  EXPECT_EQ(tile->memberName(), view->bigVideoLogoNameLabel->text());
  EXPECT_EQ(tile->ringSize(), tile->size()) << "the ring follows the big tile";
  QImage shot;
  EXPECT_TRUE(Until([&] {
    const QImage whole = tile->grab().toImage();
    shot = whole.copy(orbui::VideoTile::fittedRect(tile->frameSourceSize(), tile->size()));
    return !shot.isNull() && LowerQuarters(shot) && BarColumn(shot) >= 0;
  })) << "the pattern in the big tile";

  // The start's chain has run (the clock stands still until the test moves
  // it): the hang-up races none of the view's requests.
  list_->quitMeeting();
  ASSERT_TRUE(Until([&] { return !orb::OrbModel::getIsInMeeting(); }));
  meeting_->clearMeetingModel();
  ASSERT_TRUE(Until([&] { return meeting_->playedRtcStreamsArray().empty(); }));
  stack_->ExpectNoErrorLines();
}

}  // namespace
}  // namespace videoroadtest

#endif  // !defined(__SANITIZE_THREAD__)
