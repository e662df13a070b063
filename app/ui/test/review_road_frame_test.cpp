// What the in-meeting road found in the window: the gallery's tiles keep
// to the video area left of the participants column, the widened window
// stays on the screen, the page arrows and the share prompt's button carry
// the names a screen reader reads, and the sharing toolbar hears the local
// voice.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QPushButton>
#include <cstring>

#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meeting_paging_fixture.h"
#include "meeting_sharing_fixture.h"
#include "meetingpanels/gallerystylevideoview.h"
#include "meetingpanels/gallerystyleviewcontroller.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "mtapi/apistruct_structconf.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/rtcstreamrecords.h"

namespace orbuitest {
namespace review_road_frame_test_local {

// ---- the gallery beside the column

class ReviewRoadGalleryColumnTest : public MeetingPagingFixture {
 protected:
  void OpenColumn() {
    view->meetingMemberButtonClicked();
    drain();
    ASSERT_TRUE(view->meetingMemberViewController->isViewInSuperview());
    ASSERT_TRUE(waitFor([&] { return view->width() == orbui::kMeetingWindowWidth + 300; }));
    drain();
  }
  void ToGallery() {
    view->changeGalleryStyleButtonClicked();
    drain();
  }
  // The shown tiles' frames in the view's coordinates.
  std::vector<QRect> ShownTiles() {
    std::vector<QRect> out;
    for (orbui::GallerySmallVideoViewController* tile : view->galleryStyleViewController->viewControllerArray()) {
      if (tile->isHidden()) continue;
      out.push_back(QRect(tile->mapTo(view, QPoint(0, 0)), tile->size()));
    }
    return out;
  }
  void ExpectTilesLeftOfTheColumn(const char* what) {
    const std::vector<QRect> tiles = ShownTiles();
    ASSERT_EQ(tiles.size(), 9u) << what;
    // The video area ends where the 300 the window grew by begin.
    const int columnLeft = view->width() - 300;
    for (const QRect& tile : tiles) {
      EXPECT_LE(tile.x() + tile.width(), columnLeft) << what << ": a tile at " << tile.x() << "+" << tile.width();
    }
  }
};

TEST_F(ReviewRoadGalleryColumnTest, TheGalleryChosenWithTheColumnOpenKeepsLeftOfIt) {
  MembersWithStreams(9);  // the local tile and 8
  Reload();
  OpenColumn();
  if (HasFatalFailure()) return;
  ToGallery();
  ExpectTilesLeftOfTheColumn("gallery after the column");
}

TEST_F(ReviewRoadGalleryColumnTest, TheColumnOpeningOverTheGalleryNarrowsItAndClosingWidensIt) {
  MembersWithStreams(9);
  Reload();
  ToGallery();
  OpenColumn();
  if (HasFatalFailure()) return;
  ExpectTilesLeftOfTheColumn("column after the gallery");
  // The column goes: the tiles take the whole window again.
  view->meetingMemberButtonClicked();
  drain();
  ASSERT_TRUE(waitFor([&] { return view->width() == orbui::kMeetingWindowWidth; }));
  drain();
  int right = 0;
  for (const QRect& tile : ShownTiles()) right = std::max(right, tile.x() + tile.width());
  EXPECT_GT(right, orbui::kMeetingWindowWidth - 300);
  EXPECT_LE(right, orbui::kMeetingWindowWidth);
}

// ---- the widened window on the screen

// Where the widened window stands: where it stood, its right edge (its
// frame's) on the screen's, or (a screen too narrow for it) from the
// screen's left edge to its right, narrowed to the screen's width.
enum class ReviewRoadColumnPlace { kKept, kRightEdge, kLeftEdge };

struct ReviewRoadColumnScreenCase {
  const char* name;
  QRect screen;
  ReviewRoadColumnPlace place;  // the window opens at x 488, 944 wide
};

class ReviewRoadColumnScreenTest : public MeetingPagingFixture,
                                   public ::testing::WithParamInterface<ReviewRoadColumnScreenCase> {};

TEST_P(ReviewRoadColumnScreenTest, TheWidenedWindowStaysOnTheScreenAndComesBack) {
  const ReviewRoadColumnScreenCase& c = GetParam();
  window->setMainScreenFrameForTesting(c.screen);
  const QRect before = window->geometry();
  ASSERT_EQ(before, QRect(488, 167, orbui::kMeetingWindowWidth, orbui::kMeetingWindowHeight));
  const QRect frame = window->frameGeometry();
  const int leftFrame = before.x() - frame.x();
  const int rightFrame = (frame.x() + frame.width()) - (before.x() + before.width());
  const int wide = c.place == ReviewRoadColumnPlace::kLeftEdge ? c.screen.width() - leftFrame - rightFrame
                                                                : before.width() + 300;
  const int widenedX = c.place == ReviewRoadColumnPlace::kKept ? before.x()
                       : c.place == ReviewRoadColumnPlace::kRightEdge
                           ? c.screen.x() + c.screen.width() - rightFrame - wide
                           : c.screen.x() + leftFrame;
  view->meetingMemberButtonClicked();
  drain();
  ASSERT_TRUE(waitFor([&] { return window->width() == wide; })) << window->geometry().width();
  EXPECT_EQ(window->geometry(), QRect(widenedX, before.y(), wide, before.height()));
  EXPECT_GE(window->frameGeometry().x(), c.screen.x());
  EXPECT_LE(window->frameGeometry().x() + window->frameGeometry().width(), c.screen.x() + c.screen.width());
  view->meetingMemberButtonClicked();
  drain();
  ASSERT_TRUE(waitFor([&] { return window->width() == before.width(); }));
  EXPECT_EQ(window->geometry(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ReviewRoadColumnScreenTest,
    ::testing::Values(
        ReviewRoadColumnScreenCase{"room_to_spare", QRect(0, 0, 1920, 1080), ReviewRoadColumnPlace::kKept},
        ReviewRoadColumnScreenCase{"shifted_left", QRect(0, 0, 1280, 800), ReviewRoadColumnPlace::kRightEdge},
        ReviewRoadColumnScreenCase{"screen_off_origin", QRect(100, 0, 1300, 800), ReviewRoadColumnPlace::kRightEdge},
        ReviewRoadColumnScreenCase{"never_past_the_left_edge", QRect(0, 0, 1200, 800),
                                   ReviewRoadColumnPlace::kLeftEdge},
        ReviewRoadColumnScreenCase{"left_edge_off_origin", QRect(60, 0, 1200, 800), ReviewRoadColumnPlace::kLeftEdge}),
    [](const ::testing::TestParamInfo<ReviewRoadColumnScreenCase>& info) { return std::string(info.param.name); });

// ---- names for a screen reader; the local voice while sharing

class ReviewRoadSharingTest : public MeetingSharingFixture {
 protected:
  void SetUp() override {
    MeetingSharingFixture::SetUp();
    if (HasFatalFailure()) return;
    ClearPosted();
  }
  static QString NameOf(QWidget* widget) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
    return a != nullptr ? a->text(QAccessible::Name) : QString();
  }
  void AskToShare() {
    view->meetingTabBarViewController(view->meetingTabbarViewController, 0, 105);
    drain();
  }
  void StartSharing() {
    AskToShare();
    ASSERT_FALSE(view->confirmShareScreenAlertView->isHidden());
    view->confirmShareScreenButton->click();
    drain();
    TMtAssVidStatusList_Api list;
    std::memset(&list, 0, sizeof list);
    list.byAssVidStatusNum = 1;
    list.atAssVidStatus[0].emChanState = 1;
    Feed(2040, list);
    drain();
    ASSERT_TRUE(model->meetingDetailData()->isSharing());
  }
};

TEST_F(ReviewRoadSharingTest, TheGalleryPageArrowsAreNamedByTheirDirection) {
  EXPECT_EQ(NameOf(view->galleryLeftPageControlButton), QStringLiteral("向左翻页"));
  EXPECT_EQ(NameOf(view->galleryRightPageControlButton), QStringLiteral("向右翻页"));
}

TEST_F(ReviewRoadSharingTest, TheSharePromptsButtonIsNamedAfterItsText) {
  struct {
    const char* what;
    bool receiving;
    QString text;
  } cases[] = {
      {"sharing anew", false, QStringLiteral("共享")},
      {"over another share", true, QStringLiteral("确定")},
      {"anew again", false, QStringLiteral("共享")},
  };
  for (const auto& c : cases) {
    model->setIsRtcPlayAssistantStream(c.receiving);
    view->confirmShareScreenAlertView->hide();
    AskToShare();
    ASSERT_FALSE(view->confirmShareScreenAlertView->isHidden()) << c.what;
    EXPECT_EQ(view->confirmShareScreenButton->text(), c.text) << c.what;
    EXPECT_EQ(NameOf(view->confirmShareScreenButton), c.text) << c.what;
  }
  model->setIsRtcPlayAssistantStream(false);
}

TEST_F(ReviewRoadSharingTest, WhileSharingTheToolbarHearsTheLocalVoice) {
  auto local = std::make_shared<orb::RtcStreamData>();
  local->setAudioData(std::make_shared<orb::RtcStreamAudioData>());
  model->setLocalRtcStreamData(local);
  orbui::MeetingSharingViewController* sharing = orbui::MeetingSharingViewController::shareInstance();
  // Not sharing: the toolbar is not told (its microphone stays still).
  sharing->setSharingViewLoaclStreamCanBeHeard(false);
  local->audioData()->setCanBeHeard(true);
  view->reloadLoaclCanBeHeard();
  drain();
  EXPECT_FALSE(sharing->isMicrophoneAnimating());
  StartSharing();
  if (HasFatalFailure()) return;
  ASSERT_EQ(view->meetingSharingViewController, sharing);
  for (const bool heard : {true, false, true}) {
    local->audioData()->setCanBeHeard(heard);
    view->reloadLoaclCanBeHeard();
    drain();
    EXPECT_EQ(sharing->isMicrophoneAnimating(), heard) << heard;
  }
  // Muted: nothing heard, nothing told.
  sharing->setSharingViewLoaclStreamCanBeHeard(false);
  drain();
  model->meetingDetailData()->setIsMute(true);
  view->reloadLoaclCanBeHeard();
  drain();
  EXPECT_FALSE(sharing->isMicrophoneAnimating());
  model->meetingDetailData()->setIsMute(false);
}

}  // namespace review_road_frame_test_local
}  // namespace orbuitest
