// A small-video row holds tiles it does not own: the stream's tile (the
// window's) and the camera's preview tile (the capturer's). A row that goes
// away hands both back instead of deleting them with itself.
#include <gtest/gtest.h>

#include <QPointer>
#include <memory>
#include <string>

#include "meeting_paging_fixture.h"
#include "meetingpanels/smallvideolistcell.h"

namespace orbuitest {
namespace review_videolist_test_local {

// The camera capturer: running, with a preview tile over the test's ring.
class ReviewVideoListCamera : public orbui::SmallVideoCameraPort {
 public:
  explicit ReviewVideoListCamera(std::shared_ptr<orbui::TileFrameSource> source)
      : preview(std::make_unique<orbui::VideoTile>(std::move(source))) {
    orbui::SmallVideoCameraPort::setForTesting(this);
  }
  ~ReviewVideoListCamera() override {
    orbui::SmallVideoCameraPort::setForTesting(nullptr);
    if (preview) preview->setParent(nullptr);
  }
  bool isCameraCapturerRunning() override { return true; }
  void startCameraCapturerDevice() override {}
  orbui::VideoTile* cameraCapturerPreviewLayer() override { return preview.get(); }

  std::unique_ptr<orbui::VideoTile> preview;
};

class ReviewVideoListRowTest : public MeetingPagingFixture {};

TEST_F(ReviewVideoListRowTest, ARowThatGoesAwayLeavesTheStreamsTileAlive) {
  const orb::RtcStreamDataPtr stream = Stream(3);
  QPointer<orbui::VideoTile> tile = orbui::QtVideoViewFactory::tileOf(stream->videoData()->rtcGLVideoView());
  ASSERT_FALSE(tile.isNull());
  auto* row = new orbui::SmallVideoTableCell();
  row->setEaglVideoView(stream, false, false, false);
  ASSERT_EQ(row->videoTile(), tile.data());
  delete row;
  ASSERT_FALSE(tile.isNull()) << "the window's tile outlives the row";
  EXPECT_EQ(tile->parentWidget(), nullptr);
  EXPECT_TRUE(tile->isHidden());
  EXPECT_EQ(orbui::QtVideoViewFactory::tileOf(stream->videoData()->rtcGLVideoView()), tile.data());
}

TEST_F(ReviewVideoListRowTest, ARowThatGoesAwayLeavesTheCamerasPreviewAlive) {
  ReviewVideoListCamera camera(bridge_.source());
  model->meetingDetailData()->setIsStaticPicture(false);
  auto local = std::make_shared<orb::RtcStreamData>();
  local->setName(std::string("me"));
  QPointer<orbui::VideoTile> preview = camera.preview.get();
  auto* row = new orbui::SmallVideoTableCell();
  row->setEaglVideoView(local, true, false, false);
  ASSERT_EQ(row->previewTile(), preview.data());
  delete row;
  ASSERT_FALSE(preview.isNull()) << "the capturer's preview outlives the row";
  EXPECT_EQ(preview->parentWidget(), nullptr);
}

}  // namespace review_videolist_test_local
}  // namespace orbuitest
