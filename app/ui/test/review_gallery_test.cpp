// The gallery's tiles in the shown meeting window: once the first frame is
// up, every new frame of a ring reaches the screen in one paint of its
// video tile, drawn from the ring's slot (no copy), also after a reload
// moves the video to another tile.
#include <gtest/gtest.h>

#include <QEvent>
#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "gallery_frame_steps.h"
#include "gui_fixture.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meeting_window_fixture.h"
#include "meetingpanels/gallerystylevideoview.h"
#include "meetingpanels/gallerystyleviewcontroller.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/rtcstreamrecords.h"
#include "orb/orbmodel.h"
#include "video/videotile.h"
#include "video_ring_fixture.h"

namespace orbuitest {
namespace {

using galleryframes::TileOf;

constexpr uint32_t kReviewGalleryRoomMcu = 192;

// The program's ring bridge for these tests (kept open, as the panel's own).
videotest::RingBridge& ReviewGalleryBridge() {
  static videotest::RingBridge* bridge = new videotest::RingBridge();
  return *bridge;
}

// Counts the paint events a widget gets.
class ReviewGalleryPaintCounter : public QObject {
 public:
  explicit ReviewGalleryPaintCounter(QWidget* watched) { watched->installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

class ReviewGalleryPaintTest : public MeetingWindowFixture {
 protected:
  void SetUp() override {
    SetUpMeetingWindow();
    if (HasFatalFailure()) return;
    model->setMyMeetingMemberId(TMtId_Api{1, 1});
    window->setGeometry(488, 167, orbui::kMeetingWindowWidth, orbui::kMeetingWindowHeight);
    window->showWindow();
    view->initMeetingViewWithType(0);
    advance(3'000);
    view->galleryStyleViewController->setIsFullScreenState(false, false);
    view->galleryStyleViewController->getCurrentMeetingIs64BitRate(false);
    model->meetingDetailData()->setIsStaticPicture(true);  // no camera preview on the local tile
  }
  void TearDown() override {
    SetPlayed({});
    TearDownMeetingPage();
  }

  orb::RtcStreamDataPtr Remote(uint32_t ter) {
    auto stream = std::make_shared<orb::RtcStreamData>();
    stream->setMcuId(kReviewGalleryRoomMcu);
    stream->setTerminalId(ter);
    stream->setName("terminal " + std::to_string(ter));
    stream->setSize({1280, 720});
    auto video = std::make_shared<orb::RtcStreamVideoData>();
    video->setVideoSize({1280, 720});
    video->setRtcGLVideoView(factory_.makeVideoView(orb::VideoViewFactory::Renderer::kMetal));
    stream->setVideoData(video);
    stream->setAudioData(std::make_shared<orb::RtcStreamAudioData>());
    return stream;
  }
  void SetPlayed(std::vector<orb::RtcStreamDataPtr> played) {
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->playedRtcStreamsArray_ = std::move(played);
  }
  orbui::GallerySmallVideoViewController* Tile(int k) {
    return view->galleryStyleViewController->viewControllerArray()[static_cast<size_t>(k)];
  }
  // Frame `counter` written into the tile's ring (attached on first use)
  // and waited for on screen.
  bool ShowFrame(orbui::VideoTile* tile, const std::string& track, uint64_t counter) {
    if (!galleryframes::ShowTileFrame(bridge_, tile, track, counter, {},
                                      [this](const std::function<bool()>& cond) { return waitFor(cond); })) {
      return false;
    }
    drain();
    return true;
  }

  videotest::RingBridge& bridge_ = ReviewGalleryBridge();
  orbui::QtVideoViewFactory factory_{bridge_.source()};
};

TEST_F(ReviewGalleryPaintTest, EachNewFrameIsOnePaintFromTheRingsSlot) {
  SetMeetingMembers(3, 1, 1, kReviewGalleryRoomMcu);
  const orb::RtcStreamDataPtr first = Remote(2);
  const orb::RtcStreamDataPtr second = Remote(3);
  SetPlayed({first, second});
  view->changeGalleryStyleButtonClicked();
  drain();
  ASSERT_EQ(Tile(1)->videoTile(), TileOf(first));
  ASSERT_FALSE(Tile(1)->videoLoadingView->isHidden()) << "no frame yet";
  orbui::VideoTile* video = TileOf(first);
  ReviewGalleryPaintCounter counter(video);

  // The first frame takes the overlay away in the same paint.
  counter.paints = 0;
  ASSERT_TRUE(ShowFrame(video, "review-2", 1));
  EXPECT_EQ(counter.paints, 1) << "frame 1";
  EXPECT_TRUE(Tile(1)->videoLoadingView->isHidden());
  EXPECT_FALSE(video->showsKeptFrame()) << "drawn from the ring's slot";
  orbui::VideoTile* other = TileOf(second);
  ASSERT_TRUE(ShowFrame(other, "review-3", 1));
  ReviewGalleryPaintCounter otherCounter(other);

  for (uint64_t frame = 2; frame <= 4; ++frame) {
    counter.paints = 0;
    ASSERT_TRUE(ShowFrame(video, "review-2", frame));
    EXPECT_EQ(counter.paints, 1) << "frame " << frame;
    EXPECT_EQ(otherCounter.paints, 0) << "the other tile's ring did not move";
    EXPECT_FALSE(video->showsKeptFrame()) << frame;
  }

  // A reload that moves the video to another tile keeps the slot's frame
  // (the bridge reports its frames by now); the next frame is again one
  // paint.
  first->videoData()->setHasFrame(true);
  SetPlayed({second, first});
  view->reloadRtcVideoView();
  drain();
  ASSERT_EQ(Tile(2)->videoTile(), video);
  EXPECT_TRUE(Tile(2)->videoLoadingView->isHidden()) << "the video has shown a frame already";
  EXPECT_FALSE(video->showsKeptFrame());
  counter.paints = 0;
  ASSERT_TRUE(ShowFrame(video, "review-2", 5));
  EXPECT_EQ(counter.paints, 1);
  EXPECT_FALSE(video->showsKeptFrame());
}

}  // namespace
}  // namespace orbuitest
