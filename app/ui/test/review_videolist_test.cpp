// A small-video row holds tiles it does not own: the stream's tile (the
// window's) and the camera's preview tile (the capturer's). A row that goes
// away hands both back instead of deleting them with itself.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <memory>
#include <string>

#include "meeting_paging_fixture.h"
#include "meetingpanels/smallvideolistcell.h"
#include "meetingpanels/smallvideolistviewcontroller.h"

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

// While sharing, page 0 has a row per member; rows past the played streams
// have no stream: a row reused for one shows no caption, tile or picture.
TEST_F(ReviewVideoListRowTest, RowsPastThePlayedStreamsShowNoCaption) {
  MembersWithStreams(4);
  Reload();
  orbui::SmallVideoListViewController* list = List();
  ASSERT_EQ(list->shownRowCount(), 3);
  ASSERT_FALSE(list->existingRow(2)->logoView->isHidden());
  ASSERT_NE(list->existingRow(2)->videoTile(), nullptr);
  SetPlayed({Stream(2)});
  model->meetingDetailData()->setIsSharing(true);
  Reload();
  ASSERT_EQ(list->shownRowCount(), 4) << "a row per member while sharing";
  EXPECT_TRUE(list->existingRow(0)->isShowLocalData);
  EXPECT_FALSE(list->existingRow(1)->logoView->isHidden());
  EXPECT_EQ(list->existingRow(1)->logoNameLabel->text(), QStringLiteral("terminal 2"));
  for (int64_t r : {2, 3}) {
    orbui::SmallVideoTableCell* row = list->existingRow(r);
    EXPECT_FALSE(row->isShowLocalData) << r;
    EXPECT_TRUE(row->logoView->isHidden()) << r;
    EXPECT_EQ(row->videoTile(), nullptr) << r;
    EXPECT_TRUE(row->noStreamImageView->isHidden()) << r;
    EXPECT_TRUE(row->videoLoadingView->isHidden()) << r;
  }
  model->meetingDetailData()->setIsSharing(false);
}

}  // namespace review_videolist_test_local
}  // namespace orbuitest
