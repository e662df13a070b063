// The meeting view's video area on the real meeting model: page counts of
// both layouts, the paging arrows, the list beside the big video, the big
// video's binding to the first played stream (its tile over a real frame
// ring), the share's label and zoom, and the lock button's look.
#include <gtest/gtest.h>

#include "named_picture_checks.h"
#include "geometry_faults.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#pragma push_macro("slots")
#undef slots
#include "framering/framering.h"
#pragma pop_macro("slots")

#include "golden.h"
#include "gui_fixture.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetingpanels/smallvideolistcell.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "meeting_window_fixture.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/meetingrecords.h"
#include "orb/meeting/rtcstreamrecords.h"
#include "orb/orbmodel.h"
#include "video/videotile.h"
#include "video_ring_fixture.h"

namespace orbuitest {
namespace {

using orbui::MeetingViewController;
using orbui::MeetingWindowController;

// The local terminal is 1,1; the others 192,2 and up.
constexpr uint32_t kVideoAreaLocalMcu = 1;
constexpr uint32_t kVideoAreaLocalTer = 1;
constexpr uint32_t kVideoAreaRoomMcu = 192;

// Puts the real meeting page and model under test with a fixed screen, window and local terminal.
// A test sets members and streams in the model, calls Reload() and then reads the widgets; the
// streams carry real video tiles over the test's frame ring.
class VideoAreaTest : public MeetingWindowFixture {
 protected:
  void SetUp() override {
    SetUpMeetingWindow();
    // The window and the model are used right below, so a failed set-up must stop here.
    if (HasFatalFailure()) return;
    // A fixed screen frame keeps the geometry checks independent of the machine's display.
    window->setMainScreenFrameForTesting(QRect(0, 0, 1920, 1080));
    // The own id comes before the first member list, since the page has to tell the local terminal
    // from the others.
    model->setMyMeetingMemberId(TMtId_Api{kVideoAreaLocalMcu, kVideoAreaLocalTer});
    orb::OrbModel::setIsInMeeting(true);
    window->setGeometry(488, 167, orbui::kMeetingWindowWidth, orbui::kMeetingWindowHeight);
    window->showWindow();
    view->initMeetingViewWithType(0);
    advance(3'000);
  }
  void TearDown() override {
    // The streams hold the tiles' views, so the fixture gives up its references before the page is
    // taken down.
    played_.clear();
    TearDownMeetingPage();
  }

  // c members: the local terminal first, then terminals 2, 3, ...
  void SetMembers(int c) { SetMeetingMembers(c, kVideoAreaLocalMcu, kVideoAreaLocalTer, kVideoAreaRoomMcu); }
  // A played stream of terminal 192,ter with a tile over the test's ring.
  orb::RtcStreamDataPtr PlayedStream(uint32_t ter, const std::string& name, bool assistant = false,
                                     orb::SizeD pixels = {1280, 720}) {
    auto stream = std::make_shared<orb::RtcStreamData>();
    stream->setMcuId(kVideoAreaRoomMcu);
    stream->setTerminalId(ter);
    stream->setIsAssistant(assistant);
    // An empty name is left unset, which is a different case from a stream named with an empty
    // string; the page then looks for the member's name.
    if (!name.empty()) stream->setName(name);
    stream->setSize(pixels);
    auto video = std::make_shared<orb::RtcStreamVideoData>();
    // The share flag and the size are written to both the stream and its video data, so the two
    // records agree whichever one is read.
    video->setIsAssistant(assistant);
    video->setVideoSize(pixels);
    // The view has to come from the fixture's Qt factory, because TileOf() asks that factory class
    // for the tile behind it.
    video->setRtcGLVideoView(factory_.makeVideoView(orb::VideoViewFactory::Renderer::kMetal));
    stream->setVideoData(video);
    stream->setAudioData(std::make_shared<orb::RtcStreamAudioData>());
    return stream;
  }
  void SetPlayed(std::vector<orb::RtcStreamDataPtr> played) {
    // The copy is taken before the move below, which leaves `played` without its streams.
    played_ = played;
    // The model's stream arrays are replaced under this mutex, the same one SetForced() takes.
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->playedRtcStreamsArray_ = std::move(played);
  }
  void SetForced(std::vector<orb::RtcStreamDataPtr> forced) {
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->forceBroadcastRtcStreamsArray_ = std::move(forced);
  }
  static orbui::VideoTile* TileOf(const orb::RtcStreamDataPtr& stream) {
    return orbui::QtVideoViewFactory::tileOf(stream->videoData()->rtcGLVideoView());
  }
  void Reload() {
    // Part of the layout work is queued, so a test may look at the widgets only after the drain.
    view->reloadRtcVideoView();
    drain();
  }
  orbui::SmallVideoListViewController* List() { return view->smallVideoListViewController; }

  // The order of these members matters: the factory is built from the bridge's source and the
  // streams hold views made by the factory. Destruction runs the other way round, streams first
  // and bridge last.
  videotest::RingBridge bridge_;
  orbui::QtVideoViewFactory factory_{bridge_.source()};
  std::vector<orb::RtcStreamDataPtr> played_;
};

// ---------------------------------------------------------------- page counts

struct SpeakerPagesCase {
  const char* name;
  int members;
  bool assistant;  // a received share is played
  bool sharing;    // this terminal shares
  bool audience;
  bool pureSfu;
  // The expected counts fit five entries to a page. Six members leave five others, 1 page; seven
  // leave six, 2 pages. With a share, received or sent, the local terminal counts too: five
  // members fill 1 page and six need 2.
  int pages;
};

class VideoAreaSpeakerPagesTest : public VideoAreaTest, public ::testing::WithParamInterface<SpeakerPagesCase> {};

// Runs one row of the table: the members and flags go into the model first, then a single reload
// has to bring the page count and the arrows into line.
TEST_P(VideoAreaSpeakerPagesTest, PagesOfTheSmallVideoList) {
  const SpeakerPagesCase& c = GetParam();
  SetMembers(c.members);
  std::vector<orb::RtcStreamDataPtr> played;
  // At most five others get a stream, with terminal numbers from 2 up. With one member the loop
  // doesn't run and nothing is played.
  for (int i = 1; i < c.members && i <= 5; ++i) played.push_back(PlayedStream(static_cast<uint32_t>(i + 1), ""));
  SetPlayed(played);
  auto detail = model->meetingDetailData();
  model->setIsRtcPlayAssistantStream(c.assistant);
  detail->setIsSharing(c.sharing);
  detail->setIsAudience(c.audience);
  detail->setIsPureSfuType(c.pureSfu);
  Reload();
  EXPECT_EQ(view->speakerViewTotalPage, c.pages);
  // With no pages the index must still be 0, hence the lower bound in place of -1.
  EXPECT_LE(view->speakerViewCurrentPage, std::max(0, c.pages - 1));
  // One page or none: no arrows; more: the down arrow on page 0.
  EXPECT_EQ(List()->bottomPageControlButton->isEnabled(), c.pages > 1);
  // On page 0 there is nothing above, whatever the count.
  EXPECT_FALSE(List()->topPageControlButton->isEnabled());
  EXPECT_EQ(List()->bottomPageControlButton->property("imageName").toString(),
            c.pages > 1 ? QStringLiteral("向下翻页-normal") : QStringLiteral("向下翻页-disable"));
  // With one page or none the arrows' own views are hidden as well, not just disabled.
  if (c.pages <= 1) {
    EXPECT_TRUE(List()->topPageControlView->isHidden());
    EXPECT_TRUE(List()->bottomPageControlView->isHidden());
  }
}

// The audience rows are the exceptions: an audience member in a pure SFU share gets one entry
// more, so five members already need 2 pages, while outside SFU the count stays at 1 even with
// twenty members.
INSTANTIATE_TEST_SUITE_P(
    Cases, VideoAreaSpeakerPagesTest,
    ::testing::Values(SpeakerPagesCase{"onlyMe", 1, false, false, false, false, 0},
                      SpeakerPagesCase{"six", 6, false, false, false, false, 1},
                      SpeakerPagesCase{"seven", 7, false, false, false, false, 2},
                      SpeakerPagesCase{"shareOfFive", 5, true, false, false, false, 1},
                      SpeakerPagesCase{"shareOfSix", 6, true, false, false, false, 2},
                      SpeakerPagesCase{"audienceSfuShareOfFive", 5, true, false, true, true, 2},
                      SpeakerPagesCase{"audienceNotSfu", 20, false, false, true, false, 1},
                      SpeakerPagesCase{"sharingSix", 6, false, true, false, false, 2}),
    [](const ::testing::TestParamInfo<SpeakerPagesCase>& info) { return std::string(info.param.name); });

TEST_F(VideoAreaTest, TheCurrentPageStepsBackWhenItsPageWent) {
  SetMembers(11);  // 10 in the list: 2 pages
  SetPlayed({PlayedStream(2, "terminal 2")});
  // The second page is chosen before the reload. With ten entries it exists, so the reload must
  // keep it.
  view->speakerViewCurrentPage = 1;
  Reload();
  ASSERT_EQ(view->speakerViewTotalPage, 2);
  EXPECT_EQ(view->speakerViewCurrentPage, 1);
  EXPECT_TRUE(List()->topPageControlButton->isEnabled());
  EXPECT_FALSE(List()->bottomPageControlButton->isEnabled()) << "the last page";
  SetMembers(6);  // 1 page now
  // Five entries are left and fill one page. Index 1 would point past it, so the reload steps back
  // to 0.
  Reload();
  EXPECT_EQ(view->speakerViewTotalPage, 1);
  EXPECT_EQ(view->speakerViewCurrentPage, 0);
}

TEST_F(VideoAreaTest, GalleryPagesOfNineMembersAndTheFallBack) {
  // The gallery counts the local terminal as well: ten members at nine to a page give 2 pages, and
  // nine members give 1.
  SetMembers(10);
  SetPlayed({PlayedStream(2, "terminal 2")});
  view->changeGalleryStyleButtonClicked();
  drain();
  ASSERT_FALSE(model->meetingDetailData()->isSpeakerViewStyle());
  EXPECT_TRUE(view->bigVideoView->isHidden());
  EXPECT_FALSE(view->galleryVideoView->isHidden());
  EXPECT_EQ(view->viewStyleChangeButton->property("imageName").toString(), QStringLiteral("画面切换_画廊_normal"));
  Reload();
  EXPECT_EQ(view->galleryViewTotalPage, 2);
  EXPECT_FALSE(view->galleryLeftPageControlButton->isEnabled());
  EXPECT_TRUE(view->galleryRightPageControlButton->isEnabled());
  // The gallery stands on its last page when the tenth member leaves, so the reload has to correct
  // the index and not only the count.
  view->galleryViewCurrentPage = 1;
  SetMembers(9);
  Reload();
  EXPECT_EQ(view->galleryViewTotalPage, 1);
  EXPECT_EQ(view->galleryViewCurrentPage, 0);
  EXPECT_TRUE(view->galleryLeftPageControlView->isHidden());
  EXPECT_TRUE(view->galleryRightPageControlView->isHidden());
  EXPECT_FALSE(view->galleryRightPageControlButton->isEnabled());
  EXPECT_EQ(view->galleryRightPageControlButton->property("imageName").toString(), QStringLiteral("向右翻页-disable"));

  // Back to the speaker layout: page 0, the big video again.
  view->changeSpeakerStyleButtonClicked();
  drain();
  EXPECT_TRUE(model->meetingDetailData()->isSpeakerViewStyle());
  EXPECT_FALSE(view->bigVideoView->isHidden());
  EXPECT_TRUE(view->galleryVideoView->isHidden());
  EXPECT_EQ(view->speakerViewCurrentPage, 0);
}

// Checked at the default size and at the smallest the window allows, where controls are most
// likely to collide.
TEST_F(VideoAreaTest, AtItsDefaultAndMinimumSizeTheWindowsControlsFitWithNothingOverlapping) {
  SetMembers(3);
  SetPlayed({PlayedStream(3, "terminal 3"), PlayedStream(2, "terminal 2")});
  Reload();
  for (const QSize size : {QSize(orbui::kMeetingWindowWidth, orbui::kMeetingWindowHeight), window->minimumSize()}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    window->resize(size);
    advance(100);
    // The faults are compared as text with an empty string, so a failure prints the controls
    // concerned.
    EXPECT_EQ(geometryfaults::Lines(geometryfaults::Faults(window)), "");
  }
}

TEST_F(VideoAreaTest, TheLayoutMenuOpensUnderItsButtonAndItsCurrentEntryOnlyClosesIt) {
  view->viewStyleChangeButtonClicked();
  ASSERT_FALSE(view->selectViewStyleView->isHidden());
  EXPECT_EQ(view->selectViewStyleView->size(), QSize(148, 74));
  // 37 left of its button, unless that would run it past the window's right edge.
  EXPECT_EQ(view->selectViewStyleView->x(), std::min(view->viewStyleChangeButton->x() - 37, view->width() - 148));
  // The mark stands beside the layout in use, here the speaker layout.
  EXPECT_FALSE(view->selectSpeakerImage->isHidden());
  EXPECT_TRUE(view->selectGalleryImage->isHidden());
  // Its two entries apart, each inside the menu, the menu on a background.
  EXPECT_EQ(geometryfaults::Lines(geometryfaults::Faults(view->selectViewStyleView)), "");
  EXPECT_FALSE(view->galleryViewButton->geometry().intersects(view->speakerViewButton->geometry()));
  EXPECT_TRUE(view->selectViewStyleView->autoFillBackground());
  // The speaker layout is already the current one, so choosing it closes the menu and leaves the
  // layout as it is.
  view->changeSpeakerStyleButtonClicked();
  EXPECT_TRUE(view->selectViewStyleView->isHidden());
  EXPECT_TRUE(model->meetingDetailData()->isSpeakerViewStyle());
}

// ---------------------------------------------------------------- the big video

TEST_F(VideoAreaTest, TheBigVideoShowsTheFirstPlayedStreamsTileBesideTheList) {
  SetMembers(3);
  // Terminal 3 is played before terminal 2 on purpose: the order of the played list decides who is
  // big, not the terminal number.
  const orb::RtcStreamDataPtr first = PlayedStream(3, "terminal 3");
  const orb::RtcStreamDataPtr second = PlayedStream(2, "terminal 2");
  SetPlayed({first, second});
  Reload();
  EXPECT_EQ(view->bigVideoViewData, first);
  orbui::VideoTile* tile = TileOf(first);
  ASSERT_NE(tile, nullptr);
  // The tile itself is moved into the big view as a child; it is not copied.
  EXPECT_EQ(tile->parentWidget(), view->bigVideoView);
  EXPECT_TRUE(tile->isVisible());
  EXPECT_EQ(tile->geometry(), view->bigVideoView->rect()) << "the tile fills the big view and fits its frames";
  EXPECT_EQ(tile->memberName(), QStringLiteral("terminal 3"));
  EXPECT_EQ(view->bigVideoLogoNameLabel->text(), QStringLiteral("terminal 3"));
  EXPECT_FALSE(view->bigVideoLogoView->isHidden());
  EXPECT_EQ(view->bigVideoLogoView->parentWidget(), view->videoView);
  // Beside the list: the big video is the window less the list's column.
  EXPECT_EQ(view->bigVideoView->width(), view->width() - orbui::kSmallVideoColumnWidth);
  EXPECT_FALSE(List()->isHidden());
  EXPECT_EQ(List()->parentWidget(), view->videoView);
  // The list ends flush with the right edge, in the column that the big video leaves free.
  EXPECT_EQ(List()->x(), view->width() - List()->width());
  EXPECT_FALSE(view->focusView->isHidden());
  EXPECT_EQ(view->focusButton->text(), QStringLiteral(" 锁定"));

  // A higher video area: the big video and its tile follow.
  const QSize before = view->bigVideoView->size();
  // Only the video area is resized here, not the window, so the big view and its tile have to
  // follow that resize by themselves.
  view->videoView->resize(view->videoView->width(), view->videoView->height() + 40);
  drain();
  EXPECT_EQ(view->bigVideoView->size(), QSize(before.width(), before.height() + 40));
  EXPECT_EQ(tile->geometry(), view->bigVideoView->rect());

  // The order changes: the other tile takes the big view.
  SetPlayed({second, first});
  Reload();
  EXPECT_EQ(view->bigVideoViewData, second);
  EXPECT_EQ(TileOf(second)->parentWidget(), view->bigVideoView);
  // The former tile must leave the big view, or two tiles would lie on top of each other there.
  EXPECT_NE(TileOf(first)->parentWidget(), view->bigVideoView);
  EXPECT_EQ(view->bigVideoLogoNameLabel->text(), QStringLiteral("terminal 2"));
}

TEST_F(VideoAreaTest, AStreamWithoutANameTakesTheMembersName) {
  SetMembers(2);
  // The stream has no name of its own, so "terminal 2" on the label can only come from the member
  // list.
  const orb::RtcStreamDataPtr stream = PlayedStream(2, "");
  SetPlayed({stream});
  Reload();
  EXPECT_EQ(view->bigVideoLogoNameLabel->text(), QStringLiteral("terminal 2"));
}

// A call answered slowly: the stream plays before the member information
// comes (the online list waits for the own terminal's information). The big
// video is bound without a name; the member's later arrival names it, on the
// label and on the tile.
TEST_F(VideoAreaTest, TheBigVideosNameFollowsMemberInformationThatComesAfterTheStream) {
  // Only the local terminal is known at first, so there is no member to give terminal 3 a name.
  SetMembers(1);
  const orb::RtcStreamDataPtr room = PlayedStream(3, "");
  SetPlayed({room});
  Reload();
  // The missing name must not hold up the video: the stream is bound and its tile is in place
  // while the label is still empty.
  ASSERT_EQ(view->bigVideoViewData, room);
  ASSERT_EQ(TileOf(room)->parentWidget(), view->bigVideoView);
  EXPECT_EQ(view->bigVideoLogoNameLabel->text(), QString());

  FeedEntities(2051, {orbmeetingtest::Entity(kVideoAreaRoomMcu, 3, "3003", "terminal 3")});
  drain();
  // The same stream stays bound; the late information changes the names only. No Reload() is
  // called, so the arrival itself has to trigger the update.
  EXPECT_EQ(view->bigVideoViewData, room);
  EXPECT_EQ(view->bigVideoLogoNameLabel->text(), QStringLiteral("terminal 3"));
  EXPECT_EQ(TileOf(room)->memberName(), QStringLiteral("terminal 3"));
}

// With nobody else to list, the list's column is given up and the big view takes the full width,
// now meant for the local picture.
TEST_F(VideoAreaTest, WithoutStreamsTheBigVideoHasTheWholeWidthAndTheList) {
  SetMembers(1);
  SetPlayed({});
  Reload();
  EXPECT_EQ(view->speakerViewTotalPage, 0);
  EXPECT_EQ(view->bigVideoView->width(), view->width());
  EXPECT_TRUE(List()->isHidden());
  EXPECT_TRUE(view->focusView->isHidden());
  EXPECT_TRUE(view->isBigVideoShowLocalStream);
}

TEST_F(VideoAreaTest, AForcedBroadcastOfOneStreamFillsTheWindow) {
  SetMembers(4);
  const orb::RtcStreamDataPtr forced = PlayedStream(4, "terminal 4");
  // The forced stream stands second among the played ones, so picking it proves that the forced
  // list is asked before the played order.
  SetPlayed({PlayedStream(2, "terminal 2"), forced});
  SetForced({forced});
  model->meetingDetailData()->setIsForceBroadcast(true);
  Reload();
  EXPECT_EQ(view->bigVideoViewData, forced);
  EXPECT_TRUE(List()->isHidden());
  EXPECT_TRUE(view->showVideoListView->isHidden());
  EXPECT_TRUE(view->focusView->isHidden());
  EXPECT_EQ(view->bigVideoView->width(), view->width());
  // An empty forced list binds nothing.
  view->bigVideoViewData.reset();
  // The old binding was cleared just before, so a null below means that the reload bound nothing,
  // even though two streams are still being played.
  SetForced({});
  Reload();
  EXPECT_EQ(view->bigVideoViewData, nullptr);
  EXPECT_TRUE(view->focusView->isHidden());
}

// One share with the label it must give and whether the hint bubble opens. The label is the
// sharer's name followed by "的共享"; without a name only that ending is left.
struct ShareLabelCase {
  const char* name;  // the sharer's name in the record; null: none
  const char* label;
  bool bubble;
};

TEST_F(VideoAreaTest, AShareIsLabelledAfterItsSharer) {
  const ShareLabelCase cases[] = {
      {"alice", "alice的共享", true},
      {nullptr, "的共享", false},  // a share without a name raises no bubble
  };
  SetMembers(3);
  for (const ShareLabelCase& c : cases) {
    // The flag and the bubble stay set after the first share, so both are reset for the second
    // case to start like a first one.
    view->isFirstReceiveSharing = false;
    view->sharingBubbleView->hide();
    const orb::RtcStreamDataPtr share = PlayedStream(2, c.name ? c.name : "", /*assistant=*/true, {1920, 1080});
    // The record is left with no name at all, not with an empty one; nameText() below still has to
    // answer with an empty string.
    if (!c.name) share->setName(std::nullopt);
    model->setIsRtcPlayAssistantStream(true);
    SetPlayed({share, PlayedStream(3, "terminal 3")});
    Reload();
    EXPECT_EQ(view->bigVideoLogoNameLabel->text(), QString::fromUtf8(c.label));
    EXPECT_TRUE(view->bigVideoLogoImage->isHidden()) << "no microphone on a share";
    EXPECT_FALSE(view->showAssitantScaleButton->isHidden());
    // The lock belongs to camera pictures; a share shows the zoom button in its place.
    EXPECT_TRUE(view->focusView->isHidden());
    EXPECT_TRUE(model->meetingDetailData()->isDisplayAssistantStream());
    EXPECT_EQ(view->isFirstReceiveSharing, c.bubble) << c.label;
    EXPECT_EQ(!view->sharingBubbleView->isHidden(), c.bubble) << c.label;
    EXPECT_EQ(share->nameText(), std::string(c.name ? c.name : ""));
  }
}

TEST_F(VideoAreaTest, AFittedShareFillsTheBigViewAndAZoomedOneScrollsToItsMiddle) {
  SetMembers(3);
  // A count of 0 lies within the first 10 s, during which a share is laid out on every call. The
  // last part of the test moves past that limit.
  view->meetingTimeCount = 0;
  // Fit: 1920 x 1080 on a 960 x 540 big view at scale 1 shows at 0.5.
  view->bigVideoView->setGeometry(0, 0, 960, 540);
  const orb::RtcStreamDataPtr share = PlayedStream(2, "alice", true, {1920, 1080});
  // A scale of 0 means fit to the view. Here 960 / 1920 and 540 / 1080 both give 0.5, so the share
  // fills the view without bars.
  view->assistantScaleValue = 0;
  view->setRtcBigEaglVideoViewByStreamData(share, false);
  EXPECT_EQ(TileOf(share)->geometry(), QRect(0, 0, 960, 540));
  EXPECT_FLOAT_EQ(view->adjustStreamScale, 0.5f);
  EXPECT_TRUE(view->bigVideoScrollView->isHidden());

  // 200 %: 1280 x 720 on 1000 x 600 is 2560 x 1440 in the scroll view.
  view->bigVideoView->setGeometry(0, 0, 1000, 600);
  const orb::RtcStreamDataPtr zoomed = PlayedStream(3, "bob", true, {1280, 720});
  view->assistantScaleValue = 2.0f;
  view->setRtcBigEaglVideoViewByStreamData(zoomed, false);
  drain();
  orbui::VideoTile* tile = TileOf(zoomed);
  // At 200 % the size comes from the share's own pixels, 1280 x 2 by 720 x 2, and not from the
  // 1000 x 600 view.
  EXPECT_EQ(tile->size(), QSize(2560, 1440));
  // A zoomed tile is larger than the big view, so it moves into the scroll view, which a fitted
  // share leaves hidden.
  EXPECT_EQ(tile->parentWidget(), view->bigVideoScrollView->widget());
  EXPECT_FALSE(view->bigVideoScrollView->isHidden());
  EXPECT_EQ(view->bigVideoScrollView->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  EXPECT_EQ(view->bigVideoScrollView->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  // The middle is half of what doesn't fit: (2560 - 1000) / 2 = 780 across and (1440 - 600) / 2 =
  // 420 down.
  EXPECT_EQ(view->bigVideoScrollView->horizontalScrollBar()->value(), 780);
  EXPECT_EQ(view->bigVideoScrollView->verticalScrollBar()->value(), 420);

  // The same share again after the first 10 s is not laid out again.
  view->meetingTimeCount = 11;
  // With no refresh asked for and the first 10 s over, the same share is skipped. The scale is set
  // back to fit below, so a new layout would shrink the tile and be noticed.
  view->isNeedRefreshAssistantStream = false;
  view->assistantScaleValue = 0;
  view->setRtcBigEaglVideoViewByStreamData(zoomed, false);
  EXPECT_EQ(tile->size(), QSize(2560, 1440));
}

TEST_F(VideoAreaTest, InTheGalleryTheBindingOnlyLogs) {
  SetMembers(3);
  view->changeGalleryStyleButtonClicked();
  const orb::RtcStreamDataPtr stream = PlayedStream(2, "terminal 2");
  // Cleared first, so that a binding made by the call would show up as a non-null value.
  view->bigVideoViewData.reset();
  view->setRtcBigEaglVideoViewByStreamData(stream, false);
  EXPECT_EQ(view->bigVideoViewData, nullptr);
  // The tile must not be taken into the big view either, which is hidden in the gallery; it keeps
  // having no parent.
  EXPECT_EQ(TileOf(stream)->parentWidget(), nullptr);
}

TEST_F(VideoAreaTest, PicturesInPlaceOfVideo) {
  struct Case {
    bool audio;
    bool phone;
    const char* image;  // null: hidden, the loading indicator shows
  };
  // A telephone wins over audio: both rows with the phone flag give the telephone picture. Only
  // without either flag is a video still expected, and the loading indicator shows.
  const Case cases[] = {{false, true, "RTC电话图片"}, {true, true, "RTC电话图片"}, {true, false, "RTC音频图片"},
                        {false, false, nullptr}};
  for (const Case& c : cases) {
    // The indicator is switched off before each case, so seeing it in the last one is the doing of
    // the call under test.
    view->showBigVideoLoadingView(false);
    view->changeRemoteStaticImageToBigViewByIsAudioMeeting(c.audio, c.phone);
    if (c.image) {
      EXPECT_FALSE(view->bigVideoStaticImageView->isHidden());
      EXPECT_EQ(view->bigVideoStaticImageView->property("imageName").toString(), QString::fromUtf8(c.image));
      // The property holds just the name; this compares the pixels too, so a picture that failed
      // to load is found.
      EXPECT_TRUE(::orbuitest::named_picture_checks::ShowsItsNamedPicture(view->bigVideoStaticImageView)) << c.image;
    } else {
      EXPECT_TRUE(view->bigVideoStaticImageView->isHidden());
      EXPECT_FALSE(view->videoLoadingView->isHidden());
    }
  }
}

TEST_F(VideoAreaTest, TheLogosMicrophoneFollowsMuteAndHeard) {
  view->setBigVideoViewIsMute(true);
  // Both setters are followed by a drain, since the change of picture goes through the main queue.
  drain();
  EXPECT_EQ(view->bigVideoLogoImage->property("imageName").toString(), QStringLiteral("麦克风-关-台标"));
  EXPECT_TRUE(::orbuitest::named_picture_checks::ShowsItsNamedPicture(view->bigVideoLogoImage));
  view->setBigVideoViewCanBeHeared(true);
  drain();
  EXPECT_EQ(view->bigVideoLogoImage->property("imageName").toString(), QStringLiteral("台标动态麦克风"));
  EXPECT_TRUE(view->bigVideoLogoImage->property("animates").toBool());
  // The speaking microphone is animated: its picture turns on the clock
  // (the frames the rows play).
  EXPECT_TRUE(view->isBigVideoMicAnimating());
  using orbui::SmallVideoTableCell;
  // Checked first because the steps below prove movement by comparing frames; two equal frames
  // would let a standing animation pass.
  ASSERT_NE(SmallVideoTableCell::speakingFrame(1).toImage(), SmallVideoTableCell::speakingFrame(0).toImage());
  EXPECT_EQ(view->bigVideoLogoImage->pixmap().toImage(), SmallVideoTableCell::speakingFrame(0).toImage());
  // One frame's time on the test clock turns the picture from frame 0 to frame 1.
  advance(SmallVideoTableCell::kSpeakingFrameMs);
  EXPECT_EQ(view->bigVideoLogoImage->pixmap().toImage(), SmallVideoTableCell::speakingFrame(1).toImage());
  // Heard again: the animation goes on where it is.
  view->setBigVideoViewCanBeHeared(true);
  drain();
  EXPECT_TRUE(view->isBigVideoMicAnimating());
  // Still frame 1: a restart at each report of speech would throw the picture back to frame 0 and
  // make it stutter.
  EXPECT_EQ(view->bigVideoLogoImage->pixmap().toImage(), SmallVideoTableCell::speakingFrame(1).toImage());
  view->setBigVideoViewCanBeHeared(false);
  drain();
  EXPECT_EQ(view->bigVideoLogoImage->property("imageName").toString(), QStringLiteral("麦克风-开-台标"));
  EXPECT_TRUE(::orbuitest::named_picture_checks::ShowsItsNamedPicture(view->bigVideoLogoImage));
  EXPECT_FALSE(view->bigVideoLogoImage->property("animates").toBool());
  EXPECT_FALSE(view->isBigVideoMicAnimating());
  const QImage still = view->bigVideoLogoImage->pixmap().toImage();
  // A timer left running would change the picture within this one frame's time.
  advance(SmallVideoTableCell::kSpeakingFrameMs);
  EXPECT_EQ(view->bigVideoLogoImage->pixmap().toImage(), still);
  // A mute while speaking stops it too (a still picture in its place).
  view->setBigVideoViewCanBeHeared(true);
  drain();
  ASSERT_TRUE(view->isBigVideoMicAnimating());
  // No "not heard" report comes first, so the mute alone has to stop the animation and put its own
  // picture in place.
  view->setBigVideoViewIsMute(true);
  drain();
  EXPECT_FALSE(view->isBigVideoMicAnimating());
  EXPECT_EQ(view->bigVideoLogoImage->property("imageName").toString(), QStringLiteral("麦克风-关-台标"));
  EXPECT_TRUE(::orbuitest::named_picture_checks::ShowsItsNamedPicture(view->bigVideoLogoImage));
}

TEST_F(VideoAreaTest, TheMutedHintShowsOncePerMeeting) {
  model->meetingDetailData()->setIsMute(true);
  // The flag says that the hint is still to be shown. The first muted call uses it up, and the
  // second must not set it again.
  view->isShowMicMuteMessage = true;
  view->reloadLoaclCanBeHeard();
  EXPECT_FALSE(view->isShowMicMuteMessage);
  view->reloadLoaclCanBeHeard();
  EXPECT_FALSE(view->isShowMicMuteMessage);
}

// Goes through the locked and the unlocked look. The state property runs against the argument: 0
// stands for locked and 1 for unlocked.
TEST_F(VideoAreaTest, TheLockButtonsTwoLooks) {
  struct Case {
    bool selected;
    const char* title;
    const char* image;
    double width;
    int state;
  };
  const Case cases[] = {{true, " 取消锁定", "已关注-hover", 87, 0}, {false, " 锁定", "未关注-normal", 63, 1}};
  for (const Case& c : cases) {
    // Set to true before each case, so that the check at the end can tell keeping it (locked) from
    // clearing it (unlocked).
    view->isChangeViewIndex = true;
    view->showFoucsViewIsSelected(c.selected);
    EXPECT_EQ(view->focusButton->text(), QString::fromUtf8(c.title));
    EXPECT_EQ(view->focusButton->property("imageName").toString(), QString::fromUtf8(c.image));
    EXPECT_EQ(view->focusViewWidthConstraint.constant, c.width);
    // The constraint's constant is only a number; the widget must really have taken that width, 87
    // with the longer title and 63 with the shorter.
    EXPECT_EQ(view->focusView->width(), static_cast<int>(c.width));
    EXPECT_EQ(view->focusButton->property("state").toInt(), c.state);
    EXPECT_EQ(view->isChangeViewIndex, c.selected) << "unlocking clears the hand-picked stream";
  }
}

// ---------------------------------------------------------------- the golden picture

TEST_F(VideoAreaTest, GoldenMeeting) {
  auto detail = model->meetingDetailData();
  // The name and number are fixed because they become part of the compared picture.
  detail->setName(std::string("周例会"));
  detail->setE164(std::string("1239990001"));
  SetMembers(2);
  const orb::RtcStreamDataPtr room = PlayedStream(2, "terminal 3");
  SetPlayed({room});
  Reload();
  RoomInformation();
  view->displayApplySpeakerViewState();
  orbui::VideoTile* tile = TileOf(room);
  ASSERT_NE(tile, nullptr);
  // The tile must already sit in the big view, since its size decides the size of the ring asked
  // for below.
  ASSERT_EQ(tile->parentWidget(), view->bigVideoView);
  // The room's camera: a 1280 x 720 picture, fitted by the bridge into the
  // big tile's ring.
  tile->attach(videotest::RingBridge::videoTrack("room-video"));
  // The order from here on matters: attaching creates the reader, the bridge then serves its
  // request, and only a live ring can take a frame.
  ASSERT_TRUE(tile->reader());
  ASSERT_TRUE(bridge_.serve());
  ASSERT_TRUE(waitFor([&] { return tile->reader()->live(); }));
  const QSize asked = bridge_.askedSize(tile->reader()->ring());
  ASSERT_EQ(asked, tile->size()) << "the ring follows the tile's size";
  // The frame gets the asked width and the camera's 16:9 height; at a width of 960 that would be
  // 960 * 720 / 1280 = 540.
  const int frameHeight = asked.width() * 720 / 1280;
  ASSERT_TRUE(bridge_.writeQuadrants(tile->reader()->ring(), 1, {}, asked.width(), frameHeight, 1280, 720));
  // The tile is repainted on each round of the wait, and the comma operator then returns only the
  // comparison. The wait ends once the first frame has been shown.
  ASSERT_TRUE(waitFor([&] { return tile->repaint(), tile->shownCounter() == 1; }));
  view->displayMeetingName();
  drain();

  const QImage shot = grabWidget(window);
  // The rectangle of the fitted picture is worked out in the tile and then shifted into window
  // coordinates, because the shot is of the whole window.
  const QRect picture = orbui::VideoTile::fittedRect(QSize(1280, 720), tile->size())
                            .translated(tile->mapTo(window, QPoint(0, 0)));
  // The quadrants are checked on their own first, so a missing or misplaced video is reported as
  // such and not just as a difference from the golden picture.
  EXPECT_TRUE(videotest::HasQuadrants(shot, picture));
  expectMatchesGolden(shot, "meeting");
}

}  // namespace
}  // namespace orbuitest
